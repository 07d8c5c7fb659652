#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bone_rig_fixture.h"
#include "motors/bone/mesh_move_bounce_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/bone/mesh_scale_bounce_motor.h"
#include "motors/framework/basic_interpolator.h"

using bonerig::near;

namespace {

constexpr float kHalfPi = 1.5707964f;

class CycleMotorsTest : public bonerig::boneRigTest {
protected:
    static void setConstants(meshBonesMotor* motor, const std::map<std::string, float>& values)
    {
        for (const auto& [name, value] : values) {
            motor->setInterpolator(name, new constantInterpolator(value));
        }
    }

    // Where k ends when turned by degrees about its start: at rest it points right from (0, 2).
    static glm::vec2 kEndTurned(float degrees)
    {
        const float a = degrees * 0.017453292f;
        return {std::cos(a), 2.0f + std::sin(a)};
    }

    std::vector<glm::vec2> endsOverFrames(meshBone* bone, int frames)
    {
        std::vector<glm::vec2> ends;
        bonetest::poseAtRest(r);
        for (int f = 0; f < frames; ++f) {
            manager.runStep();
            ends.emplace_back(bone->getWorldEndPt());
        }
        return ends;
    }
};

TEST_F(CycleMotorsTest, RotateCycleHoldsItsEndsAndMeanAtFixedPhases)
{
    struct phaseCase {
        float phase;
        float angle;
    };
    for (const phaseCase& c : {phaseCase{-kHalfPi, -30}, phaseCase{kHalfPi, 60}, phaseCase{0, 15}}) {
        manager.deleteAllMotors();
        meshRotateCycleMotor* motor = add<meshRotateCycleMotor>(k, "motor_1");
        setConstants(motor, {{"startAngle", -30}, {"endAngle", 60}, {"phase", c.phase}, {"speed", 0}});
        playTo(3);
        EXPECT_TRUE(near(k->getWorldStartPt(), {0, 2})) << "turns about its own start";
        EXPECT_TRUE(near(k->getWorldEndPt(), kEndTurned(c.angle))) << c.phase;
        const glm::vec2 gEnd = glm::vec2(kEndTurned(c.angle)) * 2.0f - glm::vec2(0, 2);
        EXPECT_TRUE(near(g->getWorldEndPt(), gEnd)) << "its child follows";
    }
}

TEST_F(CycleMotorsTest, RotateCycleSwingsWithTheManagersStepAndTurnsAboutAnOffsetPivot)
{
    meshRotateCycleMotor* motor = add<meshRotateCycleMotor>(k, "motor_1");
    setConstants(motor, {{"startAngle", 10}, {"endAngle", 50}, {"phase", 0.5f}, {"speed", 24}});
    // speed 24 at 1/24 a frame: the phase grows by one radian a frame, from the first run on.
    for (int frame : {0, 3}) {
        playTo(frame);
        const float angle = 10 + (std::sin(float(frame + 1) + 0.5f) * 0.5f + 0.5f) * 40;
        EXPECT_TRUE(near(k->getWorldEndPt(), kEndTurned(angle), 1e-3f)) << frame;
    }

    // A pivot one unit along r (up) from k's start: a quarter turn swings k over to its right.
    setConstants(motor, {{"startAngle", 90}, {"endAngle", 90}, {"pivotX", 1}, {"pivotY", 0}});
    playTo(2);
    EXPECT_TRUE(near(k->getWorldStartPt(), {1, 3}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {1, 4}));
}

TEST_F(CycleMotorsTest, CyclesRestartAfterASetUp)
{
    meshRotateCycleMotor* rotate = add<meshRotateCycleMotor>(r, "motor_1");
    setConstants(rotate, {{"startAngle", -20}, {"endAngle", 20}, {"phase", 0}, {"speed", 7}});
    meshMoveBounceMotor* bounce = add<meshMoveBounceMotor>(k, "motor_2");
    setConstants(bounce, {{"ampX", 1}, {"ampY", 2}, {"speedX", 10}, {"speedY", 3}, {"phaseX", 0.5f}});

    const std::vector<glm::vec2> first = endsOverFrames(k, 5);
    manager.setStartTime(0.0f);
    const std::vector<glm::vec2> again = endsOverFrames(k, 5);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(near(glm::vec4(first[i], 0, 1), again[i], 1e-5f)) << i;
    }
    EXPECT_FALSE(near(glm::vec4(first[0], 0, 1), first[1], 1e-3f)) << "the motors move the bones";
}

TEST_F(CycleMotorsTest, MoveBounceOffsetsAlongTheParentsAxes)
{
    meshMoveBounceMotor* motor = add<meshMoveBounceMotor>(k, "motor_1");
    // Without curves both amplitudes are 0: nothing moves.
    playTo(2);
    EXPECT_TRUE(near(k->getWorldStartPt(), {0, 2}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {1, 2}));

    // x holds its maximum 1 × 2; y has no amplitude whatever its range and speed. r points up,
    // so k's parent x is the world's up.
    setConstants(motor, {{"speedX", 0}, {"phaseX", kHalfPi}, {"minX", -1}, {"maxX", 1}, {"ampX", 2}});
    setConstants(motor, {{"minY", -5}, {"maxY", 9}, {"speedY", 13}, {"ampY", 0}});
    for (int frame : {0, 4}) {
        playTo(frame);
        EXPECT_TRUE(near(k->getWorldStartPt(), {0, 4})) << frame;
        EXPECT_TRUE(near(k->getWorldEndPt(), {1, 4})) << frame;
    }

    // y at phase 0 after one run of speed 24: one radian into its sine, between -1 and 3.
    setConstants(motor, {{"ampX", 0}, {"minY", -1}, {"maxY", 3}, {"speedY", 24}, {"phaseY", 0}, {"ampY", 1}});
    playTo(0);
    const float dy = -1 + 4 * (std::sin(1.0f) + 1) * 0.5f;
    EXPECT_TRUE(near(k->getWorldStartPt(), {-dy, 2}, 1e-4f)) << "parent y is the world's left";
}

TEST_F(CycleMotorsTest, ScaleBounceFlattensAndMirrorsTheBoneHeight)
{
    meshBone* slope = bonetest::addBone(nullptr, "slope", bonerig::pt(0, 0), bonerig::pt(3, 4), 9);
    rigtest::boneTree own(slope);
    bonetest::poseAtRest(slope);
    meshScaleBounceMotor* motor = add<meshScaleBounceMotor>(slope, "motor_1");

    struct scaleCase {
        std::map<std::string, float> values;
        glm::vec2 end;
    };
    const scaleCase cases[] = {
        {{}, {3, 0}},                                                 // scale 0 from construction
        {{{"phase", 0}, {"speed", 1}, {"scale", 1}}, {3, 0}},         // sine 0 at time 0
        {{{"phase", -kHalfPi}, {"speed", 1}, {"scale", 1}}, {3, -4}}, // sine -1 mirrors
        {{{"phase", -kHalfPi}, {"speed", 1}, {"scale", 0.5f}}, {3, -2}},
    };
    for (const scaleCase& c : cases) {
        setConstants(motor, c.values);
        bonetest::poseAtRest(slope);
        manager.setTime(0.0f);
        manager.runStep();
        EXPECT_TRUE(near(slope->getWorldStartPt(), {0, 0}));
        EXPECT_TRUE(near(slope->getWorldEndPt(), c.end)) << c.end.y;
    }

    // It reads the manager's time, not a clock of its own.
    setConstants(motor, {{"phase", 0}, {"speed", 2}, {"scale", 1}});
    manager.setTime(0.25f);
    manager.runStep();
    EXPECT_TRUE(near(slope->getWorldEndPt(), {3, 4 * std::sin(0.5f)}));
}

} // namespace
