#pragma once

#include "scene/collision_package.h"
#include "scene/sim_body.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class b2Body;
class b2World;
class baseBodyAction;
class bodyCollideCallback;
class bodyManager;

// Something a body owns and deletes with itself; nothing in the scene layer adds any.
class bodyAttachment {
public:
    virtual ~bodyAttachment() = default;
};

// A game object of a body manager's rigid-body world. It owns its simulation bodies (and
// their records), an optional row of collision circles, its behaviours (body actions), health,
// energy and a death countdown, and it decides which other bodies it may touch. The manager
// steps the world and calls preStep, postStep, update and onContact in a fixed order; a body
// never steps the world itself.
//
// Units: positions, sizes and velocities are scene units. With useWorldScale the simulation
// bodies live in world units: positions and sizes handed to the world are divided by the
// manager's worldScale and positions read back are multiplied by it.
//
// A body becomes live in this order: construct; bodyManager::addBody; for box and circle
// bodies createSimulationBody; optionally buildCollisionPackages; then actions are appended.
// The manager owns it from addBody on and deletes it once `dead` is set. Main thread only; the
// world must not be stepping while a body is made or deleted.
class baseBody : public collisionPackageInterface {
public:
    baseBody(int32_t group, bool collideAll, const b2Vec2& position, float angle);
    // Deletes the attachments, destroys the simulation bodies, then deletes the actions.
    ~baseBody() override;

    using collisionPackageInterface::hitsCircle;

    // Kind codes of getBodyType.
    static constexpr int dynamicKind = 15;
    static constexpr int staticKind = 7;

    virtual float getWidth() = 0;
    virtual float getHeight() = 0;
    virtual void preStep();
    virtual void postStep();
    // Once per sub-step: the death countdown, the actions, energy, the damaged mark and the
    // velocity clamp.
    virtual void update();
    // 15 for a dynamic body, 7 for a static one, 6 for a particle cloud.
    virtual int getBodyType() = 0;
    // The manager updates order 0 first, then order 1, and no other.
    virtual int getUpdateOrder();
    // A contact of this body's simulation body `own` with `other`; forwarded to the
    // collideCallback when there is one.
    virtual void onContact(bodyUserData* own, bodyUserData* other);
    // Whether `own` may touch `other`; the world's filter asks both bodies.
    virtual bool shouldCollide(bodyUserData* own, bodyUserData* other);

    // A record for the next simulation body; the body keeps it until it is deleted.
    bodyUserData* newSimBodyRecord();
    // size is (width, height) in scene units.
    void addSimBody(b2Body* body, const b2Vec2& size);
    void addCollideWith(const baseBody* other);
    // Moves one of this body's simulation bodies far outside the manager's bounds, unturned,
    // and puts it to sleep without velocity, force or torque.
    void parkSimBody(b2Body* body);
    // Mean position of the simulation bodies in scene units; (0, 0) without any. The render
    // entities place themselves on it.
    b2Vec2 getCentre() const;
    // Mean linear velocity, in world units; (0, 0) without any.
    b2Vec2 getAverageVelocity() const;
    // (min, max) of the simulation body positions in scene units; both (0, 0) without any.
    std::pair<b2Vec2, b2Vec2> getBounds() const;
    // Whether the circle overlaps a simulation body, taken as a circle of radius
    // (width + height) / 4 of its size.
    bool hitsCircle(const b2Vec2& point, float radius) const;
    // Limits every simulation body to maxLinearSpeed and maxAngularSpeed.
    void clampVelocities();
    // Killable and out of health: counting down to removal.
    bool isDying() const;
    // The factor from world to scene units: the manager's worldScale with useWorldScale, else 1.
    float simScale() const;
    // Rotation of the first simulation body in radians; 0 without one.
    float getAngle() const;

    // The manager's world, set by bodyManager::addBody; not owned.
    b2World* world = nullptr;
    // Destroyed in the world by the destructor.
    std::vector<b2Body*> simBodies;
    // Run by update while the body is not dying (unless an action says otherwise).
    std::vector<std::unique_ptr<baseBodyAction>> actions;
    // Per simulation body its (width, height) in scene units.
    std::vector<b2Vec2> simBodySizes;
    std::vector<std::unique_ptr<bodyAttachment>> attachments;
    // Run by update even while the body is dying.
    std::vector<std::unique_ptr<baseBodyAction>> persistentActions;
    // Body ids this body may touch when useCollideWith is set.
    std::set<int32_t> collideWith;
    bool useCollideWith = false;
    // Where createSimulationBody places the simulation body.
    b2Vec2 position;
    // Set by bodyManager::addBody; not owned.
    bodyManager* manager = nullptr;
    float angle;
    float maxLinearSpeed = 600.0f;
    float maxAngularSpeed = 50.0f;
    // Bodies of one group never touch unless one of them touches all.
    int32_t group;
    // Marked for removal: the manager's cleanupBodies deletes it, render entities showing it
    // mark themselves too.
    bool dead = false;
    // Numbered by bodyManager::addBody from 1; -1 before.
    int32_t bodyId = -1;
    // Game-defined, to recognise contact pairs.
    int32_t typeId = -1;
    float health = 100.0f;
    float maxHealth = 100.0f;
    // Health at or below 0 starts the death countdown.
    bool killable = false;
    // The first frame of dying shakes the screen.
    bool shakeOnDeath = false;
    // Updates the death countdown lasts.
    int32_t deathFrames = 100;
    int32_t deathCounter = 0;
    float energy = 100.0f;
    // Per update.
    float energyRegen = 1.0f;
    float maxEnergy = 100.0f;
    bool collideAll;
    bool noCollide = false;
    // Set once health falls to half of maxHealth or below; never cleared.
    bool damaged = false;
    // Receives this body's contacts; not owned.
    bodyCollideCallback* collideCallback = nullptr;
    bool useWorldScale = false;
    // cleanupBodies reports the deletion.
    bool verbose = false;

private:
    std::vector<std::unique_ptr<bodyUserData>> simBodyRecords;
};
