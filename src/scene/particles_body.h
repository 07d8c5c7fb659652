#pragma once

#include "scene/base_body.h"
#include "scene/particle_system.h"

#include <memory>

class singleBounceValue;

// A body made of a particle cloud and no simulation body: it steps its particles once per
// sub-step, may wrap them in a box, and dies when they have faded, after a number of frames,
// or when the body it is attached to goes.
class basicParticlesBody : public baseBody {
public:
    // A cloud of particleCount particles at position, without force fields; touches all groups.
    basicParticlesBody(int32_t group, int32_t particleCount, const b2Vec2& position, float angle);
    ~basicParticlesBody() override;

    float getWidth() override { return 0.0f; }
    float getHeight() override { return 0.0f; }
    int getBodyType() override { return 6; }
    // Steps the particles and checks the ends of the cloud's life; no actions, no velocity clamp.
    void update() override;

    // Random picks come from the program-wide fastRandom; see particleSystem for the rules.
    void randomPositionsInBox(int nx, int ny, const b2Vec2& min, const b2Vec2& max);
    void randomSizes(int steps, float lo, float hi);
    void setGrowth(float g);
    // One draw per particle gives both the direction, a whole number of degrees from minDeg
    // up to maxDeg, and the speed, one of `steps` shares of maxSpeed but at least minSpeed.
    // The velocity per physics time step moves pos only, so the Verlet pair carries it on.
    void randomVelocities(int minDeg, int maxDeg, int steps, float maxSpeed, float minSpeed);
    void setAccel(const b2Vec2& v);
    // accel = base × fastRandomRange(lo, hi).
    void randomAccel(const b2Vec2& base, int lo, int hi);
    void setLife(float life, float lifeChange);
    void randomLife(int steps, float lo, float hi);
    void randomRotation(int steps, float lo, float hi);
    void randomSpin(int steps, float lo, float hi);
    // No particle has life above 0.
    bool allFaded() const;
    // The first particle within radius of the point on both axes; its position goes to out.
    bool findParticleNear(b2Vec2* out, const b2Vec2& point, float radius) const;
    // With wrapInBox, a particle beyond the box grown by boxMargin comes back in on the other
    // side. Every particle's pos and prevPos are set alike, cancelling its Verlet velocity.
    void wrapParticles();
    // The body whose removal ends this one. Its id is kept, not the pointer, so a body the
    // manager has deleted is never read.
    void setAttachedTo(const baseBody* body);

    std::unique_ptr<particleSystem> particles;
    bool wrapInBox = false;
    b2Vec2 boxMin{0.0f, 0.0f};
    b2Vec2 boxMax{0.0f, 0.0f};
    float boxMargin = 0.0f;
    // Updates the body lives; -1 for no limit.
    int32_t lifetimeFrames = -1;
    int32_t frameCounter = 0;
    // When set, drives every particle's life.
    std::unique_ptr<singleBounceValue> fade;
    // The bodyId of the body this one is attached to; -1 for none.
    int32_t attachedToId = -1;
    bool dieWhenFaded = true;
};
