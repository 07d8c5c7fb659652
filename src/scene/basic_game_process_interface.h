#pragma once

#include <cstdint>

class basicGame;
class basicGameLuaManager;

// An object that lives in a scene container and is stepped once per frame: game objects and
// the canvases' gizmos and guides alike. The container deletes it once its owner sets
// markedForRemoval, unless notOwned is set.
class basicGameProcessInterface {
public:
    // Takes the next id of a process-wide counter: the first object gets 1.
    basicGameProcessInterface();
    virtual ~basicGameProcessInterface();
    basicGameProcessInterface(const basicGameProcessInterface&) = delete;
    basicGameProcessInterface& operator=(const basicGameProcessInterface&) = delete;

    virtual void update();
    // Pointer event: touchType 0 press, 1 drag, 2 release.
    virtual void tap(int touchType, float x, float y);
    virtual int queryCode();

    bool markedForRemoval = false;
    bool notOwned = false;
    int32_t id;
    // The container holding the object; set when it is added. Not owned.
    basicGame* owner = nullptr;
    basicGameLuaManager* scriptManager = nullptr;
};
