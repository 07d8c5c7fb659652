#include "capture/bvh_player.h"
#include "capture/mocap_bind.h"

#include "capture_fixture.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cmath>

using capturetest::armMotion;
using capturetest::fkCharacter;

namespace {

float noMove(int)
{
    return 0.0f;
}

// The 2D angle of a record's segment, in degrees.
float segmentAngle(const MocapUtil::jointMotionRecord& record)
{
    const glm::vec2 d = record.end - record.start;
    return std::atan2(d.y, d.x) * 180.0f / float(M_PI);
}

// Both angles in (-180, 180]; their difference the same way.
float angleDiff(float a, float b)
{
    return std::remainder(a - b, 360.0f);
}

} // namespace

TEST(MotionTransfer, SpreadsTheMotionRangeOverTheTargetFrames)
{
    bvh::Bvh motion;
    // The hip walks one unit a frame; nothing turns.
    ASSERT_TRUE(motion.loadFromText(armMotion(91, [](int f) { return float(f); }, noMove, noMove)));
    MocapUtil::MocapBind bind(nullptr, nullptr, &motion);
    bind.trackX = bind.trackY = bind.trackZ = false;
    motion.evaluateAtFrame(33.0f);
    const MocapUtil::motionRange range = bind.extractMotionRange(10, 0.0f, 90.0f);
    ASSERT_EQ(range.size(), 10u);
    // Parent mode: the shoulder, the elbow and the end site, each with a parent.
    ASSERT_EQ(range[0].size(), 3u);
    // The rest extent is (18 + 0 + 0) / 3 = 6, so ten frames of walking move a placed point 10 / 6.
    for (size_t k = 0; k + 1 < range.size(); ++k) {
        EXPECT_NEAR(range[k + 1][1].start.x - range[k][1].start.x, 10.0f / 6.0f, 1e-4f) << k;
        EXPECT_EQ(range[k][1].motion, range[k][1].startDelta);
    }
    EXPECT_EQ(range.back()[1].startDelta, glm::vec2(0.0f));
    // Sampling leaves the player where it was.
    EXPECT_EQ(motion.currentFrame, 33.0f);
    // One target frame samples the first motion frame.
    EXPECT_EQ(bind.extractMotionRange(1, 30.0f, 90.0f)[0][1].start, bind.extractMotionFrame(30.0f)[1].start);
}

TEST(MotionTransfer, KeysFKMotorsSoTheBonesFollowTheJoints)
{
    fkCharacter rig;
    rig.addFK(rig.root);
    rig.addFK(rig.arm);
    bvh::Bvh motion;
    // Ten frames of the shoulder turning 10 degrees a frame and the elbow 5, the hip walking
    // one unit a frame.
    ASSERT_TRUE(motion.loadFromText(armMotion(
        11, [](int f) { return float(f); }, [](int f) { return 10.0f * float(f); },
        [](int f) { return 5.0f * float(f); })));
    MocapUtil::MocapBind bind(&rig.entity, rig.root, &motion);
    bind.trackX = bind.trackY = bind.trackZ = false;
    // The extent is 6 and the placement size 1: six times the displacement is the hip's walk.
    bind.displacementScale = 6.0f;
    bind.addBinding(MocapUtil::MocapBind::findJointByName(&motion, "elbow"), rig.root);
    bind.addBinding(motion.joints.back(), rig.arm);
    std::vector<meshBone*> failed;
    const float scale[2] = {1.0f, 1.0f};
    bind.runMotionTransfer(0, 10, 0, 10, scale, 100.0f, failed, nullptr);
    EXPECT_TRUE(failed.empty());

    rig.bake();
    // Re-integrated, target frame i takes the direction of motion frame i + 1 (the last
    // repeats the one before): the elbow's segment turns with the shoulder, the end site's
    // with both.
    for (int frame = 0; frame <= 10; ++frame) {
        const float sample = float(std::min(frame + 1, 10));
        EXPECT_NEAR(angleDiff(rig.angleAt(*rig.root, frame), 10.0f * sample), 0.0f, 0.5f) << frame;
        EXPECT_NEAR(angleDiff(rig.angleAt(*rig.arm, frame), 15.0f * sample), 0.0f, 0.5f) << frame;
    }
    // Only the first bone is displaced, by the hip's walk so far (one step ahead, as the
    // directions are), and nothing is added on the last frame: the ends of the refitted
    // curves are the keyed values.
    EXPECT_NEAR(rig.startAt(*rig.root, 0).x, -14.0f + 1.0f, 1e-3f);
    EXPECT_NEAR(rig.startAt(*rig.root, 10).x, -14.0f + 10.0f, 1e-3f);
    // The arm hangs from the root's end.
    const auto [rootStart, rootEnd] = rig.entity.getBoneCacheManager()->interpolateBoneAtTime("root", 5.0f);
    EXPECT_NEAR(glm::distance(rig.startAt(*rig.arm, 5), glm::vec2(rootEnd)), 0.0f, 0.05f);
}

TEST(MotionTransfer, KeysIKTargetsAndListsBonesItCannotAnimate)
{
    fkCharacter rig;
    auto* ik = new meshIKMotor();
    ik->setName("ik");
    ik->setBoneChain({rig.root, rig.arm});
    for (const char* curve : {"targetX", "targetY"}) ik->setInterpolator(curve, new bezierPathSplineInterpolator(0, 0));
    rig.motors.addMotor(ik);
    bvh::Bvh motion;
    ASSERT_TRUE(motion.loadFromText(armMotion(11, noMove, [](int f) { return 10.0f * float(f); }, noMove)));
    MocapUtil::MocapBind bind(&rig.entity, rig.root, &motion);
    bind.addBinding(motion.joints.back(), rig.arm);
    // The arm is the first bound bone: without displacement it starts at its rest start.
    bind.displacementScale = 0.0f;
    std::vector<meshBone*> failed;
    const float scale[2] = {1.0f, 1.0f};
    bind.runMotionTransfer(0, 10, 0, 10, scale, 100.0f, failed, nullptr);
    EXPECT_TRUE(failed.empty());
    // The chain's last bone carries the target: its start plus its rest length along the
    // end site's direction (of motion frame 5 at target frame 4, re-integrated).
    auto* x = static_cast<bezierPathSplineInterpolator*>(ik->getInterpolator("targetX"));
    auto* y = static_cast<bezierPathSplineInterpolator*>(ik->getInterpolator("targetY"));
    const float turn = 10.0f * 5.0f * float(M_PI) / 180.0f;
    const int key = x->findKeyPointAtTime(4.0f);
    ASSERT_GE(key, 0);
    EXPECT_NEAR(x->points[key].y, 4.0f + 16.0f * std::cos(turn), 1e-3f);
    EXPECT_NEAR(y->points[key].y, 16.0f * std::sin(turn), 1e-3f);

    // A bone whose first motor is neither FK nor IK is reported once, and keyed nowhere.
    fkCharacter other;
    auto* cycle = new meshRotateCycleMotor();
    cycle->setName("wag");
    cycle->setBoneChain({other.arm});
    other.motors.addMotor(cycle);
    MocapUtil::MocapBind wagging(&other.entity, other.root, &motion);
    wagging.addBinding(motion.joints.back(), other.arm);
    wagging.runMotionTransfer(0, 10, 0, 10, scale, 100.0f, failed, nullptr);
    EXPECT_EQ(failed, std::vector<meshBone*>{other.arm});
}

TEST(MotionTransfer, UnrecordedJointReportsItsIdAndKeepsItsEntry)
{
    fkCharacter rig;
    rig.addFK(rig.root);
    bvh::Bvh motion;
    ASSERT_TRUE(motion.loadFromText(armMotion(3, noMove, noMove, noMove)));
    MocapUtil::MocapBind bind(&rig.entity, rig.root, &motion);
    // In parent mode the hip, having no parent, has no record.
    bind.addBinding(motion.root, rig.root);
    bind.bindings.front().direction = glm::vec2(1, 2);
    tvk::test::captureReports();
    bind.processSingleBindData({}, bind.extractMotionFrame(0.0f), bind.bindings.front(), false, rig.root);
    EXPECT_EQ(tvk::test::takeReports(),
              " MocapBind::processSingleBindData() - ERROR! Extract id for joint: 0 not found!\n");
    EXPECT_EQ(bind.bindings.front().direction, glm::vec2(1, 2));
}

TEST(LoopingRange, FindsTheRangeWhoseEndPoseMeetsItsStart)
{
    // Every frame a different shoulder angle, except frame 25, which repeats frame 5.
    auto angle = [](int f) { return float((37 * (f == 25 ? 5 : f)) % 90) - 45.0f; };
    bvh::Bvh motion;
    ASSERT_TRUE(motion.loadFromText(armMotion(41, noMove, angle, noMove)));
    MocapUtil::MocapBind bind(nullptr, nullptr, &motion);
    bind.trackX = bind.trackY = bind.trackZ = false;
    const MocapUtil::loopingRange found = bind.computeBestLoopingFrameRange(0, 40, 10, 0.01f);
    EXPECT_EQ(found.first, 5);
    EXPECT_EQ(found.last, 25);
    EXPECT_EQ(found.score, 0.0f);
    // Offset ranges report motion frames.
    const MocapUtil::loopingRange offset = bind.computeBestLoopingFrameRange(2, 40, 10, 0.01f);
    EXPECT_EQ(offset.first, 5);
    EXPECT_EQ(offset.last, 25);
    // A range that moves too little scores nothing: the whole range stays.
    const MocapUtil::loopingRange whole = bind.computeBestLoopingFrameRange(0, 40, 10, 1e9f);
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.last, 40);
    const MocapUtil::motionRange range = bind.extractMotionRange(41, 0.0f, 40.0f);
    EXPECT_EQ(whole.score, bind.computeJointsAnimDiffs(range, 0, 40));
}
