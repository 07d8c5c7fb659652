// Bakes a clip of 60 frames into the four caches: a rig of 50 bones, every bone keyed by an
// FK motor and the tail of each of its five chains swung by a rotate cycle motor, and 20
// regions of 1,000 points (20,000 in all) or of 50,000 (1,000,000 in all), half driven by poly
// motors and half by flap motors, with the deform motors stepping on one thread or on all.
// Reports the frames baked per second, the time per point and frame (by the clock and by the
// processor time of all threads), the share of the bake spent in each stage, the memory the
// bake took beside the bytes its caches hold and the time of the first bake, and the hash of
// the caches, which must not depend on the threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <glm/glm.hpp>

#include "model/cache_hash.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_region.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "platform/dispatch.h"

#include "keyed_curve.h"
#include "lattice_regions.h"
#include "resident_memory.h"

namespace {

constexpr int kChains = 5;
constexpr int kBonesPerChain = 10; // 50 bones
constexpr int kRegions = 20;
constexpr int kFrames = 60;

// Processor time of the whole process, every thread's, in seconds.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct bakeScene {
    meshBone* root = nullptr;
    std::vector<meshBone*> allBones;
    meshBoneUtil::bakeBonesMap bonesMap;
    meshBoneUtil::bakeRegionsMap regionsMap;
    const int cols;
    const int rows;
    latticeRegions lattice;
    meshBonesMotorManager boneMotors;
    meshDeformMotorManager deformMotors;
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;

    bakeScene(int cols, int rows) : cols(cols), rows(rows), lattice(kRegions, cols, rows, float(rows) + 5.0f)
    {
        buildRig();
        buildRegions();
    }
    ~bakeScene()
    {
        root->deleteChildren();
        delete root;
    }

    meshBone* addBone(meshBone* parent, const std::string& name, glm::vec2 s, glm::vec2 e)
    {
        if (parent) parent->computeRestParentTransforms();
        auto* bone = new meshBone(name, glm::vec4(s, 0, 1), glm::vec4(e, 0, 1),
                                  parent ? parent->getRestEndMat() : glm::mat4(1.0f));
        bone->setTagId(int(allBones.size()));
        if (parent) parent->addChild(bone);
        allBones.push_back(bone);
        bonesMap[name] = bone;
        return bone;
    }

    void buildRig()
    {
        // A root and five chains fanning out from its end: 1 + 5 x 10 - 1 = 50 bones (the
        // first chain's first bone is the root's only direct continuation).
        root = addBone(nullptr, "root", {0, 0}, {0, 10});
        std::vector<std::vector<meshBone*>> chains;
        for (int c = 0; c < kChains; ++c) {
            std::vector<meshBone*> chain;
            meshBone* parent = root;
            const glm::vec2 dir(std::cos(0.6f * float(c)), std::sin(0.6f * float(c)));
            glm::vec2 at(0, 10);
            const int count = c == 0 ? kBonesPerChain - 1 : kBonesPerChain;
            for (int b = 0; b < count; ++b) {
                parent = addBone(parent, "bone_" + std::to_string(c) + "_" + std::to_string(b), at,
                                 at + 8.0f * dir);
                at += 8.0f * dir;
                chain.push_back(parent);
            }
            chains.push_back(chain);
        }
        root->computeRestParentTransforms();
        root->resetToRest();
        root->computeParentTransforms();

        int n = 0;
        for (meshBone* bone : allBones) {
            auto* fk = new meshFKMotor();
            fk->setName("fk_" + std::to_string(n));
            fk->setBoneChain({bone});
            const float swing = 5.0f + float(n % 7);
            fk->setInterpolator("angle", keyed({{0, 0}, {60, swing}, {120, 0}, {180, -swing}, {240, 0}}));
            fk->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
            fk->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
            boneMotors.addMotor(fk);
            ++n;
        }
        for (int c = 0; c < kChains; ++c) {
            auto* cycle = new meshRotateCycleMotor();
            cycle->setName("cycle_" + std::to_string(c));
            const std::vector<meshBone*> tail(chains[c].end() - 5, chains[c].end());
            cycle->setBoneChain(tail);
            cycle->setInterpolator("startAngle", new bezierPathSplineInterpolator(0.0f, -15.0f));
            cycle->setInterpolator("endAngle", new bezierPathSplineInterpolator(0.0f, 15.0f));
            cycle->setInterpolator("phase", new bezierPathSplineInterpolator(0.0f, float(c)));
            cycle->setInterpolator("speed", new bezierPathSplineInterpolator(0.0f, 3.0f));
            cycle->setInterpolator("pivotX", new bezierPathSplineInterpolator(0.0f, 0.0f));
            cycle->setInterpolator("pivotY", new bezierPathSplineInterpolator(0.0f, 0.0f));
            boneMotors.addMotor(cycle);
        }
    }

    void buildRegions()
    {
        const int perRegion = cols * rows;
        for (int r = 0; r < kRegions; ++r) {
            meshRenderRegion* region = lattice.regions[r].get();
            regionsMap[region->getName()] = region;

            meshDeformMotor* motor = nullptr;
            if (r % 2 == 0) {
                auto* poly = new meshDeformPolyMotor();
                poly->installOnRegion(region, &bonesMap);
                poly->createDefaultInterpolators(0.0f);
                for (int i = 0; i < perRegion; i += 7) {
                    auto* curve = static_cast<bezierPathSplineInterpolator*>(poly->getPointCurves(i).second);
                    curve->setKey(60.0f, 3.0f);
                    curve->setKey(120.0f, 0.0f);
                    curve->setKey(180.0f, -3.0f);
                    curve->setKey(240.0f, 0.0f);
                }
                motor = poly;
            } else {
                motor = new meshDeformFlapMotor();
                motor->installOnRegion(region, &bonesMap);
                motor->createDefaultInterpolators(0.0f);
            }
            motor->setName(deformMotors.makeUniqueMotorName());
            deformMotors.addMotor(motor);
        }
    }

    // The bytes of the values the four caches hold.
    double cacheBytes()
    {
        double bytes = 0.0;
        for (const auto& frame : boneCache.getFrameCaches()) {
            bytes += double(frame.size() * 2 * sizeof(glm::vec4));
        }
        for (const auto& frame : displacementCache.getFrameCaches()) {
            for (const meshDisplacementCache& entry : frame) {
                bytes += double((entry.localDisplacements.size() + entry.postDisplacements.size()) *
                                sizeof(glm::vec2));
            }
        }
        for (const auto& frame : uvWarpCache.getFrameCaches()) {
            bytes += double(frame.size() * 3 * sizeof(glm::vec2));
        }
        for (const auto& frame : opacityCache.getFrameCaches()) {
            bytes += double(frame.size() * 4 * sizeof(float));
        }
        return bytes;
    }

    void bake(meshBoneUtil::cacheBakeTimes& times)
    {
        meshBoneUtil::computeAnimationCaches(0, kFrames - 1, &boneCache, &boneMotors, &displacementCache,
                                             &uvWarpCache, &opacityCache, &deformMotors, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, root, bonesMap, regionsMap, &times);
    }
};

void BM_BakeClip(benchmark::State& state)
{
    const int cols = int(state.range(0)), rows = int(state.range(1));
    // 0: every worker.
    tvk::dispatch::setParallelLoopThreads(std::size_t(state.range(2)));
    bakeScene scene(cols, rows);
    // The first bake starts from empty caches and lists the motors' curves, once after they
    // change; what it grows the process by is the bake's memory, its time is reported apart
    // and the timed bakes are the ones after it.
    meshBoneUtil::cacheBakeTimes first;
    resetPeakResident();
    const double residentBefore = residentBytes("VmRSS");
    scene.bake(first);
    const double bakeBytes = residentBytes("VmHWM") - residentBefore;
    meshBoneUtil::cacheBakeTimes sum;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        meshBoneUtil::cacheBakeTimes times;
        const double cpuBefore = processSeconds();
        scene.bake(times);
        cpuSeconds += processSeconds() - cpuBefore;
        sum.setup += times.setup;
        sum.boneMotors += times.boneMotors;
        sum.poseComposition += times.poseComposition;
        sum.deformMotors += times.deformMotors;
        sum.store += times.store;
        sum.controllers += times.controllers + times.forceFields + times.uvMotors + times.opacityMotors;
    }
    const double total = sum.total();
    const double points = double(kRegions) * cols * rows;
    state.counters["points"] = points;
    state.counters["frames/s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/point/frame"] = 1e9 * total / (double(state.iterations()) * kFrames * points);
    // The same from the processor time of every thread: less swayed by a busy machine.
    state.counters["cpu_ns/point/frame"] = 1e9 * cpuSeconds / (double(state.iterations()) * kFrames * points);
    state.counters["cache_MB"] = scene.cacheBytes() / 1e6;
    state.counters["bake_MB"] = bakeBytes / 1e6;
    state.counters["first_bake_ms"] = 1e3 * first.total();
    state.counters["%setup"] = 100.0 * sum.setup / total;
    state.counters["%bone"] = 100.0 * sum.boneMotors / total;
    state.counters["%pose"] = 100.0 * sum.poseComposition / total;
    state.counters["%deform"] = 100.0 * sum.deformMotors / total;
    state.counters["%store"] = 100.0 * sum.store / total;
    state.counters["%scene"] = 100.0 * sum.controllers / total;
    state.counters["workers"] = double(tvk::dispatch::globalQueue().workerCount());
    char hash[32];
    std::snprintf(hash, sizeof(hash), "hash %016llx",
                  (unsigned long long)cacheHash(&scene.boneCache, &scene.displacementCache, &scene.uvWarpCache,
                                                &scene.opacityCache));
    state.SetLabel(hash);
    tvk::dispatch::setParallelLoopThreads(0);
}

} // namespace

BENCHMARK(BM_BakeClip)
    ->ArgNames({"cols", "rows", "threads"})
    ->Args({40, 25, 1})
    ->Args({40, 25, 0})
    ->Args({250, 200, 1})
    ->Args({250, 200, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
