// Ear cutting and constrained Delaunay triangulation of region outlines: traced borders and
// star-shaped outlines of n points, with holes, the lattice meshing of a custom border
// (outline plus interior lattice), and the check of outlines drawn by the user.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

// A traced region border: the chain of pixel centres (each a step to one of its eight
// neighbours) around a blob whose radius wavers, of about n points. Where the blob's edge
// grazes a pixel the chain may step out and back, as traced borders do.
std::vector<glm::vec2> tracedOutline(int n, double& radius)
{
    auto trace = [](double r0) {
        std::vector<glm::vec2> chain;
        const int samples = static_cast<int>(32 * M_PI * r0) + 64; // well under a pixel apart
        for (int i = 0; i < samples; ++i) {
            const double t = 2 * M_PI * i / samples;
            const double r = r0 * (1 + 0.2 * std::sin(3 * t) + 0.08 * std::sin(7 * t + 1));
            const glm::vec2 p(static_cast<float>(std::round(r * std::cos(t))),
                              static_cast<float>(std::round(r * std::sin(t))));
            if (chain.empty() || p != chain.back()) chain.push_back(p);
        }
        if (chain.size() > 1 && chain.back() == chain.front()) chain.pop_back();
        return chain;
    };
    radius = n / (2 * M_PI);
    radius *= n / static_cast<double>(trace(radius).size());
    return trace(radius);
}

// Hexagonal holes on a grid in the middle of a traced blob of the given radius.
std::vector<std::vector<glm::vec2>> holeGrid(int count, double radius)
{
    std::vector<std::vector<glm::vec2>> holes;
    int side = 1;
    while (side * side < count)
        ++side;
    const double cell = 0.9 * radius / side;
    for (int h = 0; h < count; ++h) {
        const double x = cell * (h % side - 0.5 * side + 0.5), y = cell * (h / side - 0.5 * side + 0.5);
        std::vector<glm::vec2> hole;
        for (int k = 0; k < 6; ++k) {
            const double a = k * M_PI / 3 + 0.1;
            hole.emplace_back(x + 0.3 * cell * std::cos(a), y + 0.3 * cell * std::sin(a));
        }
        holes.push_back(hole);
    }
    return holes;
}

void cutRings(benchmark::State& state, const std::vector<std::vector<glm::vec2>>& rings)
{
    int64_t points = 0;
    for (const auto& r : rings)
        points += static_cast<int64_t>(r.size());
    std::vector<std::array<int, 3>> tris;
    for (auto _ : state) {
        if (!tvk::earCut(rings, tris)) state.SkipWithError("the outline was not cut");
        benchmark::DoNotOptimize(tris.data());
    }
    state.SetItemsProcessed(state.iterations() * points);
}

// A traced outline of range(0) points with range(1) holes of 6 points; items are all points.
void BM_EarCut(benchmark::State& state)
{
    double radius = 0;
    std::vector<std::vector<glm::vec2>> rings{tracedOutline(static_cast<int>(state.range(0)), radius)};
    const auto holes = holeGrid(static_cast<int>(state.range(1)), radius);
    rings.insert(rings.end(), holes.begin(), holes.end());
    cutRings(state, rings);
}
BENCHMARK(BM_EarCut)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 100, 1000, 10000}})
    ->ArgNames({"points", "holes"})
    ->Unit(benchmark::kMillisecond);

// A star whose every edge runs half the radius in or out: its ears are long and thin.
void BM_EarCutStar(benchmark::State& state)
{
    cutRings(state, {outline(static_cast<int>(state.range(0)))});
}
BENCHMARK(BM_EarCutStar)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BorderCheckTraced(benchmark::State& state)
{
    double radius = 0;
    const auto ring = tracedOutline(static_cast<int>(state.range(0)), radius);
    for (auto _ : state)
        benchmark::DoNotOptimize(tvk::borderProblem(ring));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ring.size()));
}
BENCHMARK(BM_BorderCheckTraced)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_BorderCheck)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
