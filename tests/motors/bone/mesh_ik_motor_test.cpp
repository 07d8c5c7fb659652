/*
 * Checks that the motor bends a chain of bones so that its tip lands on a keyed target, on the
 * side its flip value allows: 0 for any bend, 1 for counter-clockwise, 2 for clockwise. The posing
 * tests build a chain, install the motor with target curves, step the manager and compare the
 * posed points with worked-out positions. Loops remove the earlier motor or chain first, so one
 * motor alone drives the bones. The later tests check how nudges, the handle and samples write to
 * the target curves.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/chain_solvers.h"
#include "ik_chain_fixture.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"

using bonerig::keys;
using iktest::kPi;

namespace {

class IKMotorTest : public iktest::ikChainTest {};

// Two bones of 10 reach (10, 10) in two mirrored ways, so the elbow, not the tip, shows which side
// was taken. With flip 1 the bones point along 0 and then 90 degrees, with flip 2 along 90 and
// then 0.
TEST_F(IKMotorTest, TwoBonesReachTheTargetBendingToTheAllowedSide)
{
    buildStraightChain(2, 10);
    struct bendCase {
        int ikFlip;
        glm::vec2 target;
        glm::vec2 elbow;
    };
    const bendCase cases[] = {
        // Only counter-clockwise: up the right side; only clockwise: up the left side.
        {1, {10, 10}, {10, 0}},
        {2, {10, 10}, {0, 10}},
        // Below the root's level a counter-clockwise bend goes down first, then right.
        {1, {10, -10}, {0, -10}},
        {2, {10, -10}, {10, 0}},
    };
    for (const bendCase& c : cases) {
        manager.deleteAllMotors();
        install<meshIKMotor>({{"targetX", c.target.x}, {"targetY", c.target.y}}, c.ikFlip);
        playTo(0);
        const std::vector<glm::vec2> points = posedPoints();
        EXPECT_NEAR(glm::distance(points[0], glm::vec2(0, 0)), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(points[1], c.elbow), 0.0f, 0.02f) << c.ikFlip << " " << c.target.y;
        EXPECT_NEAR(glm::distance(points[2], c.target), 0.0f, 2e-3f) << c.ikFlip << " " << c.target.y;
    }
}

TEST_F(IKMotorTest, ALimitedChainStartsTurnedOverWhenTheTargetIsOnTheOtherSide)
{
    buildStraightChain(2, 10);
    // Below the chain with counter-clockwise bends only: the solve starts from the chain
    // pointing along -x and turns counter-clockwise from there, down to the target.
    meshIKMotor* down = install<meshIKMotor>({{"targetX", 10}, {"targetY", -10}}, 1);
    playTo(0);
    // The angle is compared unwrapped: a quarter turn counter-clockwise from π ends at 1.5π, while
    // turning clockwise from 0 would read -0.5π for the same pose.
    EXPECT_NEAR(down->getJoints()[0].angle, 1.5f * kPi, 1e-3f);

    // Above it, the same chain starts straight along +x.
    manager.deleteAllMotors();
    meshIKMotor* up = install<meshIKMotor>({{"targetX", 10}, {"targetY", 10}}, 1);
    playTo(0);
    EXPECT_NEAR(up->getJoints()[0].angle, 0.0f, 1e-3f);
}

TEST_F(IKMotorTest, TheBendKeepsItsSideWhileTheTargetSweepsAcross)
{
    buildStraightChain(3, 10);
    for (int flip : {1, 2}) {
        manager.deleteAllMotors();
        meshIKMotor* motor = install<meshIKMotor>({}, flip);
        // The keyed targets lie about 19, 15 and 21 from the root, within the reach of 30, so the
        // chain stays bent while the target dips below the root's level and returns.
        motor->setInterpolator("targetX", keys({{0, 15}, {20, 5}, {40, 20}}));
        motor->setInterpolator("targetY", keys({{0, 12}, {20, -14}, {40, 6}}));
        rewind();
        for (int frame = 0; frame <= 40; ++frame) {
            manager.runStep();
            ASSERT_TRUE(allFinite());
            for (size_t i = 1; i < bones.size(); ++i) {
                // turnBetween is positive for a counter-clockwise turn from one bone to the next;
                // the margin of 1e-3 lets a nearly straight joint pass.
                const float turn = iktest::turnBetween(direction(i - 1), direction(i));
                if (flip == 1) {
                    EXPECT_GE(turn, -1e-3f) << "frame " << frame << " joint " << i;
                } else {
                    EXPECT_LE(turn, 1e-3f) << "frame " << frame << " joint " << i;
                }
            }
        }
    }
}

TEST_F(IKMotorTest, ATargetOutOfReachStretchesTheChainTowardsIt)
{
    buildStraightChain(2, 10);
    // (60, 80) is 100 away: the tip ends 20 from the root on the line towards it.
    for (int flip : {0, 1, 2}) {
        manager.deleteAllMotors();
        install<meshIKMotor>({{"targetX", 60}, {"targetY", 80}}, flip);
        playTo(0);
        const std::vector<glm::vec2> points = posedPoints();
        // The direction (0.6, 0.8) times the full length of 20 gives (12, 16), with the elbow
        // halfway. A straight chain has no bend, so the flip values must agree.
        EXPECT_NEAR(glm::distance(points[2], glm::vec2(12, 16)), 0.0f, 0.02f) << flip;
        EXPECT_NEAR(glm::distance(points[1], glm::vec2(6, 8)), 0.0f, 0.02f) << flip;
    }
}

TEST_F(IKMotorTest, ATargetOnTheStraightTipLeavesTheChainUnturned)
{
    buildStraightChain(3, 10);
    // The target is the tip itself, 3 × 10 = 30. The comparisons are exact, so even a tiny turn
    // from a needless solve would fail.
    meshIKMotor* motor = install<meshIKMotor>({{"targetX", 30}, {"targetY", 0}}, 1);
    playTo(0);
    const std::vector<glm::vec2> points = posedPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i], glm::vec2(10.0f * float(i), 0.0f)) << i;
    }
    for (const ikJoint& joint : motor->getJoints()) {
        EXPECT_EQ(joint.angle, 0.0f);
    }
}

TEST_F(IKMotorTest, AnyBendSolvesFromTheStraightChainWithoutMemory)
{
    buildStraightChain(2, 10);
    meshIKMotor* motor = install<meshIKMotor>({}, 0);
    motor->setInterpolator("targetX", keys({{0, -5}, {10, 12}}));
    motor->setInterpolator("targetY", keys({{0, -15}, {10, 9}}));
    playTo(10);
    std::vector<glm::vec2> fromStraight;
    // FABRIK's result depends on the pose it starts from. Matching a solve from the straight
    // points therefore shows that the pose for the first target, (-5, -15), has not leaked into
    // frame 10.
    VectorUtil::solveFabrik({{0, 0}, {10, 0}, {20, 0}}, fromStraight, {12, 9});
    const std::vector<glm::vec2> points = posedPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(glm::distance(points[i], fromStraight[i]), 0.0f, 1e-4f) << i;
    }
}

TEST_F(IKMotorTest, TheChainStartsWhereThePosedParentPutsIt)
{
    // A parent turned a quarter counter-clockwise carries the chain's root to (0, 5).
    std::vector<glm::vec2> points{{-5, 0}, {0, 0}, {10, 0}, {20, 0}};
    buildChain(points);
    meshBone* parent = bones.front();
    // Without the parent in the list, posedPoints starts at the chain's own root, and posed[2] is
    // its tip.
    bones.erase(bones.begin());
    install<meshIKMotor>({{"targetX", 5}, {"targetY", 15}}, 1);
    rewind();
    // The parent is posed between the rewind and the step, so the motor finds it already turned.
    // Its end is now (-5, 5), which leaves the target (10, 10) away from the root, about 14.1 and
    // within the reach of 20.
    parent->setWorldStartPt(bonerig::pt(-5, 0));
    parent->setWorldEndPt(bonerig::pt(-5, 5));
    parent->computeParentTransforms();
    manager.runStep();
    const std::vector<glm::vec2> posed = posedPoints();
    EXPECT_NEAR(glm::distance(posed[0], glm::vec2(-5, 5)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(posed[2], glm::vec2(5, 15)), 0.0f, 2e-3f);
}

TEST_F(IKMotorTest, TargetsOnJointsAndBonesOfNoLengthGiveNoNaN)
{
    struct chainCase {
        std::vector<glm::vec2> points;
        glm::vec2 target;
    };
    // Each case offers the solver a vector of no length: a target on the root or on a joint, or a
    // bone whose ends coincide. Normalizing one by plain division would give NaN, which would
    // spread along the chain.
    const chainCase cases[] = {
        {{{0, 0}, {10, 0}, {20, 0}}, {0, 0}},
        {{{0, 0}, {10, 0}, {20, 0}}, {10, 0}},
        {{{0, 0}, {10, 0}, {10, 0}, {20, 0}}, {5, 5}},
        {{{0, 0}, {10, 0}, {20, 0}, {20, 0}}, {0, 0}},
    };
    for (const chainCase& c : cases) {
        for (int flip : {0, 1, 2}) {
            clearChain();
            buildChain(c.points);
            install<meshIKMotor>({{"targetX", c.target.x}, {"targetY", c.target.y}}, flip);
            playTo(2);
            EXPECT_TRUE(allFinite()) << flip << " " << c.points.size() << " " << c.target.x;
        }
    }
}

TEST_F(IKMotorTest, NudgesMoveTheKeyedTargetByAQuarterUnit)
{
    struct nudgeCase {
        bool left, right, up, down;
        float amount;
        glm::vec2 expected;
    };
    // A nudge adds 0.25 × amount to the curve's value at the step and keys it there: up with
    // amount 2 gives -2 + 0.5 = -1.5. Left together with up moves x alone. The y curve has no key
    // at step 3, so its starting value comes from between its keys.
    const nudgeCase cases[] = {
        {true, false, false, false, 1, {6.75f, -2}}, {false, true, false, false, 1, {7.25f, -2}},
        {false, false, true, false, 2, {7, -1.5f}},  {false, false, false, true, 1, {7, -2.25f}},
        {true, false, true, false, 1, {6.75f, -2}},  {false, false, false, false, 1, {7, -2}},
    };
    for (const nudgeCase& c : cases) {
        meshIKMotor motor;
        motor.setInterpolator("targetX", keys({{0, 1}, {3, 7}, {9, 7}}));
        motor.setInterpolator("targetY", keys({{0, -2}, {9, -2}}));
        motor.nudgeGuiNode(c.left, c.right, c.up, c.down, 3, c.amount);
        EXPECT_FLOAT_EQ(motor.getInterpolator("targetX")->valueAtStep(3), c.expected.x);
        EXPECT_FLOAT_EQ(motor.getInterpolator("targetY")->valueAtStep(3), c.expected.y);
    }

    // Both target curves must be key curves.
    meshIKMotor motor;
    motor.setInterpolator("targetX", keys({{0, 7}}));
    motor.setInterpolator("targetY", new constantInterpolator(-2));
    // targetX could take this key, but the constant targetY stops the whole nudge.
    motor.nudgeGuiNode(true, false, false, false, 3, 1);
    EXPECT_FLOAT_EQ(motor.getInterpolator("targetX")->valueAtStep(3), 7.0f);
}

TEST_F(IKMotorTest, TheHandleKeysTheTargetAndFollowsTheChainsEnd)
{
    buildStraightChain(2, 10);
    meshIKMotor* motor = install<meshIKMotor>({{"targetY", 0}}, 1);
    motor->setInterpolator("targetX", keys({{0, 20}}));
    ASSERT_EQ(motor->getGuiNodes().size(), 1u);
    meshBoneGuiNode* handle = motor->getGuiNodes()[0];
    EXPECT_NE(dynamic_cast<meshBoneGuiTranslateNode*>(handle), nullptr);
    EXPECT_EQ(handle->id, 2);
    EXPECT_EQ(handle->boneName, "b2");
    EXPECT_EQ(handle->pos, glm::vec3(20, 0, 0));

    handle->pos = glm::vec3(4, 9, 0);
    motor->keyGuiNode(5, 0);
    EXPECT_FLOAT_EQ(motor->getInterpolator("targetX")->valueAtStep(5), 4.0f);
    // A constant takes the value whatever the frame.
    EXPECT_FLOAT_EQ(motor->getInterpolator("targetY")->valueAtStep(0), 9.0f);

    // Every set-up rebuilds the handle.
    playTo(5);
    motor->syncGuiNodes(5);
    EXPECT_NEAR(glm::distance(glm::vec2(motor->getGuiNodes().at(0)->pos), glm::vec2(4, 9)), 0.0f, 2e-3f);
}

TEST_F(IKMotorTest, TrackedSamplesKeyTheTarget)
{
    meshIKMotor motor;
    motor.setInterpolator("targetX", keys({{0, 0}}));
    motor.setInterpolator("targetY", keys({{0, 0}}));
    EXPECT_TRUE(motor.acceptsKeySamples());
    motor.setKeysFromSamples({{0, 1}, {4, 2}}, {{0, 4}, {4, 5}});
    EXPECT_FLOAT_EQ(motor.getInterpolator("targetX")->valueAtStep(4), 2.0f);
    EXPECT_FLOAT_EQ(motor.getInterpolator("targetY")->valueAtStep(0), 4.0f);
    // An empty list keys nothing.
    motor.setKeysFromSamples({}, {{4, 9}});
    // One empty list stops both curves: y was offered 9 and keeps its 5.
    EXPECT_FLOAT_EQ(motor.getInterpolator("targetY")->valueAtStep(4), 5.0f);
}

} // namespace
