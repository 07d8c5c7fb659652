/*
 * Tests a bone template: a skeleton together with the body part each bone and region belongs to, a
 * caption and a description. Most tests start from the small skeleton below or from JSON text in a
 * temporary folder, and compare world rest points after scaling, mirroring or a file round trip.
 * The template works on the bones it is given, so its changes are read back through the skeleton's
 * own pointers. Reading a file can put a new tree in place, and the tests then hand the new root
 * to a boneTree of its own.
 */
#include <cmath>
#include <fstream>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "list_test_support.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_template.h"
#include "rig_fixture.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using rigtest::pt;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

namespace {

// Hangs a new bone with the given world rest points off parent.
meshBone* addBone(meshBone* parent, const char* name, int tag, glm::vec4 start, glm::vec4 end)
{
    // The new bone takes its frame from the parent's rest end matrix, which must be current when
    // the constructor runs. The second call, after addChild, takes in the new bone as well.
    parent->computeRestParentTransforms();
    auto* bone = new meshBone(name, start, end, parent->getRestEndMat());
    bone->setTagId(tag);
    parent->addChild(bone);
    parent->computeRestParentTransforms();
    return bone;
}

// Compares x and y only, with a small tolerance because the points pass through matrices. The
// trace adds the bone's name to a failure, since several bones are checked through the same lines.
void expectRest(meshBone* bone, glm::vec2 start, glm::vec2 end)
{
    SCOPED_TRACE(bone->getName());
    EXPECT_NEAR(bone->getWorldRestStartPt().x, start.x, 1e-4f);
    EXPECT_NEAR(bone->getWorldRestStartPt().y, start.y, 1e-4f);
    EXPECT_NEAR(bone->getWorldRestEndPt().x, end.x, 1e-4f);
    EXPECT_NEAR(bone->getWorldRestEndPt().y, end.y, 1e-4f);
}

// spine (0,0)->(0,1) with arm (0,1)->(2,1) and leg (0,0)->(1,-0); bounds 2 wide, 1 high.
struct skeleton {
    meshBone* spine = new meshBone("spine", pt(0, 0), pt(0, 1), glm::mat4(1.0f));
    // Members are initialised in the order of declaration, so spine has to stay above owner, which
    // is built from it.
    rigtest::boneTree owner{spine};
    meshBone* arm;
    meshBone* hand;

    skeleton()
    {
        spine->setTagId(1);
        // The arm runs from (0, 1) to (1, 1) and the hand from (1, 1) to (2, 0.5). The tags 1, 2
        // and 5 leave a gap, so a reader that renumbered bones would be noticed.
        arm = addBone(spine, "arm", 2, pt(0, 1), pt(1, 1));
        hand = addBone(arm, "hand", 5, pt(1, 1), pt(2, 0.5f));
        spine->computeRestParentTransforms();
    }
};

} // namespace

TEST(MeshBoneTemplate, PartsOfBonesAndRegions)
{
    skeleton s;
    meshBoneTemplate t(s.spine);
    t.setBonePart(s.arm, "upper");
    t.setBonePart(s.hand, "upper");
    t.setBonePart(s.spine, "core");
    // Parts come back sorted by name, not in the order they were assigned: "upper" was set first.
    EXPECT_THAT(t.getPartNames(), ElementsAre("core", "upper"));
    EXPECT_THAT(t.getPartBones("upper"), ElementsAre("arm", "hand"));

    // Renaming onto a part in use fails and changes nothing.
    EXPECT_FALSE(t.renamePart("upper", "core"));
    EXPECT_EQ(t.getBonePart(s.arm), "upper");
    EXPECT_TRUE(t.renamePart("upper", "top"));
    EXPECT_THAT(t.getPartBones("top"), ElementsAre("arm", "hand"));

    t.addRegionPart("sleeve", "top");
    t.addRegionPart("glove", "top");
    t.addRegionPart("sleeve", "core"); // keeps its part
    t.addRegionPart("shirt", "core");
    EXPECT_EQ(t.getRegionPart("sleeve"), "top");
    EXPECT_EQ(t.getRegionPart("hat"), "");
    // Bones and regions are linked only through their part: arm and hand share "top", so both list
    // its two regions. The regions are sorted by name too.
    EXPECT_THAT(t.getBoneRegionsMap(), ElementsAre(Pair("arm", ElementsAre("glove", "sleeve")),
                                                   Pair("hand", ElementsAre("glove", "sleeve")),
                                                   Pair("spine", ElementsAre("shirt"))));

    t.removePartRegions("top");
    t.removeBonePart(s.spine);
    // A bone whose part has no regions stays in the map with an empty list. The spine has lost its
    // part and is missing altogether, although "shirt" was assigned to "core".
    EXPECT_THAT(t.getBoneRegionsMap(), ElementsAre(Pair("arm", ElementsAre()), Pair("hand", ElementsAre())));
    t.removePart("top");
    // "core" went away with its only bone, so removing "top" leaves no part.
    EXPECT_TRUE(t.getPartNames().empty());
    EXPECT_EQ(t.getBonePart(s.hand), "");
}

TEST(MeshBoneTemplate, FitToBoxScalesEachAxisAboutTheCentres)
{
    skeleton s;
    meshBoneTemplate t(s.spine);
    const auto [min, max] = t.getRestBounds();
    EXPECT_EQ(min, glm::vec2(0, 0));
    EXPECT_EQ(max, glm::vec2(2, 1));

    // 2 by 1 into 4 by 4 centred on (10, 0): x doubled, y quadrupled.
    t.fitToBox({8, -2}, {12, 2});
    expectRest(s.spine, {8, -2}, {8, 2});
    expectRest(s.arm, {8, 2}, {10, 2});
    expectRest(s.hand, {10, 2}, {12, 0});
}

TEST(MeshBoneTemplate, FlipXMirrorsAboutTheBoundsCentre)
{
    skeleton s;
    meshBoneTemplate t(s.spine);
    // The bounds run from x = 0 to 2, so each x becomes 2 - x and y is kept: the hand's end (2,
    // 0.5) goes to (0, 0.5). The bounds stay the same, which is why a second flip restores the
    // skeleton.
    t.flipX();
    expectRest(s.spine, {2, 0}, {2, 1});
    expectRest(s.hand, {1, 1}, {0, 0.5f});
    t.flipX();
    expectRest(s.spine, {0, 0}, {0, 1});
    expectRest(s.arm, {0, 1}, {1, 1});
    expectRest(s.hand, {1, 1}, {2, 0.5f});
}

TEST(MeshBoneTemplate, FitToBoxOfAFlatSkeletonStaysFinite)
{
    // No height: y goes to the box's centre; a single point: everything does.
    auto* flat = new meshBone("flat", pt(0, 3), pt(4, 3), glm::mat4(1.0f));
    rigtest::boneTree owner(flat);
    flat->computeRestParentTransforms();
    meshBoneTemplate t(flat);
    // The width shrinks from 4 to 2. The height is 0, so there is no ratio to scale by, and y
    // takes the middle of the box, 1.
    t.fitToBox({0, 0}, {2, 2});
    expectRest(flat, {0, 1}, {2, 1});

    // Moving the end onto the start leaves a bone of no length, so both axes lack an extent and
    // both points go to the box's centre (6, 7).
    flat->setRestEndPt(flat->getWorldRestStartPt());
    flat->computeRestParentTransforms();
    t.fitToBox({5, 5}, {7, 9});
    expectRest(flat, {6, 7}, {6, 7});

    // Without a root both operations do nothing, and the bounds are reported as zero.
    meshBoneTemplate empty(nullptr);
    empty.fitToBox({0, 0}, {1, 1});
    empty.flipX();
    EXPECT_EQ(empty.getRestBounds().second, glm::vec2(0, 0));
}

TEST(MeshBoneTemplate, FileRoundTrip)
{
    listtest::tempFolder folder;
    const std::string path = folder.file("biped.tvkRig");
    skeleton s;
    meshBoneTemplate t(s.spine);
    t.setBonePart(s.arm, "upper");
    t.setCaption("Biped");
    t.setDescription("Two arms");
    // A file already at the path has to be replaced in full, with none of its old content left
    // over.
    ASSERT_TRUE(writeStringToFile(path, "old"));
    ASSERT_TRUE(t.writeFile(path));
    const std::string text = tvk::test::fileBytes(path);
    // Only the start and the end of the text are compared; the matrices in between are covered by
    // the rest points checked after reading.
    EXPECT_THAT(text, testing::StartsWith(R"({"all_bones":{"1":{"name":"spine","id":1,"restParentMat":[)"));
    EXPECT_THAT(text, testing::EndsWith(
                          R"("bone_body_map":{"arm":"upper"},"caption":"Biped","description":"Two arms"})"));

    meshBoneTemplate read(nullptr);
    // This entry is set before the read. The file holds no region parts, so the map must be empty
    // afterwards.
    read.addRegionPart("sleeve", "upper");
    ASSERT_TRUE(read.readFile(path));
    rigtest::boneTree readOwner(read.getRoot());
    ASSERT_NE(read.getRoot(), nullptr);
    const auto bones = read.getRoot()->getAllChildren();
    // The list includes the root itself, as its first entry, followed by arm and hand.
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones[2]->getName(), "hand");
    EXPECT_EQ(bones[2]->getTagId(), 5);
    EXPECT_EQ(bones[2]->getParent(), bones[1]);
    expectRest(bones[0], {0, 0}, {0, 1});
    expectRest(bones[2], {1, 1}, {2, 0.5f});
    EXPECT_EQ(read.getBonePart(bones[1]), "upper");
    EXPECT_EQ(read.getCaption(), "Biped");
    EXPECT_EQ(read.getDescription(), "Two arms");
    EXPECT_TRUE(read.getRegionBodyMap().empty());
}

TEST(MeshBoneTemplate, ReadingKeepsTheSkeletonWithoutBonesOrOnBadFiles)
{
    listtest::tempFolder folder;
    skeleton s;
    meshBoneTemplate t(s.spine);
    t.setBonePart(s.arm, "upper");

    const std::string noBones = folder.file("no_bones.tvkRig");
    // There is no bone section here, which counts as a successful read with a warning. The part
    // map still applies to the bones already held.
    ASSERT_TRUE(writeStringToFile(noBones, R"({"bone_body_map":{"hand":"h"},"caption":"c"})"));
    tvk::test::captureReports();
    EXPECT_TRUE(t.readFile(noBones));
    const std::string out = tvk::test::takeReports();
    EXPECT_THAT(out, HasSubstr("meshBoneTemplate::dataRead() - WARNING! No Bones Data!\n"));
    EXPECT_THAT(out, HasSubstr("readString() - Warning, description not found!"));
    EXPECT_EQ(t.getRoot(), s.spine);
    EXPECT_EQ(t.getBonePart(s.hand), "h");
    // The part map of the file replaces the old one instead of adding to it, so the arm loses
    // "upper".
    EXPECT_EQ(t.getBonePart(s.arm), "");

    const std::string damaged = folder.file("damaged.tvkRig");
    // An object that is never closed, an array at the top level and an empty file all fail, and
    // the root and the caption stay as the last good read left them.
    for (const char* text : {R"({"all_bones":{)", "[]", ""}) {
        ASSERT_TRUE(writeStringToFile(damaged, text));
        tvk::test::captureReports();
        EXPECT_FALSE(t.readFile(damaged));
        EXPECT_THAT(tvk::test::takeReports(), HasSubstr("meshBoneTemplate::readFile() - ERROR!"));
    }
    tvk::test::captureReports();
    EXPECT_FALSE(t.readFile(folder.file("missing.tvkRig")));
    tvk::test::takeReports();
    EXPECT_EQ(t.getRoot(), s.spine);
    EXPECT_EQ(t.getCaption(), "c");
}

TEST(MeshBoneTemplate, ReadingCyclicOrSharedChildListsEndsWithATree)
{
    listtest::tempFolder folder;
    const std::string path = folder.file("cyclic.tvkRig");
    // 1 -> 2 -> 3 -> 2 (a cycle), 3 lists itself, and 1 and 3 both claim 4.
    ASSERT_TRUE(writeStringToFile(path, R"({"all_bones":{)"
                                        R"("1":{"name":"a","id":1,"children":[2,4,9]},)"
                                        R"("2":{"name":"b","id":2,"children":[3]},)"
                                        R"("3":{"name":"c","id":3,"children":[2,3,4]},)"
                                        R"("4":{"name":"d","id":4,"children":[]}}})"));
    meshBoneTemplate t(nullptr);
    tvk::test::captureReports();
    ASSERT_TRUE(t.readFile(path));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("Bone with id 4 already has a parent"));
    rigtest::boneTree owner(t.getRoot());
    ASSERT_NE(t.getRoot(), nullptr);
    std::vector<std::string> names;
    for (meshBone* bone : t.getRoot()->getAllChildren())
        names.push_back(bone->getName());
    // Bone 1 takes 2 and 4, and 2 takes 3. The links from 3 back to 2, to itself and to 4 are
    // refused, so each bone appears once and walking the tree ends.
    EXPECT_THAT(names, ElementsAre("a", "b", "c", "d"));
    // These are b and d; id 9 names no bone and adds nothing.
    EXPECT_EQ(t.getRoot()->getChildren().size(), 2u);

    // A bone listing only itself keeps no link and becomes the root; an empty bone list has no
    // root, so the skeleton stays.
    ASSERT_TRUE(writeStringToFile(path, R"({"all_bones":{"1":{"name":"a","id":1,"children":[1]}}})"));
    tvk::test::captureReports();
    EXPECT_TRUE(t.readFile(path));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("Bone a lists itself or an ancestor as a child: a"));
    // The second read put a new root into the template while owner still holds the first tree, so
    // the new one needs a holder of its own.
    rigtest::boneTree selfListed(t.getRoot());
    ASSERT_NE(t.getRoot(), nullptr);
    EXPECT_TRUE(t.getRoot()->getChildren().empty());

    ASSERT_TRUE(writeStringToFile(path, R"({"all_bones":{}})"));
    tvk::test::captureReports();
    EXPECT_TRUE(t.readFile(path));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("has no root bone, the skeleton is kept"));
    // A kept skeleton means the very same root pointer, not just an equal tree.
    EXPECT_EQ(t.getRoot(), selfListed.root);
}

TEST(MeshBoneTemplate, BlankAndRepeatedBoneNamesAreMadeUniqueAsInTheRig)
{
    listtest::tempFolder folder;
    const std::string path = folder.file("names.tvkRig");
    ASSERT_TRUE(writeStringToFile(path, R"({"all_bones":{)"
                                        R"("1":{"name":"arm","id":1,"children":[2,3]},)"
                                        R"("2":{"name":"arm","id":2,"children":[]},)"
                                        R"("3":{"name":" ","id":3,"children":[]}}})"));
    meshBoneTemplate t(nullptr);
    tvk::test::captureReports();
    ASSERT_TRUE(t.readFile(path));
    tvk::test::takeReports();
    rigtest::boneTree owner(t.getRoot());
    const std::vector<std::string> names = t.getRoot()->getAllBoneNames();
    // Equal names would collapse in the set, so a size of 3 means that all three differ. The
    // replacement names themselves are left open; only the first "arm" must keep its name.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
    EXPECT_EQ(names.front(), "arm");
}
