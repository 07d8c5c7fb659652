// Meshing the picture a new project starts from: the whole of it (copying the picture into the
// folder, reading it, selecting the grid's triangles, labelling the artwork's pieces and
// grouping the triangles into regions), and each of those steps alone, for square pictures of
// 2000, 4000 and 8000 pixels a side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/project_files.h"
#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "model/mesh_triangle_select.h"

namespace {

namespace fs = std::filesystem;

// The run's pictures and project folder, removed with the run.
struct scratchFolder {
    fs::path path = fs::temp_directory_path() / ("tvk_bench_meshing_" + std::to_string(::getpid()));
    scratchFolder() { fs::create_directories(path); }
    ~scratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
} scratch;

const fs::path& benchFolder()
{
    return scratch.path;
}

// A figure as artists draw one, at any size: a head with two eye holes, a body, two arms
// and two legs of thick strokes, an outline of another colour, a soft edge whose outer pixels
// fade below the meshing threshold, and specks of dust around it.
std::vector<unsigned char> figurePixels(int side)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4, 0);
    const float s = static_cast<float>(side);
    struct capsule {
        float ax, ay, bx, by, r;
    };
    const std::vector<capsule> body = {
        {0.50f, 0.20f, 0.50f, 0.20f, 0.12f},                                        // head
        {0.50f, 0.35f, 0.50f, 0.62f, 0.11f},                                        // body
        {0.42f, 0.38f, 0.20f, 0.55f, 0.035f},                                       // arms
        {0.58f, 0.38f, 0.80f, 0.55f, 0.035f}, {0.45f, 0.62f, 0.38f, 0.92f, 0.045f}, // legs
        {0.55f, 0.62f, 0.62f, 0.92f, 0.045f},
    };
    const std::vector<capsule> holes = {{0.45f, 0.18f, 0.45f, 0.18f, 0.02f},
                                        {0.55f, 0.18f, 0.55f, 0.18f, 0.02f}};
    const auto distance = [](const capsule& c, float x, float y) {
        const float dx = c.bx - c.ax, dy = c.by - c.ay;
        const float len = dx * dx + dy * dy;
        const float t = len > 0.0f ? std::clamp(((x - c.ax) * dx + (y - c.ay) * dy) / len, 0.0f, 1.0f) : 0.0f;
        return std::hypot(x - c.ax - t * dx, y - c.ay - t * dy) - c.r;
    };
    const float edge = 3.0f / s, outline = 12.0f / s;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / s, v = (static_cast<float>(y) + 0.5f) / s;
            float d = 1.0f;
            for (const capsule& c : body)
                d = std::min(d, distance(c, u, v));
            for (const capsule& c : holes)
                d = std::max(d, -distance(c, u, v));
            unsigned char* px = &pixels[4 * (static_cast<size_t>(y) * side + x)];
            if (d < edge) {
                const bool inOutline = d > -outline;
                px[0] = inOutline ? 40 : 230;
                px[1] = inOutline ? 30 : 150;
                px[2] = inOutline ? 30 : 90;
                px[3] = static_cast<unsigned char>(d <= 0.0f ? 255.0f : 255.0f * (1.0f - d / edge));
            }
        }
    }
    // Dust: single pixels and small clumps, each a piece of its own.
    unsigned int seed = 7;
    const int specks = side / 4;
    for (int k = 0; k < specks; ++k) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % static_cast<unsigned>(side));
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % static_cast<unsigned>(side));
        const int clump = 1 + k % 4;
        for (int j = y; j < std::min(y + clump, side); ++j)
            for (int i = x; i < std::min(x + clump, side); ++i) {
                unsigned char* px = &pixels[4 * (static_cast<size_t>(j) * side + i)];
                px[0] = px[1] = px[2] = 60;
                px[3] = 200;
            }
    }
    return pixels;
}

// The figure's PNG of that size, written once per run.
std::string figurePicture(int side)
{
    static std::map<int, std::string> written;
    if (auto found = written.find(side); found != written.end()) return found->second;
    const std::string path = (benchFolder() / ("figure_" + std::to_string(side) + ".png")).string();
    const std::vector<unsigned char> pixels = figurePixels(side);
    saveAppleImage(path, pixels.data(), side, side, false);
    return written[side] = path;
}

// The grid of a new project over the picture, its triangles not yet selected.
meshGrid newProjectGrid(const std::string& picture)
{
    meshGrid grid(50, 50);
    grid.setTextureFolder(fs::path(picture).parent_path().string());
    grid.setTextureFilename(fs::path(picture).filename().string());
    grid.loadImageSize(true);
    return grid;
}

void BM_MeshNewProjectPicture(benchmark::State& state)
{
    const std::string picture = figurePicture(static_cast<int>(state.range(0)));
    const std::string folder = (benchFolder() / "project").string();
    fs::create_directories(folder);
    size_t regions = 0;
    for (auto _ : state)
        regions = tvk::engine_state::meshNewProjectPicture(folder, picture)->getGridEntities().size();
    state.counters["regions"] = static_cast<double>(regions);
}

// Decoding the picture into pixels.
void BM_ReadPicture(benchmark::State& state)
{
    const std::string picture = figurePicture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int width = 0, height = 0;
        unsigned char* pixels = loadAppleImage(picture, width, height);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

// Reading the picture into the criterion and its artwork masks.
void BM_MakePixelCriterion(benchmark::State& state)
{
    const std::string picture = figurePicture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        meshTrianglePixelAccurateImageCriteria criteria(picture);
        benchmark::DoNotOptimize(criteria.getWidth());
    }
}

// Selecting the triangles that cover artwork and labelling the artwork's pieces.
void BM_SelectAndLabel(benchmark::State& state)
{
    const std::string picture = figurePicture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        meshGrid grid = newProjectGrid(picture);
        meshTrianglePixelAccurateImageCriteria criteria(picture);
        criteria.setMatchColor(0, 0, 0, 40);
        state.ResumeTiming();
        criteria.applyToGrid(grid);
    }
}

// Grouping the selected triangles into one region per labelled piece.
void BM_RebuildRegionsFromLabels(benchmark::State& state)
{
    const std::string picture = figurePicture(static_cast<int>(state.range(0)));
    meshGrid selected = newProjectGrid(picture);
    meshTrianglePixelAccurateImageCriteria criteria(picture);
    criteria.setMatchColor(0, 0, 0, 40);
    criteria.applyToGrid(selected);
    for (auto _ : state)
        selected.rebuildGridEntities(false);
    state.counters["regions"] = static_cast<double>(selected.getGridEntities().size());
}

#define PICTURE_SIDES ->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_MeshNewProjectPicture) PICTURE_SIDES;
BENCHMARK(BM_ReadPicture) PICTURE_SIDES;
BENCHMARK(BM_MakePixelCriterion) PICTURE_SIDES;
BENCHMARK(BM_SelectAndLabel) PICTURE_SIDES;
BENCHMARK(BM_RebuildRegionsFromLabels) PICTURE_SIDES;

} // namespace
