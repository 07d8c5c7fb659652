/*
 * Checks a three-bone leg whose thigh and shin carry the ankle around an arc while the foot turns
 * between a lifted and a landed angle. Without smart ground, the cycle position, a percentage of a
 * turn shifted by footPhase, picks the goal, and the foot eases towards it, so each angle depends
 * on the step before. With smart ground, the angle follows from the ankle's place along the
 * outline, and ankle and toe stay above a ground line. Most tests override some of walk's
 * settings, call start and then step the manager themselves.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_leg_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"

using bonerig::keys;
using iktest::kPi;

namespace {

// A leg hanging from the hip at the origin: thigh and shin 10 long straight down, a foot 5 long
// pointing right. Joints: hip, knee, ankle, toe.
class LegMotorTest : public iktest::ikChainTest {
protected:
    // bones[0] is the thigh, bones[1] the shin and bones[2] the foot, so the ankle is the start of
    // bones[2]. Thigh and shin together reach 20, enough for the whole default arc.
    void SetUp() override { buildChain({{0, 0}, {0, -10}, {0, -20}, {5, -20}}); }

    // The foot settings of the examples; the arc circles (3, -16) with speed 1.
    static std::map<std::string, float> walk(std::map<std::string, float> extra = {})
    {
        std::map<std::string, float> values{
            {"targetX", 3},     {"targetY", -16},  {"width", 4},     {"height", 2},     {"speed", 1},
            {"phase", 0},       {"liftTime", 50},  {"landTime", 10}, {"liftSpeed", 10}, {"landSpeed", 10},
            {"liftAngle", -70}, {"landAngle", 10}, {"footPhase", 0}};
        for (const auto& [name, value] : extra) {
            // Assignment replaces a default of the same name; insert would keep the default.
            values[name] = value;
        }
        return values;
    }

    // The phase that puts the ankle at cycle position c (percent, footPhase 0) on the first step.
    static float phaseForCycle(float c, float speed)
    {
        // One percent of the cycle is 3.6 degrees, and radians divided by speed give seconds, so
        // speed must not be 0. The first step itself adds 1/24 second, which is taken off here:
        // position 5 at speed 1 is 18 degrees, 0.3142 s, and needs a phase of 0.2725.
        return 3.6f * c * 0.017453292f / speed - 1.0f / 24.0f;
    }

    // The foot bone's direction, in degrees from +x.
    float footDegrees() const
    {
        // Read from the posed bone, so it shows that the motor's foot angle has reached the
        // skeleton.
        const glm::vec2 d = direction(2);
        return std::atan2(d.y, d.x) * 57.29578f;
    }

    // Rewinds without stepping, so the caller's first runStep is the leg's first run, the one that
    // sets the foot without easing.
    meshLegMotor* start(const std::map<std::string, float>& values)
    {
        manager.deleteAllMotors();
        meshLegMotor* leg = install<meshLegMotor>(values);
        rewind();
        return leg;
    }
};

TEST_F(LegMotorTest, TheFootStartsFromTheCycleAndThenEasesTowardsItsGoal)
{
    struct footCase {
        float cycle;
        float first;
        float second;
    };
    // Below landTime the goal is lifted; from landTime to liftTime landed; from liftTime lifted
    // again. The first run turns the foot straight from the cycle, a tenth of what remains after.
    const footCase cases[] = {{5, -70, -70}, {30, -25.5556f, -22}, {70, -34.4444f, -38}};
    // At 30 the foot is 20 past landTime; the span of 50 - 10 = 40, shortened by the rate of 0.1,
    // counts as 36: -70 + 80 × 20 / 36 = -25.5556. A tenth of the remaining 35.5556 then brings it
    // to -22. At 70 the same sums run from 10 towards -70.
    for (const footCase& c : cases) {
        meshLegMotor* leg = start(walk({{"phase", phaseForCycle(c.cycle, 1)}}));
        manager.runStep();
        EXPECT_NEAR(leg->cyclePosition(), c.cycle, 1e-3f);
        EXPECT_NEAR(leg->getFootAngle(), c.first, 2e-3f) << c.cycle;
        EXPECT_NEAR(footDegrees(), c.first, 2e-3f) << c.cycle;
        // This step moves the cycle by only about 0.66, so no case crosses landTime or liftTime
        // and the goal stays the same.
        manager.runStep();
        EXPECT_NEAR(leg->getFootAngle(), c.second, 2e-3f) << c.cycle;
        EXPECT_NEAR(footDegrees(), c.second, 2e-3f) << c.cycle;
    }
}

TEST_F(LegMotorTest, TurnSpeedsAreRatesBetweenAHundredthAndNinetyNineHundredths)
{
    struct rateCase {
        float liftSpeed;
        float rate;
    };
    for (const rateCase& c :
         {rateCase{200, 0.99f}, rateCase{0, 0.01f}, rateCase{-5, 0.01f}, rateCase{50, 0.5f}}) {
        // Just past liftTime with the slowest rate the foot has barely left the landed angle.
        meshLegMotor* leg = start(walk({{"phase", phaseForCycle(51, 1)}, {"liftSpeed", 0}}));
        manager.runStep();
        const float first = leg->getFootAngle();
        EXPECT_NEAR(first, 10 - 80 / 39.6f, 2e-3f);
        // The speed changes after the first step, so each case eases from the same angle, about
        // 7.98. A speed of 50 covers half of the 77.98 left and ends near -31.01.
        setConstants(leg, {{"liftSpeed", c.liftSpeed}});
        manager.runStep();
        EXPECT_NEAR(leg->getFootAngle(), first + (-70 - first) * c.rate, 2e-3f) << c.liftSpeed;
    }
}

TEST_F(LegMotorTest, TheFootPhaseShiftsTheCycleAndWrapsIt)
{
    meshLegMotor* leg = start(walk({{"phase", phaseForCycle(50, 1)}, {"footPhase", 60}}));
    manager.runStep();
    // 50 + 60 = 110 wraps to 10.
    EXPECT_NEAR(leg->cyclePosition(), 10.0f, 1e-3f);
}

TEST_F(LegMotorTest, ALegWalksThroughItsLiftAndLandAnglesWithTheAnkleOnTheArc)
{
    // One turn takes 24 steps, and the landed part, from 10 to 50 percent, gets about 9 of them. A
    // rate of 0.6 leaves 0.4 of the distance each step, and 80 × 0.4^6 is about 0.33, within the
    // half degree asked for; the default rate of 0.1 would be too slow.
    meshLegMotor* leg = start(walk({{"speed", 2 * kPi}, {"liftSpeed", 60}, {"landSpeed", 60}}));
    float nearestLift = 1e9f, nearestLand = 1e9f;
    for (int frame = 0; frame < 48; ++frame) {
        manager.runStep();
        ASSERT_TRUE(allFinite());
        EXPECT_NEAR(glm::distance(glm::vec2(bones[2]->getWorldStartPt()), glm::vec2(leg->getTarget())), 0.0f,
                    1e-4f);
        EXPECT_NEAR(glm::distance(glm::vec2(bones[0]->getWorldStartPt()), glm::vec2(0, 0)), 0.0f, 1e-5f);
        nearestLift = std::min(nearestLift, std::abs(leg->getFootAngle() + 70));
        nearestLand = std::min(nearestLand, std::abs(leg->getFootAngle() - 10));
    }
    EXPECT_LT(nearestLift, 0.5f);
    EXPECT_LT(nearestLand, 0.5f);
}

TEST_F(LegMotorTest, SmartGroundKeepsAnkleAndToeAboveTheGroundWithTheShinOnTheRaisedAnkle)
{
    // The arc dips to -16 - 3 = -19, below the ground at -17, and a foot of 5 at -40 degrees would
    // hang about 3.2 below its ankle, so both limits come into play.
    meshLegMotor* leg = start(walk({{"height", 3},
                                    {"speed", 2},
                                    {"smartGroundActive", 1},
                                    {"smartGroundY", -17},
                                    {"smartFootScale", 1},
                                    {"landAngle", -40}}));
    int raised = 0;
    for (int frame = 0; frame < 40; ++frame) {
        manager.runStep();
        ASSERT_TRUE(allFinite());
        const glm::vec2 ankle(bones[2]->getWorldStartPt());
        EXPECT_GE(ankle.y, -17.0f - 1e-4f) << frame;
        const glm::vec3 toe = leg->getPath().at(3);
        EXPECT_GE(toe.y, -17.0f - 1e-4f) << frame;
        const glm::vec2 knee(bones[1]->getWorldStartPt());
        // A shin still aimed at the lower point on the arc, not at the raised ankle, would fail
        // here.
        EXPECT_NEAR(glm::distance(direction(1), glm::normalize(ankle - knee)), 0.0f, 1e-4f) << frame;
        // Counts the frames with the ankle resting on the ground, so the test cannot pass with an
        // arc that never reaches it.
        raised += std::abs(ankle.y + 17.0f) < 1e-4f ? 1 : 0;
    }
    EXPECT_GT(raised, 3) << "the arc dips below the ground";
}

TEST_F(LegMotorTest, SmartGroundAnglesTheFootByHowFarAlongTheOutlineTheAnkleIs)
{
    struct outlineCase {
        float speed;
        float phase;
        float angle;
    };
    // Forward: landed at the outline's start, lifted over its middle half, blended between.
    // Backward the two angles swap.
    const outlineCase cases[] = {{0, 0.5f, -70},   {0, 0, 10},          {0, 0.125f, -30},
                                 {0, 0.875f, -30}, {-0.001f, 0.5f, 10}, {-0.001f, 0, -70}};
    // The lifted part runs from 0.25 to 0.75 of the outline, so 0.125 is halfway through the
    // blend: 10 - 80 × 0.5 = -30. A speed of -0.001 selects the backward sense while hardly moving
    // the ankle, and the ground at -100 is too low to raise anything.
    for (const outlineCase& c : cases) {
        meshLegMotor* leg = start(walk({{"speed", c.speed},
                                        {"phase", c.phase},
                                        {"smartGroundActive", 1},
                                        {"smartGroundY", -100},
                                        {"smartFootScale", 2}}));
        for (int step = 0; step < 2; ++step) {
            manager.runStep();
            EXPECT_NEAR(footDegrees(), c.angle, 0.01f) << c.speed << " " << c.phase << " step " << step;
        }
        // The distance counts up in both directions, by a tenth of the speed's size a step: 2 ×
        // 0.001 × 0.1 = 0.0002.
        EXPECT_NEAR(leg->getOutlineDistance(), 2 * std::abs(c.speed) * 0.1f, 1e-7f);
    }
}

TEST_F(LegMotorTest, TheHandleAlwaysShowsTheGroundLine)
{
    for (float active : {0.0f, 1.0f}) {
        meshLegMotor* leg = start(walk({{"smartGroundActive", active}, {"smartGroundY", -12}}));
        manager.runStep();
        leg->syncGuiNodes(0);
        auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(leg->getGuiNodes().at(0));
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(handle->showGround);
        EXPECT_FLOAT_EQ(handle->groundY, -12.0f);
        EXPECT_EQ(handle->pos, glm::vec3(3, -16, 0));

        leg->setInterpolator("smartGroundY", keys({{0, -12}, {10, -2}}));
        // No step runs after the curve is replaced, so -2 must come from reading it at frame 10.
        leg->syncGuiNodes(10);
        EXPECT_FLOAT_EQ(handle->groundY, -2.0f);
    }
}

TEST_F(LegMotorTest, LiftAndLandAtTheSameMomentTurnTheFootAtOnce)
{
    // Without speed the cycle position is exactly 100.
    meshLegMotor* leg = start(walk({{"speed", 0}, {"liftTime", 100}, {"landTime", 100}}));
    // With equal times the span to spread the turn over is 0, and dividing by it must be avoided.
    // Position 100 has reached liftTime, so the goal is the lifted angle.
    manager.runStep();
    EXPECT_EQ(leg->cyclePosition(), 100.0f);
    EXPECT_EQ(leg->getFootAngle(), -70.0f);
    manager.runStep();
    EXPECT_EQ(leg->getFootAngle(), -70.0f);
    EXPECT_TRUE(allFinite());
}

TEST_F(LegMotorTest, ALegWithoutFootCurvesWalksWithTheInstallersValues)
{
    const std::map<std::string, float> arc{{"targetX", 3}, {"targetY", -16}, {"width", 4},
                                           {"height", 2},  {"speed", 3},     {"phase", 0}};
    start(arc);
    std::vector<std::vector<glm::vec2>> bare;
    for (int frame = 0; frame < 10; ++frame) {
        manager.runStep();
        bare.push_back(posedPoints());
    }
    std::map<std::string, float> installed = arc;
    // None of these names is in arc, so insert adds them all. footPhase is 30 here, unlike the 0
    // in walk.
    installed.insert({{"liftTime", 50},
                      {"liftSpeed", 10},
                      {"landTime", 10},
                      {"landSpeed", 10},
                      {"liftAngle", -70},
                      {"landAngle", 10},
                      {"footPhase", 30}});
    start(installed);
    for (int frame = 0; frame < 10; ++frame) {
        manager.runStep();
        const std::vector<glm::vec2> keyed = posedPoints();
        for (size_t i = 0; i < keyed.size(); ++i) {
            // Exact equality needs identical values in both runs, so changing one of the motor's
            // own foot values can break this test.
            EXPECT_EQ(keyed[i], bare[frame][i]) << frame << " " << i;
        }
    }
}

TEST_F(LegMotorTest, ALegNeedsThreeBones)
{
    meshLegMotor leg;
    // Two bones leave none for the foot, so set-up and run must leave the pose as built.
    leg.setBoneChain({bones[0], bones[1]});
    leg.setupMotor();
    leg.runMotor();
    EXPECT_FALSE(leg.hasEnoughBones());
    EXPECT_EQ(glm::vec2(bones[1]->getWorldEndPt()), glm::vec2(0, -20));
}

} // namespace
