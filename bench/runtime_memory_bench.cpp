// The heap the runtime player's characters hold, from glibc's own count of the bytes in use
// (small blocks and mapped ones), on the character file of the player's benchmark: 50 bones,
// ten regions of 100 or 500 points (1,000 or 5,000 a character). Reported as counters, each
// beside its target:
// - BM_CharacterHeap: what one more character of a loaded mesh holds, with its manager, after
//   one playback step of a clip it shares with the first character (per_character; as_made:
//   the character alone, as made), against 2 x (16 KB + 12 B a point) (target).
// - BM_CrowdHeap: what a crowd of 100 such characters, all playing the first one's clip, adds
//   beyond the shared mesh and clip (crowd_growth; with the mesh and clip: crowd_total),
//   against twice what the crowd's output points need at 12 B a point (target).
// With drawn=1 every character is also asked for its uvs and colours after its step through
// GetGlobalUvs and GetRenderColours, which make its own copies of both; with drawn=2 through
// GetCurrentUvs and GetCurrentColours, which read the mesh's until the character has its own.
// The bytes do not depend on timing; run with --benchmark_repetitions=5 for medians.
//
// BM_RefuseZipBomb reads a zipped runtime file of some 4 MB whose one entry inflates to 4 GiB of
// zeros: stated as such (stated_mb 0), it is refused by its header; stated as 64 MiB, it inflates
// that far and is refused there. Time per read, and the peak resident memory the read adds
// (peak_mb).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include "foundation/file_util.h"
#include "resident_memory.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "runtime_character_file.h"

namespace {

constexpr int kRegions = 10;
constexpr int kFrames = 60;
constexpr int kCrowd = 100;

int64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

void loadFile(int regionPts, TarvickJSONData& data)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tvk_memory_bench_" + std::to_string(::getpid()) + ".json"))
                                 .string();
    writeStringToFile(path, runtimebench::characterFile({kRegions, regionPts, kFrames}));
    LoadTarvickJSONData(path, data);
    removeFile(path);
}

struct player {
    std::shared_ptr<TarvickModule::Tarvick> character;
    std::unique_ptr<TarvickModule::TarvickManager> manager;
};

void draw(TarvickModule::Tarvick& character, int how)
{
    if (how == 1) {
        benchmark::DoNotOptimize(character.GetGlobalUvs());
        benchmark::DoNotOptimize(character.GetRenderColours());
    } else if (how == 2) {
        benchmark::DoNotOptimize(character.GetCurrentUvs());
        benchmark::DoNotOptimize(character.GetCurrentColours());
    }
}

// A character of the mesh playing the shared clip, stepped once (and drawn).
player play(const std::shared_ptr<const TarvickModule::TarvickMesh>& mesh,
            const std::shared_ptr<TarvickModule::TarvickAnimation>& clip, int i, int drawn)
{
    player p;
    p.character = std::make_shared<TarvickModule::Tarvick>(mesh);
    p.manager = std::make_unique<TarvickModule::TarvickManager>(p.character);
    p.manager->AddAnimation(clip);
    p.manager->SetActiveAnimationName(clip->GetName());
    p.manager->SetIsPlaying(true);
    p.manager->SetRunTime(float(i % kFrames));
    p.manager->Update(1.0f / 30.0f);
    draw(*p.character, drawn);
    return p;
}

// The mesh and clip every character shares, with the first character that loaded them.
struct sharedRig {
    player first;
    std::shared_ptr<const TarvickModule::TarvickMesh> mesh;
    std::shared_ptr<TarvickModule::TarvickAnimation> clip;
    int64_t bytes = 0;

    sharedRig(int regionPts, int drawn)
    {
        TarvickJSONData data;
        loadFile(regionPts, data);
        const int64_t before = heapInUse();
        first.character = std::make_shared<TarvickModule::Tarvick>(data);
        first.manager = std::make_unique<TarvickModule::TarvickManager>(first.character);
        first.manager->MakeAnimation(data, "walk");
        first.manager->SetActiveAnimationName("walk");
        first.manager->SetIsPlaying(true);
        first.manager->Update(1.0f / 30.0f);
        draw(*first.character, drawn);
        bytes = heapInUse() - before;
        mesh = first.character->GetMesh();
        clip = first.manager->GetAnimation("walk");
    }
};

double pointsTarget(int points)
{
    return 2.0 * 12.0 * double(points);
}

void BM_CharacterHeap(benchmark::State& state)
{
    const int drawn = int(state.range(1));
    sharedRig rig(int(state.range(0)), drawn);
    const int points = rig.mesh->GetPointCount();
    // Several at once, so that one block more or less of the allocator's counts little.
    constexpr int kBatch = 10;
    double perCharacter = 0.0, ownPart = 0.0;
    for (auto _ : state) {
        std::vector<player> batch;
        batch.reserve(kBatch);
        std::vector<std::shared_ptr<TarvickModule::Tarvick>> alone;
        alone.reserve(kBatch);
        const int64_t before = heapInUse();
        for (int i = 0; i < kBatch; ++i) {
            batch.push_back(play(rig.mesh, rig.clip, i, drawn));
        }
        const int64_t played = heapInUse();
        for (int i = 0; i < kBatch; ++i) {
            alone.push_back(std::make_shared<TarvickModule::Tarvick>(rig.mesh));
        }
        perCharacter = double(played - before) / kBatch;
        ownPart = double(heapInUse() - played) / kBatch;
        benchmark::DoNotOptimize(batch.front().character->GetRenderPts());
    }
    state.counters["per_character"] = perCharacter;
    // Of which the character as made, before a manager plays it.
    state.counters["as_made"] = ownPart;
    state.counters["target"] = 2.0 * 16384.0 + pointsTarget(points);
    state.counters["points"] = points;
    state.SetLabel("one more character of a shared mesh and clip, after one step");
}
BENCHMARK(BM_CharacterHeap)
    ->ArgNames({"region_points", "drawn"})
    ->ArgsProduct({{100, 500}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_CrowdHeap(benchmark::State& state)
{
    const int regionPts = int(state.range(0));
    const int drawn = int(state.range(1));
    double growth = 0.0, total = 0.0;
    int points = 0;
    for (auto _ : state) {
        const int64_t start = heapInUse();
        std::vector<player> crowd;
        crowd.reserve(kCrowd);
        sharedRig rig(regionPts, drawn);
        points = rig.mesh->GetPointCount();
        const int64_t shared = heapInUse();
        for (int i = 1; i < kCrowd; ++i) {
            crowd.push_back(play(rig.mesh, rig.clip, i, drawn));
        }
        const int64_t end = heapInUse();
        // The first character's own share counts towards the crowd: one character's worth.
        growth = double(end - shared) * double(kCrowd) / double(kCrowd - 1);
        total = double(end - start);
        benchmark::DoNotOptimize(crowd.back().character->GetRenderPts());
    }
    state.counters["crowd_growth"] = growth;
    state.counters["crowd_total"] = total;
    state.counters["target"] = kCrowd * pointsTarget(points);
    state.counters["points"] = points;
    state.SetLabel("100 characters of one mesh playing one clip, after one step");
}
BENCHMARK(BM_CrowdHeap)
    ->ArgNames({"region_points", "drawn"})
    ->ArgsProduct({{100, 500}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A zip of one entry, "bomb.json", of `mebibytes` MiB of zeros deflated as tightly as deflate
// packs them, its header stating `statedBytes` as the entry's size.
std::string writeZipBomb(const std::string& path, uint64_t mebibytes, uint64_t statedBytes)
{
    // Each mebibyte is deflated on its own after a full flush, so after the first its bytes are
    // the same every time: the stream is that block written over and over.
    const std::string zeros(size_t(1) << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const auto deflateSome = [&stream](const std::string& in, int flush) {
        std::string out(deflateBound(&stream, uLong(in.size())) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = uInt(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    const std::string first = deflateSome(zeros, Z_FULL_FLUSH);
    const std::string block = deflateSome(zeros, Z_FULL_FLUSH);
    const std::string last = deflateSome(std::string(), Z_FINISH);
    deflateEnd(&stream);
    uLong crc = 0;
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), uInt(zeros.size()));
    for (uint64_t i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, blockCrc, z_off_t(zeros.size()));

    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    zipOpenNewFileInZip2_64(zip, "bomb.json", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_BEST_COMPRESSION, 1, 1);
    zipWriteInFileInZip(zip, first.data(), unsigned(first.size()));
    for (uint64_t i = 1; i < mebibytes; ++i)
        zipWriteInFileInZip(zip, block.data(), unsigned(block.size()));
    zipWriteInFileInZip(zip, last.data(), unsigned(last.size()));
    zipCloseFileInZipRaw64(zip, statedBytes, crc);
    zipClose(zip, nullptr);
    return path;
}

void BM_RefuseZipBomb(benchmark::State& state)
{
    constexpr uint64_t kInflatedMiB = 4096;
    const uint64_t stated = state.range(0) == 0 ? kInflatedMiB << 20 : uint64_t(state.range(0)) << 20;
    const std::string path = writeZipBomb(
        (std::filesystem::temp_directory_path() / ("tvk_zip_bomb_" + std::to_string(::getpid()) + ".zip"))
            .string(),
        kInflatedMiB, stated);
    resetPeakResident();
    const double before = residentBytes("VmRSS");
    for (auto _ : state) {
        TarvickJSONData data;
        if (LoadTarvickZipJSONData(path, data)) state.SkipWithError("the zip bomb was read");
    }
    state.counters["peak_mb"] = (residentBytes("VmHWM") - before) / double(1 << 20);
    state.counters["zip_mb"] = double(getFileSize(path)) / double(1 << 20);
    removeFile(path);
}
BENCHMARK(BM_RefuseZipBomb)->ArgName("stated_mb")->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
