/*
 * Exercises named groups that refer to bones and regions by name only, so a group can be resolved
 * against a rig later and may name parts the rig does not have. The groups live in one shared
 * list, boneRegionGroups, which the free functions add to, search, remove from, write and read.
 * Saving puts that list into the GroupBones member of a JSON document, and loading fills it again
 * from there.
 */
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "model/bone_region_group.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "rig_fixture.h"
#include "support/report_capture.h"

using rigtest::pt;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The group list outlives a single test, so it is emptied on both sides of each one; otherwise
// leftovers would show up in the name lists compared below.
class BoneRegionGroupTest : public testing::Test {
protected:
    void SetUp() override { boneRegionGroups.clear(); }
    void TearDown() override { boneRegionGroups.clear(); }

    // Fills the fields directly, past addBoneName and its check for duplicates.
    static boneRegionGroup group(const std::string& name, std::vector<std::string> bones,
                                 std::vector<std::string> regions)
    {
        boneRegionGroup g;
        g.m_name = name;
        g.m_boneNames = std::move(bones);
        g.m_regionNames = std::move(regions);
        return g;
    }

    // Gives compact JSON without whitespace, so a whole document, member order included, can be
    // compared as one string.
    static std::string text(const rapidjson::Document& doc)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        return buffer.GetString();
    }
};

} // namespace

TEST_F(BoneRegionGroupTest, BoneNamesAreUniqueRegionNamesAreNot)
{
    boneRegionGroup g;
    g.addBoneName("arm");
    g.addBoneName("arm");
    g.addRegionName("sleeve");
    g.addRegionName("sleeve");
    EXPECT_THAT(g.m_boneNames, ElementsAre("arm"));
    EXPECT_THAT(g.m_regionNames, ElementsAre("sleeve", "sleeve"));
    // One call removes both sleeve entries, which is why the next call finds nothing and returns
    // false.
    EXPECT_TRUE(g.removeRegionName("sleeve"));
    EXPECT_TRUE(g.m_regionNames.empty());
    EXPECT_FALSE(g.removeRegionName("sleeve"));
    EXPECT_TRUE(g.removeBoneName("arm"));
    EXPECT_FALSE(g.removeBoneName("arm"));
}

TEST_F(BoneRegionGroupTest, ResolvesNamesInTheRigsOrder)
{
    auto* root = new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    auto* arm = new meshBone("arm", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    auto* hand = new meshBone("hand", pt(2, 0), pt(3, 0), glm::mat4(1.0f));
    root->addChild(arm);
    arm->addChild(hand);
    // Declared before the rig and therefore destroyed after it, as the rig is handed a pointer to
    // this root.
    rigtest::boneTree owner(root);
    rigtest::regionBuffers buffers{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    meshRenderBoneComposition rig;
    rig.addRegion(buffers.makeRegion("body"));
    rig.addRegion(buffers.makeRegion("sleeve"));

    // Both lists run against the rig's order and each holds a name the rig lacks. The results
    // follow the rig, root before hand and body before sleeve, while gone and cape are skipped
    // without an error.
    const boneRegionGroup g = group("g", {"hand", "gone", "root"}, {"sleeve", "body", "cape"});
    EXPECT_TRUE(g.getBones(rig).empty()); // no root yet
    rig.setRootBone(root);
    EXPECT_THAT(g.getBones(rig), ElementsAre(root, hand));
    const auto regions = g.getRegions(rig);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0]->getName(), "body");
    EXPECT_EQ(regions[1]->getName(), "sleeve");
}

TEST_F(BoneRegionGroupTest, ListFindsAndRemovesByName)
{
    addBoneRegionGroup(group("a", {}, {}));
    addBoneRegionGroup(group("b", {"x"}, {}));
    addBoneRegionGroup(group("a", {"y"}, {}));
    ASSERT_NE(findBoneRegionGroup("b"), nullptr);
    EXPECT_THAT(findBoneRegionGroup("b")->m_boneNames, ElementsAre("x"));
    // The list accepts two groups of the same name, and a lookup returns the earlier one: the
    // first a has no bones, the second has y.
    EXPECT_TRUE(findBoneRegionGroup("a")->m_boneNames.empty());
    // Removal takes out both groups named a, not just the one a lookup would return.
    EXPECT_TRUE(removeBoneRegionGroup("a"));
    EXPECT_THAT(getBoneRegionGroupNames(), ElementsAre("b"));
    EXPECT_EQ(findBoneRegionGroup("a"), nullptr);
}

TEST_F(BoneRegionGroupTest, MetaDataRoundTrip)
{
    addBoneRegionGroup(group("upper", {"arm", "hand"}, {"sleeve"}));
    addBoneRegionGroup(group("lower", {}, {"boot"}));
    rapidjson::Document doc;
    doc.Parse(R"({"GroupBones":[],"other":1})");
    writeBoneRegionGroups(doc);
    // Writing a second time must replace the member, not add another or double its entries.
    // GroupBones starts ahead of other and ends up behind it, because the old member is dropped
    // and a new one appended.
    writeBoneRegionGroups(doc);
    EXPECT_EQ(text(doc), R"({"other":1,"GroupBones":[)"
                         R"({"m_name":"upper","m_boneNames":["arm","hand"],"m_regionNames":["sleeve"]},)"
                         R"({"m_name":"lower","m_boneNames":[],"m_regionNames":["boot"]}]})");

    // Emptied first, so that what is found afterwards can only have come from the document.
    boneRegionGroups.clear();
    ASSERT_TRUE(readBoneRegionGroups(doc));
    ASSERT_THAT(getBoneRegionGroupNames(), ElementsAre("upper", "lower"));
    EXPECT_THAT(findBoneRegionGroup("upper")->m_boneNames, ElementsAre("arm", "hand"));
    EXPECT_THAT(findBoneRegionGroup("lower")->m_regionNames, ElementsAre("boot"));
}

TEST_F(BoneRegionGroupTest, ReadingMissingOrPartialData)
{
    addBoneRegionGroup(group("kept", {}, {}));
    rapidjson::Document doc;
    doc.Parse(R"({"other":1})");
    // A missing member and one that is an object instead of an array both fail, and a failed read
    // leaves the current list untouched.
    EXPECT_FALSE(readBoneRegionGroups(doc));
    doc.Parse(R"({"GroupBones":{"m_name":"x"}})");
    EXPECT_FALSE(readBoneRegionGroups(doc));
    EXPECT_THAT(getBoneRegionGroupNames(), ElementsAre("kept"));

    // A successful read replaces the whole list, so kept is gone afterwards. A group without
    // m_regionNames is still loaded, with an empty region list and a warning instead of a failure.
    doc.Parse(R"({"GroupBones":[{"m_name":"g","m_boneNames":["a"]}]})");
    tvk::test::captureReports();
    EXPECT_TRUE(readBoneRegionGroups(doc));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("readStringArray() - Warning, m_regionNames"));
    ASSERT_THAT(getBoneRegionGroupNames(), ElementsAre("g"));
    EXPECT_TRUE(findBoneRegionGroup("g")->m_regionNames.empty());
}
