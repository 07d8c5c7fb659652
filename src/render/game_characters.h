#pragma once

// Game characters of a scene and the table that routes actions to them by id. A character is
// initialised on its first action. The table owns its characters and a texture list of its
// own. Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>

class bodyManager;
class textureManager;

class gameCharacter {
public:
    gameCharacter() = default;
    virtual ~gameCharacter() = default;
    gameCharacter(const gameCharacter&) = delete;
    gameCharacter& operator=(const gameCharacter&) = delete;

    virtual void initialize() { initialized = true; }
    virtual int action(int kind, void* a, void* b, void* c, float value);
    virtual int actionWithVector(int kind, void* a, void* b, void* c, float value, float x, float y);
    virtual int receiveObject(void* object);

    // Not owned.
    void* owner = nullptr;
    bool initialized = false;
};

class gameCharacterManager {
public:
    // Registers itself as the body manager's character manager.
    gameCharacterManager(void* context, bodyManager* bodies);
    virtual ~gameCharacterManager();
    gameCharacterManager(const gameCharacterManager&) = delete;
    gameCharacterManager& operator=(const gameCharacterManager&) = delete;

    // The character answers, after its first initialisation; 0 with a message for an id not
    // in the table.
    int dispatchAction(int32_t id, int kind, void* a, void* b, void* c, float value);
    int dispatchActionWithVector(int32_t id, int kind, void* a, void* b, void* c, float value, float x,
                                 float y);
    int dispatchObject(int32_t id, void* object);

    // Owned.
    std::unordered_map<int32_t, gameCharacter*> characters;
    std::unique_ptr<textureManager> textures;
    // Not owned.
    void* context;
    bodyManager* bodies;

private:
    gameCharacter* readyCharacter(int32_t id);
};
