// Turning a layered PSD into the layer pictures an import packs into one atlas: a file of
// 32,767 layers of 16 x 16 pixels (the most layers the format counts), written on the disk's
// own file system, each layer decoded and written as a PNG. The pictures are scratch files the
// packing reads back in the same run; items are layers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "import/psd_util.h"

namespace {

constexpr int kSide = 16;

void put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void putText(std::vector<unsigned char>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// An 8-bit RGB PSD of that many layers, each kSide a side with an alpha channel, raw samples;
// the layers are named "layer<n>" so that each has a picture of its own.
std::vector<unsigned char> layeredPsd(int layers)
{
    std::vector<unsigned char> records, channels;
    const uint32_t plane = 2 + kSide * kSide;
    for (int i = 0; i < layers; ++i) {
        const int x = (i % 64) * kSide, y = (i / 64 % 64) * kSide;
        put32(records, uint32_t(y));
        put32(records, uint32_t(x));
        put32(records, uint32_t(y + kSide));
        put32(records, uint32_t(x + kSide));
        put16(records, 4);
        for (const int16_t id : {int16_t(-1), int16_t(0), int16_t(1), int16_t(2)}) {
            put16(records, uint16_t(id));
            put32(records, plane);
        }
        putText(records, "8BIMnorm");
        records.insert(records.end(), {255, 0, 0, 0});
        const std::string name = "layer" + std::to_string(i);
        std::vector<unsigned char> extra;
        put32(extra, 0);
        put32(extra, 0);
        extra.push_back(static_cast<unsigned char>(name.size()));
        putText(extra, name);
        while ((extra.size() - 8) % 4 != 0) extra.push_back(0);
        put32(records, uint32_t(extra.size()));
        records.insert(records.end(), extra.begin(), extra.end());
        for (int c = 0; c < 4; ++c) {
            put16(channels, 0);
            channels.insert(channels.end(), kSide * kSide, static_cast<unsigned char>(c == 0 ? 255 : i * 7 + c));
        }
    }
    std::vector<unsigned char> info;
    put16(info, uint16_t(layers));
    info.insert(info.end(), records.begin(), records.end());
    info.insert(info.end(), channels.begin(), channels.end());

    std::vector<unsigned char> psd;
    putText(psd, "8BPS");
    put16(psd, 1);
    psd.insert(psd.end(), 6, 0);
    put16(psd, 3);
    put32(psd, 64 * kSide);
    put32(psd, 64 * kSide);
    put16(psd, 8);
    put16(psd, 3);
    put32(psd, 0);
    put32(psd, 0);
    put32(psd, uint32_t(4 + info.size() + 4));
    put32(psd, uint32_t(info.size()));
    psd.insert(psd.end(), info.begin(), info.end());
    put32(psd, 0);
    return psd;
}

void BM_PsdLayerPictures(benchmark::State& state)
{
    const int layers = int(state.range(0));
    // The disk's own file system, where a flush waits for the device.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tvk_psd_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "layers");
    const std::string psd = (dir / "layers.psd").string();
    writeVectorToFile(layeredPsd(layers), psd);
    for (auto _ : state) {
        std::string error;
        const psdLayout layout = psdUtil::extractLayers(psd, (dir / "layers").string() + "/", &error);
        if (layout.regions.size() != std::size_t(layers)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * layers);
    state.counters["layers"] = layers;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PsdLayerPictures)->ArgName("layers")->Arg(1024)->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
