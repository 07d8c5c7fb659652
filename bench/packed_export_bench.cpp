// The packed runtime file against the runtime JSON for a character of 50 bones, 2,000 points
// in ten regions and 20 clips of 60 frames. Writing: the whole export (the JSON loaded into
// the player, every frame posed, the document built and renamed into place) per delta mode.
// Reading: decoding the packed file against what a game does with the JSON to get the same
// poses (parsing it, building the character and its clips, posing every frame).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "runtime/packed_export.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "runtime_character_file.h"

namespace {

constexpr runtimebench::characterShape kShape{10, 200, 60};
constexpr int kClips = 20;

// The benchmark character with its two clips copied to 20.
std::string twentyClipFile()
{
    auto doc = nlohmann::ordered_json::parse(runtimebench::characterFile(kShape));
    const auto source = doc["animation"];
    nlohmann::ordered_json clips = nlohmann::ordered_json::object();
    for (int i = 0; i < kClips; ++i) {
        const char* name = i % 2 == 0 ? "walk" : "run";
        clips[name + std::to_string(i)] = source[name];
    }
    doc["animation"] = std::move(clips);
    return doc.dump();
}

struct packFiles {
    std::string json;
    std::string pack;

    packFiles()
    {
        const auto stem =
            std::filesystem::temp_directory_path() / ("tvk_packed_bench_" + std::to_string(::getpid()));
        json = stem.string() + ".json";
        pack = stem.string() + "_character_data.tarvick_pack";
        writeStringToFile(json, twentyClipFile());
    }
    ~packFiles()
    {
        removeFile(json);
        removeFile(pack);
    }
};

packFiles& files()
{
    static packFiles shared;
    return shared;
}

void BM_PackedWrite(benchmark::State& state)
{
    const int mode = int(state.range(0));
    for (auto _ : state) {
        if (!TarvickModule::exportTarvickPack(files().json, files().pack, "", false, false, 1, mode)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.counters["file_MB"] = double(getFileSize(files().pack)) / 1e6;
    state.counters["json_MB"] = double(getFileSize(files().json)) / 1e6;
}
BENCHMARK(BM_PackedWrite)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PackedRead(benchmark::State& state)
{
    const int mode = int(state.range(0));
    if (!TarvickModule::exportTarvickPack(files().json, files().pack, "", false, false, 1, mode)) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state) {
        const std::string bytes = readFileToString(files().pack, fileLimits::kRuntimeCharacter);
        msgpack::object_handle document = msgpack::unpack(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(document.get().via.array.size);
    }
    state.counters["file_MB"] = double(getFileSize(files().pack)) / 1e6;
}
BENCHMARK(BM_PackedRead)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_JsonLoadAndPose(benchmark::State& state)
{
    for (auto _ : state) {
        TarvickJSONData data;
        if (!LoadTarvickJSONData(files().json, data)) {
            state.SkipWithError("the JSON did not load");
            return;
        }
        auto character = std::make_shared<TarvickModule::Tarvick>(data);
        TarvickModule::TarvickManager manager(character);
        std::vector<float> points(3 * size_t(character->GetPointCount()));
        for (const std::string& name : character->GetAnimationNames()) {
            manager.MakeAnimation(data, name);
            const auto clip = manager.GetAnimation(name);
            for (int frame = int(clip->GetStartTime()); frame <= int(clip->GetEndTime()); ++frame) {
                manager.PoseTarvick(name, points.data(), float(frame));
            }
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["json_MB"] = double(getFileSize(files().json)) / 1e6;
}
BENCHMARK(BM_JsonLoadAndPose)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
