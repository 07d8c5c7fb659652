#pragma once

#include "scene/body_contacts.h"
#include "scene/body_forces.h"

#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class b2World;
class baseBody;
class gameCharacterManager;
struct bodyUserData;

// Process-wide physics settings; plain globals, main thread only.
// While contacts are off the world's filter refuses every pair; making a simulation body
// switches them off and on again.
void setBodyContactsEnabled(bool enabled);
bool getBodyContactsEnabled();
// The time one body-manager update advances: 0.025 s.
void setPhysicsTimeStep(float seconds);
float getPhysicsTimeStep();

// How a body reports its contacts (baseBody::collideCallback). The participants are the
// bodies' records of the two simulation bodies, this body's first.
class bodyCollideCallback {
public:
    virtual ~bodyCollideCallback() = default;
    virtual void onCollide(bodyUserData* own, bodyUserData* other) = 0;
};

// The rigid-body world of one canvas or tool view and the bodies in it. One update steps the
// world in subSteps equal sub-steps of the physics time step, hands the touching pairs to the
// bodies, updates them, and runs a decaying screen shake that the render manager applies to
// the view. Bodies are numbered from 1 as they are added (ids are never reused) and deleted by
// cleanupBodies once marked dead. Main thread only, inside the view's draw pass; bodies must
// not be made or deleted from inside the callbacks of a sub-step.
class bodyManager {
public:
    // A world over the bounds grown by margin on every side (kept without it), with gravity and
    // sleeping allowed, and one constant gravity force of (0, -980) in gravityForces.
    bodyManager(float lowerX, float lowerY, float upperX, float upperY, float gravityX, float gravityY,
                float margin);
    // Deletes the bodies still listed, in order, then the forces and the world.
    virtual ~bodyManager();
    bodyManager(const bodyManager&) = delete;
    bodyManager& operator=(const bodyManager&) = delete;

    // One drawn frame; nothing while paused.
    void update();
    // Deletes the bodies marked dead; the others keep their order.
    void cleanupBodies();
    // Takes the body over and numbers it. A body already held is refused with a message.
    bool addBody(baseBody* body);
    bool containsBody(const baseBody* body) const;
    // The body held under the id, or null.
    baseBody* findBody(int32_t id) const;
    // Deletes the body when it is held.
    void removeBody(baseBody* body);
    // The owners of the first 50 shapes overlapping the box (world units), by body id.
    std::unordered_map<int32_t, baseBody*> queryBodies(const b2Vec2& lower, const b2Vec2& upper) const;
    b2Vec2 getShakeOffset() const { return shakeOffset; }
    // The shake step of update alone, without counting the frame.
    void updateShake();
    void printObjectCount() const;

    bodyContactListener contactListener;
    bodyContactFilter contactFilter;
    // In the order they were added; owned.
    std::vector<baseBody*> bodies;
    std::unordered_map<int32_t, baseBody*> bodyIds;
    std::unique_ptr<b2World> world;
    float lowerX;
    float lowerY;
    float upperX;
    float upperY;
    // Updated every sub-step.
    std::unique_ptr<forceManager> forces;
    // Holds the gravity force; applied nowhere here.
    std::unique_ptr<forceManager> gravityForces;
    // Radians per shake step.
    float shakeFrequency = 200.0f;
    float shakeTime = 0.0f;
    // Per update, of both amplitudes.
    float shakeDecay = 0.9f;
    // A dying body may set it to 30.
    float shakeAmplitude = 0.0f;
    float zoomShakeAmplitude = 0.0f;
    // How far the view is inset on every side by the shake.
    float shakeZoom = 0.0f;
    // Every view sets 8.
    int32_t subSteps = 1;
    int32_t lastBodyId = 0;
    float frameCount = 0.0f;
    // Bodies with useWorldScale divide by it going into the world; every view sets 2.
    float worldScale = 3.0f;
    // How far the view is shifted by the shake.
    b2Vec2 shakeOffset{0.0f, 0.0f};
    bool paused = false;
    // Stored there by the character manager; not owned.
    gameCharacterManager* characterManager = nullptr;

private:
    void dispatchContacts();
};
