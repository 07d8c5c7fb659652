#pragma once

// The part of a scene container the editing canvases use until the full container exists:
// scene objects in named groups with an id index, the "ui" group stepped once a frame, and
// removal of the objects their owners mark. Main thread only.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

class basicGameProcessInterface;

class canvasSceneGroups {
public:
    canvasSceneGroups() = default;
    // Deletes the objects still held, except those marked notOwned.
    ~canvasSceneGroups();
    canvasSceneGroups(const canvasSceneGroups&) = delete;
    canvasSceneGroups& operator=(const canvasSceneGroups&) = delete;

    // Appends the object to the group (made on first use) and takes it over. An object whose
    // id is registered already is refused with a message and false.
    bool addGameProcessObject(const std::string& groupName, basicGameProcessInterface* object);
    // Updates every object of the group in order, then removes the marked ones.
    void updateGroup(const std::string& groupName);
    // Unlinks every marked object of every group, deleting it unless notOwned is set.
    void removeMarkedProcessObjects();
    // True when the id names exactly this object and it is not marked for removal.
    bool isProcessObjectAlive(int32_t id, const basicGameProcessInterface* object) const;
    // Empty for a group never used.
    const std::list<basicGameProcessInterface*>& getGroup(const std::string& groupName);

    // One frame: the "ui" group.
    void update() { updateGroup("ui"); }

private:
    std::map<std::string, std::list<basicGameProcessInterface*>> groups;
    std::unordered_map<int32_t, basicGameProcessInterface*> objectsById;
};
