// Automatic weighting of a 50-bone rig: a root and seven chains of seven bones laid across one
// lattice region. Reports the all-bones weighting (seeding, growth over the whole mesh and the
// smoothing the rig canvas runs after it) and the segment weighting of every bone, over about
// 20k points; then the all-bones weighting without smoothing at growing point counts, whose
// time per point shows the growth staying linear in the mesh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/bone_tree_editing.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_tri_package.h"
#include "model/rig_weighting.h"

namespace {

constexpr float kWidth = 200.0f;
constexpr float kHeight = 100.0f;
constexpr int kChains = 7;
constexpr int kChainBones = 7;

// The canvas's smoothing of the all-bones weighting, and a typical iteration count.
constexpr float kSmoothing = 0.6f;
constexpr int kPasses = 5;

struct weightingRig : meshBoneComposition {
    // A lattice region over [0, kWidth] x [0, kHeight] with cols x rows cells.
    weightingRig(int cols, int rows)
    {
        std::vector<glm::vec2> pts;
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i)
                pts.emplace_back(kWidth * float(i) / float(cols), kHeight * float(j) / float(rows));
        std::vector<int> indices;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                const int a = j * (cols + 1) + i;
                indices.insert(indices.end(), {a, a + 1, a + cols + 2, a, a + cols + 2, a + cols + 1});
            }
        addTriPackage(new meshTriPackage("body", pts, indices, glm::vec2(1.0f), false));

        meshBone* root = meshBoneUtil::addBoneChain(1, this, nullptr)[0];
        layOut(root, {2.0f, kHeight / 2.0f}, {8.0f, kHeight / 2.0f});
        const float step = (kWidth - 16.0f) / float(kChainBones);
        for (int c = 0; c < kChains; ++c) {
            const float y = kHeight * (float(c) + 0.5f) / float(kChains);
            const std::vector<meshBone*> chain = meshBoneUtil::addBoneChain(kChainBones, this, root);
            for (int b = 0; b < kChainBones; ++b)
                layOut(chain[b], {12.0f + step * float(b), y}, {12.0f + step * float(b + 1), y});
        }
    }

    ~weightingRig() override
    {
        clearTriPackages(true);
        deleteRootBone();
    }

    void layOut(meshBone* bone, glm::vec2 start, glm::vec2 end)
    {
        getRootBone()->computeRestParentTransforms();
        bone->setRestStartPt(glm::vec4(start, 0.0f, 1.0f));
        bone->setRestEndPt(glm::vec4(end, 0.0f, 1.0f));
        getRootBone()->computeRestParentTransforms();
    }

    int pointCount() { return int(getTriPackages()[0]->getTriPts().size()); }
};

void BM_WeightAllBones(benchmark::State& state)
{
    weightingRig rig(199, 99);
    for (auto _ : state) {
        meshBoneUtil::smartWeightAllBones(kSmoothing, kPasses, &rig);
        benchmark::ClobberMemory();
    }
    state.counters["bones"] = double(rig.getAllBonesList().size());
    state.counters["points"] = rig.pointCount();
    state.SetItemsProcessed(state.iterations() * rig.pointCount());
}
BENCHMARK(BM_WeightAllBones)->Unit(benchmark::kMillisecond);

void BM_WeightEachBoneFromItsSegment(benchmark::State& state)
{
    weightingRig rig(199, 99);
    const std::vector<meshBone*> bones = rig.getAllBonesList();
    for (auto _ : state) {
        for (meshBone* bone : bones)
            meshBoneUtil::autoWeightBone(1.0f, 6.0f, 0.5f, bone, kPasses, meshBoneUtil::getBoneTriPackages(&rig, bone),
                                         {});
        benchmark::ClobberMemory();
    }
    state.counters["bones"] = double(bones.size());
    state.counters["points"] = rig.pointCount();
    state.SetItemsProcessed(state.iterations() * rig.pointCount());
}
BENCHMARK(BM_WeightEachBoneFromItsSegment)->Unit(benchmark::kMillisecond);

// Growth alone: cells per side scale together, so the points grow fourfold per step while the
// number of sweeps only doubles.
void BM_GrowAllBonesBySize(benchmark::State& state)
{
    const int cols = int(state.range(0));
    weightingRig rig(cols, cols / 2);
    for (auto _ : state) {
        meshBoneUtil::smartWeightAllBones(kSmoothing, 0, &rig);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = rig.pointCount();
    state.SetItemsProcessed(state.iterations() * rig.pointCount());
    state.SetComplexityN(rig.pointCount());
}
BENCHMARK(BM_GrowAllBonesBySize)->RangeMultiplier(2)->Range(50, 400)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
