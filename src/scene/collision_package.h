#pragma once

#include <box2d/b2_math.h>

#include <cstdint>
#include <utility>
#include <vector>

// Collision packages: a soft collision layer beside the rigid-body world. A body may carry a
// row of circles (packages) that follow it; the package pass (collision_package_manager.h)
// finds overlapping circles, tells the bodies' listeners and pushes bodies apart. Every body
// derives from collisionPackageInterface. Main thread only.

class collisionPackageInterface;
class collisionPackageManager;

// One circle, in scene units.
class collisionPackageData {
public:
    collisionPackageData(const b2Vec2& centre, const b2Vec2& velocity, collisionPackageInterface* owner,
                         uint64_t tag, void* userData, float radius, float stiffness, float velocityRetention,
                         float maxForce);
    virtual ~collisionPackageData() = default;

    // The unit vector along which a directional circle pushes: (0, 1) turned by angle.
    b2Vec2 axis() const;

    b2Vec2 centre;
    // Of the carrying body.
    b2Vec2 velocity;
    float radius;
    // Push per unit of penetration when this circle pushes another.
    float stiffness;
    // Share of the pushed body's velocity along the push that survives it.
    float velocityRetention;
    // Upper limit of the push force's length.
    float maxForce;
    float angle = 0.0f;
    // Pushes only along its axis.
    bool directional = false;
    // Overlapped another circle in the last pass.
    bool hit = false;
    // When pushed, the force and the kept velocity never point down.
    bool upwardOnly = false;
    // Not owned.
    collisionPackageInterface* owner;
    uint64_t tag;
    // Not owned.
    void* userData;
};

using collisionPackageHits = std::vector<std::pair<collisionPackageData*, collisionPackageData*>>;

// Hears of a body's package hits.
class collisionPackageListener {
public:
    virtual ~collisionPackageListener() = default;
    // The circle pairs of one body pair in this pass; the newcomer is the body that came later
    // in the sweep.
    virtual void onPackageHits(collisionPackageHits& hits, bool isNewcomer, collisionPackageManager* manager) = 0;
    // Whether the pass may test this body against the other at all.
    virtual bool acceptsPartner(collisionPackageInterface* other) = 0;
};

class collisionPackageInterface {
public:
    // Takes the next id of a process-wide counter: the first interface gets 0.
    collisionPackageInterface();
    virtual ~collisionPackageInterface() = default;
    collisionPackageInterface(const collisionPackageInterface&) = delete;
    collisionPackageInterface& operator=(const collisionPackageInterface&) = delete;

    // Enters the body into the pass and makes it respond to pushes.
    virtual void setCollisionData(void* data);
    // Places the circles before a pass; the base clears every hit flag.
    virtual void updateCollisionPackages();

    // The smallest box holding every circle; left as it was without circles.
    void computeBounds();
    // Whether the circle touches the bounds and, unless boxOnly, one of the circles.
    bool hitsCircle(const b2Vec2& point, bool boxOnly, float radius) const;
    void setAllStiffness(float value);
    void setAllVelocityRetention(float value);
    void setAllUpwardOnly(bool value);

    std::vector<collisionPackageData> packages;
    b2Vec2 boundsLower{0.0f, 0.0f};
    b2Vec2 boundsUpper{0.0f, 0.0f};
    // Pushes happen only between two responsive bodies.
    bool responsive = false;
    // Only enabled bodies take part in a pass.
    bool packagesEnabled = false;
    // Not owned.
    collisionPackageListener* listener = nullptr;
    // Not owned.
    void* userData = nullptr;
    int32_t id;
    // A body is pushed by another only when its weight is at most the other's.
    int32_t weight = 0;
};
