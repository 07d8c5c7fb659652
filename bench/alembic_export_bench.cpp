// The Alembic export of a 20,000-point character: ten regions of 2,000 points on 50 bones,
// two clips of 240 frames each. One iteration is the whole export as the game-engine export
// runs it: the runtime JSON loaded into the player, every written frame posed and stored, the
// file completed and renamed into place; for a gap step of 1 (every frame) and of 5.
#include <cstdint>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "runtime/alembic_export.h"
#include "runtime_character_file.h"

namespace {

constexpr runtimebench::characterShape kShape{10, 2000, 240};
constexpr int kClips = 2;

struct exportFiles {
    std::string json;
    std::string scene;

    exportFiles()
    {
        const auto stem = std::filesystem::temp_directory_path() / ("tvk_alembic_bench_" + std::to_string(::getpid()));
        json = stem.string() + ".json";
        scene = stem.string() + "_character_data.abc";
        writeStringToFile(json, runtimebench::characterFile(kShape));
    }
    ~exportFiles()
    {
        removeFile(json);
        removeFile(scene);
    }
};

void BM_AlembicExport(benchmark::State& state)
{
    static exportFiles files;
    const int gap = int(state.range(0));
    for (auto _ : state) {
        if (!TarvickModule::exportAlembic(files.json, files.scene, gap, 1.0f, 0.1f)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    const std::int64_t framesPerClip = (kShape.frames - 1) / gap + 1;
    state.counters["frames"] = benchmark::Counter(double(kClips * framesPerClip * state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(getFileSize(files.scene)) / 1e6;
    state.SetLabel("20,000 points, 2 clips of 240 frames");
}
BENCHMARK(BM_AlembicExport)->ArgName("gap")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
