/*
 * Checks a motor that replays a named capture on two bones. Captured points are measured from a
 * reference point, scaled, displaced, turned and laid out from the chain's posed start, while
 * speed and phase pick the captured frame. The fixture builds its capture by formula, so expected
 * points can be computed apart from the motor. The capture manager and the capture name are set
 * before set-up, after which isReady tells whether the capture fits the chain.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ik_chain_fixture.h"
#include "model/mesh_anim_data_capture.h"
#include "motors/bone/mesh_custom_cycle_motor.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"

using bonerig::keys;

namespace {

// Both ends count, so there are 24 frames but 23 steps between them. A phase is a fraction of the
// steps: 5/23 starts at frame 10 + 5 = 15.
constexpr int kFirstFrame = 10;
constexpr int kLastFrame = 33;

// b1 runs from (-1, 0) to the origin; the motor drives b2 and b3 along +x after it. The
// capture "walk" holds frames 10 to 33 of b2 and b3: b2 turns from the origin by 0.05 rad a
// frame and b3 runs one unit along +x from b2's end.
class CustomCycleMotorTest : public iktest::ikChainTest {
protected:
    void SetUp() override
    {
        buildChain({{-1, 0}, {0, 0}, {1, 0}, {2, 0}});
        captures.setRigRoot(tree.root);
        captures.addCapture(makeCapture("walk", {2, 3}));
        manager.setAnimCaptureManager(&captures);
    }

    // Frame 15, for example, is 5 frames in: an angle of 0.25 rad, so b2 ends near (0.97, 0.25).
    static glm::vec2 capturedEnd(int frame)
    {
        const float a = 0.05f * float(frame - kFirstFrame);
        return {std::cos(a), std::sin(a)};
    }

    // The captured (start, end) of each driven bone at a frame.
    static std::vector<std::pair<glm::vec2, glm::vec2>> capturedPose(int frame)
    {
        const glm::vec2 joint = capturedEnd(frame);
        return {{{0, 0}, joint}, {joint, joint + glm::vec2(1, 0)}};
    }

    // The capture's first tags follow the pose above; further tags are straight bones.
    static meshAnimDataCapture makeCapture(const std::string& name, const std::vector<int>& tags)
    {
        meshAnimDataCapture capture(name);
        for (int frame = kFirstFrame; frame <= kLastFrame; ++frame) {
            const auto pose = capturedPose(frame);
            meshAnimPoseCapture& record = capture.capture_data[frame];
            for (size_t i = 0; i < tags.size(); ++i) {
                // Poses go by position in the list, not by tag number: for tags {1, 2, 3} the
                // turning pose falls to tag 1, and tag 3 gets a straight bone from (2, 0) to (3,
                // 0).
                const auto [s, e] = i < pose.size() ? pose[i] : std::make_pair(glm::vec2(i, 0), glm::vec2(i + 1, 0));
                record.setBoneData(tags[i], s, e);
            }
        }
        return capture;
    }

    meshCustomCycleMotor* installCycle(const std::string& captureName, const std::map<std::string, float>& values)
    {
        auto* motor = new meshCustomCycleMotor();
        motor->setName("cycle");
        motor->setBoneChain({bones[1], bones[2]});
        motor->setCaptureName(captureName);
        setConstants(motor, values);
        manager.addMotor(motor);
        motor->setupMotor();
        return motor;
    }

    // Turns b1 about its start by the angle (degrees), ahead of the cycle motor.
    void turnParent(float degrees)
    {
        auto* fk = new meshFKMotor();
        fk->setName("turn");
        fk->setBoneChain({bones[0]});
        setConstants(fk, {{"angle", degrees}, {"posX", 0}, {"posY", 0}, {"scale", 1}});
        fk->setupMotor();
        manager.addMotor(fk);
    }

    // Start and end of b2, then of b3. Index 1, the end of b2, is the point other tests watch for
    // turning.
    std::vector<glm::vec2> drivenPoints() const
    {
        return {glm::vec2(bones[1]->getWorldStartPt()), glm::vec2(bones[1]->getWorldEndPt()),
                glm::vec2(bones[2]->getWorldStartPt()), glm::vec2(bones[2]->getWorldEndPt())};
    }

    meshAnimCaptureManager captures;
};

TEST_F(CustomCycleMotorTest, ReplaysTheCaptureScaledShiftedAndTurnedAboutTheChainsPosedStart)
{
    const meshAnimDataCapture* walk = captures.getCapture("walk");
    // frame is the captured frame expected when frame 0 is played, 10 + 23 * phase: 11/23 gives
    // 21.
    const struct {
        float phase, scale, dispX, dispY, angle, parentTurn;
        int frame;
    } cases[] = {
        {0, 1, 0, 0, 0, 0, 10},
        // A phase of 5/23 of the cycle starts 5 captured frames on.
        {5.0f / 23.0f, 2, 0.3f, -0.2f, 0, 0, 15},
        {0, 1, 0, 0, 90, 0, 10},
        {11.0f / 23.0f, 1, 0.5f, 0, -40, 30, 21},
        // Scale 0 gathers every point on the displacement.
        {0, 0, 0.4f, 0.1f, 20, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase) + " angle " + std::to_string(c.angle) + " parent " +
                     std::to_string(c.parentTurn));
        manager.deleteAllMotors();
        if (c.parentTurn != 0.0f) {
            turnParent(c.parentTurn);
        }
        meshCustomCycleMotor* motor = installCycle(
            "walk", {{"speed", 24}, {"phase", c.phase}, {"scale", c.scale}, {"dispX", c.dispX}, {"dispY", c.dispY},
                     {"angle", c.angle}});
        ASSERT_TRUE(motor->isReady());
        playTo(0);

        const float parentTurn = iktest::kPi / 180.0f * c.parentTurn;
        // The end of b1, which is 1 long and turns about (-1, 0): the origin without a turn, about
        // (-0.13, 0.5) at 30 degrees.
        const glm::vec2 p0 = glm::vec2(-1, 0) + glm::vec2(std::cos(parentTurn), std::sin(parentTurn));
        // The parent's turn and the motor's angle add up, so 30 and -40 give -10 degrees.
        const float turn = parentTurn + iktest::kPi / 180.0f * c.angle;
        // The mean middle point of b2 over the capture, not its start, is what lands on p0 when
        // there is no displacement.
        const glm::vec2 reference = walk->getAverageBoneMidPoint(2);
        auto place = [&](const glm::vec2& captured) {
            // The displacement comes after the scale and before the turn, so scale leaves it alone
            // and the angle turns it: (0.5, 0) at -10 degrees becomes about (0.49, -0.09). With
            // scale 0 it is all that is left, whichever point was captured.
            const glm::vec2 v = (captured - reference) * c.scale + glm::vec2(c.dispX, c.dispY);
            return p0 + glm::vec2(v.x * std::cos(turn) - v.y * std::sin(turn), v.x * std::sin(turn) + v.y * std::cos(turn));
        };
        std::vector<glm::vec2> expected;
        for (const auto& [s, e] : capturedPose(c.frame)) {
            expected.push_back(place(s));
            expected.push_back(place(e));
        }
        const std::vector<glm::vec2> posed = drivenPoints();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(posed[i].x, expected[i].x, 1e-4f) << "point " << i;
            EXPECT_NEAR(posed[i].y, expected[i].y, 1e-4f) << "point " << i;
        }
    }
}

TEST_F(CustomCycleMotorTest, TheCycleComesBackToItsFirstCapturedFrameEveryCaptureLength)
{
    // 24 captured frames: at speed 24 one cycle takes 24 frames, at speed 48 half as many.
    // Compared a few frames into the cycle: right on its end, rounding picks either end.
    for (const auto& [speed, cycle] : {std::pair{24.0f, 24}, std::pair{48.0f, 12}}) {
        manager.deleteAllMotors();
        installCycle("walk", {{"speed", speed}});
        playTo(3);
        const std::vector<glm::vec2> first = drivenPoints();
        // A motor that held one pose would also pass the comparison a cycle later. Half a cycle
        // covers about 12 captured frames of 0.05 rad, which moves the end of b2 by more than 0.5.
        playTo(3 + cycle / 2);
        EXPECT_GT(glm::distance(drivenPoints()[1], first[1]), 0.1f) << "half a cycle on, the bone has turned";
        playTo(3 + cycle);
        const std::vector<glm::vec2> again = drivenPoints();
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_NEAR(glm::distance(again[i], first[i]), 0.0f, 1e-4f) << "speed " << speed << " point " << i;
        }
    }
}

TEST_F(CustomCycleMotorTest, WithoutAMatchingCaptureTheMotorStaysUnreadyAndLeavesTheChainAlone)
{
    captures.addCapture(makeCapture("three", {1, 2, 3}));
    meshAnimDataCapture noBones("empty bones");
    // Indexing creates the record, so this capture has two frames but no bones in them.
    noBones.capture_data[0];
    noBones.capture_data[1];
    captures.addCapture(noBones);
    meshAnimCaptureManager noCaptures;

    const struct {
        const char* name;
        meshAnimCaptureManager* captureManager;
    } cases[] = {
        {"", &captures},
        {"run", &captures},
        {"three", &captures},
        {"empty bones", &captures},
        {"walk", nullptr},
        {"walk", &noCaptures},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.deleteAllMotors();
        manager.setAnimCaptureManager(c.captureManager);
        // A displacement of 3 would move the bones visibly if the motor posed them without being
        // ready.
        meshCustomCycleMotor* motor = installCycle(c.name, {{"speed", 24}, {"dispX", 3}});
        EXPECT_FALSE(motor->isReady());
        EXPECT_TRUE(motor->getGuiNodes().empty());
        playTo(3);
        EXPECT_EQ(drivenPoints(), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 0}, {2, 0}}));
    }
}

TEST_F(CustomCycleMotorTest, ACaptureMovedOrRemovedAfterSetUpIsFoundAgainByName)
{
    // At speed 0 the phase alone picks the pose, so later steps must repeat it exactly.
    installCycle("walk", {{"speed", 0}, {"phase", 0.5f}});
    manager.setStartTime(0.0f);
    manager.runStep();
    const std::vector<glm::vec2> replayed = drivenPoints();
    // The replay has to differ from the rest pose, or the comparisons below could not tell a
    // working motor from an idle one.
    ASSERT_NE(replayed[1], glm::vec2(1, 0));

    // Growing the list moves every capture, and a moved capture forgets its preparation.
    for (int i = 0; i < 20; ++i) {
        captures.addCapture(makeCapture("other_" + std::to_string(i), {2, 3}));
    }
    // Back to rest first, so that the points found after the step come from that step and not from
    // the one before. The motor is not set up again in between.
    bonetest::poseAtRest(tree.root);
    manager.runStep();
    EXPECT_EQ(drivenPoints(), replayed);

    captures.removeCapture("walk");
    bonetest::poseAtRest(tree.root);
    manager.runStep();
    // With the name gone the motor must leave the bones at rest rather than replay what it had
    // prepared.
    EXPECT_EQ(drivenPoints(), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 0}, {2, 0}}));
}

TEST_F(CustomCycleMotorTest, TheHandleKeysAndShowsTheDisplacementInTheParentsSpace)
{
    turnParent(90);
    meshCustomCycleMotor* motor = installCycle("walk", {{"speed", 24}});
    motor->setInterpolator("dispX", keys({{0, 0}}));
    motor->setInterpolator("dispY", keys({{0, 0}}));
    ASSERT_EQ(motor->getGuiNodes().size(), 1u);
    EXPECT_EQ(motor->getGuiNodes()[0]->boneName, "b2");
    playTo(0);

    // b2's parent space is turned a quarter turn about b1's end at (-1, 1).
    motor->getGuiNodes()[0]->pos = glm::vec3(-3, 2, 0);
    motor->keyGuiNode(0.0f, 5);
    // From b1's end at (-1, 1) the handle is (-2, 1) away; undoing the quarter turn gives (1, 2).
    EXPECT_NEAR(motor->getInterpolator("dispX")->valueAtStep(0.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(motor->getInterpolator("dispY")->valueAtStep(0.0f), 2.0f, 1e-5f);

    // Cleared so that the position has to come from the curves, by the opposite way: (1, 2) turned
    // by 90 degrees and moved to b1's end gives (-3, 2).
    motor->getGuiNodes()[0]->pos = glm::vec3(0.0f);
    motor->syncGuiNodes(0.0f);
    EXPECT_NEAR(glm::distance(motor->getGuiNodes()[0]->pos, glm::vec3(-3, 2, 0)), 0.0f, 1e-5f);

    // Constant displacement curves cannot be keyed from the handle; it rests at the origin.
    motor->setInterpolator("dispX", new constantInterpolator(0.5f));
    motor->keyGuiNode(0.0f, 0);
    motor->syncGuiNodes(0.0f);
    // dispY still has its key curve here, so one constant among the two is enough to send the
    // handle to the origin.
    EXPECT_EQ(motor->getGuiNodes()[0]->pos, glm::vec3(0.0f));
    EXPECT_EQ(motor->getInterpolator("dispY")->valueAtStep(0.0f), 2.0f);
}

} // namespace
