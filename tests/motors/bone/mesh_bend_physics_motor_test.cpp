/*
 * Runs the bend physics motors on short chains and looks at their simulated points, joints and
 * posed bones. Mode 0 turns joints at fixed segment lengths, mode 1 moves points that stretch
 * stiffness holds together and that force fields can push, and mode 2 stands for an unknown mode
 * in which the points keep their rest places. installPhysics gives a motor its chain, mode and
 * constant curves and sets it up; playTo then runs frames before the results are read. The smooth
 * motor goes through the same modes with three control points.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_smooth_bend_physics_motor.h"
#include "motors/framework/force_field_source.h"

namespace {

// Pushes every point by the same force, but only for the listed field 7.
class steadyWind : public forceFieldSource {
public:
    // The position is ignored, so the push is equal along the chain. An id listed twice counts
    // twice: {7, 7} would give (0, 6000).
    glm::vec2 sumForceAt(const glm::vec2&, const std::vector<int>& ids) const override
    {
        glm::vec2 sum(0.0f);
        for (int id : ids) {
            sum += id == 7 ? force : glm::vec2(0.0f);
        }
        return sum;
    }
    glm::vec2 force{0.0f, 3000.0f};
};

class BendPhysicsMotorTest : public iktest::ikChainTest {
protected:
    // An empty chain stands for the fixture's whole chain. The name takes the motor count plus
    // one, so a second motor on the same bones gets a name of its own.
    template <typename Motor>
    Motor* installPhysics(int mode, const std::map<std::string, float>& values, std::vector<meshBone*> chain = {})
    {
        auto* motor = new Motor();
        motor->setName("motor_" + std::to_string(manager.getMotors().size() + 1));
        motor->setBoneChain(chain.empty() ? bones : chain);
        motor->setPhysicsMode(mode);
        setConstants(motor, values);
        manager.addMotor(motor);
        motor->setupMotor();
        return motor;
    }

    // Distances between neighbouring simulated points.
    static std::vector<float> segmentLengths(const std::vector<glm::vec3>& points)
    {
        std::vector<float> out;
        // Starts at the second point, so an empty or single-point list gives no lengths and three
        // points give two.
        for (size_t i = 1; i < points.size(); ++i) {
            out.push_back(glm::distance(points[i - 1], points[i]));
        }
        return out;
    }
};

TEST_F(BendPhysicsMotorTest, CurvesBecomeTheSolversFactors)
{
    buildStraightChain(2, 1.0f);
    // Damping is a percentage taken off 1: 35 leaves 0.65, and -20 counts as 0. At 100 the factor
    // is 0, while 150 gives 0.001. The gravity scale is half the curve value, so 2 gives 1 and 1
    // gives 0.5.
    const struct {
        float damping, gravity;
        float factor, scale;
    } cases[] = {
        {100, 2, 0.0f, 1.0f}, {150, 0, 0.001f, 0.0f}, {-20, 1, 1.0f, 0.5f}, {0, 1, 1.0f, 0.5f}, {35, 1, 0.65f, 0.5f},
    };
    for (const auto& c : cases) {
        manager.deleteAllMotors();
        auto* motor = installPhysics<meshBendPhysicsMotor>(0, {{"damping", c.damping}, {"gravityFactor", c.gravity}});
        // Loads the curve values into the motor, so the factors can be read without running a
        // frame.
        motor->updateInterpolators();
        EXPECT_FLOAT_EQ(motor->getDampingFactor(), c.factor) << "damping " << c.damping;
        EXPECT_FLOAT_EQ(motor->getGravityScale(), c.scale) << "gravityFactor " << c.gravity;
    }

    // Each joint of the angular solver is softer by the fade ratio than the one before.
    clearChain();
    buildStraightChain(4, 1.0f);
    installPhysics<meshBendPhysicsMotor>(0, {{"stiffness", 100}, {"fadeStiffnessRatio", 0.5f}});
    playTo(0);
    const auto& joints = static_cast<meshBendPhysicsMotor*>(manager.getMotors()[0])->getJointStates();
    ASSERT_EQ(joints.size(), 4u);
    // The ratio already counts for the first joint: joint i gets 100 * 0.5^(i + 1), that is 50,
    // 25, 12.5 and 6.25.
    EXPECT_FLOAT_EQ(joints[0].stiffness, 50.0f);
    EXPECT_FLOAT_EQ(joints[1].stiffness, 25.0f);
    EXPECT_FLOAT_EQ(joints[2].stiffness, 12.5f);
    EXPECT_FLOAT_EQ(joints[3].stiffness, 6.25f);
}

TEST_F(BendPhysicsMotorTest, StabilityModeSwingsTheChainDownAtItsRestLengths)
{
    buildStraightChain(2, 1.0f);
    auto* motor = installPhysics<meshBendPhysicsMotor>(
        0, {{"stiffness", 5}, {"damping", 5}, {"gravityFactor", 0.01f}, {"fadeStiffnessRatio", 1}});
    EXPECT_EQ(motor->getSimPoints().size(), 3u);
    EXPECT_EQ(motor->getJointStates().size(), 2u);
    // Starts at the rest height and keeps the minimum over 24 frames, because the chain may have
    // swung up again by the last one.
    float lowest = 0.0f;
    for (int frame = 0; frame < 24; ++frame) {
        playTo(frame);
        // Mode 0 must hold the unit lengths to 1e-5 in each frame. Mode 1 is allowed 0.05 in a
        // later test, as stretch stiffness holds its points together.
        for (const float length : segmentLengths(motor->getSimPoints())) {
            EXPECT_NEAR(length, 1.0f, 1e-5f) << "frame " << frame;
        }
        EXPECT_EQ(glm::vec2(motor->getSimPoints()[0]), glm::vec2(0, 0)) << "the root stays on the parent";
        lowest = std::min(lowest, bones[1]->getWorldEndPt().y);
    }
    EXPECT_LT(lowest, -0.1f) << "gravity bends the chain down";
}

TEST_F(BendPhysicsMotorTest, MotionModeStartsOnTheRestChainAndThenFalls)
{
    buildStraightChain(3, 1.0f);
    auto* motor = installPhysics<meshBendPhysicsMotor>(
        1, {{"stiffness", 10}, {"stretchStiffness", 100}, {"damping", 5}, {"gravityFactor", 2}});
    playTo(0);
    // The first run puts every point on its rest target, whatever the forces.
    const std::vector<glm::vec3> firstRun = motor->getSimPoints();
    for (size_t j = 0; j < firstRun.size(); ++j) {
        EXPECT_EQ(firstRun[j], glm::vec3(float(j), 0.0f, 0.0f)) << "point " << j;
    }
    playTo(6);
    EXPECT_LT(motor->getSimPoints().back().y, -0.1f) << "then gravity pulls the points down";
    EXPECT_EQ(glm::vec2(motor->getSimPoints()[0]), glm::vec2(0, 0));
}

TEST_F(BendPhysicsMotorTest, AnUnknownModeHoldsTheRestChainAndStillLaysTheBones)
{
    buildChain({{-1, 0}, {0, 0}, {1, 0}, {2, 0}});
    auto* turn = new meshFKMotor();
    turn->setName("turn");
    turn->setBoneChain({bones[0]});
    setConstants(turn, {{"angle", 90}, {"posX", 0}, {"posY", 0}, {"scale", 1}});
    turn->setupMotor();
    manager.addMotor(turn);
    auto* motor = installPhysics<meshBendPhysicsMotor>(2, {{"gravityFactor", 2}}, {bones[1], bones[2]});
    playTo(5);
    EXPECT_EQ(motor->getSimPoints(), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}))
        << "not even the root follows the turned parent";
    // If the bones just followed their parent, its 90 degree turn about (-1, 0) would carry this
    // end to (-1, 3). Finding it at (2, 0) shows that the motor laid the bones on its held points.
    EXPECT_EQ(glm::vec2(bones[2]->getWorldEndPt()), glm::vec2(2, 0));
}

TEST_F(BendPhysicsMotorTest, InMotionTheChainRootFollowsAMovedParentWithoutStretching)
{
    buildChain({{-1, 0}, {0, 0}, {1, 0}, {2, 0}});
    auto* shift = new meshFKMotor();
    shift->setName("shift");
    shift->setBoneChain({bones[0]});
    // Moves the parent's end from (0, 0) to (50, 0), fifty times the length of a driven bone, so
    // points that failed to follow the root would show up as a long segment.
    setConstants(shift, {{"angle", 0}, {"posX", 50}, {"posY", 0}, {"scale", 1}});
    shift->setupMotor();
    manager.addMotor(shift);
    auto* motor = installPhysics<meshBendPhysicsMotor>(
        1, {{"stiffness", 100}, {"stretchStiffness", 100}, {"damping", 50}, {"gravityFactor", 0}}, {bones[1], bones[2]});
    playTo(48);
    const std::vector<glm::vec3>& p = motor->getSimPoints();
    EXPECT_EQ(glm::vec2(p[0]), glm::vec2(50, 0));
    for (const float length : segmentLengths(p)) {
        EXPECT_NEAR(length, 1.0f, 0.05f);
    }
}

TEST_F(BendPhysicsMotorTest, ForceFieldsPushTheChainInMotionModeOnlyThroughItsFieldIds)
{
    buildStraightChain(3, 1.0f);
    steadyWind wind;
    manager.setForceFieldManager(&wind);
    // With gravity at 0 the wind is the one force that can move the straight chain, which lets the
    // unpushed cases expect a tip height of exactly 0.
    const std::map<std::string, float> values{
        {"stiffness", 10}, {"stretchStiffness", 100}, {"damping", 5}, {"gravityFactor", 0}};
    const struct {
        std::vector<int> ids;
        int mode;
        bool pushed;
    } cases[] = {{{7}, 1, true}, {{3}, 1, false}, {{}, 1, false}, {{7}, 0, false}};
    for (const auto& c : cases) {
        manager.deleteAllMotors();
        auto* motor = installPhysics<meshBendPhysicsMotor>(c.mode, values);
        // Ids added after set-up still take effect, as the pushed case shows.
        for (int id : c.ids) {
            motor->addForceFieldId(id);
        }
        playTo(12);
        const float tipY = motor->getSimPoints().back().y;
        if (c.pushed) {
            EXPECT_GT(tipY, 0.1f);
        } else {
            EXPECT_EQ(tipY, 0.0f) << "mode " << c.mode << " with " << c.ids.size() << " ids";
        }
    }
    // Without any field source the motion mode runs as without fields.
    manager.deleteAllMotors();
    // Detaches the wind, a local object that goes away before the fixture's manager does. Field id
    // 7 then has no source behind it and the tip stays at 0.
    manager.setForceFieldManager(nullptr);
    installPhysics<meshBendPhysicsMotor>(1, values)->addForceFieldId(7);
    playTo(12);
    EXPECT_EQ(static_cast<meshBendPhysicsMotor*>(manager.getMotors()[0])->getSimPoints().back().y, 0.0f);
}

TEST_F(BendPhysicsMotorTest, NegativeStiffnessActsAsNone)
{
    buildStraightChain(3, 1.0f);
    for (const int mode : {0, 1}) {
        std::vector<std::vector<glm::vec3>> runs;
        for (const float stiffness : {-400.0f, 0.0f}) {
            manager.deleteAllMotors();
            // Both runs share the fade ratio of -2. Multiplied as they are, -400 and -2 would give
            // the first joint a positive 800, so limiting the product alone would not make the
            // runs equal.
            auto* motor = installPhysics<meshBendPhysicsMotor>(
                mode, {{"stiffness", stiffness}, {"stretchStiffness", stiffness}, {"damping", 5}, {"gravityFactor", 1},
                       {"fadeStiffnessRatio", -2}});
            playTo(20);
            runs.push_back(motor->getSimPoints());
        }
        EXPECT_EQ(runs[0], runs[1]) << "mode " << mode;
    }
}

TEST_F(BendPhysicsMotorTest, BonesOfNoLengthGiveNoNaN)
{
    // The middle bone has no length, and the first bone's end sits on the last bone's start.
    buildChain({{0, 0}, {1, 0}, {1, 0}, {2, 0}});
    for (const int mode : {0, 1}) {
        manager.deleteAllMotors();
        installPhysics<meshBendPhysicsMotor>(
            mode, {{"stiffness", 20}, {"stretchStiffness", 50}, {"damping", 5}, {"gravityFactor", 1}});
        installPhysics<meshSmoothBendPhysicsMotor>(mode, {{"stiffness", 20}, {"damping", 5}, {"gravityFactor", 1}});
        playTo(24);
        // A direction taken from two points in the same place can end in 0 divided by 0, a NaN
        // that would spread to whatever is computed from it.
        EXPECT_TRUE(allFinite()) << "mode " << mode;
    }
}

TEST_F(BendPhysicsMotorTest, TheSmoothMotorSimulatesThreeControlPointsForAnyChain)
{
    buildStraightChain(5, 1.0f);
    for (const int mode : {0, 1}) {
        manager.deleteAllMotors();
        auto* motor = installPhysics<meshSmoothBendPhysicsMotor>(
            mode, {{"stiffness", 10}, {"stretchStiffness", 100}, {"damping", 5}, {"gravityFactor", 1}});
        EXPECT_EQ(motor->getSimPoints().size(), 3u);
        EXPECT_EQ(motor->getParticles().size(), 3u);
        EXPECT_EQ(motor->getJointStates().size(), 2u);
        // The five bones of length 1 are split into equal halves: 5 / 2 = 2.5 for each segment
        // between the three control points.
        EXPECT_EQ(motor->getSegmentRestLengths(), (std::vector<float>{2.5f, 2.5f}));
        for (const int frame : {0, 9}) {
            playTo(frame);
            // The chain path runs from the first control point to the last.
            const std::vector<glm::vec3>& controls = motor->getCurveControls();
            EXPECT_EQ(glm::vec2(motor->getPath().front()), glm::vec2(controls.front()));
            EXPECT_NEAR(glm::distance(glm::vec2(motor->getPath().back()), glm::vec2(controls.back())), 0.0f, 1e-5f);
            EXPECT_EQ(glm::vec2(bones.front()->getWorldStartPt()), glm::vec2(controls.front()));
        }
        EXPECT_LT(bones.back()->getWorldEndPt().y, -0.1f) << "mode " << mode << " bends the chain down";
    }

    // Held still, the curve through the straight chain's controls gives back its rest points.
    manager.deleteAllMotors();
    // Mode 2 leaves the controls at rest, and the empty map sets no curve values. The six posed
    // points must come back at x = 0 to 5.
    installPhysics<meshSmoothBendPhysicsMotor>(2, {});
    playTo(3);
    const std::vector<glm::vec2> posed = posedPoints();
    for (size_t i = 0; i < posed.size(); ++i) {
        EXPECT_NEAR(posed[i].x, float(i), 1e-5f);
        EXPECT_NEAR(posed[i].y, 0.0f, 1e-5f);
    }
}

} // namespace
