/*
 * Checks a motor that carries an IK target around an ellipse with separately scaled sides and
 * bends the chain after it. The target travels by time, with speed in radians a second and phase
 * in seconds, or along the outline, with speed setting a length per call and phase a fraction of
 * the whole length. Tests that need a pose or a handle step the manager; the others call a bare
 * motor directly, after loadConstants has filled its fields.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_ik_rotate_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"

using bonerig::keys;
using iktest::kPi;

namespace {

class IKRotateMotorTest : public iktest::ikChainTest {
protected:
    // The arc target after each of the first count steps.
    std::vector<glm::vec2> targetsOverSteps(meshIKRotateMotor* motor, int count)
    {
        // Entry i is the target after i + 1 steps, since it is read once the step has run.
        std::vector<glm::vec2> out;
        rewind();
        for (int i = 0; i < count; ++i) {
            manager.runStep();
            out.emplace_back(motor->getTarget());
        }
        return out;
    }

    // A motor outside any rig whose fields have taken the constants.
    static void loadConstants(meshIKRotateMotor& motor, const std::map<std::string, float>& values)
    {
        setConstants(&motor, values);
        // No manager steps this motor, so the curves' values have to be copied into its fields by
        // hand before a method uses them.
        motor.updateInterpolators();
    }
};

TEST_F(IKRotateMotorTest, TheTargetTravelsClockwiseAroundTheKeyedCentre)
{
    buildStraightChain(2, 10);
    // Without speed the target stays at the arc's point at 0 degrees.
    meshIKRotateMotor* still = install<meshIKRotateMotor>(
        {{"targetX", 3}, {"targetY", 4}, {"width", 10}, {"height", 5}, {"scaleRight", 0.5f}, {"speed", 0}});
    // scaleRight halves the width of 10 on this side: 3 + 5 = 8.
    for (const glm::vec2& target : targetsOverSteps(still, 5)) {
        EXPECT_NEAR(glm::distance(target, glm::vec2(8, 4)), 0.0f, 1e-5f);
    }

    // A turn a second, 24 steps a second: a quarter turn clockwise in 6 steps, whole in 24.
    // The top half is twice as tall.
    manager.deleteAllMotors();
    meshIKRotateMotor* turning = install<meshIKRotateMotor>(
        {{"targetX", 3}, {"targetY", 4}, {"width", 10}, {"height", 5}, {"scaleTop", 2}, {"speed", 2 * kPi}});
    // Thirty steps cover a turn of 24 and the 6 entries compared with it. A step is 360 / 24 = 15
    // degrees, so targets[5] is at the bottom, 4 - 5 = -1, and targets[17] at the top, 4 + 5 × 2 =
    // 14.
    const std::vector<glm::vec2> targets = targetsOverSteps(turning, 30);
    EXPECT_NEAR(glm::distance(targets[5], glm::vec2(3, -1)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(targets[11], glm::vec2(-7, 4)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(targets[17], glm::vec2(3, 14)), 0.0f, 1e-4f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(glm::distance(targets[i], targets[i + 24]), 0.0f, 1e-4f) << i;
    }
    float top = -1e9f, bottom = 1e9f;
    for (const glm::vec2& target : targets) {
        top = std::max(top, target.y);
        bottom = std::min(bottom, target.y);
    }
    EXPECT_NEAR(top, 14.0f, 1e-4f);
    EXPECT_NEAR(bottom, -1.0f, 1e-4f);

    // The phase shifts the travel in seconds: a quarter second is a quarter turn further.
    manager.deleteAllMotors();
    meshIKRotateMotor* shifted = install<meshIKRotateMotor>(
        {{"targetX", 3}, {"targetY", 4}, {"width", 10}, {"height", 5}, {"speed", 2 * kPi}, {"phase", 0.25f}});
    // A quarter second is 6 steps, so the first step already stands where the unshifted motor is
    // after seven. That point is 105 degrees clockwise, in the lower half, so the lack of scaleTop
    // here makes no difference.
    EXPECT_NEAR(glm::distance(targetsOverSteps(shifted, 1)[0], targets[6]), 0.0f, 1e-4f);
}

TEST_F(IKRotateMotorTest, EachQuadrantScalesTheArcByItsOwnPairAndTheAxesByTheEarlierOne)
{
    meshIKRotateMotor motor;
    // With the centre at 0 and both radii 1, the coordinates read below are the scale factors
    // themselves.
    loadConstants(motor, {{"targetX", 0},
                          {"targetY", 0},
                          {"width", 1},
                          {"height", 1},
                          {"scaleRight", 2},
                          {"scaleLeft", 3},
                          {"scaleTop", 5},
                          {"scaleBottom", 7}});
    struct quadrantCase {
        float degrees;
        float widthScale;
        float heightScale;
    };
    // A boundary belongs to the quadrant before it: 90 still takes right and top, 180 left and
    // top. Degrees are not wrapped: 400 gives the unscaled 1 and 1, not the 2 and 5 that 40 would.
    const quadrantCase cases[] = {
        {0, 2, 5},   {45, 2, 5},  {90, 2, 5},  {135, 3, 5}, {180, 3, 5},
        {225, 3, 7}, {270, 3, 7}, {315, 2, 7}, {360, 2, 7}, {400, 1, 1},
    };
    // θ = 0 reads the width's factor out of x, θ = 90 degrees the height's out of y.
    for (const quadrantCase& c : cases) {
        EXPECT_NEAR(motor.arcPoint(0, c.degrees).x, c.widthScale, 1e-5f) << c.degrees;
        EXPECT_NEAR(motor.arcPoint(kPi / 2, c.degrees).y, c.heightScale, 1e-5f) << c.degrees;
    }
}

TEST_F(IKRotateMotorTest, TheChainFollowsTheTravellingTarget)
{
    buildStraightChain(2, 10);
    // The centre is 10 from the root and the arc at most 4 from the centre, so the target stays
    // between 6 and 14 away. Two bones of 10 reach all of that, and the tip must meet the target
    // on every frame.
    install<meshIKRotateMotor>({{"targetX", 8}, {"targetY", 6}, {"width", 4}, {"height", 3}, {"speed", 3}},
                               2);
    rewind();
    auto* motor = static_cast<meshIKRotateMotor*>(manager.getMotors()[0]);
    for (int frame = 0; frame < 30; ++frame) {
        manager.runStep();
        EXPECT_NEAR(glm::distance(glm::vec2(bones.back()->getWorldEndPt()), glm::vec2(motor->getTarget())),
                    0.0f, 2e-3f)
            << frame;
    }
}

TEST_F(IKRotateMotorTest, TheHandleShowsAndKeysTheArcButNeverItsScales)
{
    buildStraightChain(2, 10);
    meshIKRotateMotor* motor = install<meshIKRotateMotor>({{"scaleLeft", 0.5f}, {"scaleRight", 1.5f}});
    for (const char* name : {"targetX", "targetY", "width", "height", "scaleTop"}) {
        motor->setInterpolator(name, keys({{0, 1}, {10, 2}}));
    }
    motor->setInterpolator("scaleBottom", keys({{0, 3}}));
    playTo(0);
    auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(motor->getGuiNodes().at(0));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->id, 2);
    EXPECT_EQ(handle->boneName, "b2");

    // Key curves are read at the frame; other curves as the motor last took them.
    motor->syncGuiNodes(10);
    // The motor last ran at frame 0, where these curves are 1, so the 2 must come from reading
    // them at frame 10.
    EXPECT_EQ(handle->pos, glm::vec3(2, 2, 0));
    EXPECT_FLOAT_EQ(handle->width, 2.0f);
    EXPECT_FLOAT_EQ(handle->height, 2.0f);
    EXPECT_FLOAT_EQ(handle->scaleLeft, 0.5f);
    EXPECT_FLOAT_EQ(handle->scaleRight, 1.5f);
    EXPECT_FLOAT_EQ(handle->scaleTop, 2.0f);
    EXPECT_FLOAT_EQ(handle->scaleBottom, 3.0f);
    EXPECT_FALSE(handle->showGround);

    handle->pos = glm::vec3(-4, 6, 0);
    handle->width = 7;
    handle->height = 8;
    // This change must be ignored by keying: scaleTop at step 5 stays 1.5, halfway between its
    // keys 1 and 2.
    handle->scaleTop = 9;
    motor->keyGuiNode(5, 0);
    const float expected[][2] = {{-4, 0}, {6, 0}, {7, 0}, {8, 0}, {1.5f, 0}};
    const char* names[] = {"targetX", "targetY", "width", "height", "scaleTop"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(motor->getInterpolator(names[i])->valueAtStep(5), expected[i][0]) << names[i];
    }
}

TEST_F(IKRotateMotorTest, AlongTheOutlineTheTargetMovesAFixedLengthAStepEitherWay)
{
    for (float speed : {5.0f, -5.0f}) {
        meshIKRotateMotor motor;
        loadConstants(motor,
                      {{"targetX", 3}, {"targetY", 4}, {"width", 10}, {"height", 5}, {"speed", speed}});
        std::vector<glm::vec2> targets;
        for (int step = 0; step < 12; ++step) {
            // The first call places the target on the start and the later ones move it, so 12
            // calls make 11 moves.
            motor.advanceAlongOutline();
            targets.emplace_back(motor.getTarget());
        }
        // Both start on the arc's point at 0 degrees; speed 5 moves half a unit a step.
        EXPECT_NEAR(glm::distance(targets[0], glm::vec2(13, 4)), 0.0f, 1e-4f) << speed;
        for (size_t i = 1; i < targets.size(); ++i) {
            // This is the straight distance between two points of a curve, slightly less than the
            // 0.5 travelled, hence the margin.
            EXPECT_NEAR(glm::distance(targets[i - 1], targets[i]), 0.5f, 0.01f) << speed << " " << i;
            // Both points are taken relative to the centre, so the sign of the turn gives the
            // sense of travel around it.
            const float side =
                iktest::turnBetween(targets[i - 1] - glm::vec2(3, 4), targets[i] - glm::vec2(3, 4));
            EXPECT_EQ(side > 0.0f, speed < 0.0f) << "counter-clockwise exactly when the speed is negative";
        }
    }
}

TEST_F(IKRotateMotorTest, ThePhaseStartsTheOutlineTravelAFractionAlong)
{
    struct phaseCase {
        float phase;
        glm::vec2 start;
    };
    // Clockwise from the right: a quarter is the bottom, three quarters the top, whichever way
    // round the fraction is given.
    const phaseCase cases[] = {{0.25f, {3, -1}}, {0.75f, {3, 9}}, {-0.25f, {3, 9}}, {1.5f, {-7, 4}}};
    // Here -0.25 wraps to 0.75, the top, and 1.5 to 0.5, the left end. Quarter lengths fall on the
    // ends of the axes because the unscaled ellipse is symmetric; unequal scales would shift them.
    for (const phaseCase& c : cases) {
        meshIKRotateMotor motor;
        loadConstants(
            motor,
            {{"targetX", 3}, {"targetY", 4}, {"width", 10}, {"height", 5}, {"speed", 1}, {"phase", c.phase}});
        motor.advanceAlongOutline();
        EXPECT_NEAR(glm::distance(glm::vec2(motor.getTarget()), c.start), 0.0f, 0.05f) << c.phase;
    }
}

TEST_F(IKRotateMotorTest, AnOutlineOfNoLengthKeepsTheTargetOnTheCentre)
{
    for (float speed : {2.0f, -2.0f}) {
        meshIKRotateMotor motor;
        loadConstants(motor, {{"targetX", 3}, {"targetY", 4}, {"width", 0}, {"height", 0}, {"speed", speed}});
        for (int step = 0; step < 3; ++step) {
            motor.advanceAlongOutline();
            EXPECT_EQ(glm::vec2(motor.getTarget()), glm::vec2(3, 4));
        }
        EXPECT_EQ(motor.getOutlineLength(), 0.0f);
        // A floating-point remainder by a length of 0 is NaN, so an empty outline needs its own
        // answer, 0.
        EXPECT_EQ(motor.wrapDistance(1.5f), 0.0f);
    }
}

} // namespace
