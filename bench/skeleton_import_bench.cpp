// Converting hostile skeleton exports: a chain of bones each the child of the one before, one
// timeline of many keys (one a frame), and many slots showing the same region. Each grows
// with its count, where the chain's weights, the keys' sample tables and the slots' name search
// grew with its square. The page (a 64 x 64 picture with one 16 x 16 region) is meshed once;
// each iteration converts the skeleton into a new project.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "import/sp_convert.h"

namespace {

namespace fs = std::filesystem;

struct skeletonExport {
    fs::path dir = fs::temp_directory_path() / ("tvk_skeleton_bench_" + std::to_string(::getpid()));
    SPConvert::meshedAtlas page;

    skeletonExport()
    {
        fs::create_directories(dir);
        std::vector<unsigned char> pixels(64 * 64 * 4, 0);
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x)
                for (int c = 0; c < 4; ++c) pixels[std::size_t((y * 64 + x) * 4 + c)] = 255;
        saveAppleImage((dir / "page.png").string(), pixels.data(), 64, 64, false);
        writeStringToFile((dir / "page.atlas").string(),
                          "\npage.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nbox\n"
                          "  rotate: false\n  xy: 8, 8\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n");
        SPConvert::meshAtlasPage((dir / "page.atlas").string(), 20, 20, nullptr, page);
    }
    ~skeletonExport() { fs::remove_all(dir); }

    // Converts the skeleton text; the state is stopped with a message when it is refused.
    void convert(benchmark::State& state, const std::string& skeleton)
    {
        const std::string json = (dir / "skeleton.json").string();
        writeStringToFile(json, skeleton);
        for (auto _ : state) {
            if (!SPConvert::convertSkeleton(page, json, (dir / "project").string(), nullptr, 24.0f, 1.0f)) {
                state.SkipWithError("the skeleton was refused");
                return;
            }
        }
    }
};

std::string slotsAndSkin(int slots)
{
    std::string text = "\"slots\": [";
    for (int i = 0; i < slots; ++i)
        text += std::string(i ? "," : "") + "{\"name\": \"s\", \"bone\": \"b0\", \"attachment\": \"box\"}";
    return text + "], \"skins\": {\"default\": {\"s\": {\"box\": {}}}}";
}

void BM_ChainOfBones(benchmark::State& state)
{
    skeletonExport exported;
    const int bones = int(state.range(0));
    std::string text = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < bones; ++i)
        text += ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) + "\", \"length\": 1}";
    exported.convert(state, text + "], " + slotsAndSkin(1) + "}");
    state.SetComplexityN(bones);
}
BENCHMARK(BM_ChainOfBones)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_KeysOnOneTimeline(benchmark::State& state)
{
    const int keys = int(state.range(0));
    std::string text = "[";
    for (int frame = 0; frame < keys; ++frame)
        text += std::string(frame ? "," : "") + "{\"time\": " + std::to_string(frame) + ", \"angle\": " +
                std::to_string(frame % 90) + ", \"curve\": [0.25, 0, 0.75, 1]}";
    rapidjson::Document doc;
    doc.Parse((text + "]").c_str());
    for (auto _ : state) {
        SPConvert::timelineRead read = SPConvert::readTimeline(doc, "rotate", "angle", 1.0f, 1.0f, true);
        benchmark::DoNotOptimize(read.curve);
    }
    state.SetComplexityN(keys);
}
BENCHMARK(BM_KeysOnOneTimeline)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SlotsShowingOneRegion(benchmark::State& state)
{
    skeletonExport exported;
    const int slots = int(state.range(0));
    exported.convert(state, "{\"bones\": [{\"name\": \"b0\"}], " + slotsAndSkin(slots) + "}");
    state.SetComplexityN(slots);
}
BENCHMARK(BM_SlotsShowingOneRegion)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
