// Ear cutting and constrained Delaunay triangulation of region outlines: star-shaped outlines
// of n points, and the lattice meshing of a custom border (outline plus interior lattice).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "../tests/support/random_polygons.h"
#include "foundation/border_check.h"
#include "foundation/constrained_delaunay.h"
#include "foundation/ear_cut.h"

namespace {

std::vector<glm::vec2> outline(int n)
{
    std::mt19937 rng(7);
    return tvk::test::randomStar(rng, n, {0, 0}, 1.0f, 2.0f);
}

void BM_EarCut(benchmark::State& state)
{
    const std::vector<std::vector<glm::vec2>> rings{outline(static_cast<int>(state.range(0)))};
    std::vector<std::array<int, 3>> tris;
    for (auto _ : state) {
        tvk::earCut(rings, tris);
        benchmark::DoNotOptimize(tris.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EarCut)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ConstrainedDelaunayOutline(benchmark::State& state)
{
    const auto ring = outline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tvk::ConstrainedDelaunay cdt(ring);
        benchmark::DoNotOptimize(cdt.triangulate());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConstrainedDelaunayOutline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A 100-point outline filled with a side x side lattice, as custom-border meshing does.
void BM_ConstrainedDelaunayLattice(benchmark::State& state)
{
    const auto ring = outline(100);
    const int side = static_cast<int>(state.range(0));
    std::vector<glm::vec2> inside;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const glm::vec2 q(-0.7f + 1.4f * i / side, -0.7f + 1.4f * j / side);
            inside.push_back(q);
        }
    for (auto _ : state) {
        tvk::ConstrainedDelaunay cdt(ring);
        for (glm::vec2 q : inside)
            cdt.addPoint(q);
        benchmark::DoNotOptimize(cdt.triangulate());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ring.size() + inside.size()));
}
BENCHMARK(BM_ConstrainedDelaunayLattice)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_BorderCheck(benchmark::State& state)
{
    const auto ring = outline(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tvk::borderProblem(ring));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BorderCheck)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
