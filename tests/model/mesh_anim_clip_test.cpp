/*
 * Checks that meshAnimClipHolder's list of clips survives being written to a project document
 * section and read back. Reading replaces the clips already held, but only when the section really
 * has an anim_clips array; a damaged clip falls back to default values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "list_test_support.h"
#include "model/mesh_anim_clip.h"
#include "support/report_capture.h"

using testing::HasSubstr;

TEST(MeshAnimClipHolder, RoundTripsItsClipsInOrder)
{
    meshAnimClipHolder holder;
    holder.getClips() = {meshAnimClip("walk", 0, 24), meshAnimClip("run", 25, 40)};
    const std::string text = listtest::writeSection("AnimClips", holder);
    EXPECT_THAT(text,
                HasSubstr(R"("AnimClips":{"name":"Anim Clips","type":"meshAnimClipHolder","anim_clips":[)"
                          R"({"name":"walk","type":"meshAnimClip","start_time":0,"end_time":24},)"
                          R"({"name":"run","type":"meshAnimClip","start_time":25,"end_time":40}]})"));

    meshAnimClipHolder read;
    // A clip held beforehand shows that reading replaces the list: two clips are expected
    // afterwards, not three.
    read.getClips() = {meshAnimClip("old", 1, 2)};
    listtest::readSection(text, "AnimClips", read);
    ASSERT_EQ(read.getClips().size(), 2u);
    EXPECT_EQ(read.getClips()[0].name, "walk");
    EXPECT_EQ(read.getClips()[1].name, "run");
    EXPECT_EQ(read.getClips()[1].start_time, 25);
    EXPECT_EQ(read.getClips()[1].end_time, 40);
}

TEST(MeshAnimClipHolder, ReadingToleratesMissingAndDamagedData)
{
    // A clip without its end reads as end 0 after the reader's warning.
    meshAnimClipHolder holder;
    // Capturing has to start before the read, since the warning is raised while the section is
    // being read.
    tvk::test::captureReports();
    listtest::readSection(R"({"AnimClips":{"anim_clips":[{"name":"idle","start_time":3}]}})", "AnimClips",
                          holder);
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("readInt() - Warning, end_time not found!"));
    ASSERT_EQ(holder.getClips().size(), 1u);
    EXPECT_EQ(holder.getClips()[0].start_time, 3);
    EXPECT_EQ(holder.getClips()[0].end_time, 0);

    // A section without the list, or with something else in its place, keeps the clips.
    listtest::readSection(R"({"AnimClips":{"name":"Anim Clips"}})", "AnimClips", holder);
    tvk::test::captureReports();
    listtest::readSection(R"({"AnimClips":{"anim_clips":7}})", "AnimClips", holder);
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("anim_clips is not an array"));
    // Still the clip from the first read, so neither the missing list nor the number in its place
    // emptied the holder.
    ASSERT_EQ(holder.getClips().size(), 1u);
    EXPECT_EQ(holder.getClips()[0].name, "idle");
}
