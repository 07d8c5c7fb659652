/*
 * Checks the pass that finds overlapping circles carried by bodies and pushes the bodies apart
 * with spring forces. The tests give bodies circles, run the pass and then step the world once,
 * reading the forces back from the change in velocity. Circle positions are mostly set apart from
 * the rigid bodies, which stand far from each other so that the pass alone moves them. The pass
 * works on the manager it is pointed at, so a test sets that pointer before running it.
 */
#include <gtest/gtest.h>

#include "body_test_support.h"

#include "scene/collision_package_manager.h"

#include <cmath>

using tvk::test::addMade;
using tvk::test::countingBody;
using tvk::test::engineSetManager;

namespace {

// Used both for the world step and to turn a velocity change back into a force, so the two must
// stay the same value. With mass 1, a force of 600 changes the velocity by 6, and 6 / 0.01 gives
// 600 again.
constexpr float kStep = 0.01f;

// Remembers what the pass told it and refuses partners when asked to.
class recordingListener : public collisionPackageListener {
public:
    void onPackageHits(collisionPackageHits& hits, bool isNewcomer, collisionPackageManager*) override
    {
        calls.push_back({hits.size(), isNewcomer});
    }
    bool acceptsPartner(collisionPackageInterface*) override { return accepting; }

    struct call {
        size_t hits;
        bool isNewcomer;
    };
    std::vector<call> calls;
    bool accepting = true;
};

class PackagePassTest : public testing::Test {
protected:
    // Zero gravity, so that a measured velocity change comes from the pass and not from falling.
    void SetUp() override { manager = engineSetManager(0.0f); }

    // A body of mass 1 far from the others in the world, carrying one circle at centre.
    countingBody* circleBody(b2Vec2 centre, float radius, float stiffness, int weight, float maxForce = 5000.0f)
    {
        // The body count sets the place: the first body stands at x = 0, the second at 100, and so
        // on. The circle's centre is given separately, so circles can overlap while the 10-wide
        // boxes stay apart.
        auto* body = addMade(*manager, new countingBody(1, false, b2Vec2(float(manager->bodies.size()) * 100, 0)),
                             1.0f, 1.0f);
        body->packages.emplace_back(centre, b2Vec2(0, 0), body, 0, nullptr, radius, stiffness, 0.1f, maxForce);
        body->weight = weight;
        body->setCollisionData(nullptr);
        return body;
    }

    // The force each body took from the pass, read from one world step (mass 1).
    std::vector<b2Vec2> passAndMeasure()
    {
        // The pass can change a velocity at once as well as apply a force. Velocities are
        // therefore read after the pass and before the step, so that the difference holds the
        // forces alone.
        packages.update();
        std::vector<b2Vec2> afterPass;
        for (baseBody* body : manager->bodies)
            afterPass.push_back(body->simBodies.front()->GetLinearVelocity());
        // Box2D clears the applied forces after a step by default, so a second measurement in the
        // same test starts from zero.
        manager->world->Step(kStep, 15, 15);
        std::vector<b2Vec2> forces;
        for (size_t i = 0; i < manager->bodies.size(); ++i)
            forces.push_back((1.0f / kStep) * (manager->bodies[i]->simBodies.front()->GetLinearVelocity() - afterPass[i]));
        return forces;
    }

    std::unique_ptr<bodyManager> manager;
    // Starts without a manager; a test that runs the pass points it at its own first.
    collisionPackageManager packages{nullptr};
};

void expectNear(b2Vec2 a, b2Vec2 b, const char* what)
{
    // Dividing by the 0.01 step enlarges velocity rounding a hundredfold, so 0.05 in force stands
    // for 0.0005 in velocity.
    EXPECT_NEAR(a.x, b.x, 0.05f) << what;
    EXPECT_NEAR(a.y, b.y, 0.05f) << what;
}

} // namespace

TEST_F(PackagePassTest, RowsOfCirclesFollowTheirBody)
{
    auto* body = new basicDynamicBody(1, false, b2Vec2(100, 50), 0.0f, 40, 10, 0, 0, 0, 0);
    body->useWorldScale = true;
    addMade(*manager, body);
    int data = 0;
    // Four circles along a width of 40 sit 10 apart, at -15, -5, 5 and 15 from the body's centre,
    // which gives 85 to 115 around x = 100. The factor 1.5 makes the radius 5 * 1.5 = 7.5, while
    // packageRadius stays 5.
    body->buildCollisionPackages(4, &data, 1.5f, 200.0f);
    ASSERT_EQ(body->packages.size(), 4u);
    EXPECT_EQ(body->packageRadius, 5.0f);
    EXPECT_TRUE(body->packagesEnabled);
    EXPECT_EQ(body->userData, &data);

    body->simBody->SetLinearVelocity(b2Vec2(1, 2));
    // Set by hand to show that updating the circles clears an old hit.
    body->packages[2].hit = true;
    body->updateCollisionPackages();
    const float xs[] = {85, 95, 105, 115};
    for (size_t j = 0; j < 4; ++j) {
        const collisionPackageData& p = body->packages[j];
        EXPECT_NEAR(p.centre.x, xs[j], 1e-4f) << j;
        EXPECT_NEAR(p.centre.y, 50.0f, 1e-4f) << j;
        EXPECT_EQ(p.velocity, b2Vec2(2, 4)) << "in scene units";
        EXPECT_EQ(p.radius, 7.5f);
        EXPECT_EQ(p.stiffness, 200.0f);
        EXPECT_EQ(p.velocityRetention, 0.1f);
        EXPECT_EQ(p.maxForce, 5000.0f);
        // The two inner circles are directional, the two at the ends are not. The angle checks
        // further down show the same split: an inner circle takes the body's angle, an end circle
        // keeps 0.
        EXPECT_EQ(p.directional, j == 1 || j == 2) << j;
        EXPECT_FALSE(p.hit);
    }

    // Turned a quarter, the row runs along y.
    body->simBody->SetTransform(body->simBody->GetPosition(), 1.5707964f);
    // The first circle's offset (-15, 0) turns into (0, -15), so it lands at (100, 35).
    body->updateCollisionPackages();
    EXPECT_NEAR(body->packages[0].centre.x, 100.0f, 1e-4f);
    EXPECT_NEAR(body->packages[0].centre.y, 35.0f, 1e-4f);
    EXPECT_FLOAT_EQ(body->packages[1].angle, 1.5707964f);
    EXPECT_EQ(body->packages[0].angle, 0.0f);
}

TEST_F(PackagePassTest, OverlappingRowsPushTheLighterBodyWithTheClampedForce)
{
    packages.manager = manager.get();
    auto row = [&](float y, int weight) {
        auto* body = new basicDynamicBody(1, false, b2Vec2(float(manager->bodies.size()) * 100, y), 0.0f, 40, 10, 0,
                                          0, 0, 0);
        addMade(*manager, body, 1.0f, 1.0f);
        body->buildCollisionPackages(4, nullptr, 1.0f, 5000.0f);
        body->weight = weight;
        return body;
    };
    // Two rows of four circles, the second 2 above the first: each circle overlaps the one
    // above or below it, 3 inside its radius 5, for a spring force of 15000 clamped to 5000.
    auto* light = row(0.0f, 0);
    auto* heavy = row(2.0f, 5);
    // Made at x = 100, then moved over the light row. Both bodies are in one group, so their rigid
    // boxes pass through each other and add no force.
    heavy->simBody->SetTransform(b2Vec2(0, 2), 0.0f);
    const std::vector<b2Vec2> forces = passAndMeasure();
    expectNear(forces[0], b2Vec2(0, -20000), "four clamped pushes down on the lighter row");
    expectNear(forces[1], b2Vec2(0, 0), "the heavier row is not pushed");
    ASSERT_NE(packages.getPartners(light->id), nullptr);
    // Four pairs of circles overlap, yet the partner is listed once.
    EXPECT_EQ(*packages.getPartners(light->id), std::vector<collisionPackageInterface*>{heavy});
    for (const collisionPackageData& p : light->packages)
        EXPECT_TRUE(p.hit);
}

TEST_F(PackagePassTest, Responses)
{
    packages.manager = manager.get();
    struct Case {
        const char* what;
        b2Vec2 pushedCentre;
        b2Vec2 pusherCentre;
        float pusherRadius;
        float pusherStiffness;
        int pushedWeight, pusherWeight;
        bool directional, upwardOnly;
        b2Vec2 pushedForce, pusherForce;
    };
    // The force is the pusher's stiffness times how far the pushed centre lies inside the pusher's
    // radius: (10 - 4) * 100 = 600, directed away from the pusher. The clamped row would give (15
    // - 5) * 1000 = 10000 and is held to circleBody's default of 5000. In the directional row only
    // the distance of 4 along y counts, not the full distance of 5, so the result is 600 and not
    // 500. The upward row turns a downward push of 600 around.
    const Case cases[] = {
        {"lighter is pushed", b2Vec2(0, 0), b2Vec2(4, 0), 10, 100, 0, 5, false, false, b2Vec2(-600, 0),
         b2Vec2(0, 0)},
        {"equal weights push both", b2Vec2(0, 0), b2Vec2(4, 0), 10, 100, 3, 3, false, false, b2Vec2(-600, 0),
         b2Vec2(600, 0)},
        {"spring force clamped", b2Vec2(5, 0), b2Vec2(0, 0), 15, 1000, 0, 5, false, false, b2Vec2(5000, 0),
         b2Vec2(0, 0)},
        {"one centre on the other: no direction", b2Vec2(7, 7), b2Vec2(7, 7), 10, 100, 0, 5, false, false,
         b2Vec2(0, 0), b2Vec2(0, 0)},
        {"only along a directional pusher's axis", b2Vec2(3, -4), b2Vec2(0, 0), 10, 100, 0, 5, true, false,
         b2Vec2(0, -600), b2Vec2(0, 0)},
        {"upward only, pushed from above", b2Vec2(0, 0), b2Vec2(0, 4), 10, 100, 0, 5, false, true, b2Vec2(0, 600),
         b2Vec2(0, 0)},
        {"touching but centre outside the pusher", b2Vec2(0, 0), b2Vec2(12, 0), 10, 100, 0, 0, false, false,
         b2Vec2(0, 0), b2Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        manager = engineSetManager(0.0f);
        // The assignment above destroyed the previous manager, so the pass has to be pointed at
        // the new one.
        packages.manager = manager.get();
        auto* pushed = circleBody(c.pushedCentre, 10, 100, c.pushedWeight);
        auto* pusher = circleBody(c.pusherCentre, c.pusherRadius, c.pusherStiffness, c.pusherWeight);
        pusher->packages[0].directional = c.directional;
        pushed->packages[0].upwardOnly = c.upwardOnly;
        const std::vector<b2Vec2> forces = passAndMeasure();
        expectNear(forces[0], c.pushedForce, c.what);
        expectNear(forces[1], c.pusherForce, c.what);
        // A hit means that the circles overlap, not that a push followed: it is also expected in
        // the rows where both forces are zero.
        EXPECT_TRUE(pushed->packages[0].hit) << c.what;
    }
}

TEST_F(PackagePassTest, KeptVelocityAlongThePush)
{
    packages.manager = manager.get();
    auto* pushed = circleBody(b2Vec2(0, 0), 10, 100, 0);
    circleBody(b2Vec2(0, 4), 10, 100, 5);
    b2Body* sim = pushed->simBody;
    // Falling onto a pusher above it: a tenth of the downward speed is kept, turned upwards.
    pushed->packages[0].upwardOnly = true;
    sim->SetLinearVelocity(b2Vec2(3, -10));
    // No world step follows, so the velocity read here shows just what the pass changed directly.
    // The push runs along y, which is why x keeps its 3.
    packages.update();
    EXPECT_NEAR(sim->GetLinearVelocity().x, 3.0f, 1e-5f);
    EXPECT_NEAR(sim->GetLinearVelocity().y, 1.0f, 1e-5f);

    pushed->packages[0].upwardOnly = false;
    // The first pass already changed the velocity, so it is set again. Without upwardOnly the kept
    // tenth of -10 stays downward, at -1.
    sim->SetLinearVelocity(b2Vec2(3, -10));
    packages.update();
    EXPECT_NEAR(sim->GetLinearVelocity().y, -1.0f, 1e-5f);
}

TEST_F(PackagePassTest, WhoTakesPart)
{
    packages.manager = manager.get();
    recordingListener firstHears, secondHears;
    auto* first = circleBody(b2Vec2(0, 0), 10, 100, 0);
    auto* second = circleBody(b2Vec2(5, 0), 10, 100, 0);
    // Its circle lies within reach of the first two, so the disabled flag is the one thing that
    // keeps it out; the far body is enabled but overlaps nothing.
    auto* off = circleBody(b2Vec2(3, 0), 10, 100, 0);
    off->packagesEnabled = false;
    auto* far = circleBody(b2Vec2(200, 0), 10, 100, 0);
    first->listener = &firstHears;
    second->listener = &secondHears;

    const std::vector<b2Vec2> forces = passAndMeasure();
    ASSERT_EQ(firstHears.calls.size(), 1u);
    EXPECT_EQ(firstHears.calls[0].hits, 1u);
    EXPECT_FALSE(firstHears.calls[0].isNewcomer) << "the first in the sweep was there before";
    ASSERT_EQ(secondHears.calls.size(), 1u);
    EXPECT_TRUE(secondHears.calls[0].isNewcomer);
    EXPECT_EQ(*packages.getPartners(second->id), std::vector<collisionPackageInterface*>{first});
    EXPECT_EQ(packages.getPartners(far->id), nullptr);
    EXPECT_FALSE(far->packages[0].hit);
    EXPECT_EQ(packages.getPartners(off->id), nullptr);
    EXPECT_FALSE(off->packages[0].hit);
    expectNear(forces[2], b2Vec2(0, 0), "a body outside the pass is never pushed");
    // The centres are 5 apart with radius 10 and stiffness 100, so each is pushed by (10 - 5) *
    // 100 = 500.
    expectNear(forces[0], b2Vec2(-500, 0), "the others push each other");
    expectNear(forces[1], b2Vec2(500, 0), "the others push each other");

    // A listener that refuses its partner: no hits, no partners, no push.
    secondHears.accepting = false;
    first->packages[0].hit = true;
    const std::vector<b2Vec2> refused = passAndMeasure();
    EXPECT_EQ(firstHears.calls.size(), 1u);
    EXPECT_EQ(packages.getPartners(first->id), nullptr);
    EXPECT_FALSE(first->packages[0].hit) << "cleared before the pass";
    expectNear(refused[0], b2Vec2(0, 0), "refused");

    // Nothing while the world is paused.
    secondHears.accepting = true;
    // The partner is accepted again, so the unchanged call count is due to the pause.
    manager->paused = true;
    packages.update();
    EXPECT_EQ(firstHears.calls.size(), 1u);
}
