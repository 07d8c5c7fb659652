// Simplifying one region mesh of about 50,000 triangles (a jittered lattice, as region meshing
// leaves it) to a quarter and to a half of its triangles, as the reduced-resolution export does.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/quadric_simplify.h"

namespace {

// side x side cells, two triangles each; inner points moved by up to a fifth of a cell.
tvk::simplifiedMesh jitteredLattice(int side)
{
    tvk::simplifiedMesh mesh;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    for (int y = 0; y <= side; ++y) {
        for (int x = 0; x <= side; ++x) {
            const bool inner = x > 0 && y > 0 && x < side && y < side;
            mesh.points.emplace_back(float(x) + (inner ? jitter(rng) : 0.0f),
                                     float(y) + (inner ? jitter(rng) : 0.0f));
        }
    }
    const auto at = [side](int x, int y) { return y * (side + 1) + x; };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            mesh.indices.insert(mesh.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            mesh.indices.insert(mesh.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return mesh;
}

void BM_SimplifyRegion(benchmark::State& state)
{
    static const tvk::simplifiedMesh region = jitteredLattice(158); // 49,928 triangles
    const int triangles = int(region.indices.size() / 3);
    const int target = int(float(triangles) * float(state.range(0)) / 100.0f);
    size_t kept = 0;
    for (auto _ : state) {
        const tvk::simplifiedMesh out = tvk::simplifyMesh(region.indices, region.points, target);
        kept = out.indices.size() / 3;
        benchmark::DoNotOptimize(out.points.data());
    }
    state.counters["triangles_in"] = double(triangles);
    state.counters["triangles_kept"] = double(kept);
    state.counters["target"] = double(target);
}
BENCHMARK(BM_SimplifyRegion)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
