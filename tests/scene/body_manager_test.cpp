/*
 * Exercises the manager that owns and steps bodies, together with the particle bodies that live
 * beside the simulated ones. One manager update splits the frame time into eight sub-steps, and
 * each of them runs the forces, the world step and the body updates. Bodies only mark themselves
 * dead during an update; cleanupBodies frees them later, so pointers to a dead body hold until
 * that call. Identity rests on ids that aren't reused. The last test runs a mixed scene twice from
 * the same random seed and compares the results value by value.
 */
#include <gtest/gtest.h>

#include "body_test_support.h"

#include "foundation/fast_random.h"
#include "foundation/single_bounce_value.h"
#include "scene/body_actions.h"
#include "scene/particles_body.h"
#include "support/report_capture.h"

#include <cmath>
#include <cstdio>

using tvk::test::addMade;
using tvk::test::bitEqual;
using tvk::test::countingBody;
using tvk::test::engineSetManager;

namespace {

// An action that counts its runs and its deletion.
class countingAction : public baseBodyAction {
public:
    // The counter is optional: with null, the destructor counts nothing. Several actions can share
    // one counter.
    countingAction(baseBody* owner, int* deletions = nullptr) : baseBodyAction(owner), deletions(deletions) {}
    ~countingAction() override
    {
        if (deletions) ++*deletions;
    }
    void update() override { ++runs; }
    int runs = 0;
    int* deletions;
};

// Applies no force of its own and only records the time step it was handed in each sub-step.
class countingForce : public constantForce {
public:
    countingForce() : constantForce(b2Vec2(0, 0)) {}
    void update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

// A body that counts its updates and answers a chosen update order.
class orderedBody : public countingBody {
public:
    // All bodies of a test write into one shared log, so the log shows the sequence across bodies.
    // The log stays owned by the test.
    orderedBody(int order, std::vector<int>* log) : countingBody(1, false, b2Vec2(0, 0)), order(order), log(log) {}
    int getUpdateOrder() override { return order; }
    void update() override { log->push_back(order); }
    int order;
    std::vector<int>* log;
};

// Formats a pointer with %p so that it can be matched against the address printed in the clean-up
// report.
std::string addressText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

} // namespace

TEST(BodyManager, OneUpdateIsEightSubStepsOfTheFrameTime)
{
    auto manager = engineSetManager();
    EXPECT_EQ(getPhysicsTimeStep(), 0.025f);
    auto* falling = addMade(*manager, new countingBody(1, false, b2Vec2(0, 100)));
    auto* force = new countingForce();
    manager->forces->addForce(force);
    std::vector<int> order;
    // Added in the order 1, 0, 2, so the logged sequence can't simply come from insertion.
    addMade(*manager, new orderedBody(1, &order));
    addMade(*manager, new orderedBody(0, &order));
    addMade(*manager, new orderedBody(2, &order));

    manager->update();
    // The frame time of 0.025 divided by 8.
    const float dt = 0.003125f;
    EXPECT_EQ(falling->contactsPerStep.size(), 8u);
    ASSERT_EQ(force->steps.size(), 8u);
    EXPECT_EQ(force->steps.front(), dt);
    // Eight world steps of dt: v = -980 · 8 dt and the fall 980 dt² (1 + ... + 8).
    EXPECT_NEAR(falling->simBody->GetLinearVelocity().y, -980.0f * 8 * dt, 1e-3f);
    // Step k adds 980 dt to the speed before it moves the body, so it covers 980 · k · dt². The k
    // from 1 to 8 sum to 36, a fall of about 0.3445.
    EXPECT_NEAR(falling->simBody->GetPosition().y, 100.0f - 980.0f * dt * dt * 36.0f, 1e-4f);
    EXPECT_EQ(manager->frameCount, 1.0f);
    // Order 0 before order 1 in every sub-step; other orders are never updated.
    ASSERT_EQ(order.size(), 16u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], int(i % 2));

    // Paused: nothing moves, nothing counts.
    manager->paused = true;
    // Set after pausing, so a decay during the paused update would show as 27.
    manager->shakeAmplitude = 30.0f;
    const b2Vec2 held = falling->simBody->GetPosition();
    manager->update();
    EXPECT_EQ(falling->simBody->GetPosition(), held);
    EXPECT_EQ(falling->contactsPerStep.size(), 8u);
    EXPECT_EQ(manager->frameCount, 1.0f);
    EXPECT_EQ(manager->shakeTime, 1.0f);
    EXPECT_EQ(manager->shakeAmplitude, 30.0f);
}

TEST(BodyManager, ShakeDecays)
{
    auto manager = engineSetManager();
    manager->shakeAmplitude = 30.0f;
    manager->zoomShakeAmplitude = 10.0f;
    // Each update multiplies the amplitude by 0.9: 30, 27, 24.3, 21.87. The offset already has the
    // reduced length in the update that computes it.
    const float expected[] = {27.0f, 24.3f, 21.87f};
    for (int frame = 0; frame < 3; ++frame) {
        manager->update();
        EXPECT_NEAR(manager->getShakeOffset().Length(), expected[frame], 1e-4f) << "frame " << frame + 1;
    }
    // The zoom is computed before its amplitude shrinks: the third update uses 10 · 0.9 · 0.9 =
    // 8.1 and leaves 7.29 behind.
    EXPECT_NEAR(manager->shakeZoom, std::sin(3.0f * 200.0f) * 8.1f, 1e-4f);
    EXPECT_NEAR(manager->zoomShakeAmplitude, 7.29f, 1e-4f);

    manager->updateShake();
    EXPECT_EQ(manager->shakeTime, 4.0f);
    EXPECT_EQ(manager->frameCount, 3.0f) << "the shake alone counts no frame";

    auto still = engineSetManager();
    still->update();
    EXPECT_EQ(still->getShakeOffset(), b2Vec2(0, 0));
    EXPECT_EQ(still->shakeZoom, 0.0f);
}

// Follows ids through adding, a refused second add, removal and another add. Ids start at 1 and go
// up by one per accepted body.
TEST(BodyManager, IdsCleanupAndRefusedDuplicates)
{
    auto manager = engineSetManager();
    auto* first = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0)));
    auto* second = addMade(*manager, new countingBody(1, false, b2Vec2(20, 0)));
    auto* third = addMade(*manager, new countingBody(1, false, b2Vec2(40, 0)));
    EXPECT_EQ(first->bodyId, 1);
    EXPECT_EQ(third->bodyId, 3);
    EXPECT_EQ(manager->findBody(2), second);
    EXPECT_TRUE(manager->containsBody(second));

    // Capturing has to start before the call whose report is checked, and it is started anew for
    // each check.
    tvk::test::captureReports();
    // The refusal leaves both the list and the id of the body as they were.
    EXPECT_FALSE(manager->addBody(second));
    EXPECT_EQ(tvk::test::takeReports(),
              "bodyManager::addBody() - FATAL ERROR! Adding a body that already exists!\n");
    EXPECT_EQ(manager->bodies.size(), 3u);
    EXPECT_EQ(second->bodyId, 2);

    second->dead = true;
    second->verbose = true;
    // Taken while the body exists, because cleanupBodies deletes it and the report needs the
    // address it had.
    const std::string address = addressText(second);
    const int32_t worldBodies = manager->world->GetBodyCount();
    tvk::test::captureReports();
    manager->cleanupBodies();
    EXPECT_EQ(tvk::test::takeReports(), "bodyManager::cleanupBodies() - Deleting body: " + address + "\n");
    EXPECT_EQ(manager->bodies, (std::vector<baseBody*>{first, third}));
    EXPECT_EQ(manager->findBody(2), nullptr);
    // Deleting a body also takes its simulation body out of the world.
    EXPECT_EQ(manager->world->GetBodyCount(), worldBodies - 1);

    auto* fourth = addMade(*manager, new countingBody(1, false, b2Vec2(60, 0)));
    EXPECT_EQ(fourth->bodyId, 4) << "ids are never reused";

    tvk::test::captureReports();
    manager->printObjectCount();
    EXPECT_EQ(tvk::test::takeReports(), "bodyManager() - Number of objects: 3\n");
}

TEST(BodyManager, KillableBodyCountsDownAndIsCleanedUp)
{
    auto manager = engineSetManager();
    auto* body = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0)));
    int deletions = 0;
    // Four actions cover the combinations: stopped by dying, kept while dying, disabled, and
    // persistent though disabled. The body owns them once they are in its lists, so their
    // deletions can be counted after the body is freed.
    auto* stopping = new countingAction(body, &deletions);
    auto* steady = new countingAction(body, &deletions);
    steady->stopWhenDying = false;
    auto* disabled = new countingAction(body, &deletions);
    disabled->enabled = false;
    auto* persistent = new countingAction(body, &deletions);
    persistent->enabled = false;
    body->actions.emplace_back(stopping);
    body->actions.emplace_back(steady);
    body->actions.emplace_back(disabled);
    body->persistentActions.emplace_back(persistent);

    // Alive: energy regenerates up to its limit; half health marks the body damaged.
    body->energy = 99.5f;
    body->health = 50.0f;
    body->update();
    EXPECT_EQ(body->energy, 100.0f);
    EXPECT_TRUE(body->damaged);
    EXPECT_EQ(stopping->runs, 1);
    EXPECT_EQ(disabled->runs, 0);
    EXPECT_EQ(persistent->runs, 1) << "persistent actions run even when disabled";

    body->killable = true;
    body->shakeOnDeath = true;
    body->health = 0.0f;
    body->energy = 10.0f;
    for (int i = 1; i <= 100; ++i) {
        // Calls the body directly and not through the manager, so each pass is exactly one update
        // and the shake amplitude doesn't decay in the meantime.
        body->update();
        ASSERT_FALSE(body->dead) << "update " << i;
    }
    EXPECT_EQ(manager->shakeAmplitude, 30.0f);
    body->update();
    EXPECT_TRUE(body->dead) << "dead on the 101st update of dying";
    // The one run comes from the update while alive; dying stopped this action at once.
    EXPECT_EQ(stopping->runs, 1);
    // One update while alive and 101 while dying.
    EXPECT_EQ(steady->runs, 102);
    EXPECT_EQ(persistent->runs, 102);
    EXPECT_EQ(body->energy, 10.0f) << "no regeneration while dying";

    manager->cleanupBodies();
    EXPECT_TRUE(manager->bodies.empty());
    // Deleting the body deletes its regular and persistent actions alike, including the disabled
    // ones.
    EXPECT_EQ(deletions, 4);
    EXPECT_EQ(manager->world->GetBodyCount(), 0);
}

TEST(BodyManager, VelocitiesAreClamped)
{
    auto manager = engineSetManager(0.0f);
    auto* body = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0)));
    struct Case {
        b2Vec2 v;
        float w;
        b2Vec2 clampedV;
        float clampedW;
    };
    // The limits are 50 for spin, keeping its sign, and 600 for speed, keeping its direction:
    // (600, 800) has length 1000 and is scaled by 0.6. A value exactly at the limit is left alone.
    const Case cases[] = {
        {b2Vec2(0, 0), -80.0f, b2Vec2(0, 0), -50.0f},
        {b2Vec2(0, 0), 50.0f, b2Vec2(0, 0), 50.0f},
        {b2Vec2(600, 800), 0.0f, b2Vec2(360, 480), 0.0f},
        {b2Vec2(-300, 0), 10.0f, b2Vec2(-300, 0), 10.0f},
    };
    for (const Case& c : cases) {
        body->simBody->SetLinearVelocity(c.v);
        body->simBody->SetAngularVelocity(c.w);
        body->clampVelocities();
        EXPECT_NEAR(body->simBody->GetLinearVelocity().x, c.clampedV.x, 1e-3f);
        EXPECT_NEAR(body->simBody->GetLinearVelocity().y, c.clampedV.y, 1e-3f);
        EXPECT_EQ(body->simBody->GetAngularVelocity(), c.clampedW);
    }
}

// Uses one body made of two simulation bodies, at scene positions (10, 20) and (30, 10), to check
// the figures derived from all of them.
TEST(BodyManager, CentresBoundsAndParking)
{
    auto manager = engineSetManager(0.0f);
    auto* body = new countingBody(1, false, b2Vec2(10, 20), 8.0f, 4.0f);
    body->useWorldScale = true;
    addMade(*manager, body);
    bodyUserData* record = body->newSimBodyRecord();
    // Created straight in world units, so (15, 5) here is (30, 10) in the scene.
    b2Body* extra = makeBoxSimBody(manager->world.get(), record, b2Vec2(15, 5), 0, 0, 0, 0, 0, 1, 1, 4, 4);
    EXPECT_EQ(simBodyRecord(extra), record);
    // The size (8, 8) is in scene units and sets the hit radius to (8 + 8) / 4 = 4. The record
    // gets index 1 because it belongs to the second simulation body.
    body->addSimBody(extra, b2Vec2(8, 8));
    EXPECT_EQ(record->index, 1);

    // Positions in the world are halved scene units; read back they are doubled.
    EXPECT_EQ(body->simBodies.front()->GetPosition(), b2Vec2(5, 10));
    // The average of the two scene positions: (10 + 30) / 2 and (20 + 10) / 2.
    EXPECT_EQ(body->getCentre(), b2Vec2(20, 15));
    const auto [lower, upper] = body->getBounds();
    // The bounds enclose the positions only; the sizes of the simulation bodies don't widen them.
    EXPECT_EQ(lower, b2Vec2(10, 10));
    EXPECT_EQ(upper, b2Vec2(30, 20));
    // Each simulation body is a circle of radius (w + h) / 4 about its scene position.
    EXPECT_TRUE(body->hitsCircle(b2Vec2(10, 25), 2.0f));
    EXPECT_FALSE(body->hitsCircle(b2Vec2(10, 26), 2.0f));
    EXPECT_TRUE(body->hitsCircle(b2Vec2(30, 0), 6.0f));
    EXPECT_FALSE(body->hitsCircle(b2Vec2(30, -0.1f), 6.0f));

    extra->SetLinearVelocity(b2Vec2(4, 2));
    // The first simulation body is at rest, so the average is half of (4, 2). Velocities aren't
    // doubled the way positions are.
    EXPECT_EQ(body->getAverageVelocity(), b2Vec2(2, 1));
    // Parking moves the simulation body far away, clears its motion and puts it to sleep, but
    // keeps it in the world.
    body->parkSimBody(extra);
    EXPECT_EQ(extra->GetPosition(), b2Vec2(5120, 5120));
    EXPECT_EQ(extra->GetAngle(), 0.0f);
    EXPECT_FALSE(extra->IsAwake());
    EXPECT_EQ(extra->GetLinearVelocity(), b2Vec2(0, 0));

    // Added without creating a simulation body: centre, bounds and velocity must then be zero and
    // not the result of dividing by a count of 0.
    auto* bare = new countingBody(1, false, b2Vec2(0, 0));
    manager->addBody(bare);
    EXPECT_EQ(bare->getCentre(), b2Vec2(0, 0));
    EXPECT_EQ(bare->getBounds().second, b2Vec2(0, 0));
    EXPECT_EQ(bare->getAverageVelocity(), b2Vec2(0, 0));
}

TEST(BodyManager, Forces)
{
    auto manager = engineSetManager();
    ASSERT_EQ(manager->gravityForces->forces.size(), 1u);
    EXPECT_EQ(manager->gravityForces->forces[0]->getForce(b2Vec2(5, 5)), b2Vec2(0, -980));

    // The force has the same strength at any distance: the offset (3, 4) has length 5, so its unit
    // direction times 10 is (6, 8).
    pointAttractionForce pull(10.0f);
    pull.setPosition(b2Vec2(3, 4));
    const b2Vec2 f = pull.getForce(b2Vec2(0, 0));
    EXPECT_NEAR(f.x, 6.0f, 1e-5f);
    EXPECT_NEAR(f.y, 8.0f, 1e-5f);
    EXPECT_EQ(pull.getForce(b2Vec2(3, 4)), b2Vec2(0, 0)) << "at the centre the zero difference stands in";
}

TEST(ParticlesBody, IntegratesWrapsAndDies)
{
    auto manager = engineSetManager();
    auto* cloud = new basicParticlesBody(1, 3, b2Vec2(5, 6), 0.0f);
    manager->addBody(cloud);
    EXPECT_TRUE(cloud->collideAll);
    EXPECT_EQ(cloud->getBodyType(), 6);
    for (const auto& p : cloud->particles->particles)
        EXPECT_EQ(p.pos, glm::vec2(5, 6));

    cloud->setAccel(b2Vec2(0, -1000));
    cloud->setGrowth(0.5f);
    // Life falls by 0.2 per sub-step from 1.0, so it runs out after five of the eight sub-steps in
    // one update.
    cloud->setLife(1.0f, -0.2f);
    manager->update();
    const auto& p = cloud->particles->particles[0];
    // Age counts sub-steps, not frames.
    EXPECT_EQ(p.age, 8);
    EXPECT_FLOAT_EQ(p.size, 5.0f);
    EXPECT_LT(p.pos.y, 6.0f);
    EXPECT_TRUE(cloud->dead) << "faded within the frame";
    // Receives the position of the particle that was found. The cloud is marked dead but can still
    // be queried, since nothing has been cleaned up yet.
    b2Vec2 near;
    EXPECT_TRUE(cloud->findParticleNear(&near, b2Vec2(5, p.pos.y + 0.5f), 1.0f));
    EXPECT_EQ(near.y, p.pos.y);
    // The point is 2 units away along x, beyond the radius of 1. The output pointer may be null
    // when only the answer matters.
    EXPECT_FALSE(cloud->findParticleNear(nullptr, b2Vec2(7, p.pos.y), 1.0f));

    // Wrapping takes a particle beyond the box, grown by the margin, to the other side.
    auto* wrapped = new basicParticlesBody(1, 2, b2Vec2(0, 0), 0.0f);
    manager->addBody(wrapped);
    wrapped->dieWhenFaded = false;
    wrapped->wrapInBox = true;
    wrapped->boxMin = b2Vec2(0, 0);
    wrapped->boxMax = b2Vec2(10, 10);
    // Extends the box to -1..11 on both axes. A particle at x = -2 reappears at 11, and one at y =
    // 11.5 at -1.
    wrapped->boxMargin = 1.0f;
    auto& ps = wrapped->particles->particles;
    ps[0].pos = glm::vec2(-2, 5);
    // Differs from the position, so the particle has a velocity that wrapping must cancel. If the
    // old previous position stayed, the next step would take the jump across the box for a huge
    // speed.
    ps[0].prevPos = glm::vec2(-1.5f, 5);
    ps[1].pos = glm::vec2(5, 11.5f);
    ps[1].prevPos = glm::vec2(5, 11.5f);
    wrapped->wrapParticles();
    EXPECT_EQ(ps[0].pos, glm::vec2(11, 5));
    EXPECT_EQ(ps[0].prevPos, ps[0].pos) << "the Verlet velocity is cancelled";
    EXPECT_EQ(ps[1].pos, glm::vec2(5, -1));

    // Never handed to the manager, so the test owns it, and update has to cope without one.
    auto empty = std::make_unique<basicParticlesBody>(1, 0, b2Vec2(0, 0), 0.0f);
    empty->update();
    EXPECT_TRUE(empty->dead) << "no particles count as faded";
}

TEST(ParticlesBody, LifetimeAndFade)
{
    auto manager = engineSetManager();
    auto* timed = new basicParticlesBody(1, 1, b2Vec2(0, 0), 0.0f);
    manager->addBody(timed);
    // Three updates are allowed and the fourth marks the body dead.
    timed->lifetimeFrames = 3;
    for (int i = 0; i < 3; ++i)
        timed->update();
    EXPECT_FALSE(timed->dead);
    timed->update();
    EXPECT_TRUE(timed->dead);

    auto* faded = new basicParticlesBody(1, 2, b2Vec2(0, 0), 0.0f);
    manager->addBody(faded);
    faded->setLife(1.0f, -0.5f);
    // The fade starts at 0.6 and loses 0.25 per update: 0.35, 0.10, and then it stops at 0 instead
    // of reaching -0.15. It takes over from the life and life change set just before, which is why
    // the particles end up with a change of 0.
    faded->fade = std::make_unique<singleBounceValue>(0.6f, 0.0f, -0.25f);
    faded->fade->noBounce = true;
    faded->update();
    for (const auto& p : faded->particles->particles) {
        EXPECT_FLOAT_EQ(p.life, 0.35f);
        EXPECT_EQ(p.lifeDelta, 0.0f);
    }
    EXPECT_FALSE(faded->dead);
    faded->update();
    faded->update();
    EXPECT_EQ(faded->particles->particles[0].life, 0.0f);
    faded->update();
    EXPECT_TRUE(faded->dead);
}

TEST(ParticlesBody, DiesWithTheBodyItIsAttachedTo)
{
    auto manager = engineSetManager();
    auto* carrier = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0)));
    auto* trail = new basicParticlesBody(1, 4, b2Vec2(0, 0), 0.0f);
    manager->addBody(trail);
    // Switched off so that losing the carrier is the only thing that can end the trail here.
    trail->dieWhenFaded = false;
    trail->setAttachedTo(carrier);
    manager->update();
    EXPECT_FALSE(trail->dead);

    // The carrier is freed by the clean-up before the trail next looks for it.
    carrier->dead = true;
    manager->cleanupBodies();
    // A new body may land at the address of the freed carrier. It must not pass for the carrier,
    // so the trail still has to die.
    addMade(*manager, new countingBody(1, false, b2Vec2(50, 0)));
    manager->update();
    EXPECT_TRUE(trail->dead);
}

TEST(ParticlesBody, RandomInitialisers)
{
    auto manager = engineSetManager();
    auto* cloud = new basicParticlesBody(1, 1, b2Vec2(0, 0), 0.0f);
    manager->addBody(cloud);
    setFastRandomSeed(1000);
    // The first three draws after seeding are recorded here, and seeding again with the same value
    // makes the initialisers consume exactly these.
    const int r1 = fastRandom(), r2 = fastRandom(), r3 = fastRandom();
    auto& p = cloud->particles->particles[0];

    setFastRandomSeed(1000);
    cloud->randomPositionsInBox(4, 5, b2Vec2(0, 0), b2Vec2(8, 10));
    // Positions fall on a grid of 4 by 5 cells over the box (8, 10), so the cells are 2 by 2. It
    // takes one draw per axis.
    EXPECT_EQ(p.pos, glm::vec2(float(r1 % 4) * 2.0f, float(r2 % 5) * 2.0f));
    cloud->randomAccel(b2Vec2(1, 2), 3, 7);
    // A single draw picks a factor from 3 to 6, below the upper limit of 7, and scales both
    // components, so the direction (1, 2) is kept.
    EXPECT_EQ(p.accel, glm::vec2(float(3 + r3 % 4), float(3 + r3 % 4) * 2.0f));

    // One draw gives the direction from 90 degrees on and the speed, at least minSpeed.
    setFastRandomSeed(1000);
    p.pos = p.prevPos = glm::vec2(0, 0);
    cloud->randomVelocities(90, 180, 4, 400.0f, 150.0f);
    // The draw gives a speed of 0, 100, 200 or 300, and the minimum of 150 lifts the first two.
    const float speed = std::max(150.0f, float(r1 % 4) / 4.0f * 400.0f);
    const float degrees = float(90 + r1 % 90) * 0.017453292f;
    // The velocity is stored as the distance between current and previous position, so the
    // position moves by speed times the frame time of 0.025 while the previous one stays put.
    EXPECT_NEAR(p.pos.x, std::cos(degrees) * speed * 0.025f, 1e-4f);
    EXPECT_NEAR(p.pos.y, std::sin(degrees) * speed * 0.025f, 1e-4f);
    EXPECT_EQ(p.prevPos, glm::vec2(0, 0));
}

namespace {

// Positions of every simulation body and particle after some frames of a busy scene.
std::vector<float> runBusyScene()
{
    // Seeded before anything is built, so every random draw in the scene repeats on the next run.
    setFastRandomSeed(1000);
    auto manager = engineSetManager();
    auto* ground = new basicStaticBody(1, false, b2Vec2(0, -200), 0.0f, 900, 20, 0.5f, 0.1f);
    manager->addBody(ground);
    ground->createSimulationBody();
    // Lays out 24 bodies in four rows of six above the ground. The different remainders of i mix
    // shapes, scales, masses and sizes, and every fourth body also gets an action that keeps it
    // upright.
    for (int i = 0; i < 24; ++i) {
        auto* body = new basicDynamicBody(2 + i % 3, i % 7 == 0, b2Vec2(float(i % 6) * 31.0f - 80.0f,
                                                                        float(i / 6) * 27.0f),
                                          0.1f * float(i), 14.0f + float(i % 4), 10.0f, 0.4f, 0.2f, 0.05f, 0.01f);
        body->shapeKind = i % 2;
        body->useWorldScale = i % 3 == 0;
        manager->addBody(body);
        body->createSimulationBody(1.0f + float(i % 5), 20.0f);
        if (i % 4 == 0)
            body->actions.push_back(std::make_unique<maintainAngleAction>(body, body->simBody, 0.0f, 50.0f, 45.0f));
    }
    auto* cloud = new basicParticlesBody(1, 16, b2Vec2(0, 100), 0.0f);
    manager->addBody(cloud);
    // Keeps the cloud alive through the clean-up in every frame, since its particles are read
    // after the loop.
    cloud->dieWhenFaded = false;
    cloud->randomVelocities(0, 360, 8, 300.0f, 20.0f);
    cloud->setAccel(b2Vec2(0, -500));
    for (int frame = 0; frame < 90; ++frame) {
        manager->update();
        manager->cleanupBodies();
    }
    std::vector<float> out;
    // Bodies are read in the manager's own order, so a change in that order would show up as a
    // difference too. The cloud has no simulation bodies and adds nothing here.
    for (baseBody* body : manager->bodies) {
        for (b2Body* sim : body->simBodies) {
            out.push_back(sim->GetPosition().x);
            out.push_back(sim->GetPosition().y);
            out.push_back(sim->GetAngle());
        }
    }
    for (const auto& p : cloud->particles->particles) {
        out.push_back(p.pos.x);
        out.push_back(p.pos.y);
    }
    return out;
}

} // namespace

// Any state that survives from one run into the next, or any dependence on addresses, would show
// up as a difference between the two lists.
TEST(BodyManager, TheSameSceneStepsBitIdentically)
{
    const std::vector<float> first = runBusyScene();
    const std::vector<float> second = runBusyScene();
    ASSERT_EQ(first.size(), second.size());
    // The ground and 24 bodies give three values each and the 16 particles two each: 75 + 32 =
    // 107. This also proves that no body was lost on the way, which comparing the two runs alone
    // wouldn't show.
    ASSERT_EQ(first.size(), 25u * 3u + 32u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(bitEqual(first[i], second[i])) << "value " << i << ": " << first[i] << " vs " << second[i];
}
