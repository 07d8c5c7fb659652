// Block compression throughput at levels 1 and 2 next to zlib level 1, on the kind of data
// the checkpoint archive stores: compact project JSON text.
#include "foundation/block_compress.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// About 4 MB of project-like JSON: regions with points, texture coordinates, indices and
// per-bone weights, printed compactly with shortest-form numbers.
const std::string& projectJson()
{
    // Built on the first call and kept, so all the benchmarks here compress the same text. Callers
    // ask for it before their timed loop, which keeps the building out of the measurement.
    static const std::string text = [] {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> coord(-1.0f, 1.0f), unit(0.0f, 1.0f);
        std::string s = "{\"regions\":[";
        // The size is tested between regions, so the text runs past 4,000,000 bytes by up to one
        // region rather than ending inside one.
        for (int r = 0; s.size() < 4000000; ++r) {
            if (r)
                s += ',';
            s += "{\"name\":\"TextureMesh" + std::to_string(r) + "\",\"tag\":" + std::to_string(r) +
                 ",\"points\":[";
            for (int i = 0; i < 120; ++i)
                s += (i ? "," : "") + std::to_string(coord(rng)) + "," + std::to_string(coord(rng));
            s += "],\"uvs\":[";
            for (int i = 0; i < 120; ++i)
                s += (i ? "," : "") + std::to_string(unit(rng)) + "," + std::to_string(unit(rng));
            s += "],\"indices\":[";
            // Three indices for each of 120 triangles, all below the 120 points written above.
            for (int i = 0; i < 360; ++i)
                s += (i ? "," : "") + std::to_string(rng() % 120);
            s += "],\"weights\":{";
            for (int b = 0; b < 4; ++b) {
                s += (b ? ",\"bone_" : "\"bone_") + std::to_string(rng() % 40) + "\":[";
                for (int i = 0; i < 120; ++i)
                    s += (i ? "," : "") + std::to_string(unit(rng) < 0.6f ? 0.0f : unit(rng));
                s += ']';
            }
            s += "}}";
        }
        s += "]}";
        return s;
    }();
    return text;
}

// Callers pass the unpacked size as in for both directions, so packing and unpacking speeds
// compare directly. The ratio is packed over unpacked, smaller being better: 4 MB packed to 1 MB
// gives 0.25.
void report(benchmark::State& state, size_t in, size_t out)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in));
    state.counters["ratio"] = double(out) / double(in);
}

void BM_BlockCompress(benchmark::State& state)
{
    const int level = int(state.range(0));
    const std::string& in = projectJson();
    // Twice the input leaves room for output larger than the text, and allocating here keeps it
    // out of the timing.
    std::vector<uint8_t> out(in.size() * 2 + 2);
    int n = 0;
    for (auto _ : state) {
        n = blockCompressLevel(level, in.data(), int(in.size()), out.data());
        benchmark::DoNotOptimize(n);
    }
    report(state, in.size(), size_t(n));
}
BENCHMARK(BM_BlockCompress)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BlockDecompress(benchmark::State& state)
{
    const int level = int(state.range(0));
    const std::string& in = projectJson();
    std::vector<uint8_t> packed(in.size() * 2 + 2), out(in.size());
    // Cut to the bytes really written, because the loop passes packed.size() as the length of the
    // compressed input.
    packed.resize(size_t(blockCompressLevel(level, in.data(), int(in.size()), packed.data())));
    for (auto _ : state) {
        const int n = blockDecompress(packed.data(), int(packed.size()), out.data(), int(out.size()));
        // A negative result turns into a huge size_t and so fails this test as well as a short one
        // does.
        if (size_t(n) != in.size())
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out.data());
    }
    report(state, in.size(), packed.size());
}
BENCHMARK(BM_BlockDecompress)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ZlibCompressLevel1(benchmark::State& state)
{
    const std::string& in = projectJson();
    // compressBound gives zlib's worst case, so compress2 cannot run out of room.
    std::vector<Bytef> out(compressBound(uLong(in.size())));
    uLongf n = 0;
    for (auto _ : state) {
        // zlib reads n as the room available and overwrites it with the bytes written, so it is
        // set back before every pass; otherwise the second pass would be offered just the size of
        // the first result.
        n = uLongf(out.size());
        compress2(out.data(), &n, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), 1);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, in.size(), n);
}
BENCHMARK(BM_ZlibCompressLevel1)->Unit(benchmark::kMillisecond);

void BM_ZlibDecompressLevel1(benchmark::State& state)
{
    const std::string& in = projectJson();
    std::vector<Bytef> packed(compressBound(uLong(in.size()))), out(in.size());
    // packed keeps its full bound, and packedSize carries the real length into uncompress.
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), 1);
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        if (uncompress(out.data(), &n, packed.data(), packedSize) != Z_OK || n != in.size())
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out.data());
    }
    report(state, in.size(), packedSize);
}
BENCHMARK(BM_ZlibDecompressLevel1)->Unit(benchmark::kMillisecond);

} // namespace
