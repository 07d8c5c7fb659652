// Skinning of one region of 10,000, 100,000 and 1,000,000 points, each weighted to 4 of 8
// chained bones, through the fast and the general paths: the vector kernels on one thread and
// on all threads (the region's blocks shared on the parallel loop), the fast path's kernels
// of either instruction set, and the point-by-point paths they replace, beside a copy of the
// same number of bytes through a buffer several times the last-level cache (the DRAM
// bandwidth the skinning is measured against).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <unistd.h>

#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/skinning_kernels.h"
#include "platform/dispatch.h"

namespace {

constexpr int kNumBones = 8;
constexpr int kInfluences = 4;
constexpr float kBoneLength = 10.0f;

glm::vec4 pt(float x, float y)
{
    return glm::vec4(x, y, 0.0f, 1.0f);
}

// A chain of bones along x, posed into a curl, with one region of points spread over the
// chain, each weighted to the four bones nearest to it.
struct skinningRig {
    int numPts;
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    std::vector<float> out;
    meshBone* root = nullptr;
    meshRenderBoneComposition rig;
    meshRenderRegion* region = nullptr;

    explicit skinningRig(int count) : numPts(count)
    {
        meshBone* parent = nullptr;
        for (int b = 0; b < kNumBones; ++b) {
            const glm::vec4 start = pt(b * kBoneLength, 0), end = pt((b + 1) * kBoneLength, 0);
            auto* bone = new meshBone("bone_" + std::to_string(b), start, end,
                                      parent ? parent->getRestEndMat() : glm::mat4(1.0f));
            if (parent) {
                parent->addChild(bone);
            } else {
                root = bone;
            }
            root->computeRestParentTransforms();
            parent = bone;
        }

        const float span = kNumBones * kBoneLength;
        for (int i = 0; i < numPts; ++i) {
            const float x = span * float(i) / numPts;
            const float y = std::sin(float(i)) * 3.0f;
            rest.insert(rest.end(), {x, y, 0.0f});
            uvs.insert(uvs.end(), {x / span, 0.5f + y / 10.0f});
        }
        out.resize(rest.size());
        region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, numPts - 1, 0, 2);
        region->setName("body");

        const float shares[kInfluences] = {0.4f, 0.3f, 0.2f, 0.1f};
        auto& weights = region->getWeights();
        for (int b = 0; b < kNumBones; ++b) {
            weights["bone_" + std::to_string(b)].assign(numPts, 0.0f);
        }
        for (int i = 0; i < numPts; ++i) {
            const int nearest = std::min(kNumBones - kInfluences, int(rest[3 * i] / kBoneLength));
            for (int k = 0; k < kInfluences; ++k) {
                weights["bone_" + std::to_string(nearest + k)][i] = shares[k];
            }
        }

        rig.addRegion(region);
        rig.setRootBone(root);
        rig.initBoneMap();
        rig.initRegionsMap();

        // Curl the chain: each bone turns a little further than its parent.
        glm::vec2 start(0.0f);
        float angle = 0.0f;
        meshBone* bone = root;
        while (bone) {
            angle += 0.3f;
            const glm::vec2 end = start + kBoneLength * glm::vec2(std::cos(angle), std::sin(angle));
            bone->setWorldStartPt(glm::vec4(start, 0, 1));
            bone->setWorldEndPt(glm::vec4(end, 0, 1));
            start = end;
            bone = bone->getChildren().empty() ? nullptr : bone->getChildren().front();
        }
        rig.updateAllTransforms(true);
        region->buildFastWeights(rig.getBonesMap());
    }

    ~skinningRig()
    {
        root->deleteChildren();
        delete root;
    }
};

// One rig per size, made on first use and kept for the run.
skinningRig& rigOf(int numPts)
{
    static std::map<int, std::unique_ptr<skinningRig>> rigs;
    std::unique_ptr<skinningRig>& rig = rigs[numPts];
    if (!rig) {
        rig = std::make_unique<skinningRig>(numPts);
    }
    return *rig;
}

// The bytes one skinning pass reads and writes per point: the rest point, 4 bone indices and
// 4 weights of 4 bytes, and the posed point.
constexpr int64_t kBytesPerPt = 3 * 4 + kInfluences * (4 + 4) + 3 * 4;

void report(benchmark::State& state, int numPts)
{
    state.SetItemsProcessed(state.iterations() * numPts);
    state.SetBytesProcessed(state.iterations() * numPts * kBytesPerPt);
}

const std::vector<int64_t> kSizes = {10000, 100000, 1000000};

enum skinPath { fastPath = 0, dualQuaternionPath = 1, matrixPath = 2 };

const char* pathName(int64_t path)
{
    return path == fastPath ? "fast" : path == dualQuaternionPath ? "dual quaternion" : "matrix";
}

// One pass of the path over the region's blocks, shared by `parts` threads.
void skinPass(skinningRig& r, int64_t path, size_t parts)
{
    if (path == fastPath) {
        r.region->prepareFastPose(true, true, false);
    } else {
        r.region->setUseDq(path == dualQuaternionPath);
        r.region->prepareFinalPose(r.rig.getBonesMap());
    }
    const auto ranges = tvk::skin::splitBlocks(r.numPts, int32_t(parts));
    tvk::dispatch::apply(ranges.size(), [&](size_t k) {
        r.region->poseBlocks(r.out.data(), ranges[k].first, ranges[k].second);
    });
    r.region->finishPose();
}

// The vector kernels, on one thread or on the calling thread and every worker, with the
// instruction set the processor's best.
void BM_Skin(benchmark::State& state)
{
    skinningRig& r = rigOf(int(state.range(0)));
    const bool allThreads = state.range(2) != 0;
    const size_t parts = allThreads ? tvk::dispatch::globalQueue().workerCount() + 1 : 1;
    for (auto _ : state) {
        skinPass(r, state.range(1), parts);
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    report(state, r.numPts);
    state.SetLabel(std::string(pathName(state.range(1))) + (allThreads ? ", all threads" : ", one thread") +
                   (tvk::skin::activeInstructionSet() == tvk::skin::instructionSet::avx2 ? ", avx2" : ", sse2"));
}
BENCHMARK(BM_Skin)
    ->ArgNames({"points", "path", "all_threads"})
    ->ArgsProduct({kSizes, {fastPath, dualQuaternionPath, matrixPath}, {0, 1}})
    ->UseRealTime();

// The fast path's kernels of each instruction set on one thread: SSE2, which every x86-64
// processor runs, and AVX2 where the processor has it.
void BM_SkinFastKernel(benchmark::State& state)
{
    skinningRig& r = rigOf(int(state.range(0)));
    const auto set = state.range(1) != 0 ? tvk::skin::instructionSet::avx2 : tvk::skin::instructionSet::sse2;
    if (set == tvk::skin::instructionSet::avx2 && tvk::skin::bestInstructionSet() != set) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    const tvk::skin::instructionSet saved = tvk::skin::activeInstructionSet();
    tvk::skin::useInstructionSet(set);
    for (auto _ : state) {
        skinPass(r, fastPath, 1);
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    tvk::skin::useInstructionSet(saved);
    report(state, r.numPts);
    state.SetLabel(set == tvk::skin::instructionSet::avx2 ? "fast, avx2" : "fast, sse2");
}
BENCHMARK(BM_SkinFastKernel)->ArgNames({"points", "avx2"})->ArgsProduct({kSizes, {0, 1}})->UseRealTime();

// The point-by-point paths the kernels replaced, still the reference they are tested against.
void BM_SkinPointByPoint(benchmark::State& state)
{
    skinningRig& r = rigOf(int(state.range(0)));
    const int64_t path = state.range(1);
    r.region->setUseDq(path == dualQuaternionPath);
    for (auto _ : state) {
        if (path == fastPath) {
            r.region->poseFastFinalPtsScalar(r.out.data(), true, true);
        } else {
            r.region->poseFinalPtsScalar(r.out.data(), r.rig.getBonesMap());
        }
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    report(state, r.numPts);
    state.SetLabel(pathName(path));
}
BENCHMARK(BM_SkinPointByPoint)
    ->ArgNames({"points", "path"})
    ->ArgsProduct({kSizes, {fastPath, dualQuaternionPath, matrixPath}});

// A buffer of four times the last-level cache (at least 256 MB), touched once when it is made,
// copied slice by slice and wrapping around, so that no slice is still cached when its turn
// comes again and no page is first touched while timed.
struct dramArena {
    std::vector<char> bytes;
    size_t half = 0;
    size_t cursor = 0;

    dramArena()
    {
        const long cache = std::max(sysconf(_SC_LEVEL3_CACHE_SIZE), sysconf(_SC_LEVEL2_CACHE_SIZE));
        half = std::max<size_t>(size_t(std::max(cache, 0L)) * 4, size_t(256) << 20);
        bytes.assign(2 * half, 1);
        // assign may have its pages mapped lazily (a zero-fill it leaves to the kernel): write
        // every page.
        const long page = std::max(sysconf(_SC_PAGESIZE), 4096L);
        for (size_t at = 0; at < bytes.size(); at += size_t(page)) {
            bytes[at] = char(at);
        }
        benchmark::DoNotOptimize(bytes.data());
    }

    // Source and target of the next slice of `size` bytes, wrapping around.
    std::pair<const char*, char*> next(size_t size)
    {
        if (cursor + size > half) {
            cursor = 0;
        }
        const size_t at = cursor;
        cursor += size;
        return {bytes.data() + at, bytes.data() + half + at};
    }
};

dramArena& arena()
{
    static dramArena instance;
    return instance;
}

// Copies the bytes of one skinning pass of the size, half read and half written, on one
// thread or split over all of them.
void BM_DramCopy(benchmark::State& state)
{
    const int numPts = int(state.range(0));
    const bool allThreads = state.range(1) != 0;
    const size_t size = size_t(numPts) * kBytesPerPt / 2;
    const size_t parts = allThreads ? tvk::dispatch::globalQueue().workerCount() + 1 : 1;
    arena();
    for (auto _ : state) {
        const auto [from, to] = arena().next(size);
        const size_t share = (size / parts + 63) / 64 * 64;
        tvk::dispatch::apply(parts, [&, from = from, to = to](size_t p) {
            const size_t begin = std::min(size, p * share), end = std::min(size, begin + share);
            std::memcpy(to + begin, from + begin, end - begin);
        });
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    report(state, numPts);
    state.SetLabel(allThreads ? "all threads" : "one thread");
}
BENCHMARK(BM_DramCopy)->ArgNames({"points", "all_threads"})->ArgsProduct({kSizes, {0, 1}})->UseRealTime();

} // namespace
