/*
 * Exercises a holder that keeps one anchor point per animation clip: first in memory, then through
 * a section of project JSON, then through the merge of scaled points into an exported data file.
 * The stored points stay unscaled; the factor given to writeRuntimeData reaches only the numbers
 * written out. Files are compared as raw text, so member order and number format are part of what
 * is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "list_test_support.h"
#include "model/anchor_point_holder.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using testing::HasSubstr;

TEST(AnchorPointHolder, KeepsOneAnchorPerClipInTheOrderAdded)
{
    anchorPointHolder holder;
    EXPECT_EQ(holder.getAnchor("walk"), nullptr);
    holder.setAnchor("walk", {1, 2});
    holder.setAnchor("run", {3, 4});
    // Setting a clip again overwrites its entry in place: the count stays 2 and walk keeps index
    // 0, ahead of run.
    holder.setAnchor("walk", {5, 6});

    ASSERT_EQ(holder.getAnchors().size(), 2u);
    EXPECT_EQ(holder.getAnchors()[0].anim_clip, "walk");
    EXPECT_EQ(holder.getAnchors()[0].point, glm::vec2(5, 6));
    EXPECT_EQ(holder.getAnchors()[1].anim_clip, "run");
    ASSERT_NE(holder.getAnchor("run"), nullptr);
    EXPECT_EQ(holder.getAnchor("run")->point, glm::vec2(3, 4));
}

TEST(AnchorPointHolder, RoundTripsAndKeepsTheFirstAnchorOfAClip)
{
    anchorPointHolder holder;
    holder.setAnchor("walk", {10, 4});
    holder.setAnchor("run", {-1, 0.5f});
    const std::string text = listtest::writeSection("AnchorHolder", holder);
    EXPECT_THAT(text,
                HasSubstr(R"("AnchorHolder":{"name":"Anchor Points","type":"anchorPointHolder","anchors":[)"
                          R"({"name":"walk","type":"anchorPoint","anim_clip":"walk","point":[10.0,4.0]},)"));

    anchorPointHolder read;
    listtest::readSection(text, "AnchorHolder", read);
    ASSERT_EQ(read.getAnchors().size(), 2u);
    EXPECT_EQ(read.getAnchor("run")->point, glm::vec2(-1, 0.5f));

    // Reading into a filled holder replaces what it held, so run disappears. Of two entries for
    // one clip the first wins, (1, 1) here, whereas with setAnchor the last call wins.
    listtest::readSection(R"({"A":{"anchors":[{"anim_clip":"walk","point":[1,1]},)"
                          R"({"anim_clip":"walk","point":[2,2]}]}})",
                          "A", read);
    ASSERT_EQ(read.getAnchors().size(), 1u);
    EXPECT_EQ(read.getAnchor("walk")->point, glm::vec2(1, 1));
}

TEST(AnchorPointHolder, RuntimeDataIsScaledIntoTheExportedFile)
{
    listtest::tempFolder folder;
    const std::string path = folder.file("hero_character_data.json");
    anchorPointHolder holder;
    holder.setAnchor("walk", {10, 4});

    // No file yet: the file holds only the anchors, scaled.
    ASSERT_TRUE(holder.writeRuntimeData(path, 0.5f));
    EXPECT_EQ(tvk::test::fileBytes(path), R"({"AnchorPoints":{"name":"Anchor Points","type":"anchorPointHolder",)"
                                      R"("anchors":[{"name":"walk","type":"anchorPoint","anim_clip":"walk",)"
                                      R"("point":[5.0,2.0]}]}})");
    // The project keeps the unscaled point.
    EXPECT_THAT(listtest::writeSection("AnchorHolder", holder), HasSubstr(R"("point":[10.0,4.0])"));

    // A second export replaces the member and keeps what the runtime writer put there.
    ASSERT_TRUE(writeStringToFile(path, R"({"meshes":[1,2],"AnchorPoints":{"old":true},"tail":0})"));
    // The factor applies to the stored (10, 4), giving (20, 8), and not to the (5, 2) exported
    // before.
    ASSERT_TRUE(holder.writeRuntimeData(path, 2.0f));
    const std::string text = tvk::test::fileBytes(path);
    // The old member is taken out and the new one appended, so it ends up behind tail instead of
    // in its former place.
    EXPECT_THAT(text, testing::StartsWith(R"({"meshes":[1,2],"tail":0,"AnchorPoints":{)"));
    EXPECT_THAT(text, HasSubstr(R"("point":[20.0,8.0])"));
    // First and last occurrence coincide only if the key appears once.
    EXPECT_EQ(text.find("AnchorPoints"), text.rfind("AnchorPoints"));
}

TEST(AnchorPointHolder, RuntimeDataLeavesAFileThatIsNoJsonObject)
{
    listtest::tempFolder folder;
    anchorPointHolder holder;
    holder.setAnchor("walk", {1, 1});
    // Cut-off JSON, valid JSON with an array as its root, and an empty file. A missing file is
    // created, but an existing empty one is refused.
    for (const char* damaged : {"{\"meshes\":[1,", "[1,2,3]", ""}) {
        const std::string path = folder.file("data.json");
        ASSERT_TRUE(writeStringToFile(path, damaged));
        tvk::test::captureReports();
        EXPECT_FALSE(holder.writeRuntimeData(path, 1.0f));
        EXPECT_THAT(tvk::test::takeReports(), HasSubstr("anchorPointHolder::writeRuntimeData() - ERROR! " +
                                                        path + " is not a JSON object"));
        // A refused export must leave the file byte for byte as it was.
        EXPECT_EQ(tvk::test::fileBytes(path), damaged);
    }
}
