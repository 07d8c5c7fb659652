// The clip compositor's computations: joining and cross-fading bone caches frame by frame, and,
// on a real project of two clips, the source bake and the bake of a composition into a new clip
// whose bones then move as the composition says.

#include "document/clip_operations.h"
#include "document/live_clip_fixture.h"
#include "document/project_restore.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "runtime/mesh_bone_export_packet.h"
#include "state/engine_state.h"
#include "state/motor_region_links.h"
#include "state/posed_character_mesh.h"
#include "support/test_paths.h"
#include "tools/compositor/anim_compose.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <typeinfo>

namespace {

namespace engine_state = tvk::engine_state;
using namespace AnimCompose;

// Bones "a" and "b" over frames first..last; bone a's start x is base + frame, its end x that plus
// one; bone b sits at (base, 5) throughout.
meshBoneCacheManager rampCache(int first, int last, float base)
{
    meshBoneCacheManager cache;
    cache.initFrameRange(first, last);
    auto& frames = cache.getFrameCaches();
    // Slot 0 holds the first frame, whatever its number: for 5..14, frame 8 is in slot 3. The
    // values tell where a composed frame came from, as 113 can only be frame 13 of the clip with
    // base 100.
    for (int f = first; f <= last; ++f) {
        meshBoneCache a("a"), b("b");
        a.worldStartPt = glm::vec4(base + float(f), 0.0f, 0.0f, 1.0f);
        a.worldEndPt = a.worldStartPt + glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
        b.worldStartPt = b.worldEndPt = glm::vec4(base, 5.0f, 0.0f, 1.0f);
        frames[size_t(f - first)] = {a, b};
    }
    cache.markAllFramesReady();
    return cache;
}

blendNode rampNode(int first, int last, float base, int blendStart, int blendEnd)
{
    // The window is in the clip's own frame numbers, not the composition's. The clip name stays
    // unset; a test that checks messages fills it in.
    blendNode node;
    node.cache = rampCache(first, last, base);
    node.blendStart = blendStart;
    node.blendEnd = blendEnd;
    return node;
}

float startX(meshBoneCacheManager& cache, int frame, const std::string& bone = "a")
{
    // The cache gives a pair of start and end point; asking at a whole frame reads that frame's
    // own value.
    return cache.interpolateBoneAtTime(bone, float(frame)).first.x;
}

// The composition has 14 frames of the first clip alone (0..13), 11 faded ones (14..24) and the
// next clip's remaining 14 (its frames 11..24), which makes 39. The next clip's frame 0 lies on
// composition frame 14, so frame 25 shows its frame 11.
TEST(ComposeBoneCaches, CrossFadeKeepsTheHeadFadesOverTheWindowAndPlaysTheRestOfTheNextClip)
{
    // Two clips of 25 frames; the first fades into the second over its frames 14..24 (W = 10).
    std::vector<blendNode> nodes = {rampNode(0, 24, 0.0f, 14, 24), rampNode(0, 24, 100.0f, 0, 24)};
    meshBoneCacheManager out = composeBlendNodes(nodes, false);
    ASSERT_EQ(frameCount(out), 39);
    EXPECT_EQ(out.getStartTime(), 0);
    EXPECT_EQ(out.getEndTime(), 38);
    EXPECT_TRUE(out.isAllReady());
    EXPECT_FLOAT_EQ(startX(out, 13), 13.0f);
    EXPECT_FLOAT_EQ(startX(out, 14), 14.0f) << "t = 0 at the window's first frame";
    // The weight is the distance into the window over W + 1, here 11. The window's last frame
    // therefore still holds a little of the first clip, and the next clip stands alone from the
    // frame after it.
    const float t = 10.0f / 11.0f;
    EXPECT_NEAR(startX(out, 24), (1 - t) * 24.0f + t * 110.0f, 1e-4);
    EXPECT_NEAR(out.interpolateBoneAtTime("a", 24.0f).second.x, (1 - t) * 25.0f + t * 111.0f, 1e-4);
    EXPECT_FLOAT_EQ(startX(out, 25), 111.0f);
    EXPECT_FLOAT_EQ(startX(out, 38), 124.0f);
    // Bone b does not move within a clip, so its x shows the weight directly: 6/11 of the way from
    // 0 to 100.
    EXPECT_NEAR(startX(out, 20, "b"), (1 - 6.0f / 11.0f) * 0.0f + 6.0f / 11.0f * 100.0f, 1e-4);
    EXPECT_EQ(collectBoneNames(out), (std::vector<std::string>{"a", "b"}));

    // Unchecked blending joins the clips whatever the windows say.
    meshBoneCacheManager joined = composeBlendNodes(nodes, true);
    // All 25 frames of both clips, with the second clip's frame 0 at frame 25.
    ASSERT_EQ(frameCount(joined), 50);
    EXPECT_FLOAT_EQ(startX(joined, 24), 24.0f);
    EXPECT_FLOAT_EQ(startX(joined, 25), 100.0f);
    EXPECT_FLOAT_EQ(startX(joined, 49), 124.0f);
}

// Each case fades a first clip of frames 0..24 into a next one of 21 frames. A window that does
// not fit yields no frames and a message naming the nearest value that would work: for 0 - 24 that
// is Start 4, as 4..24 covers exactly 21 frames. The window 62 - 12 breaks two rules, and the
// start past the last frame is the one reported.
TEST(ComposeBoneCaches, WindowsThatDoNotFitGiveAnEmptyCompositionAndSayWhatToChange)
{
    struct Case {
        const char* what;
        int blendStart, blendEnd;
        int frames;
        const char* why;
    } cases[] = {
        {"ends after the first clip", 14, 25, 0,
         "Nothing to preview: walk's blend frames (14 - 25) end after its last frame: set End to 24 or earlier."},
        {"starts before the first clip", -1, 9, 0,
         "Nothing to preview: walk's blend frames (-1 - 9) start before the first frame it can fade from: set "
         "Start to 0 or later."},
        {"longer than the next clip", 0, 24, 0,
         "Nothing to preview: walk's blend frames (0 - 24) cover 25 frames, but run after it has 21 frames: set "
         "Start to 4 or later, or follow walk with a longer clip."},
        {"ends before it starts", 20, 18, 0,
         "Nothing to preview: walk's blend frames (20 - 18) end before they start: set End to 20 or later."},
        {"starts after the first clip", 62, 12, 0,
         "Nothing to preview: walk's blend frames (62 - 12) start after its last frame: set Start to 24 or "
         "earlier."},
        // W = 0: one frame of the first clip at s, then the second from its second frame.
        {"one frame", 24, 24, 24 + 21, ""},
    };
    for (const Case& c : cases) {
        std::vector<blendNode> nodes = {rampNode(0, 24, 0.0f, c.blendStart, c.blendEnd),
                                        rampNode(0, 20, 100.0f, 0, 0)};
        // The messages quote these names, so the expected texts depend on them.
        nodes[0].clipName = "walk";
        nodes[1].clipName = "run";
        // Fresh for each case, so the last one also shows that a window that fits leaves the
        // message empty.
        std::string why;
        meshBoneCacheManager out = composeBlendNodes(nodes, false, &why);
        EXPECT_EQ(frameCount(out), c.frames) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        // The single faded frame has t = 0 and shows the first clip's frame 24. It uses up the
        // next clip's frame 0, so frame 25 continues with frame 1, at x = 101.
        if (frameCount(out) > 0) {
            EXPECT_FLOAT_EQ(startX(out, 24), 24.0f) << c.what;
            EXPECT_FLOAT_EQ(startX(out, 25), 101.0f) << c.what;
        }
    }
    // A later window is checked against what is composed before it: the second clip's window may
    // reach back as far as the composition's first frame, which is its frame -7 here.
    std::vector<blendNode> three = {rampNode(0, 9, 0.0f, 7, 9), rampNode(0, 9, 100.0f, -8, 0),
                                    rampNode(0, 9, 200.0f, 0, 0)};
    std::string why;
    EXPECT_EQ(frameCount(composeBlendNodes(three, false, &why)), 0);
    EXPECT_THAT(why, testing::HasSubstr("set Start to -7 or later"));

    // The window itself would fit; what is refused is a single clip. The message still holds the
    // text from the call before, so the comparison also shows that it is replaced and not added
    // to.
    EXPECT_EQ(frameCount(composeBlendNodes({rampNode(0, 24, 0.0f, 14, 24)}, false, &why)), 0) << "one node";
    EXPECT_EQ(why, "Nothing to preview: add two clips or more to compose.");
    EXPECT_EQ(frameCount(composeBlendNodes({}, true)), 0) << "no node";
}

// The first clip's frame 12 falls on composition frame 7, together with the second clip's frame 5.
// That puts the second clip's window of 13..14 on frames 15..16, where the third clip begins.
// Composition frames count from 0 although the first two clips start at 5.
TEST(ComposeBoneCaches, ThreeClipsFadeEachWindowAtItsClipsPlaceInTheComposition)
{
    // Clips starting at frame 5: the windows are in each clip's own frames, shifted onto the
    // tail of what is composed so far.
    std::vector<blendNode> nodes = {rampNode(5, 14, 0.0f, 12, 14), rampNode(5, 14, 100.0f, 13, 14),
                                    rampNode(0, 9, 200.0f, 0, 0)};
    meshBoneCacheManager out = composeBlendNodes(nodes, false);
    // 7 frames of the first, 10 of the second (of which 3 faded), then the second's window of 2
    // and 8 frames of the third after it.
    ASSERT_EQ(frameCount(out), 7 + 8 + 10);
    EXPECT_FLOAT_EQ(startX(out, 6), 11.0f);
    EXPECT_FLOAT_EQ(startX(out, 7), 12.0f);
    EXPECT_FLOAT_EQ(startX(out, 10), 108.0f);
    EXPECT_FLOAT_EQ(startX(out, 15), 113.0f) << "the second clip's frame 13 starts its fade at t = 0";
    // A window of two frames has W = 1, so its second frame is at t = 1/2: the second clip's frame
    // 14 mixed with the third clip's frame 1.
    EXPECT_NEAR(startX(out, 16), 0.5f * 114.0f + 0.5f * 201.0f, 1e-4);
    EXPECT_FLOAT_EQ(startX(out, 24), 209.0f);

    // These ranges take no account of the windows: each clip advances by its last frame minus its
    // first, 9 here, and the next starts on the number where it ended. Three clips reach 27, while
    // the faded composition above ends at 24.
    std::vector<blendNode> ranged = nodes;
    assignCompositionRanges(ranged);
    EXPECT_EQ(ranged[0].compStart, 0);
    EXPECT_EQ(ranged[0].compEnd, 9);
    EXPECT_EQ(ranged[1].compStart, 9);
    EXPECT_EQ(ranged[2].compEnd, 27);
}

// The window ends on the clip's last frame and starts 10 before it, but not before the clip's
// first frame. For 3..12 that would be 2, so it becomes 3; for 10..30 it is 20.
TEST(ComposeBoneCaches, DefaultWindowIsTheClipsLastTenFramesOrTheWholeOfAShortClip)
{
    const struct {
        int first, last, blendStart;
    } cases[] = {{0, 24, 14}, {0, 6, 0}, {3, 12, 3}, {10, 30, 20}};
    for (const auto& c : cases) {
        // Only the bone cache has content; the other caches and the list of FK curves are left
        // empty.
        dataClip clip{std::make_unique<meshBoneExportPacket>(rampCache(c.first, c.last, 0.0f),
                                                             meshDisplacementCacheManager(), meshUVWarpCacheManager(),
                                                             meshOpacityCacheManager(), "c", c.first, c.last),
                      "c",
                      {}};
        blendNode node = makeBlendNode(clip);
        EXPECT_EQ(node.blendStart, c.blendStart) << c.first << ".." << c.last;
        EXPECT_EQ(node.blendEnd, c.last);
        EXPECT_EQ(node.clipName, "c");
        EXPECT_EQ(frameCount(node.cache), c.last - c.first + 1);
    }
}

// The canvas project: clips "walk" (FK on one bone, a rotate cycle on another) and "run" (FK on
// a third bone), both frames 0..12.
class ComposeProject : public tvk::test::LiveClip {
protected:
    void SetUp() override
    {
        LiveClip::SetUp();
        // The tests create and switch clips, so they work on a copy of the project and leave the
        // checked-in data as it is.
        std::filesystem::copy(tvk::test::dataPath("canvas") / "project", dir,
                              std::filesystem::copy_options::recursive);
        engine_state::setProjectPath(dir.string());
        std::string clip = "walk";
        ASSERT_TRUE(engine_state::restoreProject(path("character.csf"), clip));
    }

    // The clip's bone cache, baked directly on a character of its own.
    static meshBoneCacheManager bakedCache(const std::string& clip)
    {
        // Makes the clip active and leaves it so. A test that cares which clip is live has to
        // check that before calling this, or switch back afterwards.
        EXPECT_TRUE(engine_state::switchAnimClip(clip, true));
        engine_state::setActiveClipByName(clip);
        posedCharacterMesh mesh;
        // The motor managers handed over below belong to the engine state and must outlive this
        // local mesh.
        mesh.setOwnsMotorManagers(false);
        mesh.setUpdateParents(false);
        meshBoneRenderManager builder;
        builder.addRender(engine_state::getGlobalBoneComposition());
        mesh.initFromRenderManager(&builder, false, 1);
        mesh.setBonesMotorManager(engine_state::getGlobalBonesMotorManager());
        mesh.setDeformMotorManager(engine_state::getGlobalDeformMotorManager());
        // Needs both the regions from the render manager and the motor managers, so it follows
        // their setup and comes before the computation that uses the links.
        AppSideUtil::linkMotorsToRenderRegions(mesh);
        meshRenderBoneComposition& posed = *mesh.getRenderCompositions().front();
        const meshAnimClip* record = engine_state::findAnimClip(clip);
        meshBoneUtil::recomputeCaches(record->start_time, record->end_time, mesh.getBoneCacheManager(),
                                      mesh.getBonesMotorManager(), nullptr, nullptr, nullptr,
                                      mesh.getDeformMotorManager(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      posed.getRootBone(), posed.getBonesMap(), posed.getRegionsMap(), true);
        // Returned by value, because the mesh that holds the cache ends with this function.
        return *mesh.getBoneCacheManager();
    }

    // The composition baked into a new active clip, as the compositor's Create does.
    static void createComposedClip(const std::string& name, meshBoneCacheManager& composed,
                                   const std::vector<blendNode>& nodes, bool preserveFK, bool expected = true)
    {
        // The assertions in this helper end only the helper, so the calling test goes on after a
        // failure here. The argument expected is the result the bake should give, false for a
        // composition it must refuse.
        ASSERT_TRUE(engine_state::createAnimClip(name));
        engine_state::setActiveClipByName(name);
        // The clip must have the composition's range before the bake. The cross-fade test finds it
        // again in the clip's record as 0 and 14.
        engine_state::setGlobalTimeRange(composed.getStartTime(), composed.getEndTime());
        engine_state::storeRangeInActiveClip();
        posedCharacterMesh mesh;
        meshBoneRenderManager builder;
        builder.addRender(engine_state::getGlobalBoneComposition());
        mesh.initFromRenderManager(&builder, false, 1);
        EXPECT_EQ(bakeCompositionIntoClip(*mesh.getRenderCompositions().front(), composed,
                                          *engine_state::getGlobalBonesMotorManager(), false, composed.getStartTime(), 100.0f,
                                          nodes, preserveFK),
                  expected);
        // Saved and read back, as the project would be.
        ASSERT_TRUE(engine_state::switchAnimClip("walk", true));
        engine_state::setActiveClipByName("walk");
    }

    static float angleOf(const std::pair<glm::vec4, glm::vec4>& bone)
    {
        // In radians, and independent of the bone's length.
        return std::atan2(bone.second.y - bone.first.y, bone.second.x - bone.first.x);
    }
};

TEST_F(ComposeProject, SourceBakeGivesEveryClipsCacheAndFKCurvesAndLeavesTheActiveClipLive)
{
    // An edit of the active clip not yet stored anywhere survives the bake.
    meshBonesMotor* sway = engine_state::getGlobalBonesMotorManager()->getMotors().front();
    ASSERT_EQ(sway->getName(), "sway");
    // The new name exists only in the live motors. Had the bake left the active clip reloaded from
    // what was stored, the check below would find "sway" again.
    sway->setName("swing");

    std::vector<std::string> progress;
    bool done = false;
    std::vector<dataClip> clips =
        bakeSourceClips([&] { done = true; }, [&](const std::string& text) { progress.push_back(text); });
    EXPECT_TRUE(done);
    // One message for each clip, in the order the clips are returned.
    EXPECT_EQ(progress, (std::vector<std::string>{"Computing walk", "Computing run"}));
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(engine_state::getActiveClipName(), "walk");
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->getMotors().front()->getName(), "swing");

    for (dataClip& clip : clips) {
        EXPECT_EQ(clip.packet->getStartFrame(), 0) << clip.name;
        EXPECT_EQ(clip.packet->getEndFrame(), 12) << clip.name;
        ASSERT_EQ(clip.fkCurves.size(), 1u) << "the rotate cycle is no FK motor";
    }
    EXPECT_EQ(clips[0].name, "walk");
    // The two FK motors drive different bones, so equal names would mean that one clip's curves
    // had been returned for both.
    EXPECT_NE(clips[1].fkCurves[0].boneName, clips[0].fkCurves[0].boneName);
    EXPECT_EQ(clips[1].fkCurves[0].angle->getKeyCount(), 3);

    // Makes "run" the active clip, so it has to come after the checks that "walk" is still live.
    meshBoneCacheManager run = bakedCache("run");
    meshBoneCacheManager& source = clips[1].packet->getBoneCache();
    for (const std::string& bone : collectBoneNames(run))
        for (int f : {0, 5, 12}) {
            const auto want = run.interpolateBoneAtTime(bone, float(f));
            const auto got = source.interpolateBoneAtTime(bone, float(f));
            // Compared exactly, without a tolerance: both caches come from the same motors over
            // the same frames.
            EXPECT_EQ(got.first, want.first) << bone << " " << f;
            EXPECT_EQ(got.second, want.second) << bone << " " << f;
        }
}

TEST_F(ComposeProject, ANewClipBakedFromACrossFadeMovesItsBonesAsTheBlendOfBothClips)
{
    // Both callbacks may be empty functions.
    std::vector<dataClip> clips = bakeSourceClips({}, {});
    std::vector<blendNode> nodes = {makeBlendNode(clips[0]), makeBlendNode(clips[1])};
    // Both clips run 0..12, so the default window is 2..12. Two frames of walk come first, then
    // run's 13 frames, the first 11 of them faded.
    ASSERT_EQ(nodes[0].blendStart, 2);
    assignCompositionRanges(nodes);
    meshBoneCacheManager composed = composeBlendNodes(nodes, false);
    ASSERT_EQ(frameCount(composed), 2 + 13);

    createComposedClip("blend", composed, nodes, false);
    const meshAnimClip* record = engine_state::findAnimClip("blend");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->start_time, 0);
    EXPECT_EQ(record->end_time, 14);

    // This leaves "blend" active, so the motors examined below are the ones the bake made. The two
    // source caches are references into clips, which has to live as long as they are used.
    meshBoneCacheManager blend = bakedCache("blend");
    meshBoneCacheManager& walk = clips[0].packet->getBoneCache();
    meshBoneCacheManager& run = clips[1].packet->getBoneCache();
    for (meshBone* bone : engine_state::getGlobalBonesMotorManager()->getMotors().front()->getBones())
        EXPECT_EQ(typeid(*engine_state::getGlobalBonesMotorManager()->getMotors().front()), typeid(meshFKMotor))
            << bone->getName();
    // The window's middle: composition frame 7 is walk's frame 7 faded into run's frame 5.
    const float t = 5.0f / 11.0f;
    int moved = 0;
    for (const std::string& bone : collectBoneNames(walk)) {
        const auto a = walk.interpolateBoneAtTime(bone, 7.0f);
        const auto b = run.interpolateBoneAtTime(bone, 5.0f);
        const glm::vec4 start = (1 - t) * a.first + t * b.first;
        // A straight blend of end points does not keep a bone's length: ends at (1, 0) and (0, 1)
        // around a fixed start meet halfway at (0.5, 0.5), a length of about 0.71. The end is
        // therefore compared by the bone's direction and not by position.
        const glm::vec4 end = (1 - t) * a.second + t * b.second;
        const auto got = blend.interpolateBoneAtTime(bone, 7.0f);
        EXPECT_NEAR(got.first.x, start.x, 0.05f) << bone;
        EXPECT_NEAR(got.first.y, start.y, 0.05f) << bone;
        EXPECT_NEAR(angleOf(got), angleOf({start, end}), 0.01f) << bone;
        // Counts bones that differ clearly between the clips at these frames. If none did, any
        // weight would give the same pose and the checks above would prove nothing.
        if (glm::length(a.first - b.first) > 0.1f || std::abs(angleOf(a) - angleOf(b)) > 0.05f) ++moved;
    }
    EXPECT_GT(moved, 0) << "the two clips differ at those frames";
}

TEST_F(ComposeProject, PreserveFKSplicesTheSourceKnotsWhereEachClipStartsAndRefusesABlend)
{
    std::vector<dataClip> clips = bakeSourceClips({}, {});
    std::vector<blendNode> nodes = {makeBlendNode(clips[0]), makeBlendNode(clips[1])};
    assignCompositionRanges(nodes);

    meshBoneCacheManager blended = composeBlendNodes(nodes, false);
    // Source keys cannot describe frames that mix two clips, so the bake has to return false here.
    // The clip itself has already been created and stays without motors.
    createComposedClip("faded", blended, nodes, true, false);
    ASSERT_TRUE(engine_state::switchAnimClip("faded", true));
    EXPECT_TRUE(engine_state::getGlobalBonesMotorManager()->getMotors().empty()) << "a blended composition is not baked";
    ASSERT_TRUE(engine_state::switchAnimClip("walk", false));

    // Joined whole, each frame belongs to a single clip, so the same nodes are now accepted. Walk
    // fills frames 0..12 and run starts at 13.
    meshBoneCacheManager joined = composeBlendNodes(nodes, true);
    ASSERT_EQ(frameCount(joined), 26);
    createComposedClip("joined", joined, nodes, true);
    // The helper ended on "walk", so this loads the new clip as it was stored.
    ASSERT_TRUE(engine_state::switchAnimClip("joined", true));
    const std::string runBone = clips[1].fkCurves[0].boneName;
    const bezierPathSplineInterpolator& source = *clips[1].fkCurves[0].angle;
    for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors()) {
        // Finds the motor by its bone, so the test does not depend on the order of the motors.
        if (motor->getBones().front()->getName() != runBone) continue;
        // Null both when there is no such interpolator and when it is of another type; the
        // assertion stops the test before it is used.
        auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
        ASSERT_NE(angle, nullptr);
        // run's keys at 0, 4 and 12 land at 13, 17 and 25, where run starts in the composition.
        for (int k = 0; k < source.getKeyCount(); ++k) {
            // The point list holds a key at every third place with its handles between, so key 1
            // is point 3. Its x is the frame and its y the angle.
            const glm::vec2 key = source.getPoints()[size_t(3 * k)];
            EXPECT_TRUE(angle->hasKeyAtTime(key.x + 13.0f)) << key.x;
            EXPECT_NEAR(angle->valueAtStep(key.x + 13.0f), key.y, 1e-3) << key.x;
        }
        // The matching motor has been checked, so the test ends here; leaving the loop any other
        // way means that run's motor was not carried over.
        return;
    }
    FAIL() << "no FK motor on " << runBone;
}

} // namespace
