#pragma once

#include "scene/collision_package.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class basicDynamicBody;
class bodyManager;

// The collision package pass over a body manager's bodies: a sweep over their circles'
// bounding boxes finds the overlapping circles, tells the bodies' listeners, remembers which
// bodies touched which, and pushes dynamic bodies out of each other with a spring force whose
// strength, damping and limit come from the pushing circle. Nothing runs it but its owner.
// Main thread only.
class collisionPackageManager {
public:
    explicit collisionPackageManager(bodyManager* manager);
    virtual ~collisionPackageManager() = default;
    collisionPackageManager(const collisionPackageManager&) = delete;
    collisionPackageManager& operator=(const collisionPackageManager&) = delete;

    // One pass; nothing while the body manager is paused.
    void update();
    // The bodies that touched the body with this id in the last pass, or null.
    const std::vector<collisionPackageInterface*>* getPartners(int32_t id) const;

    // Whose bodies take part; not owned.
    bodyManager* manager;
    // The bodies of the current pass, by the low x of their bounds.
    std::vector<collisionPackageInterface*> sorted;
    // The circle pairs of the body pair being examined.
    collisionPackageHits hits;
    std::unordered_map<int32_t, std::vector<collisionPackageInterface*>> partners;
    bool applyResponses = true;

private:
    void examinePair(collisionPackageInterface* newcomer, collisionPackageInterface* active);
    static void respond(collisionPackageData& p, collisionPackageData& q);
    static void push(basicDynamicBody& body, const collisionPackageData& pushed, const collisionPackageData& pusher);
};
