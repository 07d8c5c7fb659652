/*
 * Runs a particle cloud as a body and decides when that body is finished. The setup methods reach
 * living particles as well as dead ones, and randomVelocities has to follow randomPositionsInBox,
 * which would otherwise erase its pushes. Each update moves and wraps the cloud before testing for
 * its end; the tests only ever raise dead, never clear it.
 */
#include "scene/particles_body.h"

#include "foundation/fast_random.h"
#include "foundation/single_bounce_value.h"
#include "foundation/vector_util.h"
#include "scene/b2_glm.h"
#include "scene/body_manager.h"

#include <algorithm>
#include <cmath>

basicParticlesBody::basicParticlesBody(int32_t group, int32_t particleCount, const b2Vec2& position, float angle)
    : baseBody(group, true, position, angle), particles(std::make_unique<particleSystem>(particleCount, nullptr))
{
    // Both positions must match, or the first step would read the distance between them as
    // velocity.
    for (particleSystem::particle& p : particles->particles)
        p.pos = p.prevPos = toGlm(position);
}

// Defined here because the header only declares singleBounceValue, and deleting fade needs the
// full type.
basicParticlesBody::~basicParticlesBody() = default;

void basicParticlesBody::update()
{
    const int32_t subSteps = manager ? manager->subSteps : 1;
    particles->step(getPhysicsTimeStep() / float(subSteps));
    wrapParticles();
    // Tested before the fade writes its new value, so a fade that reaches 0 ends the body on the
    // next update. A cloud without particles counts as faded at once.
    if (dieWhenFaded && allFaded()) dead = true;
    // The counter is compared before it grows: with lifetimeFrames 3 it reads 0, 1, 2, and the
    // fourth update sets dead. Without a limit it stands still.
    if (lifetimeFrames > 0 && frameCounter++ >= lifetimeFrames) dead = true;
    if (fade) {
        fade->step();
        for (particleSystem::particle& p : particles->particles) {
            p.life = fade->getValue();
            // Zeroed so that the next step doesn't shift the life the fade has just set.
            p.lifeDelta = 0.0f;
        }
    }
    if (attachedToId >= 0) {
        // A body without a manager can't look up its attachment and therefore dies as well.
        const baseBody* attached = manager ? manager->findBody(attachedToId) : nullptr;
        if (!attached || attached->dead) dead = true;
    }
}

void basicParticlesBody::setAttachedTo(const baseBody* body)
{
    attachedToId = body ? body->bodyId : -1;
}

void basicParticlesBody::randomPositionsInBox(int nx, int ny, const b2Vec2& min, const b2Vec2& max)
{
    particles->randomPositions(nx, ny, false, toGlm(min), toGlm(max));
}

void basicParticlesBody::randomSizes(int steps, float lo, float hi)
{
    particles->randomSizes(steps, false, lo, hi);
}

void basicParticlesBody::setGrowth(float g)
{
    particles->setGrowth(false, g);
}

void basicParticlesBody::randomVelocities(int minDeg, int maxDeg, int steps, float maxSpeed, float minSpeed)
{
    const float timeStep = getPhysicsTimeStep();
    for (particleSystem::particle& p : particles->particles) {
        // With minDeg 0, maxDeg 90, steps 10 and maxSpeed 100, a draw of 137 gives 47 degrees and
        // a speed of 70; a minSpeed of 80 would raise that to 80.
        const int r = fastRandom();
        const int degrees = maxDeg - minDeg > 0 ? r % (maxDeg - minDeg) : 0;
        const float share = steps > 0 ? float(r % steps) / float(steps) : 0.0f;
        const float speed = std::max(minSpeed, share * maxSpeed);
        const glm::vec2 v = VectorUtil::rotateVec2(glm::vec2(speed, 0.0f),
                                                   VectorUtil::degToRad(float(degrees + minDeg)));
        p.pos += v * timeStep;
    }
}

void basicParticlesBody::setAccel(const b2Vec2& v)
{
    particles->setAccel(toGlm(v), false);
}

void basicParticlesBody::randomAccel(const b2Vec2& base, int lo, int hi)
{
    for (particleSystem::particle& p : particles->particles)
        p.accel = toGlm(base) * float(fastRandomRange(lo, hi));
}

void basicParticlesBody::setLife(float life, float lifeChange)
{
    particles->setLife(false, life, lifeChange);
}

void basicParticlesBody::randomLife(int steps, float lo, float hi)
{
    particles->randomLife(steps, false, lo, hi);
}

void basicParticlesBody::randomRotation(int steps, float lo, float hi)
{
    particles->randomAngle(steps, false, lo, hi);
}

void basicParticlesBody::randomSpin(int steps, float lo, float hi)
{
    particles->randomSpin(steps, false, lo, hi);
}

bool basicParticlesBody::allFaded() const
{
    const auto& all = particles->particles;
    // Stricter than particleSystem::allDead: a life of 0.005 is already dead there but not yet
    // faded here.
    return std::none_of(all.begin(), all.end(), [](const particleSystem::particle& p) { return p.life > 0.0f; });
}

bool basicParticlesBody::findParticleNear(b2Vec2* out, const b2Vec2& point, float radius) const
{
    for (const particleSystem::particle& p : particles->particles) {
        // This tests a square, not a circle: with radius 5, an offset of (4, 4) matches. The first
        // hit in array order wins, which need not be the nearest, and out stays untouched without
        // one.
        if (std::fabs(p.pos.x - point.x) > radius || std::fabs(p.pos.y - point.y) > radius) continue;
        if (out) *out = toB2(p.pos);
        return true;
    }
    return false;
}

void basicParticlesBody::wrapParticles()
{
    if (!wrapInBox) return;
    const float m = boxMargin;
    for (particleSystem::particle& p : particles->particles) {
        // With a box from 0 to 100 and margin 5, an x of 106 becomes -5. That is on the grown
        // edge, not beyond it, so it doesn't wrap straight back.
        glm::vec2 q = p.pos;
        if (q.x < boxMin.x - m)
            q.x = boxMax.x + m;
        else if (q.x > boxMax.x + m)
            q.x = boxMin.x - m;
        if (q.y < boxMin.y - m)
            q.y = boxMax.y + m;
        else if (q.y > boxMax.y + m)
            q.y = boxMin.y - m;
        p.pos = p.prevPos = q;
    }
}
