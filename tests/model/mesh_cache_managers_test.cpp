#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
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
    std::unordered_map<std::string, meshBone*> bones{{"hip", &hip}, {"knee", &knee}};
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
        face->setUseLocalDisplacements(true);
        face->setUseUvWarp(true);
    }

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
        hip.setWorldStartPt(pt(v, 0));
        hip.setWorldEndPt(pt(v, 1));
        knee.setWorldStartPt(pt(0, v));
        knee.setWorldEndPt(pt(2 * v, 0));
        face->getLocalDisplacements() = {{v, 0}, {0, v}, {v, v}};
        face->setUvWarpLocalOffset({v, 0});
        face->setUvWarpScale({1, v});
        face->setUvLevel(int32_t(v) % 2);
        face->setOpacity(v);
        face->setRed(v + 1);
        boneCache.storeFrame(frame, bones);
        displacementCache.storeFrame(frame, regions);
        uvCache.storeFrame(frame, regions);
        opacityCache.storeFrame(frame, regions);
    }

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
    EXPECT_EQ(f.hip.getWorldEndPt(), pt(5, 1));
    EXPECT_EQ(f.knee.getWorldEndPt(), pt(10, 0));
    EXPECT_EQ(f.face->getLocalDisplacements(), (std::vector<glm::vec2>{{5, 0}, {0, 5}, {5, 5}}));
    EXPECT_EQ(f.face->getUvWarpLocalOffset(), glm::vec2(4, 0));
    EXPECT_EQ(f.face->getUvWarpScale(), glm::vec2(1, 4));
    EXPECT_EQ(f.face->getUvLevel(), 0);
    EXPECT_EQ(f.face->getOpacity(), 4.0f);
    EXPECT_EQ(f.face->getRed(), 5.0f);
    // The hand's warp is off in the region and in the cache: left alone.
    EXPECT_EQ(f.hand->getUvWarpScale(), glm::vec2(1, 1));

    const auto [start, end] = f.boneCache.interpolateBoneAtTime("knee", 10.25f);
    EXPECT_EQ(start, pt(0, 5));
    EXPECT_EQ(end, pt(10, 0));

    std::vector<glm::vec2> local, post{{7, 7}};
    f.displacementCache.getDisplacementsAtTime("face", local, post, 10.25f);
    EXPECT_EQ(local, f.face->getLocalDisplacements());
    EXPECT_EQ(post, (std::vector<glm::vec2>{{7, 7}})) << "post field was off: output untouched";

    glm::vec2 localOffset, globalOffset, scale;
    f.uvCache.getUvWarpAtTime(f.face.get(), localOffset, globalOffset, scale, 10.9f);
    EXPECT_EQ(localOffset, glm::vec2(4, 0));
    EXPECT_EQ(scale, glm::vec2(1, 4));
    rigtest::regionBuffers otherBuffers({{0, 0, 0}});
    std::unique_ptr<meshRenderRegion> stranger(otherBuffers.makeRegion("stranger"));
    f.uvCache.getUvWarpAtTime(stranger.get(), localOffset, globalOffset, scale, 10.0f);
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
    f.applyAll(10.5f);

    EXPECT_EQ(f.hip.getWorldStartPt(), pt(-50, -50));
    EXPECT_EQ(f.face->getLocalDisplacements()[0], glm::vec2(-9, -9));
    EXPECT_EQ(f.face->getUvWarpLocalOffset(), glm::vec2(-9, -9));
    EXPECT_EQ(f.face->getOpacity(), -9.0f);

    const auto [start, end] = f.boneCache.interpolateBoneAtTime("hip", 10.5f);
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
    EXPECT_FALSE(empty.isAllReady());
}

TEST(MeshCaches, TimesOutsideTheRangeClampToItsEnds)
{
    cacheFixture f;
    f.initAll(10, 12);
    f.storePose(10, 1.0f);
    f.storePose(11, 2.0f);
    f.storePose(12, 3.0f);

    struct clampCase {
        float time;
        float expected;
    };
    const clampCase cases[] = {{15.5f, 3}, {1e30f, 3}, {3.25f, 1}, {-1e30f, 1}, {11.5f, 2.5f}};
    for (const clampCase& c : cases) {
        f.scramble();
        f.applyAll(c.time);
        EXPECT_EQ(f.hip.getWorldStartPt(), pt(c.expected, 0)) << c.time;
        EXPECT_EQ(f.face->getLocalDisplacements()[0], glm::vec2(c.expected, 0)) << c.time;
    }
    EXPECT_EQ(f.boneCache.frameIndexForTime(40), 2);
    EXPECT_EQ(f.boneCache.frameIndexForTime(-40), 0);

    f.scramble();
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
    f.boneCache.storeFrame(1, f.bones);
    EXPECT_TRUE(f.boneCache.isAllReady());

    f.boneCache.initFrameRange(0, 3);
    EXPECT_FALSE(f.boneCache.isAllReady());
    EXPECT_EQ(f.boneCache.getFrameCaches().size(), 4u);
    EXPECT_TRUE(f.boneCache.getFrameCaches()[0].empty());
    f.boneCache.markAllFramesReady();
    EXPECT_TRUE(f.boneCache.isAllReady());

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
    f.face->getLocalDisplacements() = {{8, 0}, {0, 8}};
    f.displacementCache.storeFrame(11, f.regions);

    const std::string secondName = f.boneCache.getFrameCaches()[10][1].name;
    const auto [start, end] = f.boneCache.interpolateBoneAtTime(secondName, 10.5f);
    EXPECT_EQ(start, f.boneCache.getFrameCaches()[10][1].worldStartPt)
        << "no ceil entry: the floor one stands";
    f.boneCache.applyAtTime(f.bones, 10.5f);

    f.face->setUseLocalDisplacements(true);
    f.face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
    f.displacementCache.applyAtTime(f.regions, 10.5f);
    EXPECT_EQ(f.face->getLocalDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));

    std::vector<glm::vec2> local, post;
    f.displacementCache.getDisplacementsAtTime("face", local, post, 10.5f);
    EXPECT_EQ(local, (std::vector<glm::vec2>{{6, 0}, {0, 6}, {4, 4}}));
}

TEST(MeshCaches, FieldSwitchedOffWhenBakedAppliesAsZeros)
{
    cacheFixture f;
    f.initAll(0, 20);
    f.face->setUseLocalDisplacements(false);
    f.storePose(10, 4.0f);
    f.storePose(11, 8.0f);
    f.face->setUseLocalDisplacements(true);
    f.face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
    f.displacementCache.applyAtTime(f.regions, 10.0f);
    EXPECT_EQ(f.face->getLocalDisplacements(), std::vector<glm::vec2>(3, glm::vec2(0)));

    f.face->getLocalDisplacements() = {{-9, -9}, {-9, -9}, {-9, -9}};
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
    displacementCopy = f.displacementCache;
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

    const cacheNameIndex boneNames{{"hip", 0}, {"knee", 1}, {"absent", 2}};
    const cacheNameIndex regionNames{{"face", 0}, {"hand", 1}};
    const std::vector<meshRenderRegion*> regionList{f.face.get(), f.hand.get()};
    std::vector<glm::vec4> starts(3, pt(-1, -1)), ends(3, pt(-1, -1));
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
    for (int32_t slot : {10, 11}) {
        std::vector<meshBoneCache>& entries = f.boneCache.getFrameCaches()[size_t(slot)];
        std::reverse(entries.begin(), entries.end());
    }
    applyByPosition(10.5f);
    EXPECT_EQ(starts[0], pt(4, 0));
    EXPECT_EQ(starts[1], pt(0, 4));
    EXPECT_EQ(f.face->getOpacity(), 0.0f);

    // Slots whose entries stand in different orders each keep their own positions.
    std::vector<meshBoneCache>& slot10 = f.boneCache.getFrameCaches()[10];
    std::reverse(slot10.begin(), slot10.end());
    for (float time : {10.0f, 11.0f}) {
        applyByPosition(time);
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
    const auto secondBake = [](cacheFixture& f) {
        f.initAll(0, 1);
        // From here both fixtures' bones and regions are in the same state.
        f.storePose(0, 1.0f);
        f.face->setUseLocalDisplacements(false);
        f.hand->setUseLocalDisplacements(true);
        f.hand->getLocalDisplacements() = {{1, 2}};
        std::unordered_map<std::string, meshBone*> oneBone{{"knee", &f.knee}};
        f.boneCache.storeFrame(0, oneBone);
        f.displacementCache.storeFrame(0, f.regions);
        f.face->setUseLocalDisplacements(true);
        f.storePose(1, 3.0f);
        f.storePose(1, 5.0f);
    };
    cacheFixture reused, fresh;
    reused.initAll(0, 3);
    for (int frame = 0; frame <= 3; ++frame) {
        reused.hand->setUsePostDisplacements(true);
        reused.hand->getPostDisplacements() = {{9, 9}, {9, 9}, {9, 9}};
        reused.storePose(frame, 20.0f + float(frame));
    }
    reused.hand->setUsePostDisplacements(false);
    secondBake(reused);
    secondBake(fresh);

    for (int frame = 0; frame <= 1; ++frame) {
        SCOPED_TRACE(frame);
        const auto& bones = reused.boneCache.getFrameCaches()[frame];
        const auto& freshBones = fresh.boneCache.getFrameCaches()[frame];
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
    EXPECT_EQ(reused.boneCache.getFrameCaches().size(), 2u);
    EXPECT_EQ(reused.boneCache.getFrameCaches()[0].size(), 1u);
}
