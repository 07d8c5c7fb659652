// The recorded-frame writers at export sizes. One iteration writes the whole frame list as
// the export window does, reading every frame file, until the file is complete and renamed
// into place: 240 frames of 1280 x 720 as an H.264 movie, and 60 frames of 480 x 270 as a GIF
// with the Wu table (no dither) and with the k-d split table (dither). Frames per second are
// reported as "items_per_second".
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "video/gif_writer.h"
#include "video/movie_writer.h"

namespace {

// A character-like frame: a soft disc moving over a gradient, so the encoders see motion and
// smooth colour as they do in a recording.
struct frameFolder {
    std::filesystem::path folder;
    recordFrameList files;

    frameFolder(const std::string& tag, int count, int width, int height)
    {
        folder = std::filesystem::temp_directory_path() / ("tvk_video_bench_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int i = 0; i < count; ++i) {
            const float cx = width * (0.2f + 0.6f * i / count), cy = height * 0.5f, radius = height * 0.3f;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                    const float d = std::hypot(x - cx, y - cy) / radius;
                    const float disc = d < 1.0f ? 1.0f - d * d : 0.0f;
                    p[0] = static_cast<std::uint8_t>(40 + 150 * x / width + 60 * disc);
                    p[1] = static_cast<std::uint8_t>(60 + 120 * y / height + 70 * disc);
                    p[2] = static_cast<std::uint8_t>(120 + 100 * disc);
                    p[3] = 255;
                }
            const std::filesystem::path file = folder / ("raw_img_" + std::to_string(i) + ".png");
            saveAppleImage(file.string(), rgba.data(), width, height, false);
            files.push_back(file);
        }
    }
    ~frameFolder() { std::filesystem::remove_all(folder); }
};

void BM_MovieWrite(benchmark::State& state)
{
    static const frameFolder frames("movie", 240, 1280, 720);
    const std::string path = (frames.folder / "out.mov").string();
    for (auto _ : state)
        if (!appleVideoWriteMovie(frames.files, 1280, 720, path, nullptr)) state.SkipWithError("the movie failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.files.size()));
    state.counters["MB"] = static_cast<double>(getFileSize(path)) / 1e6;
}
BENCHMARK(BM_MovieWrite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_GifWrite(benchmark::State& state)
{
    static const frameFolder frames("gif", 60, 480, 270);
    const bool dither = state.range(0) != 0;
    state.SetLabel(dither ? "k-d split table, dither" : "Wu table");
    const std::string path = (frames.folder / "out.gif").string();
    for (auto _ : state)
        if (!appleVideoWriteGif(frames.files, 480, 270, dither, path, nullptr)) state.SkipWithError("the GIF failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.files.size()));
    state.counters["MB"] = static_cast<double>(getFileSize(path)) / 1e6;
}
BENCHMARK(BM_GifWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
