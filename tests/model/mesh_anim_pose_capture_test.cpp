/*
 * Checks still pose captures, each a name, an image file name and a start and end point per bone
 * tag id, and the manager that lists them. Points are copied from a posed bone tree, written to a
 * document section and read back, and the captured ids are matched to bones again through a tree's
 * root. Adding refuses a name already in use, while reading a document keeps duplicates.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone.h"
#include "rig_fixture.h"
#include "support/report_capture.h"

using rigtest::pt;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// hip (tag 1) -> knee (tag 2), posed away from rest.
struct posedLeg {
    meshBone* hip = new meshBone("hip", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    meshBone* knee = new meshBone("knee", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    rigtest::boneTree owner{hip};

    posedLeg()
    {
        hip->addChild(knee);
        hip->setTagId(1);
        knee->setTagId(2);
        // World points are set directly and differ from the rest points given above, so capturing
        // the rest pose by mistake would fail the tests.
        hip->setWorldStartPt(pt(1, 2));
        hip->setWorldEndPt(pt(3, 4));
        knee->setWorldStartPt(pt(3, 4));
        knee->setWorldEndPt(pt(5, -6.5f));
    }
};

} // namespace

TEST(MeshAnimPoseCaptureManager, NamesAddsAndRemovesCaptures)
{
    meshAnimPoseCaptureManager manager;
    EXPECT_EQ(manager.getUniqueCaptureName(), "pose_0");
    manager.addCapture(meshAnimPoseCapture("pose_1", "a.png"));
    // The lowest free number is used, not the number of captures: with only pose_1 held, pose_0 is
    // still free.
    EXPECT_EQ(manager.getUniqueCaptureName(), "pose_0");
    manager.addCapture(meshAnimPoseCapture("pose_0", "b.png"));
    EXPECT_EQ(manager.getUniqueCaptureName(), "pose_2");

    // A used name changes nothing.
    manager.addCapture(meshAnimPoseCapture("pose_1", "other.png"));
    EXPECT_THAT(manager.getCaptureNames(), ElementsAre("pose_1", "pose_0"));
    ASSERT_NE(manager.getCapture("pose_1"), nullptr);
    // The first capture keeps its own image; the refused one does not overwrite it.
    EXPECT_EQ(manager.getCapture("pose_1")->img_filename, "a.png");
    EXPECT_EQ(manager.getCapture("missing"), nullptr);

    manager.removeCapture("pose_1");
    EXPECT_THAT(manager.getCaptureNames(), ElementsAre("pose_0"));
}

TEST(MeshAnimPoseCaptureManager, RoundTripsCapturedPoses)
{
    posedLeg leg;
    meshAnimPoseCapture capture("pose_0", "pose_0.png");
    capture.captureBones(leg.hip);
    // Only the root is passed in, so the knee was reached through the tree.
    EXPECT_EQ(capture.bone_data.size(), 2u);

    meshAnimPoseCaptureManager manager;
    manager.addCapture(capture);
    const std::string text = listtest::writeSection("PoseCaptureManager", manager);
    EXPECT_THAT(
        text, HasSubstr(R"("PoseCaptureManager":{"name":"Pose Captures","type":"meshAnimPoseCaptureManager",)"
                        R"("pose_captures":[{"name":"pose_0","type":"meshAnimPoseCapture",)"
                        R"("img_filename":"pose_0.png","bone_data":{)"));
    // Checked apart from the header above, so the test does not depend on the order in which the
    // two bones are written.
    EXPECT_THAT(text, HasSubstr(R"("2":{"start_point":[3.0,4.0],"end_point":[5.0,-6.5]})"));

    meshAnimPoseCaptureManager read;
    listtest::readSection(text, "PoseCaptureManager", read);
    ASSERT_EQ(read.getCaptures().size(), 1u);
    const meshAnimPoseCapture& back = read.getCaptures()[0];
    EXPECT_EQ(back.name, "pose_0");
    EXPECT_EQ(back.img_filename, "pose_0.png");
    // Compared exactly, as the coordinates must come through the text unchanged.
    EXPECT_EQ(back.bone_data, capture.bone_data);
}

TEST(MeshAnimPoseCaptureManager, ReadingKeepsDuplicatesAndDefaultsMissingPoints)
{
    meshAnimPoseCaptureManager manager;
    tvk::test::captureReports();
    listtest::readSection(R"({"S":{"pose_captures":[)"
                          R"({"name":"a","bone_data":{"7":{"start_point":[1,2]},"x":{"start_point":[3,3]}}},)"
                          R"({"name":"a"}]}})",
                          "S", manager);
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("readGlmVec2() - Warning, end_point not found!"));
    // Both captures named "a" are kept, including the second, which has no bone data at all.
    ASSERT_EQ(manager.getCaptures().size(), 2u);

    // A key that is no number becomes id 0.
    const auto& data = manager.getCaptures()[0].bone_data;
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data.at(7).first, glm::vec2(1, 2));
    EXPECT_EQ(data.at(7).second, glm::vec2(0, 0));
    EXPECT_EQ(data.at(0).first, glm::vec2(3, 3));

    // One call removes both captures of that name.
    manager.removeCapture("a");
    EXPECT_TRUE(manager.getCaptures().empty());
}

TEST(MeshAnimPoseCapture, CapturedBonesSkipBonesTheRigLost)
{
    posedLeg leg;
    meshAnimPoseCapture capture;
    capture.captureBones(leg.hip);
    // No bone of the leg has tag id 9, so this entry has nothing to match and must be left out of
    // the result.
    capture.setBoneData(9, {0, 0}, {1, 1});
    EXPECT_THAT(capture.getCapturedBones(leg.hip), testing::UnorderedElementsAre(leg.hip, leg.knee));

    leg.hip->removeChildBone(leg.knee);
    // The capture still holds the knee's points, but the knee can no longer be found from the hip.
    EXPECT_THAT(capture.getCapturedBones(leg.hip), ElementsAre(leg.hip));
    // No root gives an empty list, even though the capture holds data.
    EXPECT_TRUE(capture.getCapturedBones(nullptr).empty());
}
