#pragma once

#include <box2d/b2_math.h>

#include <string>
#include <vector>

class b2Body;
class baseBody;

// Small behaviours attached to a body that push one or more of its simulation bodies every
// update: keep an angle, float upright above a height, move to a target pose, or apply a
// one-shot force. The body runs them from its update, once per sub-step. The simulation
// bodies are the owner's and are not owned here.

class baseBodyAction {
public:
    explicit baseBodyAction(baseBody* owner) : owner(owner) {}
    virtual ~baseBodyAction() = default;
    baseBodyAction(const baseBodyAction&) = delete;
    baseBodyAction& operator=(const baseBodyAction&) = delete;

    virtual void update() = 0;

    // The body skips the action while it is dying.
    bool stopWhenDying = true;
    // The body runs the action only when set.
    bool enabled = true;
    // Not owned.
    baseBody* owner;
    std::string name;

protected:
    // The owner's factor from world to scene units.
    float simScale() const;
};

// Turns the body towards an angle: snaps to it when further off than snapThreshold, else adds
// a torque proportional to the difference once it exceeds one degree.
class maintainAngleAction : public baseBodyAction {
public:
    maintainAngleAction(baseBody* owner, b2Body* body, float targetAngle, float torqueGain, float snapThreshold);
    void update() override;

    b2Body* body;
    // Degrees.
    float targetAngle;
    float torqueGain;
    // Degrees.
    float snapThreshold;
};

// Keeps a body upright below tiltHeight (the upright angle chosen by the mode) and lifts it
// while it is at or below floatHeight.
class uprightFloatAction : public baseBodyAction {
public:
    uprightFloatAction(baseBody* owner, b2Body* body, float floatHeight, float tiltHeight, float angleA,
                       float angleB, float liftForce, float torqueGain, float maxAngularSpeed);
    void update() override;
    // For the next update only: 0 aims at angleA, 1 at angleB, 2 at -angleB, any other at
    // nothing.
    void setMode(int32_t newMode) { mode = newMode; }

    b2Body* body;
    float floatHeight;
    float tiltHeight;
    // Radians.
    float angleA;
    float angleB;
    float liftForce;
    float torqueGain;
    float maxAngularSpeed;
    int32_t mode = 0;
};

// Pulls a body towards a position and turns it towards an angle; a negative gain or pull
// places it there outright on every update.
class targetPoseAction : public baseBodyAction {
public:
    targetPoseAction(baseBody* owner, b2Body* body, const b2Vec2& targetPosition, float targetAngle,
                     float pullForce, float torqueGain, float maxAngularSpeed);
    void update() override;

    b2Body* body;
    b2Vec2 targetPosition;
    // Radians.
    float targetAngle;
    float pullForce;
    // No pull within this squared distance.
    float snapDistanceSq = 9.0f;
    float torqueGain;
    float maxAngularSpeed;
};

// A force set once acts on every listed body, weighted, for one update.
class globalForceAction : public baseBodyAction {
public:
    explicit globalForceAction(baseBody* owner) : baseBodyAction(owner) {}
    void update() override;
    void addBody(b2Body* body, float weight);
    void setForce(const b2Vec2& f) { force = f; }

    std::vector<b2Body*> bodies;
    std::vector<float> weights;
    b2Vec2 force{0.0f, 0.0f};
};
