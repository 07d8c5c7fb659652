/*
 * Plays the fixture's two-bone character through TarvickManager and compares posed points, uvs,
 * bones and run times with values worked out by hand. Most tests build a player, which loads a
 * character with its clips, and then either pose a clip at a chosen time into a separate buffer or
 * set up playback and call Update, which writes the character's render points. Update does its
 * work only while playing is switched on, and an Update of 0 poses the current run time without
 * advancing it. The last tests compare characters that share a mesh, or are stepped in parallel,
 * with ones handled alone.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "platform/dispatch.h"
#include "player_fixture.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_manager.h"
#include "support/report_capture.h"

using namespace playertest;
using TarvickModule::Tarvick;
using TarvickModule::TarvickManager;

namespace {

constexpr float kPointTol = 1e-4f;

// Points 0 and 1 belong to "body" and follow the root bone from (0, 0) to (10, 0); points 2 and 3
// belong to "hand" and follow "arm" from (10, 0) to (20, 0).
const glm::vec2 kRest[4] = {{5, 1}, {5, -1}, {15, 1}, {15, -1}};

// A loaded character with every clip of its file, the way a game sets one up.
struct player {
    // Members are initialised in this order, and each needs the one before it: the character is
    // built from the data and the manager from the character. The data is null in a player made
    // from another one, so such a player cannot be the source of a third.
    std::unique_ptr<TarvickJSONData> data;
    std::shared_ptr<Tarvick> tarvick;
    TarvickManager manager;

    explicit player(const json& doc = character())
        : data(load(doc)), tarvick(std::make_shared<Tarvick>(*data)), manager(tarvick)
    {
        for (const std::string& name : tarvick->GetAnimationNames()) {
            manager.MakeAnimation(*data, name);
        }
    }

    // Another character of the same mesh, with the same clips; `same` must outlive it.
    explicit player(const player& same) : tarvick(std::make_shared<Tarvick>(same.tarvick->GetMesh())), manager(tarvick)
    {
        // The clips are read again from the data of `same`, so this player has clip objects of its
        // own. Although this is the struct's copy constructor, playback state and posed points are
        // not carried over.
        for (const std::string& name : tarvick->GetAnimationNames()) {
            manager.MakeAnimation(*same.data, name);
        }
    }

    glm::vec2 pt(int i) const { return xy(tarvick->GetRenderPts(), i); }

    // Poses into a buffer of its own, so the render points are not what it returns. The
    // character's bones, uvs and region settings do change with it, which several tests use or
    // must allow for.
    std::vector<float> pose(const std::string& clip, float time)
    {
        std::vector<float> out(3 * size_t(tarvick->GetPointCount()));
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in
        // a function that has a result.
        EXPECT_TRUE(manager.PoseTarvick(clip, out.data(), time));
        return out;
    }
};

// Compares x and y of as many points as are expected, skipping the z of each group of three
// floats.
void expectPoints(const float* actual, const std::vector<glm::vec2>& expected, const std::string& what)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[3 * i], expected[i].x, kPointTol) << what << ", point " << i;
        EXPECT_NEAR(actual[3 * i + 1], expected[i].y, kPointTol) << what << ", point " << i;
    }
}

// "wave" at a time: the arm's end moves on a straight line from (20, 0) to (10, 10).
std::vector<glm::vec2> wavePose(float time)
{
    // At time 2.5 the end is a quarter of the way, at (17.5, 2.5); at 10 the arm points straight
    // up. The arm therefore gets shorter on the way, about 7.1 long at time 5, and the points on
    // it must follow that too.
    const glm::vec2 armEnd = glm::mix(glm::vec2(20, 0), glm::vec2(10, 10), time / 10.0f);
    const glm::vec2 armStart(10, 0);
    return {kRest[0], kRest[1], onArm(kRest[2], armStart, armEnd - armStart),
            onArm(kRest[3], armStart, armEnd - armStart)};
}

// What "slide" should give: the whole character moved without bending.
std::vector<glm::vec2> shifted(glm::vec2 by)
{
    return {kRest[0] + by, kRest[1] + by, kRest[2] + by, kRest[3] + by};
}

} // namespace

TEST(TarvickManager, PosesFractionalTimesOfAClip)
{
    player p;
    for (float time : {0.0f, 2.5f, 5.0f, 7.75f, 10.0f}) {
        expectPoints(p.pose("wave", time).data(), wavePose(time), "wave at " + std::to_string(time));
    }
    // "slide" moves one unit along x per frame and ends at frame 4, so 1.5 gives 1.5, and the time
    // 9 below still gives 4.
    expectPoints(p.pose("slide", 1.5f).data(), shifted({1.5f, 0.0f}), "slide at 1.5");
    // Beyond its range a clip holds its end pose.
    expectPoints(p.pose("slide", 9.0f).data(), shifted({4.0f, 0.0f}), "slide at 9");
}

TEST(TarvickManager, UnknownClipIsReportedAndChangesNothing)
{
    player p;
    // Three floats for each of four points, filled with a value no pose produces, so a partial
    // write would show.
    std::vector<float> target(12, 7.0f);
    tvk::test::captureErrorReports();
    EXPECT_FALSE(p.manager.PoseTarvick("jump", target.data(), 1.0f));
    EXPECT_FALSE(p.manager.PoseTarvick("jump", 1.0f));
    const std::string message = tvk::test::takeErrorReports();
    EXPECT_NE(message.find("TarvickManager::PoseTarvick() - Animation not found: jump"), std::string::npos);
    EXPECT_EQ(target, std::vector<float>(12, 7.0f));

    // Playing with no known clip active poses nothing, mirrored or not.
    p.manager.SetIsPlaying(true);
    p.manager.SetMirrorX(true);
    // With mirroring on, a mirror step run without a pose would turn the 7 into -7, so an
    // unchanged 7 rules that out as well.
    std::fill_n(p.tarvick->GetRenderPts(), 12, 7.0f);
    p.manager.Update(1.0f);
    EXPECT_EQ(p.tarvick->GetRenderPts()[0], 7.0f);
}

TEST(TarvickManager, UpdateLoopsOrClampsTheRunTime)
{
    // One run time put in from outside and what Update makes of it, under looping or clamping and
    // with the clip's own range or the custom one.
    struct timeCase {
        bool loop;
        bool custom;
        float from;
        float expected;
    };
    // "wave" runs from 0 to 10; the custom range is 2 to 6.
    const timeCase cases[] = {
        {true, false, 10.5f, 0.0f},   {true, false, -0.5f, 10.0f}, {true, false, 4.2f, 4.2f},
        {false, false, 10.5f, 10.0f}, {false, false, -0.5f, 0.0f}, {true, true, 7.0f, 2.0f},
        {false, true, 1.0f, 2.0f},
    };
    player p;
    p.manager.SetActiveAnimationName("wave");
    p.manager.SetIsPlaying(true);
    p.manager.SetCustomTimeRange(2, 6);
    for (const timeCase& c : cases) {
        p.manager.SetShouldLoop(c.loop);
        p.manager.SetUseCustomTimeRange(c.custom);
        p.manager.SetRunTime(c.from);
        // A delta of 0 advances nothing, so the result comes from the range rule alone.
        p.manager.Update(0.0f);
        EXPECT_FLOAT_EQ(p.manager.GetRunTime(), c.expected) << c.from << (c.loop ? " looping" : " clamped");
    }

    // Delta is scaled to frames: 30 a unit by default.
    p.manager.SetUseCustomTimeRange(false);
    p.manager.SetRunTime(1.0f);
    // 1 + 0.1 * 30 = 4 frames.
    p.manager.Update(0.1f);
    EXPECT_NEAR(p.manager.GetRunTime(), 4.0f, 1e-5f);
    expectPoints(p.tarvick->GetRenderPts(), wavePose(p.manager.GetRunTime()), "played");
}

TEST(TarvickManager, ActiveClipAndPlaying)
{
    player p;
    p.manager.SetActiveAnimationName("slide");
    EXPECT_EQ(p.manager.GetActiveAnimationName(), "slide");
    // A run time other than zero shows which calls reset it. An unknown clip changes neither name
    // nor time, and setting the same clip again goes back to 0 unless the second argument asks to
    // keep the time.
    p.manager.SetRunTime(3.0f);
    p.manager.SetActiveAnimationName("jump");
    EXPECT_EQ(p.manager.GetActiveAnimationName(), "slide");
    EXPECT_EQ(p.manager.GetRunTime(), 3.0f);
    p.manager.SetActiveAnimationName("slide", true);
    EXPECT_EQ(p.manager.GetRunTime(), 3.0f);
    p.manager.SetActiveAnimationName("slide");
    EXPECT_EQ(p.manager.GetRunTime(), 0.0f);

    // Not playing: nothing moves.
    std::fill_n(p.tarvick->GetRenderPts(), 12, 7.0f);
    // This delta would be one whole frame at the default scale, so a run time still at 0 means
    // that Update stopped early.
    p.manager.Update(1.0f / 30.0f);
    EXPECT_EQ(p.manager.GetRunTime(), 0.0f);
    EXPECT_EQ(p.tarvick->GetRenderPts()[0], 7.0f);

    p.manager.SetIsPlaying(true);
    // With a scale of 1 the deltas count frames directly: from 1, an Update of 1 arrives at 2.
    p.manager.SetTimeScale(1.0f);
    p.manager.SetRunTime(1.0f);
    p.manager.Update(1.0f);
    expectPoints(p.tarvick->GetRenderPts(), shifted({2.0f, 0.0f}), "slide at 2");
    p.manager.SetMirrorX(true);
    // Poses the same time 2 again, now mirrored: point 2 stood at 15 + 2 = 17 and goes to -17,
    // with y as it was.
    p.manager.Update(0.0f);
    EXPECT_NEAR(p.pt(2).x, -17.0f, kPointTol);
    EXPECT_NEAR(p.pt(2).y, 1.0f, kPointTol);
}

TEST(TarvickManager, BlendsTwoClipsByTheFactor)
{
    json doc = character();
    // A clip of one frame that holds the character 4 higher.
    doc["animation"]["lift"] = clip({{0, bonesFrame({0, 4}, 0.0f)}});
    player p(doc);
    p.manager.SetBlending(true);
    p.manager.SetBlendingAnimations("wave", "lift");
    p.manager.SetBlendingFactor(0.25f);
    p.manager.SetIsPlaying(true);
    // At time 0 "wave" is still at rest, so the blend is 0.75 * 0 + 0.25 * 4 = 1 upwards.
    p.manager.Update(0.0f);
    expectPoints(p.tarvick->GetRenderPts(), shifted({0.0f, 1.0f}), "a quarter of lift");

    // With one clip unknown the other shows alone.
    p.manager.SetBlendingAnimations("jump", "lift");
    // The factor is ignored here: the result is the full 4 of "lift", not a quarter of it.
    p.manager.Update(0.0f);
    expectPoints(p.tarvick->GetRenderPts(), shifted({0.0f, 4.0f}), "lift alone");
}

TEST(TarvickManager, AutoBlendingMovesTowardsTheNewClip)
{
    player p;
    // A second character supplies the expected poses, because posing on the first one would
    // disturb the bones it is playing with.
    player reference;
    p.manager.SetTimeScale(1.0f);
    p.manager.SetActiveAnimationName("wave");
    p.manager.SetIsPlaying(true);
    p.manager.SetAutoBlending(true);
    // Blending "wave" with itself: its time advances once per update.
    p.manager.Update(1.0f);
    EXPECT_FLOAT_EQ(p.manager.GetActualRunTime(), 1.0f);

    // The second argument is how far the blend moves per update. The active name changes at once,
    // although the old clip still has full weight, and the unknown "jump" is ignored.
    p.manager.AutoBlendTo("slide", 0.1f);
    EXPECT_EQ(p.manager.GetActiveAnimationName(), "slide");
    p.manager.AutoBlendTo("jump", 0.5f);
    EXPECT_EQ(p.manager.GetActiveAnimationName(), "slide");

    float factor = 0.0f;
    float waveTime = 1.0f;
    float slideTime = 0.0f;
    // Twelve updates go past both turning points: the factor reaches 1 at the tenth and stays
    // there, "wave" wraps from 10 to 0 at the tenth, and "slide" wraps at the fifth and the tenth.
    for (int update = 1; update <= 12; ++update) {
        p.manager.Update(1.0f);
        factor = std::min(1.0f, factor + 0.1f);
        // Mirrors the loop rule of the manager: both clips keep running while they blend, each
        // wrapping at its own end.
        waveTime = waveTime + 1.0f > 10.0f ? 0.0f : waveTime + 1.0f;
        slideTime = slideTime + 1.0f > 4.0f ? 0.0f : slideTime + 1.0f;
        const std::vector<float> wave = reference.pose("wave", waveTime);
        const std::vector<float> slide = reference.pose("slide", slideTime);
        std::vector<glm::vec2> expected;
        for (int i = 0; i < 4; ++i) {
            expected.push_back((1.0f - factor) * xy(wave.data(), i) + factor * xy(slide.data(), i));
        }
        expectPoints(p.tarvick->GetRenderPts(), expected, "update " + std::to_string(update));
        EXPECT_FLOAT_EQ(p.manager.GetActualRunTime(), slideTime);
    }

    // Asking again for the clip blended to changes nothing.
    p.manager.AutoBlendTo("slide", 0.1f);
    // "slide" has reached time 2 by now. Starting the blend or the clip over would move the points
    // away from that, even with a delta of 0.
    p.manager.Update(0.0f);
    expectPoints(p.tarvick->GetRenderPts(), shifted({slideTime, 0.0f}), "settled on slide");
}

TEST(TarvickManager, PointCacheHoldsEveryFrame)
{
    player p;
    p.manager.SetRunTime(3.0f);
    // The step is 4, but the last frame of the clip is posed as well, so the cache ends on a true
    // pose although 10 is no multiple of 4. Making it must leave the playback time alone.
    p.manager.MakePointCache("wave", 4);
    EXPECT_EQ(p.manager.GetRunTime(), 3.0f);
    std::shared_ptr<TarvickModule::TarvickAnimation> wave = p.manager.GetAnimation("wave");
    const auto& cache = wave->GetCachePts();
    // Entries stand for frames 0 to 10, both included, whatever the step was.
    ASSERT_EQ(cache.size(), 11u);

    // Frames 0, 4, 8 and 10 are posed; the others lie on the chord between two of them.
    for (int frame : {0, 4, 8, 10}) {
        expectPoints(cache[frame].data(), wavePose(float(frame)), "posed frame " + std::to_string(frame));
    }
    const std::pair<int, std::pair<int, int>> between[] = {
        {1, {0, 4}}, {3, {0, 4}}, {6, {4, 8}}, {9, {8, 10}}};
    for (const auto& [frame, around] : between) {
        // The share between the posed neighbours: 0.25 for frame 1, 0.75 for frame 3, and 0.5 for
        // frame 9, whose neighbours 8 and 10 are just two apart.
        const float t = float(frame - around.first) / float(around.second - around.first);
        std::vector<glm::vec2> expected;
        for (int i = 0; i < 4; ++i) {
            expected.push_back(
                glm::mix(xy(cache[around.first].data(), i), xy(cache[around.second].data(), i), t));
        }
        expectPoints(cache[frame].data(), expected, "filled frame " + std::to_string(frame));
    }
    // The chord is not the arc: the cache really interpolated.
    EXPECT_GT(glm::distance(xy(cache[2].data(), 2), wavePose(2.0f)[2]), 0.05f);

    // Asking again must not append: the list stays at one entry per frame.
    p.manager.MakePointCache("wave", 1);
    EXPECT_EQ(cache.size(), 11u);

    // Playing from the cache: points from it, bones still posed.
    p.manager.SetActiveAnimationName("wave");
    p.manager.SetUsePointCache(true);
    p.manager.SetIsPlaying(true);
    p.manager.SetRunTime(2.5f);
    p.manager.Update(0.0f);
    // Time 2.5 lies halfway between entries 2 and 3. The expected points are taken from the cache
    // itself, so they do not depend on the step it was made with.
    std::vector<glm::vec2> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(glm::mix(xy(cache[2].data(), i), xy(cache[3].data(), i), 0.5f));
    }
    expectPoints(p.tarvick->GetRenderPts(), expected, "from the cache");
    meshBone* arm = p.tarvick->GetRenderComposition().getBonesMap().at("arm");
    // The posed arm end at 2.5 is 20 - 2.5 = 17.5, which shows that the bones did not stay at rest
    // while the points came from the cache.
    EXPECT_NEAR(arm->getWorldEndPt().x, 17.5f, kPointTol);

    p.manager.ClearPointCache("wave");
    EXPECT_FALSE(wave->HasCachePts());
    // Nothing is checked after this: a request for an unknown clip just has to return.
    p.manager.MakePointCache("jump", 2);
}

TEST(TarvickManager, ClipTracksSwitchTheRegions)
{
    json doc = character();
    json& wave = doc["animation"]["wave"];
    // Both ends of the clip get the same settings, so the displacements do not vary over time.
    // Local ones are added at rest, moving "hand" from x 15 to 16; post ones are added after
    // posing, raising "body" by 2.
    for (const char* frame : {"0", "10"}) {
        wave["meshes"][frame]["hand"] = {{"use_dq", true},
                                         {"use_local_displacements", true},
                                         {"use_post_displacements", false},
                                         {"local_displacements", {1, 0, 1, 0}}};
        wave["meshes"][frame]["body"] = {{"use_dq", true},
                                         {"use_local_displacements", false},
                                         {"use_post_displacements", true},
                                         {"post_displacements", {0, 2, 0, 2}}};
    }
    // The warp maps a uv to (uv - local_offset) * scale + global_offset, so a coordinate of 1
    // becomes 1 * 0.5 + 0.25 = 0.75.
    for (int frame = 0; frame <= 10; ++frame) {
        wave["uv_swaps"][std::to_string(frame)]["hand"] = {{"local_offset", {0, 0}},
                                                           {"global_offset", {0.25, 0.25}},
                                                           {"scale", {0.5, 0.5}},
                                                           {"enabled", true}};
    }
    wave["mesh_opacities"] = {{"0", {{"body", {{"opacity", 50}}}, {"hand", {{"opacity", 100}}}}},
                              {"10", {{"body", {{"opacity", 50}}}, {"hand", {{"opacity", 100}}}}}};
    player p(doc);
    meshRenderRegion* body = p.tarvick->GetRenderComposition().getRegions()[0];

    // "slide" first, so "wave" must switch the regions on when it is posed.
    p.pose("slide", 0.0f);
    const std::vector<float> posed = p.pose("wave", 0.0f);
    expectPoints(posed.data(), {{5, 3}, {5, 1}, {16, 1}, {16, -1}}, "wave with displacements");
    // The pointer is kept across the next pose, so the checks further down read the same array
    // after it was written again.
    const float* uvs = p.tarvick->GetGlobalUvs();
    EXPECT_FLOAT_EQ(uvs[4], 0.75f);
    EXPECT_FLOAT_EQ(uvs[7], 0.75f);
    EXPECT_FLOAT_EQ(body->getOpacity(), 50.0f);

    // And "slide" switches them off again.
    expectPoints(p.pose("slide", 0.0f).data(), shifted({0, 0}), "slide without");
    EXPECT_FLOAT_EQ(uvs[4], 1.0f);
    EXPECT_FLOAT_EQ(uvs[7], 1.0f);
}

TEST(TarvickManager, ActiveItemSwapsPointTheRegionsUvs)
{
    player p;
    const float* uvs = p.tarvick->GetGlobalUvs();
    // A copy, since the pointer shows the live uvs that the swaps overwrite.
    const std::vector<float> rest(uvs, uvs + 8);
    p.tarvick->SetActiveItemSwap("hand", 2);
    // "ghost" is no region of the character. Its swap may be set, and the updates below must pass
    // over it without disturbing "hand".
    p.tarvick->SetActiveItemSwap("ghost", 1);
    p.manager.SetActiveAnimationName("wave");

    // Not playing: not even the swaps run.
    p.manager.Update(0.0f);
    EXPECT_EQ(std::vector<float>(uvs, uvs + 8), rest);

    // Tag 2 of "hand": (uv - (1, 0)) * (0.25, 0.5) + (0, 0.5); "body" keeps its uvs.
    p.manager.SetIsPlaying(true);
    p.manager.Update(0.0f);
    EXPECT_EQ(std::vector<float>(uvs, uvs + 4), std::vector<float>(rest.begin(), rest.begin() + 4));
    EXPECT_FLOAT_EQ(uvs[4], 0.0f);
    EXPECT_FLOAT_EQ(uvs[5], 0.5f);
    EXPECT_FLOAT_EQ(uvs[6], 0.0f);
    EXPECT_FLOAT_EQ(uvs[7], 1.0f);

    // A tag the region has no item for changes nothing.
    p.tarvick->SetActiveItemSwap("hand", 9);
    // The uvs stay as tag 2 left them; an unknown tag does not bring back the resting ones.
    p.manager.Update(0.0f);
    EXPECT_FLOAT_EQ(uvs[5], 0.5f);
    p.tarvick->SetActiveItemSwap("hand", 1);
    p.manager.Update(0.0f);
    // Tag 1 gives point 2 its resting uv (1, 0) again, so the effect of tag 2 does not linger.
    EXPECT_FLOAT_EQ(uvs[4], 1.0f);
    EXPECT_FLOAT_EQ(uvs[5], 0.0f);
}

TEST(TarvickManager, AnchorPointAndBoneOverrideMoveTheBones)
{
    json doc = character();
    doc["anchor_points_items"]["AnchorPoints"] = {{{"point", {2, 1}}, {"anim_clip_name", "slide"}}};
    player p(doc);
    // The anchor points loaded from the file have no effect until this is switched on. The anchor
    // (2, 1) is then subtracted, moving the character by (-2, -1).
    p.tarvick->SetAnchorPointsActive(true);
    expectPoints(p.pose("slide", 0.0f).data(), shifted({-2, -1}), "anchored");
    expectPoints(p.pose("wave", 0.0f).data(), shifted({0, 0}), "a clip without an anchor");

    p.tarvick->SetAnchorPointsActive(false);
    std::vector<std::string> seen;
    // Runs after the bones are posed and before the points are, so changes to the bones show in
    // the same pose. The list records the number of bones at each call, and its single "2" further
    // down proves one call per pose.
    p.manager.SetBonesOverrideCallback([&](std::unordered_map<std::string, meshBone*>& bones) {
        seen.push_back(std::to_string(bones.size()));
        meshBone* root = bones.at("root");
        root->setWorldStartPt(root->getWorldStartPt() + glm::vec4(0, 10, 0, 0));
        root->setWorldEndPt(root->getWorldEndPt() + glm::vec4(0, 10, 0, 0));
    });
    // The root's children keep their cached places: only the body moves.
    expectPoints(p.pose("slide", 0.0f).data(), {{5, 11}, {5, 9}, kRest[2], kRest[3]}, "overridden");
    EXPECT_EQ(seen, std::vector<std::string>{"2"});
}

TEST(TarvickManager, ContactBoneIsTheFirstBoneNearThePoint)
{
    player p;
    struct hitCase {
        glm::vec2 point;
        float radius;
        const char* bone;
    };
    // The point (10, 0) lies on both bones and goes to the first, "root". The last one is just 0.5
    // from the root's start, within the radius, and still misses, because a point before the start
    // or past the end of a bone is not on it.
    const hitCase cases[] = {
        {{5, 0.5f}, 1, "root"}, {{15, -0.8f}, 1, "arm"}, {{10, 0}, 1, "root"},
        {{25, 0}, 1, ""},       {{5, 2}, 1, ""},         {{-0.5f, 0}, 1, ""},
    };
    for (const hitCase& c : cases) {
        EXPECT_EQ(p.manager.GetContactBoneName(c.point, glm::mat4(1.0f), c.radius), c.bone)
            << c.point.x << ", " << c.point.y;
    }
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(-100, 0, 0));
    // The matrix is applied to the point, not to the character: 115 - 100 = 15, the middle of the
    // arm.
    EXPECT_EQ(p.manager.GetContactBoneName({115, 0}, moved, 1), "arm");
    p.manager.SetMirrorX(true);
    EXPECT_EQ(p.manager.GetContactBoneName({-15, 0}, glm::mat4(1.0f), 1), "arm");

    // The posed bones count, not the rest ones.
    p.pose("wave", 10.0f);
    // At time 10 the arm stands from (10, 0) up to (10, 10). Mirroring is still on from above, so
    // (-10, 8) is tested as (10, 8).
    EXPECT_EQ(p.manager.GetContactBoneName({-10, 8}, glm::mat4(1.0f), 1), "arm");
}

TEST(TarvickManager, CharactersOfOneMeshShareItAndPoseApart)
{
    player first;
    player second(first);
    ASSERT_EQ(first.tarvick->GetMesh(), second.tarvick->GetMesh());
    // The rest points are one array for both characters, while the posed points and the uvs must
    // be separate ones.
    EXPECT_EQ(first.tarvick->GetGlobalPts(), second.tarvick->GetGlobalPts());
    EXPECT_NE(first.tarvick->GetRenderPts(), second.tarvick->GetRenderPts());
    EXPECT_NE(first.tarvick->GetGlobalUvs(), second.tarvick->GetGlobalUvs());

    first.manager.SetActiveAnimationName("wave");
    second.manager.SetActiveAnimationName("slide");
    second.tarvick->SetActiveItemSwap("hand", 2);
    for (player* p : {&first, &second}) {
        p->manager.SetIsPlaying(true);
        p->manager.SetRunTime(2.0f);
        p->manager.Update(0.0f);
    }
    // Read after the second character was updated, so a render array or bone shared by mistake
    // would show the slide here.
    expectPoints(first.tarvick->GetRenderPts(), wavePose(2.0f), "the first, waving");
    expectPoints(second.tarvick->GetRenderPts(), shifted({2, 0}), "the second, sliding");
    // Tag 2 of "hand" on the second only.
    EXPECT_FLOAT_EQ(first.tarvick->GetGlobalUvs()[5], 0.0f);
    EXPECT_FLOAT_EQ(second.tarvick->GetGlobalUvs()[5], 0.5f);

    // The bone objects and the regions' weights are each character's own, given on demand.
    meshRenderBoneComposition& composition = second.tarvick->GetRenderComposition();
    EXPECT_NEAR(composition.getBonesMap().at("arm")->getWorldEndPt().x, 22.0f, kPointTol);
    const glm::vec4 waved = first.tarvick->GetRenderComposition().getBonesMap().at("arm")->getWorldEndPt();
    EXPECT_NEAR(waved.x, 18.0f, kPointTol);
    EXPECT_NEAR(waved.y, 2.0f, kPointTol);
    EXPECT_EQ(composition.getRegionsMap().at("hand")->getWeights().at("arm"), (std::vector<float>{1, 1}));
}

// A character of a shared mesh, whose bone objects, uvs and colours are made only when asked
// for, plays as one loaded alone and asked for all of them from the start, to the bit: its
// posed points, its uvs under UV warps and item swaps, and the bones and weights its
// composition is given, with a bones override callback making its bone objects mid-play;
// while another character of the mesh warps and swaps its own uvs.
TEST(TarvickManager, ACharacterOfASharedMeshPlaysAsOneLoadedAlone)
{
    // The values are chosen to be uneven, and the warp differs from frame to frame, so that a uv
    // taken from the wrong frame or character does not match by chance.
    json doc = character();
    json& wave = doc["animation"]["wave"];
    for (const char* frame : {"0", "10"}) {
        wave["meshes"][frame]["hand"] = {{"use_dq", true},
                                         {"use_local_displacements", true},
                                         {"use_post_displacements", false},
                                         {"local_displacements", {1, 0, 1, 0.5}}};
    }
    for (int frame = 0; frame <= 10; ++frame) {
        wave["uv_swaps"][std::to_string(frame)]["hand"] = {{"local_offset", {0.5, 0}},
                                                           {"global_offset", {0.25, 0.1f * float(frame)}},
                                                           {"scale", {0.5, 2}},
                                                           {"enabled", true}};
    }
    // "alone" and "other" load meshes of their own; "shared" then takes the mesh of "other".
    player alone(doc), other(doc);
    player shared(other);
    // A copy, to prove at the end that playing did not write to the shared mesh.
    const std::vector<float> meshUvs = shared.tarvick->GetMesh()->GetUvs();
    // These three calls matter for their effect, not their result: they make "alone" create its
    // bone objects, uvs and colours before playing begins.
    alone.tarvick->GetRenderComposition();
    alone.tarvick->GetGlobalUvs();
    alone.tarvick->GetRenderColours();
    // Its swap, without a warp, is the first thing to write its uvs.
    other.tarvick->SetActiveItemSwap("hand", 1);
    other.manager.SetActiveAnimationName("slide");
    other.manager.SetIsPlaying(true);

    const auto lift = [](std::unordered_map<std::string, meshBone*>& bones) {
        bones.at("arm")->setWorldEndPt(bones.at("arm")->getWorldEndPt() + glm::vec4(0, 1, 0, 0));
    };
    // The steps move between clips with and without a warp, with the swap absent, set and changed.
    // The override begins at the fourth step, so the bone objects of "shared" first have to be
    // made in the middle of playing.
    const struct {
        const char* clip;
        float time;
        int swapTag; // 0 for none
        bool override;
    } steps[] = {{"slide", 1.5f, 0, false}, {"wave", 3.25f, 0, false}, {"wave", 7.0f, 2, false},
                 {"slide", 2.0f, 2, true},  {"slide", 3.0f, 0, true},  {"wave", 9.5f, 1, true}};
    const size_t points = size_t(alone.tarvick->GetPointCount());
    for (size_t k = 0; k < std::size(steps); ++k) {
        // The other character of the mesh plays on between the comparisons, so anything it wrote
        // to common data would appear in the results of "shared".
        other.manager.Update(0.1f);
        for (player* p : {&alone, &shared}) {
            if (steps[k].swapTag) {
                p->tarvick->SetActiveItemSwap("hand", steps[k].swapTag);
            } else {
                p->tarvick->RemoveActiveItemSwap("hand");
            }
            if (steps[k].override) {
                p->manager.SetBonesOverrideCallback(lift);
            }
            p->manager.SetActiveAnimationName(steps[k].clip);
            p->manager.SetRunTime(steps[k].time);
            p->manager.SetIsPlaying(true);
            p->manager.Update(0.0f);
        }
        // Compared as bytes, four to a float, so not even a difference in rounding or in the sign
        // of a zero passes.
        EXPECT_EQ(std::memcmp(alone.tarvick->GetRenderPts(), shared.tarvick->GetRenderPts(), 3 * points * 4), 0)
            << "points, step " << k;
        EXPECT_EQ(std::memcmp(alone.tarvick->GetCurrentUvs(), shared.tarvick->GetCurrentUvs(), 2 * points * 4), 0)
            << "uvs, step " << k;
    }
    // The warps and swaps ran, each on the character's own uvs.
    EXPECT_NE(std::vector<float>(shared.tarvick->GetCurrentUvs(), shared.tarvick->GetCurrentUvs() + 2 * points),
              meshUvs);
    EXPECT_EQ(shared.tarvick->GetMesh()->GetUvs(), meshUvs);
    EXPECT_EQ(std::memcmp(alone.tarvick->GetGlobalUvs(), shared.tarvick->GetGlobalUvs(), 2 * points * 4), 0);
    // Never asked for, its colours are the mesh's white ones.
    EXPECT_EQ(shared.tarvick->GetCurrentColours(), shared.tarvick->GetMesh()->GetWhiteColours().data());
    // The colours "alone" made at the start must equal the white ones that "shared" still reads
    // from the mesh.
    EXPECT_EQ(std::memcmp(alone.tarvick->GetRenderColours(), shared.tarvick->GetCurrentColours(), 4 * points), 0);
    // Filling gives the character colours of its own: channel 7, the last of point 1, becomes 4
    // here while the mesh keeps its 255.
    shared.tarvick->FillRenderColours(1, 2, 3, 4);
    EXPECT_EQ(shared.tarvick->GetCurrentColours()[7], 4);
    EXPECT_EQ(shared.tarvick->GetMesh()->GetWhiteColours()[7], 255);

    meshRenderBoneComposition& expected = alone.tarvick->GetRenderComposition();
    meshRenderBoneComposition& actual = shared.tarvick->GetRenderComposition();
    ASSERT_EQ(actual.getBonesMap().size(), expected.getBonesMap().size());
    for (const auto& [name, bone] : expected.getBonesMap()) {
        const meshBone* mine = actual.getBonesMap().at(name);
        EXPECT_EQ(std::memcmp(&mine->getWorldStartPt(), &bone->getWorldStartPt(), sizeof(glm::vec4)), 0) << name;
        EXPECT_EQ(std::memcmp(&mine->getWorldEndPt(), &bone->getWorldEndPt(), sizeof(glm::vec4)), 0) << name;
    }
    ASSERT_EQ(actual.getRegions().size(), expected.getRegions().size());
    for (size_t i = 0; i < expected.getRegions().size(); ++i) {
        meshRenderRegion* mine = actual.getRegions()[i];
        meshRenderRegion* theirs = expected.getRegions()[i];
        EXPECT_EQ(mine->getWeights(), theirs->getWeights()) << mine->getName();
        EXPECT_EQ(mine->getFastBones().size(), theirs->getFastBones().size()) << mine->getName();
        // The main bones are different objects in the two characters, so their names are compared
        // and not the pointers.
        EXPECT_EQ(mine->getMainBone()->getName(), theirs->getMainBone()->getName()) << mine->getName();
        EXPECT_EQ(mine->getOpacity(), theirs->getOpacity()) << mine->getName();
        EXPECT_EQ(mine->getLocalDisplacements(), theirs->getLocalDisplacements()) << mine->getName();
    }
}

// A crowd stepped on the parallel loop, on any number of threads, poses every character as
// stepping each in turn on one thread does, to the bit, including characters large enough for their regions to be skinned
// in parts on several threads; the crowd's characters of one file share its mesh, and most of
// them the clips of one character.
TEST(TarvickManager, UpdateAllPosesAsUpdatingEachInTurnOnOneThread)
{
    // "hand" grows to enough points to be cut into tasks, spread along the arm.
    json doc = character();
    constexpr int kHandPts = 70000;
    json points = json::array({5, 1, 5, -1});
    json uvs = json::array({0, 0, 0, 1});
    for (int i = 0; i < kHandPts; ++i) {
        // Spreads x evenly from 10 to just under 20, along the whole arm, with y switching between
        // -1 and 1.
        points.insert(points.end(), {10.0f + 10.0f * float(i) / kHandPts, i % 2 ? 1.0f : -1.0f});
        uvs.insert(uvs.end(), {0.5f, 0.5f});
    }
    doc["mesh"]["points"] = points;
    doc["mesh"]["uvs"] = uvs;
    // The range includes its last point: 2 to 70001 makes 70000 points, after the two of "body".
    doc["mesh"]["regions"]["hand"]["end_pt_index"] = 1 + kHandPts;
    std::vector<float> weights(kHandPts);
    for (int i = 0; i < kHandPts; ++i) {
        // The arm's weights cycle through 0, 0.25, 0.5, 0.75 and 1 against a constant 0.5 for the
        // root, so neighbouring points blend differently and a task that started at the wrong
        // weight would be noticed.
        weights[size_t(i)] = float(i % 5) / 4.0f;
    }
    doc["mesh"]["regions"]["hand"]["weights"]["arm"] = weights;
    doc["mesh"]["regions"]["hand"]["weights"]["root"] = std::vector<float>(kHandPts, 0.5f);

    // Both stay alive to the end of the test, as the characters made from them require.
    const player large(doc), small;
    std::vector<std::unique_ptr<player>> crowd, inTurn;
    std::vector<TarvickManager*> managers;
    for (int i = 0; i < 12; ++i) {
        // The two lists are set up alike, so the way they are stepped is the only difference
        // between them.
        for (auto* list : {&crowd, &inTurn}) {
            list->push_back(std::make_unique<player>(i % 2 ? large : small));
            TarvickManager& manager = list->back()->manager;
            // The others play the clip objects of the first two: their caches are read by
            // every thread at once.
            if (i >= 2) {
                for (const std::string& name : list->back()->tarvick->GetAnimationNames()) {
                    // Even characters take the clips of number 0 and odd ones those of number 1,
                    // which keeps a clip with the mesh it belongs to. The lists do not exchange
                    // clips with each other.
                    manager.AddAnimation((*list)[size_t(i % 2)]->manager.GetAnimation(name));
                }
            }
            // Numbers 0, 3, 6 and 9 slide and the others wave, at run times 0.7 frames apart, so
            // both small and large characters play both clips.
            manager.SetActiveAnimationName(i % 3 ? "wave" : "slide");
            manager.SetIsPlaying(true);
            manager.SetRunTime(0.7f * float(i));
        }
        // Plain pointers stay valid while the list grows, because it holds the players through
        // unique_ptr and does not move them.
        managers.push_back(&crowd.back()->manager);
    }
    // Each step on another number of threads: the characters are shared out differently.
    const size_t threads[] = {2, 3, 0};
    for (int step = 0; step < 3; ++step) {
        tvk::dispatch::setParallelLoopThreads(threads[step]);
        TarvickManager::UpdateAll(managers, 0.05f);
        // One thread for the characters stepped in turn, so that the skinning of a large one is
        // not split either and gives a true single-threaded result.
        tvk::dispatch::setParallelLoopThreads(1);
        for (auto& p : inTurn) {
            p->manager.Update(0.05f);
        }
        for (size_t i = 0; i < crowd.size(); ++i) {
            // Takes in the z of each point too, and compares without a tolerance.
            const int count = 3 * crowd[i]->tarvick->GetPointCount();
            const float* together = crowd[i]->tarvick->GetRenderPts();
            const float* alone = inTurn[i]->tarvick->GetRenderPts();
            EXPECT_TRUE(std::equal(together, together + count, alone)) << "character " << i << ", step " << step;
        }
    }
    // The thread setting is not part of a player and outlives this test, so it must not stay at 1
    // for whatever runs next.
    tvk::dispatch::setParallelLoopThreads(0);
}
