/*
 * Checks the particle system against hand-worked numbers. Each test builds a system of one to
 * three particles, writes their fields directly, then steps it or calls an initialiser and
 * compares the result. Motion is carried by the gap between `prevPos` and `pos`, so tests set
 * `prevPos` to give a particle speed. The random initialisers share one global generator, so their
 * test reseeds it and replays recorded draws in the same order.
 */
#include <gtest/gtest.h>

#include "foundation/fast_random.h"
#include "scene/particle_system.h"

using glm::vec2;

namespace {

class constantField : public particleForceField {
public:
    explicit constantField(vec2 f) : f(f) {}
    vec2 forceAt(const vec2&) override { return f; }
    vec2 f;
};

// Pushes every particle to the right and counts its calls.
class windBehaviour : public particleSystemBaseAI {
public:
    explicit windBehaviour(int* deletions) : deletions(deletions) {}
    // Destruction adds one to the caller's counter, which shows when the owner lets go.
    ~windBehaviour() override { ++*deletions; }
    void apply(std::vector<particleSystem::particle>& particles) override
    {
        for (auto& p : particles)
            p.force += vec2(100.0f, 0.0f);
    }
    // Belongs to the caller and must outlive this object, because the destructor writes through
    // it.
    int* deletions;
};

} // namespace

TEST(ParticleSystem, VerletWithRetentionAccelGrowthAndLife)
{
    particleSystem cloud(3, nullptr);
    auto& ps = cloud.getParticles();
    // Moving right one unit per step, fully kept.
    ps[0].prevPos = vec2(-1, 0);
    // The same motion, none of it kept.
    ps[1].prevPos = vec2(-1, 0);
    ps[1].retention = 0.0f;
    // At rest with an acceleration, growth, fading life and spin.
    ps[2].accel = vec2(0, -10);
    // Growth and `lifeDelta` are added per step, spin per unit of time: three steps add 1.5 to
    // size, but 90 × 0.5 × 3 = 135 to the angle.
    ps[2].growth = 0.5f;
    ps[2].lifeDelta = -0.4f;
    ps[2].spin = 90.0f;

    const float dt = 0.5f;
    for (int i = 0; i < 3; ++i)
        cloud.step(dt);

    EXPECT_EQ(ps[0].pos, vec2(3, 0));
    // Velocity is the displacement per step; divided by `dt` it would be 2.
    EXPECT_EQ(ps[0].vel, vec2(1, 0));
    EXPECT_EQ(ps[1].pos, vec2(0, 0)) << "without retention a particle stops";
    EXPECT_EQ(ps[1].vel, vec2(0, 0));
    // accel · dt adds to the displacement each step: -5, -10, -15.
    EXPECT_FLOAT_EQ(ps[2].pos.y, -30.0f);
    EXPECT_FLOAT_EQ(ps[2].size, 2.5f);
    EXPECT_EQ(ps[2].life, 0.0f) << "life stops at 0";
    EXPECT_FLOAT_EQ(ps[2].angle, 135.0f);
    EXPECT_EQ(ps[2].age, 3);
}

TEST(ParticleSystem, DeadAndAverage)
{
    particleSystem empty(0, nullptr);
    EXPECT_TRUE(empty.allDead());
    EXPECT_EQ(empty.averagePosition(), vec2(0, 0));

    particleSystem cloud(2, nullptr);
    cloud.particles[0].life = 0.01f;
    cloud.particles[1].life = 0.02f;
    EXPECT_FALSE(cloud.allDead());
    cloud.particles[1].life = 0.01f;
    EXPECT_TRUE(cloud.allDead()) << "0.01 counts as dead";
    cloud.particles[0].pos = vec2(2, 4);
    // Dead particles still count: (2, 4) and (0, 0) average to (1, 2).
    EXPECT_EQ(cloud.averagePosition(), vec2(1, 2));
}

TEST(ParticleSystem, ForcesFromBehaviourFieldsAndSwirl)
{
    const float dt = 0.1f;
    int deletions = 0;
    {
        // Without fields only the behaviour sets forces; swirl does nothing.
        particleSystem cloud(1, nullptr);
        cloud.behaviour = std::make_unique<windBehaviour>(&deletions);
        cloud.particles[0].swirl = 5.0f;
        cloud.particles[0].vel = vec2(1, 0);
        cloud.particles[0].prevPos = vec2(0, -1);
        cloud.step(dt);
        EXPECT_FLOAT_EQ(cloud.particles[0].pos.x, 100.0f * dt * dt);
        // Only the carried displacement shows in y, so swirl added nothing across the velocity.
        EXPECT_FLOAT_EQ(cloud.particles[0].pos.y, 1.0f);
    }
    EXPECT_EQ(deletions, 1) << "the behaviour goes with the system";

    constantField up(vec2(0, 4));
    // A field listed twice acts twice: 4 + 4 = 8.
    std::vector<particleForceField*> fields{&up, &up};
    particleSystem cloud(1, &fields);
    cloud.fieldScale = 0.5f;
    auto& p = cloud.particles[0];
    p.mass = 2.0f;
    // `prevPos` stays equal to `pos`, so this velocity only gives swirl a direction and carries no
    // displacement into the step.
    p.vel = vec2(1, 0);
    p.swirl = 3.0f;
    cloud.step(dt);
    // (fields 8 × 0.5 + swirl 3 · 2 · (0, 1)) / mass 2 = (0, 5).
    EXPECT_FLOAT_EQ(p.force.y, 5.0f);
    EXPECT_FLOAT_EQ(p.pos.y, 5.0f * dt * dt);
}

TEST(ParticleSystem, AlignToVelocity)
{
    particleSystem cloud(2, nullptr);
    cloud.alignToVelocity = true;
    cloud.particles[0].prevPos = vec2(0, 1);
    // Alignment replaces spin, which would otherwise turn this particle by 50.
    cloud.particles[1].spin = 50.0f;
    cloud.step(1.0f);
    EXPECT_FLOAT_EQ(cloud.particles[0].angle, -90.0f);
    EXPECT_EQ(cloud.particles[1].angle, 0.0f) << "no motion: the direction of a zero vector";
}

TEST(ParticleSystem, InitialisersAndOnlyDead)
{
    particleSystem cloud(2, nullptr);
    cloud.particles[0].life = 0.0f;
    cloud.setGrowth(true, 2.0f);
    cloud.setAccel(vec2(1, 1), true);
    // Must come last: it revives particle 0, and the dead-only calls above would then skip it.
    cloud.setLife(true, 0.7f, -0.1f);
    EXPECT_EQ(cloud.particles[0].growth, 2.0f);
    EXPECT_EQ(cloud.particles[0].life, 0.7f);
    EXPECT_EQ(cloud.particles[0].accel, vec2(1, 1));
    EXPECT_EQ(cloud.particles[1].growth, 0.0f) << "a living particle is left alone";
    EXPECT_EQ(cloud.particles[1].lifeDelta, 0.0f);

    setFastRandomSeed(1000);
    const int r1 = fastRandom(), r2 = fastRandom(), r3 = fastRandom();
    setFastRandomSeed(1000);
    particleSystem one(1, nullptr);
    // Cells are 8 / 4 = 2 and 10 / 5 = 2 wide; x takes the first draw, y the second, and the upper
    // edges are never reached.
    one.randomPositions(4, 5, false, vec2(0, 0), vec2(8, 10));
    EXPECT_EQ(one.particles[0].pos, vec2(float(r1 % 4) * 2.0f, float(r2 % 5) * 2.0f));
    EXPECT_EQ(one.particles[0].prevPos, one.particles[0].pos);
    one.randomLife(10, false, 1.0f, 2.0f);
    // The third draw gives tenths from 0.1 to 0.9, so life falls strictly between 1 and 2.
    EXPECT_FLOAT_EQ(one.particles[0].life, float(1 + r3 % 9) / 10.0f + 1.0f);

    // A push moves pos only, by a share of maxSpeed / 30 in a whole-degree direction.
    setFastRandomSeed(1000);
    one.particles[0].pos = one.particles[0].prevPos = vec2(0, 0);
    // Equal angle bounds fix the direction at 90 degrees, leaving the first draw to pick a push of
    // 0, 1, 2 or 3.
    one.randomPushes(90, 90, 4, false, 120.0f);
    EXPECT_NEAR(one.particles[0].pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(one.particles[0].pos.y, float(r1 % 4) / 4.0f * 4.0f, 1e-5f);
    EXPECT_EQ(one.particles[0].prevPos, vec2(0, 0));

    // No steps: the lower end, and the draw is still made.
    setFastRandomSeed(1000);
    one.randomSizes(0, false, 3.0f, 5.0f);
    EXPECT_EQ(one.particles[0].size, 3.0f);
    EXPECT_EQ(fastRandom(), r2);
}
