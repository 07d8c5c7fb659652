/*
 * Checks what writeProjectSections puts into a node's document in its full and partial modes,
 * without writing a file. A full write starts from the global clip snapshot, or from the node's
 * own header when the snapshot is empty, while a partial write updates the document the node
 * already holds. The tests therefore give the snapshot and the node different contents and look at
 * which one survives.
 */
#include <gtest/gtest.h>

#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "state/project_state.h"

using namespace tvk::engine_state;

namespace {

class ProjectSections : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The snapshot and the image name are global, so they are reset for the next test, which
        // may count on the default name.
        clearClipSnapshot();
        resetCharacterImageName();
    }
};

} // namespace

TEST_F(ProjectSections, EmptySnapshotGivesAFreshHeader)
{
    clearClipSnapshot();
    setCharacterImageName("hero.png");
    dataExSerialize::baseNode node(1, "None");
    writeProjectSections(node, false);

    auto& doc = node.getDoc();
    EXPECT_STREQ(doc["name"].GetString(), "root");
    EXPECT_STREQ(doc["type"].GetString(), "root");
    EXPECT_STREQ(doc["comments"].GetString(), "None");
    EXPECT_EQ(doc["version"].GetInt(), 1);
    EXPECT_STREQ(doc["character_img_base_filename"].GetString(), "hero.png");
}

TEST_F(ProjectSections, SnapshotMembersAndHeaderSurviveAndTheImageNameIsReplaced)
{
    // The snapshot's comments differ from the node's "None", which shows that its header wins. Its
    // old image name must still give way to the live one, here "character.png" because no name was
    // set.
    setClipSnapshot(R"({"name":"root","type":"root","comments":"kept","version":1,)"
                    R"("character_img_base_filename":"old.png","BonesMotorManager.run":{"motors":{"a":1}}})");
    dataExSerialize::baseNode node(1, "None");
    writeProjectSections(node, false);

    auto& doc = node.getDoc();
    EXPECT_STREQ(doc["comments"].GetString(), "kept");
    EXPECT_STREQ(doc["character_img_base_filename"].GetString(), "character.png");
    ASSERT_TRUE(doc.HasMember("BonesMotorManager.run"));
    EXPECT_EQ(doc["BonesMotorManager.run"]["motors"]["a"].GetInt(), 1);
}

TEST_F(ProjectSections, PartialWriteUpdatesTheDocumentInPlace)
{
    // "MeshGrid" is in both places with different marks, so reading "base" afterwards proves that
    // the snapshot was not mixed in.
    setClipSnapshot(R"({"MeshGrid":{"from":"snapshot"}})");
    dataExSerialize::baseNode node(1, "None");
    ASSERT_TRUE(node.loadString(R"({"name":"root","comments":"base","MeshGrid":{"from":"base"},)"
                                R"("MeshBoneComposition":{"from":"base"}})"));
    writeProjectSections(node, true);

    auto& doc = node.getDoc();
    EXPECT_STREQ(doc["MeshGrid"]["from"].GetString(), "base");
    EXPECT_STREQ(doc["MeshBoneComposition"]["from"].GetString(), "base");
    EXPECT_STREQ(doc["comments"].GetString(), "base");
}

// A file written with a repeated section (older writers left them) must not keep a stale copy
// beside the section written now: readers take the first copy they find.
TEST_F(ProjectSections, EveryStaleCopyOfAReplacedSectionGoes)
{
    // RapidJSON keeps both members of a repeated name when parsing, so the two stale copies do
    // reach the writer.
    setClipSnapshot(R"({"MeshPathMotorManager":{"stale":1},"AnchorHolder":{},)"
                    R"("MeshPathMotorManager":{"stale":2}})");
    // Both modes start from the same text: the full write takes it from the snapshot, the partial
    // one from the node loaded below.
    for (const bool partial : {false, true}) {
        dataExSerialize::baseNode node(1, "None");
        if (partial) {
            ASSERT_TRUE(node.loadString(getClipSnapshot()));
        }
        writeProjectSections(node, partial);

        // The members are walked one by one because a lookup by name would stop at the first copy
        // and miss a second one behind it.
        int copies = 0;
        for (const auto& member : node.getDoc().GetObject())
            if (member.name == "MeshPathMotorManager") {
                ++copies;
                EXPECT_FALSE(member.value.HasMember("stale")) << (partial ? "partial" : "full");
            }
        EXPECT_EQ(copies, 1) << (partial ? "partial" : "full");
    }
}
