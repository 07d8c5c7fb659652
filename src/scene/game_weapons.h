#pragma once

// Weapons of the game layer: mounted on a rigid body, aimed at a target or at the point the
// user touches. The user's weapon starts without a body, so every query treats a missing body
// as one resting at the origin. Main thread only.

#include <box2d/b2_math.h>

class baseBody;

// What a weapon aims at: a point in world units and a value it reports.
struct weaponTarget {
    b2Vec2 point{0.0f, 0.0f};
    float value = 0.0f;
};

class baseWeapon {
public:
    explicit baseWeapon(baseBody* ownerBody) : ownerBody(ownerBody) {}
    virtual ~baseWeapon() = default;
    baseWeapon(const baseWeapon&) = delete;
    baseWeapon& operator=(const baseWeapon&) = delete;

    virtual void update();
    virtual b2Vec2 getAimVector();
    virtual b2Vec2 getDirection();
    virtual int getWeaponType();
    // touchType 100 pressed, 101 released; the point in world units.
    virtual void touchEvent(int touchType, const b2Vec2& point);

    // The body's centre plus mountOffset.
    b2Vec2 getMountPosition() const;
    // The body's angle plus angleOffset.
    float getMountAngle() const;
    // The target's point in scene units (times the body's world scale), else the body's centre.
    b2Vec2 getAimPoint() const;
    // 0 without a target.
    float getTargetValue() const;

    // Not owned; may be null.
    baseBody* ownerBody;
    // Not owned; may be null.
    weaponTarget* target = nullptr;
    float weaponValue = 10.0f;
    b2Vec2 mountOffset{0.0f, 0.0f};
    float angleOffset = 0.0f;
    float extraValue = 0.0f;
};

// The weapon the user aims by touching.
class userWeapon : public baseWeapon {
public:
    explicit userWeapon(void* userOwner) : baseWeapon(nullptr), userOwner(userOwner) {}

    int getWeaponType() override { return 6; }

    // Not owned.
    void* userOwner;
    b2Vec2 aimPoint{-1000.0f, -1000.0f};
    b2Vec2 aimSize{30.0f, 30.0f};
    bool userControlled = false;
};
