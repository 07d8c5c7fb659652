/*
 * Bakes bone poses, displacement fields, UV warps and tints into per-frame caches and checks what
 * comes back at a given time. The usual order is initFrameRange, storeFrame for each frame needed,
 * a scramble of the live objects, then applyAtTime, so that values left over from the bake cannot
 * pass for cached ones. Bones and displacements blend the two neighbouring frames, while warp and
 * tint take the floor frame. Later tests apply by position, rebake over old storage and read from
 * several threads; there, whole frames are published to readers, and a store or a mutable access
 * takes them back.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "model/mesh_cache_managers.h"
#include "rig_fixture.h"

using rigtest::pt;

namespace {

// Two bones and two regions whose state the test sets per frame, with the four caches.
struct cacheFixture {
    meshBone hip{"hip", pt(0, 0), pt(1, 0), glm::mat4(1.0f)};
    meshBone knee{"knee", pt(1, 0), pt(2, 0), glm::mat4(1.0f)};
    // The pointers lead to the two members above, so a moved cacheFixture would still pose the
    // bones of the old one.
    std::unordered_map<std::string, meshBone*> bones{{"hip", &hip}, {"knee", &knee}};
    // Three points per region, which is why the displacement fields in these tests have three
    // entries.
    rigtest::regionBuffers buffers{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    std::unique_ptr<meshRenderRegion> face{buffers.makeRegion("face")};
    std::unique_ptr<meshRenderRegion> hand{buffers.makeRegion("hand")};
    std::unordered_map<std::string, meshRenderRegion*> regions{{"face", face.get()}, {"hand", hand.get()}};

    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvCache;
    meshOpacityCacheManager opacityCache;

    cacheFixture()
    {
        // Only the face gets its switches turned on. Tests rely on the hand's warp staying off, in
        // the region and in the cache.
        face->setUseLocalDisplacements(true);
        face->setUseUvWarp(true);
    }

    // Both ends belong to the range, so (0, 3) makes four slots. A new range also drops the frames
    // stored before.
    void initAll(int32_t start, int32_t end)
    {
        boneCache.initFrameRange(start, end);
        displacementCache.initFrameRange(start, end);
        uvCache.initFrameRange(start, end);
        opacityCache.initFrameRange(start, end);
    }

    // Poses everything from the value v, then stores the frame in all four caches.
    void storePose(int32_t frame, float v)
    {
        // The positions and displacements are linear in v, so blending two poses gives the pose of
        // the blended v. Whole poses can then be checked through one number.
        hip.setWorldStartPt(pt(v, 0));
        hip.setWorldEndPt(pt(v, 1));
        knee.setWorldStartPt(pt(0, v));
        knee.setWorldEndPt(pt(2 * v, 0));
        face->getLocalDisplacements() = {{v, 0}, {0, v}, {v, v}};
        face->setUvWarpLocalOffset({v, 0});
        face->setUvWarpScale({1, v});
        face->setUvLevel(int32_t(v) % 2);
        face->setOpacity(v);
        // Red is kept one above opacity, so a reader can tell whether both came from the same
        // store.
        face->setRed(v + 1);
        // The caches copy the state at this moment, so the setters above must come first. The
        // frame is a frame number, not a slot index: in the range 10 to 12, frame 10 is slot 0.
        boneCache.storeFrame(frame, bones);
        displacementCache.storeFrame(frame, regions);
        uvCache.storeFrame(frame, regions);
        opacityCache.storeFrame(frame, regions);
    }

    // After this call, a -50 or -9 that is still there means nothing was applied. The knee, the
    // warp scale and the tint's red are not reset and keep their last values.
    void scramble()
    {
        hip.setWorldStartPt(pt(-50, -50));
        hip.setWorldEndPt(pt(-50, -50));
        face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
        face->setUvWarpLocalOffset({-9, -9});
        face->setOpacity(-9);
    }

    void applyAll(float time)
    {
        boneCache.applyAtTime(bones, time);
        displacementCache.applyAtTime(regions, time);
        uvCache.applyAtTime(regions, time);
        opacityCache.applyAtTime(regions, time);
    }
};

} // namespace

TEST(MeshCaches, BlendsBonesAndDisplacementsAndTakesFloorForUvAndTint)
{
    cacheFixture f;
    f.initAll(0, 20);
    f.storePose(10, 4.0f);
    f.storePose(11, 8.0f);
    f.scramble();
    f.applyAll(10.25f);

    // 0.75 of frame 10 and 0.25 of frame 11.
    EXPECT_EQ(f.hip.getWorldStartPt(), pt(5, 0));
    // Quarters and halves of small whole numbers are exact in float, so the blends can be compared
    // with EXPECT_EQ: 0.75 * 4 + 0.25 * 8 = 5.
    EXPECT_EQ(f.hip.getWorldEndPt(), pt(5, 1));
    EXPECT_EQ(f.knee.getWorldEndPt(), pt(10, 0));
    EXPECT_EQ(f.face->getLocalDisplacements(), (std::vector<glm::vec2>{{5, 0}, {0, 5}, {5, 5}}));
    // Frame 10 alone gives 4; a blend would have given 5.
    EXPECT_EQ(f.face->getUvWarpLocalOffset(), glm::vec2(4, 0));
    EXPECT_EQ(f.face->getUvWarpScale(), glm::vec2(1, 4));
    EXPECT_EQ(f.face->getUvLevel(), 0);
    EXPECT_EQ(f.face->getOpacity(), 4.0f);
    // This 5 is v + 1 of frame 10, not a blend, which would give 6.
    EXPECT_EQ(f.face->getRed(), 5.0f);
    // The hand's warp is off in the region and in the cache: left alone.
    EXPECT_EQ(f.hand->getUvWarpScale(), glm::vec2(1, 1));

    const auto [start, end] = f.boneCache.interpolateBoneAtTime("knee", 10.25f);
    EXPECT_EQ(start, pt(0, 5));
    EXPECT_EQ(end, pt(10, 0));

    // The entry in post is a marker that shows whether the call writes to an output whose field
    // was not baked.
    std::vector<glm::vec2> local, post{{7, 7}};
    f.displacementCache.getDisplacementsAtTime("face", local, post, 10.25f);
    EXPECT_EQ(local, f.face->getLocalDisplacements());
    EXPECT_EQ(post, (std::vector<glm::vec2>{{7, 7}})) << "post field was off: output untouched";

    glm::vec2 localOffset, globalOffset, scale;
    // Even at 10.9, close to frame 11, the warp comes from frame 10.
    f.uvCache.getUvWarpAtTime(f.face.get(), localOffset, globalOffset, scale, 10.9f);
    EXPECT_EQ(localOffset, glm::vec2(4, 0));
    EXPECT_EQ(scale, glm::vec2(1, 4));
    rigtest::regionBuffers otherBuffers({{0, 0, 0}});
    std::unique_ptr<meshRenderRegion> stranger(otherBuffers.makeRegion("stranger"));
    f.uvCache.getUvWarpAtTime(stranger.get(), localOffset, globalOffset, scale, 10.0f);
    // A scale of (-1, -1) is the answer when the cache has nothing for the region.
    EXPECT_EQ(scale, glm::vec2(-1, -1));

    float opacity = -1;
    f.opacityCache.getOpacityAtTime(f.face.get(), opacity, 10.9f);
    EXPECT_EQ(opacity, 4.0f);
}

TEST(MeshCaches, NotReadyFramesChangeNothing)
{
    cacheFixture f;
    f.initAll(0, 20);
    f.storePose(10, 4.0f);
    f.scramble();
    // Only frame 10 is stored, and time 10.5 also needs frame 11.
    f.applyAll(10.5f);

    EXPECT_EQ(f.hip.getWorldStartPt(), pt(-50, -50));
    EXPECT_EQ(f.face->getLocalDisplacements()[0], glm::vec2(-9, -9));
    // Warp and tint would use frame 10 only, which is stored, yet they are held back too because
    // frame 11 is not ready.
    EXPECT_EQ(f.face->getUvWarpLocalOffset(), glm::vec2(-9, -9));
    EXPECT_EQ(f.face->getOpacity(), -9.0f);

    const auto [start, end] = f.boneCache.interpolateBoneAtTime("hip", 10.5f);
    // A failed bone reading returns zeros in all four components, and a failed opacity reading
    // below leaves the caller's value as it was.
    EXPECT_EQ(start, glm::vec4(0.0f));
    EXPECT_EQ(end, glm::vec4(0.0f));
    glm::vec2 localOffset, globalOffset, scale;
    f.uvCache.getUvWarpAtTime(f.face.get(), localOffset, globalOffset, scale, 10.5f);
    EXPECT_EQ(scale, glm::vec2(-1, -1));
    float opacity = -1;
    f.opacityCache.getOpacityAtTime(f.face.get(), opacity, 10.5f);
    EXPECT_EQ(opacity, -1.0f);

    // A manager never given a range ignores stores and reads alike.
    meshBoneCacheManager empty;
    empty.storeFrame(3, f.bones);
    empty.applyAtTime(f.bones, 3.0f);
    EXPECT_EQ(f.hip.getWorldStartPt(), pt(-50, -50));
    // Having no frames counts as not ready, rather than as ready because nothing is lacking.
    EXPECT_FALSE(empty.isAllReady());
}

TEST(MeshCaches, TimesOutsideTheRangeClampToItsEnds)
{
    cacheFixture f;
    // The range does not start at 0, so a mix-up of frame numbers and slot indices would show.
    f.initAll(10, 12);
    f.storePose(10, 1.0f);
    f.storePose(11, 2.0f);
    f.storePose(12, 3.0f);

    struct clampCase {
        float time;
        float expected;
    };
    // The huge times do not fit in an int32_t, so they have to be clamped before any conversion to
    // an integer. Time 11.5 lies inside the range and blends 2 and 3 into 2.5.
    const clampCase cases[] = {{15.5f, 3}, {1e30f, 3}, {3.25f, 1}, {-1e30f, 1}, {11.5f, 2.5f}};
    for (const clampCase& c : cases) {
        f.scramble();
        f.applyAll(c.time);
        EXPECT_EQ(f.hip.getWorldStartPt(), pt(c.expected, 0)) << c.time;
        EXPECT_EQ(f.face->getLocalDisplacements()[0], glm::vec2(c.expected, 0)) << c.time;
    }
    // The result is a slot index: 40 clamps to frame 12, which is slot 2.
    EXPECT_EQ(f.boneCache.frameIndexForTime(40), 2);
    EXPECT_EQ(f.boneCache.frameIndexForTime(-40), 0);

    f.scramble();
    // NaN compares false with both ends of the range, so an ordinary clamp does not catch it.
    // Nothing may be applied.
    f.applyAll(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.hip.getWorldStartPt(), pt(-50, -50));
}

TEST(MeshCaches, AllReadyLatchesUntilTheNextRange)
{
    cacheFixture f;
    f.boneCache.initFrameRange(0, 2);
    f.boneCache.storeFrame(0, f.bones);
    f.boneCache.storeFrame(1, f.bones);
    EXPECT_FALSE(f.boneCache.isAllReady());
    f.boneCache.storeFrame(2, f.bones);
    EXPECT_TRUE(f.boneCache.isAllReady());
    // Storing a frame again does not take readiness away.
    f.boneCache.storeFrame(1, f.bones);
    EXPECT_TRUE(f.boneCache.isAllReady());

    f.boneCache.initFrameRange(0, 3);
    EXPECT_FALSE(f.boneCache.isAllReady());
    EXPECT_EQ(f.boneCache.getFrameCaches().size(), 4u);
    // Frame 0 was stored under the old range, but its entries must not show up under the new one.
    EXPECT_TRUE(f.boneCache.getFrameCaches()[0].empty());
    // Readiness can be set without storing anything, for code that fills the slots directly.
    f.boneCache.markAllFramesReady();
    EXPECT_TRUE(f.boneCache.isAllReady());

    // An end before the start leaves no slots, and the readiness set just before is gone as well.
    f.boneCache.initFrameRange(5, 4);
    EXPECT_TRUE(f.boneCache.getFrameCaches().empty());
    EXPECT_FALSE(f.boneCache.isAllReady());
}

TEST(MeshCaches, MismatchedFramesAreNotReadPastTheShorterOne)
{
    cacheFixture f;
    f.initAll(0, 20);
    f.storePose(10, 4.0f);
    // Frame 11 holds one bone only, and a shorter displacement field.
    std::unordered_map<std::string, meshBone*> oneBone{{"hip", &f.hip}};
    f.hip.setWorldStartPt(pt(8, 0));
    f.boneCache.storeFrame(11, oneBone);
    // Two displacements here against three in frame 10, so the last one has no partner to blend
    // with.
    f.face->getLocalDisplacements() = {{8, 0}, {0, 8}};
    f.displacementCache.storeFrame(11, f.regions);

    // Which bone comes second depends on the iteration order of the unordered_map, so the name is
    // read from the slot. Frame 11 has no second entry at all.
    const std::string secondName = f.boneCache.getFrameCaches()[10][1].name;
    const auto [start, end] = f.boneCache.interpolateBoneAtTime(secondName, 10.5f);
    EXPECT_EQ(start, f.boneCache.getFrameCaches()[10][1].worldStartPt)
        << "no ceil entry: the floor one stands";
    // Nothing is compared here. The call itself has to get through two entries on one side and one
    // on the other without reading past the shorter slot.
    f.boneCache.applyAtTime(f.bones, 10.5f);

    f.face->setUseLocalDisplacements(true);
    f.face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
    f.displacementCache.applyAtTime(f.regions, 10.5f);
    // Applying fields of different lengths zeroes the region's field at its full length, so no -9
    // stays behind. The getter below treats the same frames differently.
    EXPECT_EQ(f.face->getLocalDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));

    std::vector<glm::vec2> local, post;
    f.displacementCache.getDisplacementsAtTime("face", local, post, 10.5f);
    // The first two entries are halfway between 4 and 8. The third exists only in frame 10 and
    // keeps its value.
    EXPECT_EQ(local, (std::vector<glm::vec2>{{6, 0}, {0, 6}, {4, 4}}));
}

TEST(MeshCaches, FieldSwitchedOffWhenBakedAppliesAsZeros)
{
    cacheFixture f;
    f.initAll(0, 20);
    f.face->setUseLocalDisplacements(false);
    f.storePose(10, 4.0f);
    f.storePose(11, 8.0f);
    // The field is switched on again only after the bake, so the region wants displacements the
    // cache does not hold.
    f.face->setUseLocalDisplacements(true);
    f.face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
    f.displacementCache.applyAtTime(f.regions, 10.0f);
    // Zeros are written instead of leaving the field alone; otherwise the old -9 values would
    // still deform the region.
    EXPECT_EQ(f.face->getLocalDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));

    f.face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
    // The call for a single region must follow the same rule.
    f.displacementCache.applyRegionAtTime("face", f.face.get(), 10.0f);
    EXPECT_EQ(f.face->getLocalDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));
}

TEST(MeshCaches, CopiesCarryTheFramesAndStayIndependent)
{
    cacheFixture f;
    f.initAll(0, 1);
    f.storePose(0, 2.0f);
    f.storePose(1, 6.0f);
    ASSERT_TRUE(f.boneCache.isAllReady());

    meshBoneCacheManager copy(f.boneCache);
    meshDisplacementCacheManager displacementCopy;
    // The bone cache was copied by construction and this one by assignment, so both ways are
    // covered.
    displacementCopy = f.displacementCache;
    // Clears the originals. The copies must keep their two frames, and hip at 0.5 is then (2 + 6)
    // / 2 = 4.
    f.initAll(0, 5);

    EXPECT_TRUE(copy.isAllReady());
    EXPECT_EQ(copy.getEndTime(), 1);
    EXPECT_EQ(copy.interpolateBoneAtTime("hip", 0.5f).first, pt(4, 0));
    std::vector<glm::vec2> local, post;
    displacementCopy.getLocalDisplacementsAtTime("face", local, 1.0f);
    EXPECT_EQ(local[2], glm::vec2(6, 6));
    EXPECT_FALSE(f.boneCache.isAllReady());
}

// The player's way: entries resolved once per slot against lists of names, applied into flat
// arrays and a region list by position; slots that change are resolved again.
TEST(MeshCaches, AppliesByPositionAsByName)
{
    cacheFixture f;
    f.initAll(0, 20);
    f.storePose(10, 4.0f);
    f.storePose(11, 8.0f);

    // Each name is mapped to its position in the flat arrays. "absent" has a position but no cache
    // entry, so its place must keep the initial (-1, -1).
    const cacheNameIndex boneNames{{"hip", 0}, {"knee", 1}, {"absent", 2}};
    const cacheNameIndex regionNames{{"face", 0}, {"hand", 1}};
    const std::vector<meshRenderRegion*> regionList{f.face.get(), f.hand.get()};
    std::vector<glm::vec4> starts(3, pt(-1, -1)), ends(3, pt(-1, -1));
    // These live across calls, since entries are resolved once per slot and then reused. Each
    // cache gets its own, because the caches hold different entries.
    cacheSlotTargets boneTargets, displacementTargets, uvTargets, opacityTargets;
    auto applyByPosition = [&](float time) {
        f.boneCache.applyAtTime(boneTargets, boneNames, starts.data(), ends.data(), time);
        f.displacementCache.applyAtTime(displacementTargets, regionNames, regionList, time);
        f.uvCache.applyAtTime(uvTargets, regionNames, regionList, time);
        f.opacityCache.applyAtTime(opacityTargets, regionNames, regionList, time);
    };

    f.scramble();
    applyByPosition(10.25f);
    EXPECT_EQ(starts[0], pt(5, 0));
    EXPECT_EQ(ends[1], pt(10, 0));
    EXPECT_EQ(starts[2], pt(-1, -1)) << "a name the cache does not hold is left alone";
    EXPECT_EQ(f.face->getLocalDisplacements(), (std::vector<glm::vec2>{{5, 0}, {0, 5}, {5, 5}}));
    EXPECT_EQ(f.face->getUvWarpLocalOffset(), glm::vec2(4, 0));
    EXPECT_EQ(f.face->getRed(), 5.0f);
    EXPECT_EQ(f.hand->getUvWarpScale(), glm::vec2(1, 1));

    // Slots stored again, whose entries a filler then reordered, are read afresh.
    f.storePose(10, 0.0f);
    // The range starts at 0, so the slot indices equal the frame numbers here.
    for (int32_t slot : {10, 11}) {
        std::vector<meshBoneCache>& entries = f.boneCache.getFrameCaches()[size_t(slot)];
        std::reverse(entries.begin(), entries.end());
    }
    applyByPosition(10.5f);
    // Halfway between the new 0 of frame 10 and the 8 of frame 11. Positions remembered from
    // before the reversal would swap hip and knee.
    EXPECT_EQ(starts[0], pt(4, 0));
    EXPECT_EQ(starts[1], pt(0, 4));
    EXPECT_EQ(f.face->getOpacity(), 0.0f);

    // Slots whose entries stand in different orders each keep their own positions.
    std::vector<meshBoneCache>& slot10 = f.boneCache.getFrameCaches()[10];
    // Only slot 10 is reversed this time, so the two slots now hold their entries in opposite
    // orders.
    std::reverse(slot10.begin(), slot10.end());
    for (float time : {10.0f, 11.0f}) {
        applyByPosition(time);
        // At whole times a single frame decides the result, 0 for frame 10 and 8 for frame 11, so
        // a position taken from the other slot would show.
        const float pose = time == 10.0f ? 0.0f : 8.0f;
        EXPECT_EQ(starts[0], pt(pose, 0)) << time;
        EXPECT_EQ(starts[1], pt(0, pose)) << time;
    }
}

// A rebake stores into the storage of the last bake's slots: what it leaves must be what a
// fresh cache holds, whatever the slots held before (more entries, fields since switched off,
// a frame stored twice).
TEST(MeshCaches, ARebakeHoldsWhatAFreshCacheHolds)
{
    // Both fixtures run exactly these steps, so the only difference between them is what the slots
    // held before.
    const auto secondBake = [](cacheFixture& f) {
        f.initAll(0, 1);
        // From here both fixtures' bones and regions are in the same state.
        f.storePose(0, 1.0f);
        f.face->setUseLocalDisplacements(false);
        f.hand->setUseLocalDisplacements(true);
        f.hand->getLocalDisplacements() = {{1, 2}};
        std::unordered_map<std::string, meshBone*> oneBone{{"knee", &f.knee}};
        // Frame 0 already holds two bones from storePose, and storing one must leave one entry,
        // not an old second.
        f.boneCache.storeFrame(0, oneBone);
        // Overwrites the face's field, stored a moment ago, with the field switched off, and gives
        // the hand a shorter one.
        f.displacementCache.storeFrame(0, f.regions);
        f.face->setUseLocalDisplacements(true);
        f.storePose(1, 3.0f);
        // The second store of the same frame must replace the first, leaving the values of 5.
        f.storePose(1, 5.0f);
    };
    cacheFixture reused, fresh;
    reused.initAll(0, 3);
    // The first bake is larger in every way that matters here: more frames, post fields on the
    // hand, and values from 20 up that the second bake never uses.
    for (int frame = 0; frame <= 3; ++frame) {
        reused.hand->setUsePostDisplacements(true);
        reused.hand->getPostDisplacements() = {{9, 9}, {9, 9}, {9, 9}};
        reused.storePose(frame, 20.0f + float(frame));
    }
    // Returns the hand to the switch state of the fresh fixture before both run the same bake.
    reused.hand->setUsePostDisplacements(false);
    secondBake(reused);
    secondBake(fresh);

    for (int frame = 0; frame <= 1; ++frame) {
        SCOPED_TRACE(frame);
        const auto& bones = reused.boneCache.getFrameCaches()[frame];
        const auto& freshBones = fresh.boneCache.getFrameCaches()[frame];
        // The loop indexes both lists with one counter, so a difference in size has to stop the
        // test first.
        ASSERT_EQ(bones.size(), freshBones.size());
        for (size_t k = 0; k < bones.size(); ++k) {
            EXPECT_EQ(bones[k].name, freshBones[k].name);
            EXPECT_EQ(bones[k].worldStartPt, freshBones[k].worldStartPt);
            EXPECT_EQ(bones[k].worldEndPt, freshBones[k].worldEndPt);
        }
        const auto& fields = reused.displacementCache.getFrameCaches()[frame];
        const auto& freshFields = fresh.displacementCache.getFrameCaches()[frame];
        ASSERT_EQ(fields.size(), freshFields.size());
        for (size_t k = 0; k < fields.size(); ++k) {
            EXPECT_EQ(fields[k].name, freshFields[k].name);
            EXPECT_EQ(fields[k].localDisplacements, freshFields[k].localDisplacements);
            EXPECT_EQ(fields[k].postDisplacements, freshFields[k].postDisplacements);
        }
        const auto& tints = reused.opacityCache.getFrameCaches()[frame];
        const auto& freshTints = fresh.opacityCache.getFrameCaches()[frame];
        ASSERT_EQ(tints.size(), freshTints.size());
        for (size_t k = 0; k < tints.size(); ++k) {
            EXPECT_EQ(tints[k].name, freshTints[k].name);
            EXPECT_EQ(tints[k].opacity, freshTints[k].opacity);
            EXPECT_EQ(tints[k].red, freshTints[k].red);
        }
    }
    // The first bake had four slots, and the new range must leave two.
    EXPECT_EQ(reused.boneCache.getFrameCaches().size(), 2u);
    EXPECT_EQ(reused.boneCache.getFrameCaches()[0].size(), 1u);
}

// Readers applying by position on several threads while another thread bakes the caches over
// and over: every reading is one whole bake (bake k stores the value k at both frames) or
// nothing, never part of one bake and part of another or a half-stored slot. Once a bake is
// whole the readers take the frames without the lock, and each rebake takes them back.
TEST(MeshCaches, ReadersDuringRebakesSeeWholeFrames)
{
    cacheFixture baked;
    baked.initAll(0, 1);
    baked.storePose(0, 1.0f);
    baked.storePose(1, 1.0f);

    constexpr int kReaders = 3;
    constexpr int kBakes = 200;
    const cacheNameIndex boneNames{{"hip", 0}, {"knee", 1}};
    const cacheNameIndex regionNames{{"face", 0}, {"hand", 1}};
    std::mutex progressMutex;
    std::condition_variable progressed;
    std::vector<int> readsDone(kReaders, 0);
    std::atomic<bool> stop{false};
    // A reader is the only writer of its own entry, so its loop may check it without the lock. The
    // baking thread looks at it under progressMutex or after the join.
    std::vector<std::string> faults(kReaders);

    auto reader = [&](int r) {
        // Each reader applies into bones, regions and targets of its own, so the baked caches are
        // the only rig data the threads share.
        cacheFixture own;
        const std::vector<meshRenderRegion*> regionList{own.face.get(), own.hand.get()};
        cacheSlotTargets boneTargets, displacementTargets, uvTargets, opacityTargets;
        std::vector<glm::vec4> starts(2), ends(2);
        while (!stop.load() && faults[r].empty()) {
            // Reset on each pass, so whatever is found afterwards comes from this reading and not
            // from the one before.
            starts.assign(2, pt(-1, -1));
            ends.assign(2, pt(-1, -1));
            own.scramble();
            // Time 0.5 needs both frames, so a reading that falls between the two stores of a
            // rebake finds one not ready and must change nothing.
            baked.boneCache.applyAtTime(boneTargets, boneNames, starts.data(), ends.data(), 0.5f);
            baked.displacementCache.applyAtTime(displacementTargets, regionNames, regionList, 0.5f);
            baked.uvCache.applyAtTime(uvTargets, regionNames, regionList, 0.5f);
            baked.opacityCache.applyAtTime(opacityTargets, regionNames, regionList, 0.5f);

            // The value is recovered from one point, and the other points have to fit the pose
            // storePose makes from it. Each cache is judged by itself, since the four calls above
            // may meet different bakes.
            const float v = starts[0].x;
            const bool bonesWhole = (starts[0] == pt(-1, -1) && ends[0] == pt(-1, -1) && starts[1] == pt(-1, -1)) ||
                                    (v >= 1.0f && ends[0] == pt(v, 1) && starts[1] == pt(0, v) && ends[1] == pt(2 * v, 0));
            const std::vector<glm::vec2>& local = own.face->getLocalDisplacements();
            const float d = local[0].x;
            const bool fieldWhole = d == -9.0f ? local == std::vector<glm::vec2>(3, glm::vec2(-9, -9))
                                               : local == std::vector<glm::vec2>{{d, 0}, {0, d}, {d, d}};
            const float u = own.face->getUvWarpLocalOffset().x;
            // The scramble does not reset the warp scale, so it is compared only when the offset
            // shows that a warp was applied.
            const bool warpWhole = u == -9.0f || own.face->getUvWarpScale() == glm::vec2(1, u);
            const float o = own.face->getOpacity();
            const bool tintWhole = o == -9.0f || own.face->getRed() == o + 1.0f;
            // The lock covers only the shared counters and messages. Taking it around the cache
            // calls would keep the readers from overlapping.
            std::lock_guard<std::mutex> lock(progressMutex);
            if (!bonesWhole || !fieldWhole || !warpWhole || !tintWhole) {
                faults[r] = "bones " + std::to_string(bonesWhole) + ", field " + std::to_string(fieldWhole) +
                            ", warp " + std::to_string(warpWhole) + ", tint " + std::to_string(tintWhole);
            }
            ++readsDone[size_t(r)];
            progressed.notify_all();
        }
    };
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back(reader, r);
    }

    // Each rebake waits until every reader has read again, so bakes and reads interleave.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Turns false when the wait below times out, which ends the bakes instead of hanging the test.
    bool kept = true;
    for (int k = 2; k <= kBakes && kept; ++k) {
        std::vector<int> before;
        {
            std::lock_guard<std::mutex> lock(progressMutex);
            before = readsDone;
        }
        baked.initAll(0, 1);
        baked.storePose(0, float(k));
        baked.storePose(1, float(k));
        std::unique_lock<std::mutex> lock(progressMutex);
        // The wait gives up the mutex while it sleeps, so the readers can go on counting.
        kept = progressed.wait_until(lock, deadline, [&] {
            for (int r = 0; r < kReaders; ++r) {
                // The first new count may belong to a reading that began before the counts were
                // copied; the second cannot. A reader that found a fault has left its loop and
                // will not count again, so it is not waited for.
                if (readsDone[size_t(r)] < before[size_t(r)] + 2 && faults[size_t(r)].empty()) return false;
            }
            return true;
        });
    }
    // Must be set before the joins, as the readers loop until they see it. After the joins, faults
    // can be read without the lock.
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_TRUE(kept) << "the readers stopped reading";
    for (int r = 0; r < kReaders; ++r) {
        EXPECT_EQ(faults[size_t(r)], "") << "reader " << r;
    }

    // The last bake is whole: a reading publishes it, and a store takes it back.
    cacheSlotTargets targets;
    std::vector<glm::vec4> starts(2), ends(2);
    // Storing the last bake did not by itself have to publish it; the state is checked after a
    // reading for that reason.
    baked.boneCache.applyAtTime(targets, boneNames, starts.data(), ends.data(), 0.0f);
    EXPECT_TRUE(baked.boneCache.isPublished());
    EXPECT_EQ(starts[0], pt(kBakes, 0));
    baked.boneCache.storeFrame(0, baked.bones);
    EXPECT_FALSE(baked.boneCache.isPublished());
}

// A cache whose frames a reader holds published is changed through a copy: what the reader
// read before stays as it was, and its next reading gets the change.
TEST(MeshCaches, ChangesToPublishedFramesLeaveHeldFramesWhole)
{
    cacheFixture f;
    f.initAll(0, 1);
    f.storePose(0, 2.0f);
    f.storePose(1, 4.0f);
    const cacheNameIndex boneNames{{"hip", 0}, {"knee", 1}};
    cacheSlotTargets targets;
    std::vector<glm::vec4> starts(2), ends(2);
    f.boneCache.applyAtTime(targets, boneNames, starts.data(), ends.data(), 0.5f);
    ASSERT_TRUE(f.boneCache.isPublished());
    // std::as_const selects the const getter, which leaves the frames published. The pointer leads
    // into those frames and is read only up to the next applyAtTime.
    const std::vector<meshBoneCache>* held = &std::as_const(f.boneCache).getFrameCaches()[0];
    const glm::vec4 heldStart = (*held)[0].worldStartPt;

    // A filler edits the frames directly: the published ones are not touched.
    std::vector<meshBoneCache>& slot = f.boneCache.getFrameCaches()[0];
    // A different address shows that the mutable getter handed out a copy instead of the frames
    // being held.
    EXPECT_NE(&slot, held);
    for (meshBoneCache& entry : slot) {
        // Shifting every entry by 100 makes the edited frames easy to tell from the held ones.
        entry.worldStartPt += glm::vec4(100, 0, 0, 0);
    }
    EXPECT_EQ((*held)[0].worldStartPt, heldStart);
    EXPECT_FALSE(f.boneCache.isPublished());

    f.boneCache.applyAtTime(targets, boneNames, starts.data(), ends.data(), 0.0f);
    EXPECT_TRUE(f.boneCache.isPublished());
    // Frame 0 was stored with v = 2: the hip's start (2, 0) becomes (102, 0) and the knee's (0, 2)
    // becomes (100, 2). The targets resolved against the old frames must not bring the old values
    // back.
    EXPECT_EQ(starts[0], pt(102, 0));
    EXPECT_EQ(starts[1], pt(100, 2));
}
