#pragma once

#include <box2d/b2_math.h>

#include <memory>
#include <vector>

// Force fields of a body manager. The manager updates them every sub-step but applies none:
// a force acts where some other part asks it with getForce.

class basicForce {
public:
    virtual ~basicForce() = default;
    virtual void update(float dt);
    virtual b2Vec2 getForce(const b2Vec2& at) = 0;
    virtual void setPosition(const b2Vec2& p);

    b2Vec2 position{0.0f, 0.0f};
};

// The same force everywhere.
class constantForce : public basicForce {
public:
    explicit constantForce(const b2Vec2& force) : force(force) {}
    b2Vec2 getForce(const b2Vec2& at) override;

    b2Vec2 force;
};

// strength towards position; when the point is closer than the normalising tolerance the
// difference itself stands in for the direction.
class pointAttractionForce : public basicForce {
public:
    explicit pointAttractionForce(float strength) : strength(strength) {}
    b2Vec2 getForce(const b2Vec2& at) override;

    float strength;
};

class forceManager {
public:
    forceManager() = default;
    virtual ~forceManager() = default;
    forceManager(const forceManager&) = delete;
    forceManager& operator=(const forceManager&) = delete;

    // Takes the force over and appends it.
    void addForce(basicForce* force);
    // Updates every force in order.
    void update(float dt);

    std::vector<std::unique_ptr<basicForce>> forces;
};
