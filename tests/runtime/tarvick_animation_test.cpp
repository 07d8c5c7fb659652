/*
 * Checks how a clip loaded from character JSON becomes per-frame caches, and how a clip poses
 * points from a hand-filled point cache. The loading tests edit the JSON from character() first,
 * pass it through load(), and then construct a TarvickAnimation by clip name and inspect its
 * caches. Expected numbers follow from linear interpolation between the key frames written into
 * the document. The last test needs no document and drives a default-constructed clip through its
 * setters.
 */
#include <gtest/gtest.h>

#include "player_fixture.h"
#include "runtime/tarvick_animation.h"

using namespace playertest;
using TarvickModule::TarvickAnimation;

// Uses unevenly moving keys at 0, 5 and 10 so that each half of the clip has its own interpolation
// to check.
TEST(TarvickAnimation, SkippedFramesAreInterpolatedBetweenKeyFrames)
{
    json doc = character();
    doc["animation"]["wave"] = clip(
        {{0, bonesFrame({0, 0}, 0.0f)}, {5, bonesFrame({5, 0}, kPi / 2)}, {10, bonesFrame({5, 5}, kPi / 2)}});
    auto data = load(doc);
    TarvickAnimation wave(*data, "wave");
    EXPECT_EQ(wave.GetName(), "wave");
    EXPECT_EQ(wave.GetStartTime(), 0.0f);
    EXPECT_EQ(wave.GetEndTime(), 10.0f);

    // The clip starts at frame 0, so a cache index equals its frame number here, and frames 0 to
    // 10 make 11 entries.
    const auto& frames = wave.GetBonesCache().getFrameCaches();
    ASSERT_EQ(frames.size(), 11u);
    ASSERT_EQ(frames[3].size(), 2u);
    // Frame 3 lies 3/5 of the way from key frame 0 to key frame 5, bone by bone.
    const meshBoneCache& arm = frames[3][1];
    EXPECT_EQ(arm.name, "arm");
    // The start goes from (10, 0) to (15, 0), giving x = 13, and the end from (20, 0) to (15, 10),
    // giving (17, 6). Each end point is interpolated by itself, so the arm is about 7.2 long here
    // instead of 10.
    EXPECT_NEAR(arm.worldStartPt.x, 10.0f + 0.6f * 5.0f, 1e-5f);
    EXPECT_NEAR(arm.worldEndPt.x, 20.0f + 0.6f * (15.0f - 20.0f), 1e-5f);
    EXPECT_NEAR(arm.worldEndPt.y, 0.6f * 10.0f, 1e-5f);
    EXPECT_EQ(arm.worldEndPt.w, 1.0f);
    // Frame 8 is 3/5 of the way from key 5 to key 10, where the root's start rises from y = 0 to y
    // = 5, so y is 3.
    EXPECT_NEAR(frames[8][0].worldStartPt.y, 0.6f * 5.0f, 1e-5f);
    EXPECT_TRUE(wave.GetBonesCache().isAllReady());
    EXPECT_TRUE(wave.GetDisplacementCache().isAllReady());
    // Frame 7 has no "meshes" key, yet it still gets an entry for both regions.
    EXPECT_EQ(wave.GetDisplacementCache().getFrameCaches()[7].size(), 2u);
}

TEST(TarvickAnimation, FrameRangeComesFromTheBoneTrack)
{
    json doc = character();
    // A single key makes the start and end equal, which still counts as one frame. With no keys at
    // all the range falls back to 0 to 0.
    doc["animation"]["one"] = clip({{7, bonesFrame({0, 0}, 0.0f)}});
    doc["animation"]["none"] = clip({});
    // Keys need not come in order.
    doc["animation"]["back"] = clip({{-2, bonesFrame({0, 0}, 0.0f)}, {-6, bonesFrame({0, 0}, 0.0f)}});
    auto data = load(doc);
    TarvickAnimation one(*data, "one");
    EXPECT_EQ(one.GetStartTime(), 7.0f);
    EXPECT_EQ(one.GetEndTime(), 7.0f);
    EXPECT_EQ(one.GetBonesCache().getFrameCaches().size(), 1u);
    TarvickAnimation none(*data, "none");
    EXPECT_EQ(none.GetStartTime(), 0.0f);
    EXPECT_EQ(none.GetEndTime(), 0.0f);
    TarvickAnimation back(*data, "back");
    // The smallest and largest keys set the range, so the first key written, -2, becomes the end.
    // Negative frames are kept as they are.
    EXPECT_EQ(back.GetStartTime(), -6.0f);
    EXPECT_EQ(back.GetEndTime(), -2.0f);
}

TEST(TarvickAnimation, TracksReadAsTheirFlagsSay)
{
    json doc = character();
    // A reference into doc. An ordered_json object keeps its members in a vector, so adding
    // another clip to "animation" while this is in use could leave it dangling.
    json& wave = doc["animation"]["wave"];
    // Only frames 0 and 10 carry UV warps; the frames between stay empty.
    for (int frame = 1; frame < 10; ++frame) {
        wave["uv_swaps"].erase(std::to_string(frame));
    }
    wave["uv_swaps"]["10"]["hand"] = {{"local_offset", {0.1, 0.2}},
                                      {"global_offset", {0.3, 0.4}},
                                      {"scale", {0.5, 0.5}},
                                      {"enabled", true}};
    // A list whose flag is off is not read, whatever it holds.
    wave["meshes"]["0"]["body"]["local_displacements"] = "not read";
    // Local and post displacements together, both interpolated over the skipped frames.
    json displaced = {{"use_dq", true},
                      {"use_local_displacements", true},
                      {"use_post_displacements", true},
                      {"local_displacements", {0, 0, 10, 0}},
                      {"post_displacements", {0, 2, 0, 4}}};
    // Assignment copies the value, so displaced can be changed below for frame 10 without touching
    // frame 0.
    wave["meshes"]["0"]["hand"] = displaced;
    displaced["local_displacements"] = {10, 0, 20, 0};
    displaced["post_displacements"] = {0, 12, 0, 14};
    wave["meshes"]["10"]["hand"] = displaced;
    wave["mesh_opacities"] = {{"0", {{"body", {{"opacity", 100}}}, {"hand", {{"opacity", 0}}}}},
                              {"10", {{"body", {{"opacity", 50}}}, {"hand", {{"opacity", 100}}}}}};

    auto data = load(doc);
    TarvickAnimation clip(*data, "wave");

    const auto& uvFrames = clip.GetUVWarpCache().getFrameCaches();
    // UV warps are not interpolated: a frame missing from the track stays empty and yet counts as
    // ready.
    EXPECT_TRUE(uvFrames[5].empty());
    EXPECT_TRUE(clip.GetUVWarpCache().isAllReady());
    ASSERT_EQ(uvFrames[10].size(), 2u);
    EXPECT_FALSE(uvFrames[10][0].enabled);
    // The file gives this disabled warp a scale of (0, 0), but the cache reports (-1, -1), so the
    // values of a warp that is off are not taken over.
    EXPECT_EQ(uvFrames[10][0].getUvWarpScale(), glm::vec2(-1, -1));
    EXPECT_TRUE(uvFrames[10][1].enabled);
    EXPECT_EQ(uvFrames[10][1].getUvWarpGlobalOffset(), glm::vec2(0.3f, 0.4f));
    EXPECT_EQ(uvFrames[10][1].getUvWarpScale(), glm::vec2(0.5f, 0.5f));

    const auto& displacementFrames = clip.GetDisplacementCache().getFrameCaches();
    EXPECT_TRUE(displacementFrames[0][0].localDisplacements.empty());
    const meshDisplacementCache& hand = displacementFrames[3][1];
    ASSERT_EQ(hand.localDisplacements.size(), 2u);
    ASSERT_EQ(hand.postDisplacements.size(), 2u);
    // The flat lists are x, y pairs, so four numbers make two points. Point 1 goes from x = 10 to
    // 20 and is at 10 + 0.3 * 10 = 13 on frame 3; post point 0 goes from y = 2 to 12 and is at 5.
    EXPECT_NEAR(hand.localDisplacements[1].x, 13.0f, 1e-5f);
    EXPECT_NEAR(hand.postDisplacements[0].y, 5.0f, 1e-5f);

    const auto& opacityFrames = clip.GetOpacityCache().getFrameCaches();
    EXPECT_TRUE(clip.GetOpacityCache().isAllReady());
    // At 4/10 of the way, body is 100 - 0.4 * 50 = 80 and hand is 0.4 * 100 = 40. The track has no
    // colour, and red then reads 100.
    EXPECT_NEAR(opacityFrames[4][0].opacity, 80.0f, 1e-4f);
    EXPECT_NEAR(opacityFrames[4][1].opacity, 40.0f, 1e-4f);
    EXPECT_EQ(opacityFrames[4][1].red, 100.0f);

    // Without the opacity track no opacity frame is ready.
    TarvickAnimation slide(*data, "slide");
    EXPECT_FALSE(slide.GetOpacityCache().isAllReady());
    // The frames 0 to 4 are still allocated, so the size alone does not show whether opacity data
    // exists.
    EXPECT_EQ(slide.GetOpacityCache().getFrameCaches().size(), 5u);
}

TEST(TarvickAnimation, PointCacheInterpolatesBetweenFrames)
{
    TarvickAnimation clip;
    clip.SetStartTime(3);
    clip.SetEndTime(6);
    // With no cached points the index is 0 even for a time inside the range, and posing leaves the
    // output buffer untouched.
    EXPECT_EQ(clip.GetIndexByTime(5), 0);
    float out[3] = {7, 7, 7};
    clip.PoseFromCachePts(out, 1, 4.25f);
    EXPECT_EQ(out[0], 7.0f);

    for (int frame = 3; frame <= 6; ++frame) {
        // One entry a frame, three floats a point, pushed from the start time on, so entry i
        // belongs to frame 3 + i.
        clip.GetCachePts().push_back({float(frame), 10.0f * frame, 0.0f});
    }
    EXPECT_TRUE(clip.HasCachePts());
    // The index is the time minus the start, 5 - 3 = 2, clamped to the entries 0 to 3.
    EXPECT_EQ(clip.GetIndexByTime(5), 2);
    EXPECT_EQ(clip.GetIndexByTime(-100), 0);
    EXPECT_EQ(clip.GetIndexByTime(100), 3);

    // 4.25 lies between frames 4 and 5, weighted 0.75 and 0.25.
    clip.PoseFromCachePts(out, 1, 4.25f);
    EXPECT_FLOAT_EQ(out[0], 4.25f);
    EXPECT_FLOAT_EQ(out[1], 42.5f);
    // Beyond the ends the end frames hold.
    clip.PoseFromCachePts(out, 1, 1e30f);
    EXPECT_FLOAT_EQ(out[0], 6.0f);
    clip.PoseFromCachePts(out, 1, -2.5f);
    EXPECT_FLOAT_EQ(out[0], 3.0f);

    clip.ClearCachePts();
    EXPECT_FALSE(clip.HasCachePts());
}
