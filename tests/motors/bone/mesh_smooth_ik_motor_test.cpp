/*
 * Poses straight chains with the smooth IK motor and compares them with shapes known from
 * geometry: a straight line, an arc to one side, a mirror image. Each test builds its chain first,
 * since the fixture here has no set-up of its own. Poses to be compared are taken one after
 * another on the same bones, each from a single motor, and returned as copies. The arc variant is
 * held against the smooth motor for its pose and against the plain arc motor for its target.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_ik_rotate_motor.h"
#include "motors/bone/mesh_smooth_ik_motor.h"
#include "motors/bone/mesh_smooth_ik_rotate_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"

using iktest::kPi;

namespace {

class SmoothIKMotorTest : public iktest::ikChainTest {
protected:
    // The posed chain points at frame with a single motor of the type.
    template <typename Motor>
    std::vector<glm::vec2> poseWith(const std::map<std::string, float>& values, int ikFlip, int frame = 0)
    {
        // Without this the motors of earlier calls would still be posing the same bones, and a
        // comparison would no longer be between single motors.
        manager.deleteAllMotors();
        install<Motor>(values, ikFlip);
        playTo(frame);
        return posedPoints();
    }

    // Largest distance between matching points.
    static float gap(const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b)
    {
        // Walks over a's points and indexes b alongside, so b must have at least as many.
        float most = 0.0f;
        for (size_t i = 0; i < a.size(); ++i) {
            most = std::max(most, glm::distance(a[i], b[i]));
        }
        return most;
    }
};

TEST_F(SmoothIKMotorTest, AStraightChainReachingItsRestEndKeepsItsRestShape)
{
    buildStraightChain(3, 10);
    // The target lies at 30, exactly the length of three bones of 10, so there is no slack to bend
    // even with the knee in the middle.
    const std::vector<glm::vec2> points =
        poseWith<meshSmoothIKMotor>({{"targetX", 30}, {"targetY", 0}, {"bendRatio", 0.5f}}, 1);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(glm::distance(points[i], glm::vec2(10.0f * float(i), 0)), 0.0f, 1e-4f) << i;
    }
}

TEST_F(SmoothIKMotorTest, AKneeAtEitherEndOrATargetOutOfReachLaysTheChainStraightAtTheTarget)
{
    buildStraightChain(3, 10);
    struct straightCase {
        float bendRatio;
        glm::vec2 target;
    };
    // The target (10, 10) is about 14.1 away, within the reach of 30, so there only the bend ratio
    // of 0 or 1 makes the chain straight. The other two, at about 141 and 92, are out of reach.
    // Only the line is checked, not where the chain ends on it.
    const straightCase cases[] = {{0, {10, 10}}, {1, {10, 10}}, {0.5f, {100, 100}}, {0.5f, {-90, 20}}};
    for (const straightCase& c : cases) {
        for (int flip : {1, 2}) {
            poseWith<meshSmoothIKMotor>(
                {{"targetX", c.target.x}, {"targetY", c.target.y}, {"bendRatio", c.bendRatio}}, flip);
            ASSERT_TRUE(allFinite()) << c.bendRatio << " " << flip;
            const glm::vec2 toward = glm::normalize(c.target);
            for (size_t i = 0; i < bones.size(); ++i) {
                EXPECT_NEAR(glm::distance(direction(i), toward), 0.0f, 1e-4f) << c.bendRatio << " " << i;
                const glm::vec2 start(bones[i]->getWorldStartPt());
                // The root is the origin and toward has length 1, so this cross product is the
                // distance of the bone's start from the line.
                EXPECT_NEAR(start.x * toward.y - start.y * toward.x, 0.0f, 1e-3f)
                    << "on the line to the target";
            }
        }
    }
}

TEST_F(SmoothIKMotorTest, AChainOfFiveBendsAsOneArcToTheAllowedSide)
{
    buildStraightChain(5, 10);
    for (int flip : {1, 2}) {
        // The target is about 32 away and the chain is 50 long, which leaves plenty to bend.
        poseWith<meshSmoothIKMotor>({{"targetX", 25}, {"targetY", 20}, {"bendRatio", 0.4f}}, flip);
        float total = 0.0f;
        for (size_t i = 1; i < bones.size(); ++i) {
            const float turn = iktest::turnBetween(direction(i - 1), direction(i));
            // Flip 1 asks for positive turns and 2 for negative ones. Checking each joint rules
            // out an S shape, whose turns could still add up to the right sign.
            EXPECT_GT(flip == 1 ? turn : -turn, 0.0f) << flip << " joint " << i;
            total += turn;
        }
        EXPECT_GT(std::abs(total), 0.5f) << "the chain really bends";
        // The wide tolerance is deliberate in effect: the end of the arc is only required to come
        // within 2 units of the target.
        EXPECT_NEAR(glm::distance(glm::vec2(bones.back()->getWorldEndPt()), glm::vec2(25, 20)), 0.0f, 2.0f);
    }
}

TEST_F(SmoothIKMotorTest, AnyBendIsTheNegativeBendAndThePositiveOneIsItsMirror)
{
    buildStraightChain(4, 10);
    const std::map<std::string, float> values{{"targetX", 20}, {"targetY", 10}, {"bendRatio", 0.5f}};
    const std::vector<glm::vec2> any = poseWith<meshSmoothIKMotor>(values, 0);
    const std::vector<glm::vec2> negative = poseWith<meshSmoothIKMotor>(values, 2);
    const std::vector<glm::vec2> positive = poseWith<meshSmoothIKMotor>(values, 1);
    EXPECT_LE(gap(any, negative), 1e-5f);
    // Mirrored about the line from the root to the target.
    const glm::vec2 axis = glm::normalize(glm::vec2(20, 10));
    std::vector<glm::vec2> mirrored;
    for (const glm::vec2& p : negative) {
        // Reflects p about the line through the origin along the unit vector axis. With axis (1,
        // 0), the point (3, 2) becomes (3, -2).
        mirrored.push_back(2.0f * glm::dot(p, axis) * axis - p);
    }
    EXPECT_LE(gap(positive, mirrored), 1e-3f);
    // A chain that stayed straight would equal its own mirror image and pass the check above, so
    // the two poses must also differ clearly.
    EXPECT_GT(gap(positive, negative), 1.0f);
}

TEST_F(SmoothIKMotorTest, TheSmoothArcMotorWithoutArcIsTheSmoothMotor)
{
    buildStraightChain(3, 10);
    const std::vector<glm::vec2> smooth =
        poseWith<meshSmoothIKMotor>({{"targetX", 12}, {"targetY", -15}, {"bendRatio", 0.3f}}, 2, 3);
    // With no width, height or speed the target has no arc to travel and stays at (12, -15), also
    // at frame 3.
    const std::vector<glm::vec2> arc = poseWith<meshSmoothIKRotateMotor>(
        {{"targetX", 12}, {"targetY", -15}, {"bendRatio", 0.3f}, {"speed", 0}, {"width", 0}, {"height", 0}},
        2, 3);
    EXPECT_LE(gap(smooth, arc), 1e-5f);
}

TEST_F(SmoothIKMotorTest, TheSmoothArcMotorFollowsTheSameTargetPathAsTheArcMotor)
{
    buildStraightChain(3, 10);
    const std::map<std::string, float> values{{"targetX", 12}, {"targetY", 8},      {"width", 6},
                                              {"height", 4},   {"scaleLeft", 0.5f}, {"scaleBottom", 2},
                                              {"speed", 3},    {"phase", 0.2f}};
    // Both motors work on the same bones in one manager, so they get the same clock. The later one
    // poses over the earlier, which is why only the targets are compared.
    auto* arc = install<meshIKRotateMotor>(values, 1);
    auto* smooth = new meshSmoothIKRotateMotor();
    smooth->setBoneChain(bones);
    setConstants(smooth, values);
    smooth->setupMotor();
    manager.addMotor(smooth);
    // Comes after both motors are added, so that they start the run together.
    rewind();
    for (int frame = 0; frame < 30; ++frame) {
        manager.runStep();
        EXPECT_EQ(smooth->getTarget(), arc->getTarget()) << frame;
    }
    auto* handle = dynamic_cast<meshBoneGuiTranslateScaleNode*>(smooth->getGuiNodes().at(0));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->id, 2);
    EXPECT_EQ(handle->boneName, "b3");
}

} // namespace
