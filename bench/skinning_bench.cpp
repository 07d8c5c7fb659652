// Skinning of one region of 100,000 points, each weighted to 4 of 8 chained bones, through
// the fast and the general paths, beside a plain copy of the point buffer the skinning
// reads into the buffer it writes (the memory-bandwidth reference).
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"

namespace {

constexpr int kNumPts = 100000;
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
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    std::vector<float> out;
    meshBone* root = nullptr;
    meshRenderBoneComposition rig;
    meshRenderRegion* region = nullptr;

    skinningRig()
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
        for (int i = 0; i < kNumPts; ++i) {
            const float x = span * float(i) / kNumPts;
            const float y = std::sin(float(i)) * 3.0f;
            rest.insert(rest.end(), {x, y, 0.0f});
            uvs.insert(uvs.end(), {x / span, 0.5f + y / 10.0f});
        }
        out.resize(rest.size());
        region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, kNumPts - 1, 0, 2);
        region->setName("body");

        const float shares[kInfluences] = {0.4f, 0.3f, 0.2f, 0.1f};
        auto& weights = region->getWeights();
        for (int b = 0; b < kNumBones; ++b) {
            weights["bone_" + std::to_string(b)].assign(kNumPts, 0.0f);
        }
        for (int i = 0; i < kNumPts; ++i) {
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

skinningRig& sharedRig()
{
    static skinningRig rig;
    return rig;
}

void report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kNumPts);
    // The point bytes read and written per pass, the same for every variant.
    state.SetBytesProcessed(state.iterations() * kNumPts * 2 * 3 * int64_t(sizeof(float)));
}

void BM_SkinFastDq(benchmark::State& state)
{
    skinningRig& r = sharedRig();
    for (auto _ : state) {
        r.region->poseFastFinalPts(r.out.data(), true, true, false);
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_SkinFastDq);

void BM_SkinGeneral(benchmark::State& state)
{
    skinningRig& r = sharedRig();
    r.region->setUseDq(state.range(0) != 0);
    for (auto _ : state) {
        r.region->poseFinalPts(r.out.data(), r.rig.getBonesMap());
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    report(state);
    state.SetLabel(state.range(0) ? "dual quaternion" : "matrix");
}
BENCHMARK(BM_SkinGeneral)->Arg(1)->Arg(0);

void BM_CopyReference(benchmark::State& state)
{
    skinningRig& r = sharedRig();
    for (auto _ : state) {
        std::memcpy(r.out.data(), r.rest.data(), r.rest.size() * sizeof(float));
        benchmark::DoNotOptimize(r.out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_CopyReference);

} // namespace
