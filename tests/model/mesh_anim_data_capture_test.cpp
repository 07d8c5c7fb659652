/*
 * Checks captures of baked bone motion, stored by frame number and then by bone tag id, and their
 * replay as a repeating cycle. Frames are copied out of a meshBoneCacheManager, or set directly,
 * and initPlayback then fixes the frame range and the bone chain before points are asked for at a
 * cycle time. The last test covers the manager that names captures and writes and reads them.
 */
#include <unordered_map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "rig_fixture.h"
#include "support/report_capture.h"

using rigtest::pt;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A bone's two points are packed in one vector: x and y are the start, z and w the end. The
// tolerance allows for rounding in the interpolation.
void expectPts(const glm::vec4& actual, const glm::vec4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

// upper (tag 3) -> lower (tag 4) -> foot (tag 6), and a loose bone (tag 8) beside them, baked
// over frames 0 to 20: at frame f the upper bone runs from (f, 0) to (f, 1).
struct bakedRig {
    meshBone* upper = new meshBone("upper", pt(0, 0), pt(0, 1), glm::mat4(1.0f));
    meshBone* lower = new meshBone("lower", pt(0, 1), pt(0, 2), glm::mat4(1.0f));
    meshBone* foot = new meshBone("foot", pt(0, 2), pt(1, 2), glm::mat4(1.0f));
    meshBone* loose = new meshBone("loose", pt(5, 5), pt(6, 5), glm::mat4(1.0f));
    // Members are initialised in the order they are declared, so this must stay below upper, whose
    // value it takes.
    rigtest::boneTree owner{upper};
    meshBoneCacheManager cache;

    bakedRig()
    {
        upper->addChild(lower);
        lower->addChild(foot);
        upper->addChild(loose);
        // The cache is handed its bones by name, while captures are asked for points by these tag
        // ids. The ids have gaps, so a list position used in place of an id would be noticed.
        upper->setTagId(3);
        lower->setTagId(4);
        foot->setTagId(6);
        loose->setTagId(8);
        std::unordered_map<std::string, meshBone*> bones;
        for (meshBone* bone : upper->getAllChildren())
            bones[bone->getName()] = bone;
        cache.initFrameRange(0, 20);
        // Both ends are included, which makes 21 frames.
        for (int f = 0; f <= 20; ++f) {
            upper->setWorldStartPt(pt(float(f), 0));
            upper->setWorldEndPt(pt(float(f), 1));
            lower->setWorldStartPt(pt(float(f), 1));
            // The lower bone also grows, from length 1 at frame 0 to 21 at frame 20, so its end
            // point tells in y as well as in x which frame was read. The foot and the loose bone
            // stay put.
            lower->setWorldEndPt(pt(float(f), 2 + float(f)));
            cache.storeFrame(f, bones);
        }
    }
};

} // namespace

TEST(MeshAnimDataCapture, ReplaysCapturedFramesAsACycle)
{
    bakedRig rig;
    meshAnimDataCapture capture("anim_0");
    // The bones are given out of order on purpose; playback must still list them from the top of
    // the chain down.
    capture.captureFrameRange(rig.cache, {rig.foot, rig.upper, rig.lower}, 10, 12);
    // A range whose end lies before its start adds no frames.
    capture.captureFrameRange(rig.cache, {rig.upper}, 5, 4);
    ASSERT_THAT(capture.capture_data, ElementsAre(testing::Key(10), testing::Key(11), testing::Key(12)));
    EXPECT_EQ(capture.getFirstFrame(), 10);

    ASSERT_TRUE(capture.initPlayback(rig.upper));
    EXPECT_EQ(capture.getStartFrame(), 10);
    EXPECT_EQ(capture.getEndFrame(), 12);
    EXPECT_THAT(capture.getPlaybackBones(), ElementsAre(rig.upper, rig.lower, rig.foot));

    // Time 0 is the first frame and 0.5 is halfway along the span: 10 + 0.5 * (12 - 10) = frame
    // 11.
    expectPts(capture.getBonePtsAtTime(3, 0.0f), {10, 0, 10, 1});
    expectPts(capture.getBonePtsAtTime(3, 0.5f), {11, 0, 11, 1});
    // Time 0.25 falls at frame 10.5, between two captured frames. The end's y is 12 at frame 10
    // and 13 at frame 11, which blends to 12.5.
    expectPts(capture.getBonePtsAtTime(4, 0.25f), {10.5f, 1, 10.5f, 12.5f});
    // Only the fractional part of the cycle counts.
    expectPts(capture.getBonePtsAtTime(4, 1.25f), capture.getBonePtsAtTime(4, 0.25f));
    // The fraction is taken downwards for negative times: -0.75 - (-1) = 0.25.
    expectPts(capture.getBonePtsAtTime(4, -0.75f), capture.getBonePtsAtTime(4, 0.25f));
    // A bone the capture lacks counts as zeros.
    expectPts(capture.getBonePtsAtTime(8, 0.5f), {0, 0, 0, 0});
}

TEST(MeshAnimDataCapture, SingleFramesGapsAndAverages)
{
    meshAnimDataCapture capture("still");
    capture.capture_data[7].setBoneData(1, {0, 0}, {2, 0});
    // Without a root bone playback still starts, and points can be read by id.
    ASSERT_TRUE(capture.initPlayback(nullptr));
    // With one frame the span has no length, so each time must give that same frame.
    for (float t : {0.0f, 0.3f, 0.99f, 5.5f})
        expectPts(capture.getBonePtsAtTime(1, t), {0, 0, 2, 0});
    // 100 samples over 99: a bone standing still at midpoint (1, 0) averages to 100/99.
    const glm::vec2 average = capture.getAverageBoneMidPoint(1);
    EXPECT_FLOAT_EQ(average.x, 100.0f / 99.0f);
    EXPECT_FLOAT_EQ(average.y, 0.0f);

    // A frame missing between two captured ones counts as the zero pose.
    meshAnimDataCapture gap("gap");
    gap.capture_data[10].setBoneData(1, {2, 2}, {4, 4});
    gap.capture_data[12].setBoneData(1, {2, 2}, {4, 4});
    ASSERT_TRUE(gap.initPlayback(nullptr));
    expectPts(gap.getBonePtsAtTime(1, 0.5f), {0, 0, 0, 0});
    // Frame 10.5 is half of frame 10 and half of the missing frame 11: (2, 2) and (4, 4) blend
    // with zeros to (1, 1) and (2, 2).
    expectPts(gap.getBonePtsAtTime(1, 0.25f), {1, 1, 2, 2});
    // Looking up the missing frame must not insert an empty one into the stored data.
    EXPECT_EQ(gap.capture_data.size(), 2u);
}

TEST(MeshAnimDataCapture, PlaybackNeedsFramesAndASingleChain)
{
    bakedRig rig;
    meshAnimDataCapture empty("empty");
    tvk::test::captureReports();
    EXPECT_FALSE(empty.initPlayback(rig.upper));
    EXPECT_EQ(empty.getFirstFrame(), 0);

    meshAnimDataCapture split("split");
    // Lower and loose are both children of upper, so neither continues the other and they form no
    // chain.
    split.captureFrame(rig.cache, {rig.lower, rig.loose}, 3);
    EXPECT_FALSE(split.initPlayback(rig.upper));
    // The whole text is compared, so this also shows that the empty capture was refused without a
    // message.
    EXPECT_EQ(tvk::test::takeReports(), "meshBonesMotor::addBones() - ERROR! Not child of sequence!\n");

    // Copies carry the frames but must be initialised again.
    meshAnimDataCapture chain("chain");
    chain.captureFrame(rig.cache, {rig.upper, rig.lower}, 3);
    ASSERT_TRUE(chain.initPlayback(rig.upper));
    meshAnimDataCapture copy(chain);
    EXPECT_EQ(copy.capture_data.size(), 1u);
    EXPECT_TRUE(copy.getPlaybackBones().empty());
}

TEST(MeshAnimCaptureManager, RoundTripsCapturesAndKeepsDuplicateNamesOfAFile)
{
    bakedRig rig;
    meshAnimCaptureManager manager;
    EXPECT_EQ(manager.getUniqueCaptureName(), "anim_0");
    meshAnimDataCapture capture(manager.getUniqueCaptureName());
    capture.captureFrameRange(rig.cache, {rig.upper}, 9, 10);
    manager.addCapture(capture);
    // This namesake has no frames. The two frames found next show that the first capture was kept
    // and not replaced.
    manager.addCapture(meshAnimDataCapture("anim_0"));
    EXPECT_EQ(manager.getCapture("anim_0")->capture_data.size(), 2u);
    EXPECT_EQ(manager.getUniqueCaptureName(), "anim_1");

    const std::string text = listtest::writeSection("AnimCaptureManager", manager);
    // Frame numbers and bone tag ids become member names, so both are written as strings. At frame
    // 9 the upper bone runs from (9, 0) to (9, 1).
    EXPECT_THAT(text,
                HasSubstr(R"("AnimCaptureManager":{"name":"Anim Captures","type":"meshAnimCaptureManager",)"
                          R"("anim_captures":[{"name":"anim_0","type":"meshAnimDataCapture","capture_data":{)"
                          R"("9":{"name":"","type":"meshAnimPoseCapture","img_filename":"",)"
                          R"("bone_data":{"3":{"start_point":[9.0,0.0],"end_point":[9.0,1.0]}}},"10":{)"));

    meshAnimCaptureManager read;
    listtest::readSection(text, "AnimCaptureManager", read);
    ASSERT_EQ(read.getCaptures().size(), 1u);
    meshAnimDataCapture* back = read.getCapture("anim_0");
    ASSERT_TRUE(back->initPlayback(rig.upper));
    EXPECT_THAT(back->getPlaybackBones(), ElementsAre(rig.upper));
    // Halfway between the captured frames 9 and 10.
    expectPts(back->getBonePtsAtTime(3, 0.5f), {9.5f, 0, 9.5f, 1});

    // Reading replaces the captures held, and unlike addCapture it lets two share a name.
    listtest::readSection(R"({"A":{"anim_captures":[{"name":"x"},{"name":"x","capture_data":{"4":{}}}]}})",
                          "A", read);
    EXPECT_THAT(read.getCaptureNames(), ElementsAre("x", "x"));
    read.addCapture(meshAnimDataCapture("x"));
    // The third "x" is refused, so the two read from the text remain.
    EXPECT_EQ(read.getCaptures().size(), 2u);
    // Removing by name takes out both captures called "x", not just the first.
    read.removeCapture("x");
    EXPECT_TRUE(read.getCaptures().empty());
}
