/*
 * Keeps objects in named groups for ordered updates and in an id index for lookup. Both hold the
 * same pointers, so adding and removing change them together. Objects are not removed while their
 * group updates; they are marked, and the sweep afterwards unlinks them.
 */
#include "scene/canvas_scene_groups.h"

#include "scene/basic_game_process_interface.h"

#include <iostream>

canvasSceneGroups::~canvasSceneGroups()
{
    for (auto& [name, objects] : groups)
        for (basicGameProcessInterface* object : objects)
            if (!object->notOwned) delete object;
}

bool canvasSceneGroups::addGameProcessObject(const std::string& groupName, basicGameProcessInterface* object)
{
    // A refused object is not stored, so it stays with the caller.
    if (objectsById.count(object->id)) {
        std::cout << "canvasSceneGroups::addGameProcessObject() - Refused: an object with id " << object->id
                  << " is registered already." << std::endl;
        return false;
    }
    groups[groupName].push_back(object);
    objectsById[object->id] = object;
    return true;
}

void canvasSceneGroups::updateGroup(const std::string& groupName)
{
    const auto group = groups.find(groupName);
    if (group == groups.end()) return;
    // A list keeps its iterators valid on appending, so an object added to this group during the
    // loop is updated in the same pass.
    for (basicGameProcessInterface* object : group->second)
        object->update();
    removeMarkedProcessObjects();
}

void canvasSceneGroups::removeMarkedProcessObjects()
{
    for (auto& [name, objects] : groups) {
        std::erase_if(objects, [this](basicGameProcessInterface* object) {
            if (!object->markedForRemoval) return false;
            objectsById.erase(object->id);
            if (!object->notOwned) delete object;
            return true;
        });
    }
}

bool canvasSceneGroups::isProcessObjectAlive(int32_t id, const basicGameProcessInterface* object) const
{
    // The pointer is only compared until the index confirms it, so asking about an already deleted
    // object does not read its memory.
    const auto found = objectsById.find(id);
    return found != objectsById.end() && found->second == object && !object->markedForRemoval;
}

const std::list<basicGameProcessInterface*>& canvasSceneGroups::getGroup(const std::string& groupName)
{
    return groups[groupName];
}
