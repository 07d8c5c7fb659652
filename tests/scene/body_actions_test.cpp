/*
 * Measures the forces, torques and direct pose changes that body actions apply to a simulated
 * body. The fixture builds a world without gravity holding one body of mass 1 and inertia 1, so a
 * change of velocity over one step translates directly into force and torque. A case places the
 * body, calls the action's update and then steps the world once through stepAndMeasure. That order
 * matters, since an action only adds forces and the step turns them into motion.
 */
#include <gtest/gtest.h>

#include "body_test_support.h"

#include "foundation/vector_util.h"
#include "scene/body_actions.h"

using tvk::test::addMade;
using tvk::test::countingBody;
using tvk::test::engineSetManager;

namespace {

constexpr float dt = 0.01f;

// What one world step after the action made of the body's velocities: the force and torque
// it applied, for a body of mass 1 and inertia 1.
struct push {
    b2Vec2 force;
    float torque;
};

// Divides the change of velocity over one step by dt. From rest, a force of 20 leaves a velocity
// of 0.2, and 0.2 / 0.01 gives 20 back. Anything else that changed the velocity in that step, such
// as gravity or a contact, would be counted too. The step also uses up the forces added before it,
// so they don't leak into the next case.
push stepAndMeasure(bodyManager& manager, b2Body* body)
{
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    manager.world->Step(dt, 15, 15);
    return {(1.0f / dt) * (body->GetLinearVelocity() - v), (body->GetAngularVelocity() - w) / dt};
}

class ActionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        manager = engineSetManager(0.0f);
        owner = addMade(*manager, new countingBody(1, false, b2Vec2(0, 0)), 1.0f, 1.0f);
        body = owner->simBody;
    }
    // Puts the body at a pose with no linear velocity and a chosen spin, so that nothing carries
    // over from the previous case.
    void place(b2Vec2 p, float angle, float w = 0.0f)
    {
        body->SetTransform(p, angle);
        body->SetLinearVelocity(b2Vec2(0, 0));
        body->SetAngularVelocity(w);
    }

    std::unique_ptr<bodyManager> manager;
    countingBody* owner = nullptr;
    b2Body* body = nullptr;
};

} // namespace

TEST_F(ActionsTest, MaintainAngle)
{
    struct Case {
        float startDeg;
        float torque;
        bool snaps;
    };
    const Case cases[] = {
        {89.5f, 0.0f, false}, // within one degree
        {80.0f, 20.0f, false},
        {100.0f, -20.0f, false},
        {60.0f, 0.0f, true}, // beyond the 20 degree snap
        {130.0f, 0.0f, true},
    };
    // Holds 90 degrees with a torque of 2 per degree of error: at 80 degrees that is 10 · 2 = 20,
    // at 100 degrees -20. At 60 degrees the error of 30 exceeds the limit of 20, so the angle is
    // set outright and no torque is added.
    maintainAngleAction keep(owner, body, 90.0f, 2.0f, 20.0f);
    for (const Case& c : cases) {
        place(b2Vec2(0, 0), VectorUtil::degToRad(c.startDeg));
        keep.update();
        if (c.snaps) {
            // Read before the world steps, so an exact comparison holds.
            EXPECT_EQ(body->GetAngle(), VectorUtil::degToRad(90.0f)) << c.startDeg;
        }
        EXPECT_NEAR(stepAndMeasure(*manager, body).torque, c.torque, 0.05f) << c.startDeg;
    }
}

TEST_F(ActionsTest, UprightFloat)
{
    // The float height is 50 and the tilt height 40. The torque is 10 times the angle still to
    // turn, so from angle 0 the aims of 0.2 and 0.3 give 2 and 3. The lift is 100 and the spin
    // limit 5.
    uprightFloatAction upright(owner, body, 50.0f, 40.0f, 0.2f, 0.3f, 100.0f, 10.0f, 5.0f);
    struct Case {
        const char* what;
        float y;
        int mode;
        float torque;
        float lift;
    };
    const Case cases[] = {
        {"low, mode 0 aims at angleA", 30.0f, 0, 2.0f, 100.0f},
        {"low, mode 1 aims at angleB", 30.0f, 1, 3.0f, 100.0f},
        {"low, mode 2 aims at -angleB", 30.0f, 2, -3.0f, 100.0f},
        {"low, another mode aims at nothing", 30.0f, 5, 0.0f, 100.0f},
        {"above the tilt height, at the float height", 50.0f, 0, 0.0f, 100.0f},
        {"above both", 60.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        place(b2Vec2(0, c.y), 0.0f);
        // Needed before every update, because update sets the mode back to 0.
        upright.setMode(c.mode);
        upright.update();
        EXPECT_EQ(upright.mode, 0) << c.what << ": the mode holds for one update";
        const push p = stepAndMeasure(*manager, body);
        EXPECT_NEAR(p.torque, c.torque, 1e-3f) << c.what;
        EXPECT_NEAR(p.force.y, c.lift, 1e-3f) << c.what;
    }

    // Spinning too fast is slowed to the limit first.
    place(b2Vec2(0, 60), 0.0f, -8.0f);
    upright.update();
    EXPECT_EQ(body->GetAngularVelocity(), -5.0f);

    // In world units the height is doubled and the lift halved.
    owner->useWorldScale = true;
    // Height 20 counts as 40, which has reached the tilt height, so there is no torque. It is
    // still below the float height of 50, so half the lift of 100 applies.
    place(b2Vec2(0, 20), 0.0f);
    upright.update();
    const push scaled = stepAndMeasure(*manager, body);
    EXPECT_NEAR(scaled.torque, 0.0f, 1e-3f);
    EXPECT_NEAR(scaled.force.y, 50.0f, 1e-3f);
}

TEST_F(ActionsTest, TargetPose)
{
    // The pull is 2 per unit of distance and the torque 4 per radian: from the origin at angle 0
    // this gives 2 · 10 = 20 and 4 · 0.5 = 2.
    targetPoseAction pose(owner, body, b2Vec2(10, 0), 0.5f, 2.0f, 4.0f, 5.0f);
    EXPECT_FALSE(pose.stopWhenDying);
    place(b2Vec2(0, 0), 0.0f);
    pose.update();
    push p = stepAndMeasure(*manager, body);
    EXPECT_NEAR(p.force.x, 20.0f, 1e-3f);
    EXPECT_NEAR(p.torque, 2.0f, 1e-3f);

    // Within 3 units: no pull.
    place(b2Vec2(8, 1), 0.5f);
    pose.update();
    p = stepAndMeasure(*manager, body);
    EXPECT_NEAR(p.force.Length(), 0.0f, 1e-3f);
    EXPECT_NEAR(p.torque, 0.0f, 1e-3f);

    // A negative pull places the body at the target pose on every update.
    pose.pullForce = -1.0f;
    for (int i = 0; i < 2; ++i) {
        // Moved away before each pass, so the second pass shows that the placing is repeated and
        // not done just once.
        place(b2Vec2(-30, 7), 2.0f, 3.0f);
        pose.update();
        EXPECT_EQ(body->GetPosition(), b2Vec2(10, 0));
        EXPECT_EQ(body->GetAngle(), 0.5f);
        EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    }
}

TEST_F(ActionsTest, GlobalForceActsForOneUpdate)
{
    auto* other = addMade(*manager, new countingBody(1, false, b2Vec2(100, 0)), 1.0f, 1.0f);
    globalForceAction gust(owner);
    gust.addBody(body, 1.0f);
    // The second argument scales the shared force for that body: 10 · 0.5 = 5 along x.
    gust.addBody(other->simBody, 0.5f);
    // Put to sleep to show that update wakes the body, since a sleeping body wouldn't respond to
    // the force.
    body->SetAwake(false);
    gust.setForce(b2Vec2(10, -4));
    gust.update();
    EXPECT_TRUE(body->IsAwake());
    // Taken before stepAndMeasure, which steps the whole world and so moves both bodies at once.
    const b2Vec2 v = other->simBody->GetLinearVelocity();
    const push p = stepAndMeasure(*manager, body);
    EXPECT_NEAR(p.force.x, 10.0f, 1e-3f);
    EXPECT_NEAR(p.force.y, -4.0f, 1e-3f);
    EXPECT_NEAR((other->simBody->GetLinearVelocity() - v).x / dt, 5.0f, 1e-3f);

    gust.update();
    EXPECT_NEAR(stepAndMeasure(*manager, body).force.Length(), 0.0f, 1e-4f) << "no force without setForce";
}
