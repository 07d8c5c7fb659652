#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "model/cache_hash.h"
#include "model/mesh_cache_managers.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/keyed_curve.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/stepped_motor_manager.h"
#include "platform/dispatch.h"
#include "support/region_set.h"
#include "support/wait_until.h"

using bonetest::keyedCurve;
using bonetest::ramp;
using glm::vec2;
using glm::vec3;
using glm::vec4;
using tvk::test::regionSet;

namespace {

// What every stage did, in order, shared by the stepped managers and the motors below.
struct stageLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(lines, {});
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.size();
    }
};

// Stands in for the UV, opacity, force-field and controller managers: logs its calls and
// hands each step to an optional action, with the frame it steps.
class recordingManager : public steppedMotorManager {
public:
    recordingManager(std::string label, stageLog& log) : label(std::move(label)), log(log) {}

    void runStep() override
    {
        log.add(label);
        if (onStep) onStep(startFrame + steps);
        ++steps;
        time += step;
    }
    void dataReadBack(const rapidjson::Value&, const rapidjson::Value&) override {}
    void dataWrite(rapidjson::Document&) override {}
    void resetAllToTime(float t) override
    {
        log.add("reset " + label);
        time = t;
        startFrame = int(t);
        steps = 0;
    }

    std::string label;
    stageLog& log;
    std::function<void(int frame)> onStep;
    int startFrame = 0;
    int steps = 0;
};

// Shifts every point of its region by its "shift" curve along x, and logs the run.
class shiftTestMotor : public meshDeformMotor {
public:
    explicit shiftTestMotor(stageLog* log = nullptr, bool physics = false) : log(log), physics(physics)
    {
        updateCallbacks["shift"] = [this](basicInterpolator* curve) { shift = curve->value; };
    }

    void runMotor() override
    {
        if (log) log->add("deform");
        for (vec2& d : getRegion()->getLocalDisplacements())
            d += vec2(shift, 0.0f);
        useLocalDisplacementsOnly();
    }
    bool isPhysicsMotor() const override { return physics; }

    float shift = 0.0f;
    stageLog* log;
    bool physics;
};

// A clip: the small rig r -> a -> b with a bend motor on a, b (10 degrees a frame), two
// regions "left" and "right" with a shift motor each (1 and 2 units a frame), and the four
// stepped managers, which write the frame into the regions' UV warp and opacity.
class bakeClipTest : public bonetest::smallRigTest {
protected:
    void SetUp() override
    {
        bonetest::smallRigTest::SetUp();
        set.add("left", 1, regionSet::gridPts(2, 2, vec2(0, 0), 1.0f), regionSet::gridTris(2, 2));
        set.add("right", 2, regionSet::gridPts(2, 2, vec2(5, 0), 1.0f), regionSet::gridTris(2, 2));
        set.build();
        for (meshRenderRegion* region : set.all()) {
            regions[region->getName()] = region;
            region->setUseUvWarp(true);
        }
        for (meshBone* bone : r->getAllChildren())
            bones[bone->getName()] = bone;

        bend = new bonetest::testBendMotor(false, 1, nullptr);
        bend->setName("bend");
        ASSERT_TRUE(bend->setBoneChain({a, b}));
        bend->setInterpolator("bend", keyedCurve(ramp(kFrames, 10.0f)));
        boneMotors.addMotor(bend);

        for (int k = 0; k < 2; ++k) {
            auto* motor = new shiftTestMotor(&log);
            motor->setName(k == 0 ? "shift_left" : "shift_right");
            motor->installOnRegion(&set[k], &bones);
            motor->setInterpolator("shift", keyedCurve(ramp(kFrames, float(k + 1))));
            deformMotors.addMotor(motor);
        }

        uv.onStep = [this](int frame) {
            for (meshRenderRegion* region : set.all())
                region->setUvWarpLocalOffset(vec2(float(frame), 0.0f));
        };
        opacity.onStep = [this](int frame) {
            for (meshRenderRegion* region : set.all())
                region->setOpacity(100.0f - float(frame));
        };
    }

    void bake(int start, int end, meshWarpMotorManager* warp = nullptr)
    {
        meshBoneUtil::computeAnimationCaches(start, end, &boneCache, &boneMotors, &displacementCache,
                                             &uvWarpCache, &opacityCache, &deformMotors, &uv, warp, &opacity,
                                             &forces, &controllers, r, bones, regions, &times);
    }

    void recompute(int start, int end, bool synchronous)
    {
        meshBoneUtil::recomputeCaches(start, end, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                      &opacityCache, &deformMotors, &uv, nullptr, &opacity, &forces,
                                      &controllers, r, bones, regions, synchronous);
    }

    // Whether each cache marks the frame ready, as "bduo" letters (or '-').
    std::string readiness(int frame)
    {
        std::string out;
        out += boneCache.isFrameReady(frame) ? 'b' : '-';
        out += displacementCache.isFrameReady(frame) ? 'd' : '-';
        out += uvWarpCache.isFrameReady(frame) ? 'u' : '-';
        out += opacityCache.isFrameReady(frame) ? 'o' : '-';
        return out;
    }

    static bool waitUntil(const std::function<bool()>& done) { return tvk::test::waitUntil(done); }
    // Lets the baking thread that waits on it go on.
    static void open(std::atomic<bool>& gate)
    {
        gate = true;
        gate.notify_all();
    }

    static constexpr int kFrames = 40;
    regionSet set;
    meshBoneUtil::bakeBonesMap bones;
    meshBoneUtil::bakeRegionsMap regions;
    stageLog log;
    meshBonesMotorManager boneMotors;
    meshDeformMotorManager deformMotors;
    recordingManager uv{"uv", log}, opacity{"opacity", log}, forces{"forces", log},
        controllers{"controllers", log};
    bonetest::testBendMotor* bend = nullptr;
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    meshBoneUtil::cacheBakeTimes times;
};

TEST_F(bakeClipTest, StepsTheStagesInOrderAndStoresEveryFrameOfTheRange)
{
    bake(2, 5);

    std::vector<std::string> expected = {"reset uv", "reset opacity", "reset forces", "reset controllers"};
    for (int frame = 2; frame <= 5; ++frame)
        expected.insert(expected.end(), {"controllers", "forces", "deform", "deform", "uv", "opacity"});
    EXPECT_EQ(log.take(), expected);
    ASSERT_EQ(bend->seen.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(bend->seen[k], 10.0f * float(k + 2), 1e-3f) << "the bone motor sees frames 2..5";
    EXPECT_EQ(times.framesStored, 4);

    for (int frame = 2; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(readiness(frame), "bduo");
        const float angle = 10.0f * float(frame) * 0.017453292f;
        const auto [start, end] = boneCache.interpolateBoneAtTime("a", float(frame));
        EXPECT_NEAR(end.x, 1.0f + std::cos(angle), 1e-4f);
        EXPECT_NEAR(end.y, std::sin(angle), 1e-4f);
        // s, beside the chain, stays at rest.
        const auto [sStart, sEnd] = boneCache.interpolateBoneAtTime("s", float(frame));
        EXPECT_NEAR(glm::distance(sEnd, vec4(1, 1, 0, 1)), 0.0f, 1e-5f);

        std::vector<vec2> local, post;
        displacementCache.getDisplacementsAtTime("right", local, post, float(frame));
        ASSERT_EQ(local.size(), 4u);
        EXPECT_NEAR(local[3].x, 2.0f * float(frame), 1e-4f);
        EXPECT_EQ(local[3].y, 0.0f);
        EXPECT_TRUE(post.empty());

        vec2 localOffset, globalOffset, scale;
        uvWarpCache.getUvWarpAtTime(&set[0], localOffset, globalOffset, scale, float(frame));
        EXPECT_EQ(localOffset, vec2(float(frame), 0.0f));
        float alpha = 0.0f;
        opacityCache.getOpacityAtTime(&set[1], alpha, float(frame));
        EXPECT_FLOAT_EQ(alpha, 100.0f - float(frame));
    }
    EXPECT_FALSE(meshBoneUtil::isBaking());
}

TEST_F(bakeClipTest, RangeEdges)
{
    // A single frame stores exactly one frame in each cache.
    bake(7, 7);
    EXPECT_EQ(readiness(7), "bduo");
    EXPECT_EQ(boneCache.getFrameCaches().size(), 1u);
    EXPECT_EQ(opacityCache.getFrameCaches().size(), 1u);
    ASSERT_EQ(bend->seen.size(), 1u);
    EXPECT_NEAR(bend->seen[0], 70.0f, 1e-3f);

    // An empty range prepares the managers and empties the caches, but steps and stores nothing.
    log.take();
    bake(5, 4);
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"reset uv", "reset opacity", "reset forces", "reset controllers"}));
    EXPECT_TRUE(boneCache.getFrameCaches().empty());
    EXPECT_EQ(times.framesStored, 0);
}

TEST_F(bakeClipTest, StoppingLeavesTheFramesAlreadyStoredReady)
{
    // Another thread stops the bake while it steps frame 3.
    controllers.onStep = [](int frame) {
        if (frame == 3) std::thread(meshBoneUtil::stopCacheBake).join();
    };
    bake(0, 9);
    for (int frame = 0; frame <= 9; ++frame)
        EXPECT_EQ(readiness(frame), frame <= 3 ? "bduo" : "----") << frame;
    EXPECT_FALSE(meshBoneUtil::isBaking());

    // The next bake runs again to the end.
    controllers.onStep = nullptr;
    bake(0, 9);
    EXPECT_EQ(readiness(9), "bduo");
}

TEST_F(bakeClipTest, BackgroundBakeMatchesTheSynchronousOne)
{
    recompute(0, kFrames - 1, true);
    const auto syncBones = boneCache.getFrameCaches();
    const auto syncDisplacements = displacementCache.getFrameCaches();

    // The deform motors' parallel pass runs nested on the queue the bake itself runs on.
    recompute(0, kFrames - 1, false);
    ASSERT_TRUE(waitUntil([&] { return boneCache.isAllReady() && !meshBoneUtil::isBaking(); }));
    meshBoneUtil::cancelCacheBakes();

    ASSERT_EQ(boneCache.getFrameCaches().size(), syncBones.size());
    for (size_t f = 0; f < syncBones.size(); ++f) {
        for (size_t k = 0; k < syncBones[f].size(); ++k)
            EXPECT_EQ(boneCache.getFrameCaches()[f][k].worldEndPt, syncBones[f][k].worldEndPt);
        for (size_t k = 0; k < syncDisplacements[f].size(); ++k)
            EXPECT_EQ(displacementCache.getFrameCaches()[f][k].localDisplacements,
                      syncDisplacements[f][k].localDisplacements);
    }
}

// The deform motors step in parallel; how many threads share them changes nothing stored.
TEST_F(bakeClipTest, OneThreadAndAllThreadsBakeBitIdenticalCaches)
{
    const auto bakeHash = [&](std::size_t threads) {
        tvk::dispatch::setParallelLoopThreads(threads);
        bake(0, kFrames - 1);
        tvk::dispatch::setParallelLoopThreads(0);
        return cacheHash(&boneCache, &displacementCache, &uvWarpCache, &opacityCache);
    };
    const std::uint64_t serial = bakeHash(1);
    EXPECT_EQ(bakeHash(0), serial);
    EXPECT_EQ(bakeHash(1), serial);

    // The hash sees a change to any stored value.
    deformMotors.getMotors()[1]->setInterpolator("shift", keyedCurve(ramp(kFrames, 2.0001f)));
    EXPECT_NE(bakeHash(0), serial);
}

TEST_F(bakeClipTest, NewerRequestsAndCancelsSupersedeQueuedBakes)
{
    // The first bake held at frame 2, so that it is still running when the next requests come.
    std::atomic<bool> gate{false};
    forces.onStep = [&gate](int frame) {
        if (frame == 2) gate.wait(false);
    };
    recompute(0, 399, false);
    const bool running = waitUntil([&] { return boneCache.isFrameReady(1); });
    recompute(0, 30, false);
    recompute(0, 10, false);
    open(gate);
    ASSERT_TRUE(running);
    ASSERT_TRUE(waitUntil([&] { return boneCache.isAllReady() && opacityCache.isAllReady(); }));
    meshBoneUtil::cancelCacheBakes();
    EXPECT_EQ(boneCache.getEndTime(), 10);
    EXPECT_EQ(readiness(10), "bduo");

    // After a cancel no bake touches the clip again: it may go away.
    recompute(0, 399, false);
    meshBoneUtil::cancelCacheBakes();
    EXPECT_FALSE(meshBoneUtil::isBaking());
    const size_t steps = log.size();
    // Tasks start in submission order: once one queued after the cancel has started, a bake
    // queued before it has started too, and the cancel below waits for it to return.
    auto started = std::make_shared<std::atomic<bool>>(false);
    tvk::dispatch::globalQueue().async([started] { *started = true; });
    ASSERT_TRUE(waitUntil([&] { return started->load(); }));
    meshBoneUtil::cancelCacheBakes();
    EXPECT_EQ(log.size(), steps);
}

// The progress a caller watches: every frame counted, the end marked whether the bake ran
// through, stopped early or was dropped before it started.
TEST_F(bakeClipTest, ProgressCountsTheFramesAndMarksHowTheBakeEnded)
{
    auto through = std::make_shared<meshBoneUtil::cacheBakeProgress>();
    EXPECT_EQ(through->fraction(), 0.0f);
    meshBoneUtil::recomputeCaches(3, 12, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                  &opacityCache, &deformMotors, &uv, nullptr, &opacity, &forces, &controllers, r,
                                  bones, regions, true, through);
    EXPECT_EQ(through->framesTotal, 10);
    EXPECT_EQ(through->framesStored, 10);
    EXPECT_TRUE(through->completed);
    EXPECT_TRUE(through->ended);
    EXPECT_EQ(through->fraction(), 1.0f);

    // Stopped while frame 5 is stepped: frames 3..5 counted, not completed.
    controllers.onStep = [](int frame) {
        if (frame == 5) std::thread(meshBoneUtil::stopCacheBake).join();
    };
    meshBoneUtil::cacheBakeProgress stopped;
    meshBoneUtil::computeAnimationCaches(3, 12, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                         &opacityCache, &deformMotors, &uv, nullptr, &opacity, &forces,
                                         &controllers, r, bones, regions, nullptr, &stopped);
    EXPECT_EQ(stopped.framesStored, 3);
    EXPECT_FALSE(stopped.completed);
    EXPECT_TRUE(stopped.ended);

    // In the background, halfway through, then stopped before its end: ended, not completed.
    std::atomic<bool> release{false};
    controllers.onStep = [&](int frame) {
        if (frame == 20) release.wait(false);
    };
    auto first = std::make_shared<meshBoneUtil::cacheBakeProgress>();
    meshBoneUtil::recomputeCaches(0, 39, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                  &opacityCache, &deformMotors, &uv, nullptr, &opacity, &forces, &controllers, r,
                                  bones, regions, false, first);
    EXPECT_TRUE(waitUntil([&] { return first->framesStored == 20; }));
    EXPECT_NEAR(first->fraction(), 0.5f, 1e-6f);
    EXPECT_FALSE(first->ended);
    meshBoneUtil::stopCacheBake();
    open(release);
    EXPECT_TRUE(waitUntil([&] { return first->ended.load(); }));
    EXPECT_FALSE(first->completed);
    EXPECT_EQ(first->framesStored, 21);
    meshBoneUtil::cancelCacheBakes();
}

TEST_F(bakeClipTest, WarpPassStoresEveryRegionInPostFormOverTheFramesReached)
{
    meshWarpMotorManager warp;
    auto* sphere = new meshSphereWarpMotor();
    const char* names[9] = {"TranslateX", "TranslateY", "TranslateZ", "RotateX", "RotateY",
                            "RotateZ",    "ScaleX",     "ScaleY",     "ScaleZ"};
    for (int k = 0; k < 9; ++k)
        sphere->setInterpolator(names[k], new bezierPathSplineInterpolator(0.0f, k >= 6 ? 1.0f : 0.0f));
    sphere->setInterpolator("RotateY", keyedCurve(ramp(kFrames, 5.0f)));
    sphere->setMeshScale(vec3(4.0f));
    sphere->setMeshTranslate(vec3(0.5f, 0.5f, 0.0f));
    sphere->buildDisplayMesh();
    sphere->buildWarpMesh();
    sphere->addRegion(&set[0]);
    warp.addMotor(sphere);

    controllers.onStep = [](int frame) {
        if (frame == 6) meshBoneUtil::stopCacheBake();
    };
    bake(0, 9, &warp);

    for (int frame = 0; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(readiness(frame), "bduo");
        std::vector<vec2> local, post;
        // Unwarped: its own shift, replayed as a post displacement.
        displacementCache.getDisplacementsAtTime("right", local, post, float(frame));
        EXPECT_TRUE(local.empty());
        ASSERT_EQ(post.size(), 4u);
        EXPECT_NEAR(post[2].x, 2.0f * float(frame), 1e-4f);
        EXPECT_NEAR(post[2].y, 0.0f, 1e-4f);
        // Warped: the sphere's turn about y carries the points off their shifted places.
        displacementCache.getDisplacementsAtTime("left", local, post, float(frame));
        EXPECT_TRUE(local.empty());
        ASSERT_EQ(post.size(), 4u);
        if (frame > 0) {
            EXPECT_GT(std::abs(post[0].x - float(frame)), 1e-3f);
        }
    }
    // Frames the stopped loop did not reach are not stored by the warp pass either.
    for (int frame = 7; frame <= 9; ++frame)
        EXPECT_FALSE(displacementCache.isFrameReady(frame)) << frame;
}

TEST_F(bakeClipTest, SingleFrameCachesEvaluateTheCurvesAtTheFrame)
{
    boneCache.initFrameRange(0, 20);
    displacementCache.initFrameRange(0, 20);
    auto* left = deformMotors.findMotorByName("shift_left");
    meshBoneUtil::computeSingleFrameCaches(0, 12, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                           &deformMotors, bend, r, left, bones, regions);
    ASSERT_EQ(bend->seen.size(), 1u);
    EXPECT_NEAR(bend->seen[0], 120.0f, 1e-3f);
    EXPECT_TRUE(boneCache.isFrameReady(12));
    std::vector<vec2> local, post;
    displacementCache.getDisplacementsAtTime("left", local, post, 12.0f);
    ASSERT_EQ(local.size(), 4u);
    EXPECT_NEAR(local[1].x, 12.0f, 1e-4f);

    // A physics deform motor: only the bone cache is written.
    auto* physics = new shiftTestMotor(nullptr, true);
    physics->installOnRegion(&set[1], &bones);
    physics->setInterpolator("shift", keyedCurve(ramp(kFrames, 1.0f)));
    deformMotors.addMotor(physics);
    meshBoneUtil::computeSingleFrameCaches(0, 14, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                           &deformMotors, bend, r, physics, bones, regions);
    EXPECT_TRUE(boneCache.isFrameReady(14));
    EXPECT_FALSE(displacementCache.isFrameReady(14));
}

TEST_F(bakeClipTest, DeformMotorPreviewsLeaveTheRegionAsItWas)
{
    meshRenderRegion& right = set[1];
    right.setUseLocalDisplacements(true);
    right.setUsePostDisplacements(true);
    right.getLocalDisplacements()[0] = vec2(7, 7);
    right.getPostDisplacements()[3] = vec2(-1, 2);
    const auto localBefore = right.getLocalDisplacements();
    const auto postBefore = right.getPostDisplacements();

    auto* motor = deformMotors.findMotorByName("shift_right");
    std::map<int, std::vector<vec2>> frames = {{99, {}}};
    meshBoneUtil::bakeDeformMotorRange(3, 6, &deformMotors, motor, frames);
    ASSERT_EQ(frames.size(), 4u) << "the map is emptied first";
    for (const auto& [frame, displacements] : frames) {
        ASSERT_EQ(displacements.size(), 4u);
        EXPECT_NEAR(displacements[0].x, 2.0f * float(frame), 1e-4f) << frame;
    }

    meshBoneUtil::bakeDeformMotorFrame(3, 9, &deformMotors, motor, frames);
    EXPECT_EQ(frames.size(), 5u) << "one frame is added";
    EXPECT_NEAR(frames.at(9)[2].x, 18.0f, 1e-4f);

    EXPECT_TRUE(right.getUseLocalDisplacements());
    EXPECT_TRUE(right.getUsePostDisplacements());
    EXPECT_EQ(right.getLocalDisplacements(), localBefore);
    EXPECT_EQ(right.getPostDisplacements(), postBefore);
}

} // namespace
