// Custom-border meshing of a private grid (outline check, lattice filter, constrained
// Delaunay, point merging) and re-matching regions after the picture changes (one template
// match per region over the whole new picture).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/support/random_polygons.h"
#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "model/mesh_triangle_select.h"

namespace {

// A 100-point border meshed with a side x side lattice over its box.
void BM_TriangulateBorderWithLattice(benchmark::State& state)
{
    std::mt19937 rng(7);
    meshGrid grid;
    grid.mesh_type = 1;
    grid.polycustom_border_pts = tvk::test::randomStar(rng, 100, {1, 1}, 0.6f, 1.0f);
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.triangulateBorderWithLattice(side, side));
    state.counters["points"] = static_cast<double>(grid.getGridPts().size());
}
BENCHMARK(BM_TriangulateBorderWithLattice)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// Writes a side x side picture with four discs, shifted by offset pixels.
std::string writePicture(const std::string& path, int side, int offset)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4, 0);
    const int r = side / 10;
    const int centres[4][2] = {{side / 4, side / 4},
                               {3 * side / 4, side / 4},
                               {side / 4, 3 * side / 4},
                               {3 * side / 4, 3 * side / 4}};
    for (int k = 0; k < 4; ++k) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int dx = x - centres[k][0] - offset;
                const int dy = y - centres[k][1] - offset / 2;
                if (dx * dx + dy * dy > r * r) continue;
                unsigned char* px = &pixels[4 * (static_cast<size_t>(y) * side + x)];
                px[0] = static_cast<unsigned char>(60 * k + 40);
                px[1] = static_cast<unsigned char>(200 - 40 * k);
                px[2] = 128;
                px[3] = 255;
            }
        }
    }
    saveAppleImage(path, pixels.data(), side, side, false);
    return path;
}

// Four regions of a side x side picture found again in a shifted copy.
void BM_MatchRegionsToImage(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tvk_bench_rematch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string oldPath = writePicture((folder / "old.png").string(), side, 0);
    const std::string newPath = writePicture((folder / "new.png").string(), side, side / 20);

    meshGrid grid(41, 41);
    grid.setTextureFolder(folder.string());
    grid.setTextureFilename("old.png");
    grid.loadImageSize(true);
    meshTriangleImageSelectCriteria criteria(oldPath);
    criteria.applyToGrid(grid);
    grid.rebuildFromConnectivity();

    for (auto _ : state)
        benchmark::DoNotOptimize(grid.matchRegionsToImage(oldPath, newPath, nullptr));
    state.counters["regions"] = static_cast<double>(grid.getGridEntities().size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MatchRegionsToImage)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
