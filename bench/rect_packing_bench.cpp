// Packing 2,000 rectangles of random sizes (sides 8 to 96 pixels) into square pages of 1024:
// the guillotine packer that lays out image atlases beside the maximal-rectangles packer of
// the atlas repack, each opening pages until every rectangle is placed. Counters: pages used,
// occupancy (rectangle area / area of the pages used) and the occupancy of the first page,
// which shows the quality of a full page without the last page's remainder.
// Also a texture atlas packed with as many members as its file may list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "export/texture_atlas.h"
#include "foundation/bin_packer.h"
#include "foundation/max_rects_packer.h"

namespace {

constexpr int kPage = 1024;
constexpr int kCount = 2000;

struct size2 {
    int w;
    int h;
};

const std::vector<size2>& rectangles()
{
    static const std::vector<size2> sizes = [] {
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> side(8, 96);
        std::vector<size2> made;
        for (int i = 0; i < kCount; ++i) made.push_back({side(random), side(random)});
        return made;
    }();
    return sizes;
}

int64_t area(const size2& s) { return int64_t(s.w) * s.h; }

void report(benchmark::State& state, int pages, int64_t firstPageArea)
{
    int64_t total = 0;
    for (const size2& s : rectangles()) total += area(s);
    const double page = double(kPage) * kPage;
    state.counters["pages"] = pages;
    state.counters["occupancy"] = double(total) / (pages * page);
    state.counters["first_page_occupancy"] = double(firstPageArea) / page;
}

void BM_GuillotinePacker(benchmark::State& state)
{
    std::vector<int> flat;
    for (const size2& s : rectangles()) flat.insert(flat.end(), {s.w, s.h});
    std::vector<std::vector<int>> bins;
    for (auto _ : state) {
        BinPacker packer;
        benchmark::DoNotOptimize(packer.Pack(flat, bins, kPage, false));
    }
    int64_t first = 0;
    for (size_t i = 0; i < bins.front().size(); i += 4) first += area(rectangles()[bins.front()[i]]);
    report(state, int(bins.size()), first);
}
BENCHMARK(BM_GuillotinePacker)->Unit(benchmark::kMillisecond);

// Rectangles largest first, as the guillotine packer takes them; each goes into the first
// page that takes it, a new page when none does.
void BM_MaxRectsPacker(benchmark::State& state)
{
    std::vector<size2> sorted = rectangles();
    std::stable_sort(sorted.begin(), sorted.end(), [](const size2& a, const size2& b) { return area(a) > area(b); });
    const int heuristic = int(state.range(0));
    std::vector<maxRectsPacker> pages;
    for (auto _ : state) {
        pages.clear();
        for (const size2& s : sorted) {
            bool placed = false;
            for (maxRectsPacker& page : pages)
                if (page.insert(s.w, s.h, heuristic).height > 0) {
                    placed = true;
                    break;
                }
            if (placed) continue;
            pages.emplace_back();
            pages.back().init(kPage, kPage);
            pages.back().insert(s.w, s.h, heuristic);
        }
    }
    int64_t first = 0;
    for (const packRect& r : pages.front().getUsedRects()) first += int64_t(r.width) * r.height;
    report(state, int(pages.size()), first);
}
BENCHMARK(BM_MaxRectsPacker)
    ->ArgName("heuristic")
    ->Arg(kBestShortSideFit)
    ->Arg(kBestAreaFit)
    ->Arg(kBottomLeft)
    ->Arg(kContactPoint)
    ->Unit(benchmark::kMillisecond);

} // namespace

// A texture atlas at its member cap, each member 8 x 8 on a 2048 atlas, given one more picture
// and packed: the packing and the check that no two members overlap.
void BM_TextureAtlasPackAtMemberCap(benchmark::State& state)
{
    const int members = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TextureAtlas::Container atlas(2048);
        for (int i = 0; i < members; ++i) atlas.addMember(8, 8);
        state.ResumeTiming();
        benchmark::DoNotOptimize(atlas.packMembers(false));
    }
    state.SetComplexityN(members);
}
BENCHMARK(BM_TextureAtlasPackAtMemberCap)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(TextureAtlas::Container::kMaxMembers)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
