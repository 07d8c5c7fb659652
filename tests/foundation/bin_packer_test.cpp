/*
 * Packs rectangles into square bins and checks exact layouts, refusals and a large random load.
 * Input is a flat list of width and height pairs; each bin comes back as groups of four numbers:
 * rectangle index, x, y and a flag for a quarter turn. The tables fix the placement order, while
 * the random test checks only what a valid packing must satisfy.
 */
#include "foundation/bin_packer.h"

#include <random>
#include <set>

#include <gtest/gtest.h>

namespace {

using Bins = std::vector<std::vector<int>>;

TEST(BinPacker, PlacesLargestFirstAndCutsByTheLargerPiece)
{
    struct Case {
        const char* what;
        std::vector<int> rects;
        bool rotate;
        Bins expected;
    };
    // In the turned case the 40x100 rectangle becomes 100x40 and fills the strip left below the
    // 100x60 one, at y = 60.
    const Case cases[] = {
        {"nothing to place", {}, false, {}},
        {"exactly the bin", {100, 100}, false, {{0, 0, 0, 0}}},
        // 100x80 leaves two equal 100x20 pieces: the horizontal cut, full width first; the
        // 60x20 then leaves 40x20 to its right.
        {"pre-order of the split tree", {60, 20, 100, 80, 40, 20}, false, {{1, 0, 0, 0, 0, 0, 80, 0, 2, 60, 80, 0}}},
        // Both cuts tie at 5000: horizontal, so the full-width piece below is filled first.
        {"ties go to the horizontal cut", {50, 50, 50, 50, 50, 50, 50, 50}, false,
         {{0, 0, 0, 0, 1, 0, 50, 0, 2, 50, 50, 0, 3, 50, 0, 0}}},
        {"a second bin when the first is full", {60, 60, 60, 60}, false, {{0, 0, 0, 0}, {1, 0, 0, 0}}},
        {"turned only when allowed", {100, 60, 40, 100}, true, {{0, 0, 0, 0, 1, 0, 60, 1}}},
        {"not turned otherwise", {100, 60, 40, 100}, false, {{0, 0, 0, 0}, {1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinPacker packer;
        // The stale entry shows that a successful Pack replaces the output instead of appending to
        // it, even when there is nothing to place.
        Bins bins{{7}};
        EXPECT_TRUE(packer.Pack(c.rects, bins, 100, c.rotate));
        EXPECT_EQ(bins, c.expected);
    }
}

TEST(BinPacker, RefusesASideLargerThanTheBinAndLeavesTheOutput)
{
    for (const std::vector<int>& rects : {std::vector<int>{10, 10, 101, 5}, std::vector<int>{5, 101},
                                          std::vector<int>{-1, 5}}) {
        BinPacker packer;
        Bins bins{{7, 7}};
        // Turning is allowed here but cannot help, because a square bin limits both sides alike.
        EXPECT_FALSE(packer.Pack(rects, bins, 100, true));
        EXPECT_EQ(bins, (Bins{{7, 7}}));
    }
}

TEST(BinPacker, EveryRectangleLandsOnceInsideItsBinWithoutOverlap)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(1, 90);
    std::vector<int> rects;
    for (int i = 0; i < 400; ++i) rects.insert(rects.end(), {side(random), side(random)});
    for (bool rotate : {false, true}) {
        BinPacker packer;
        Bins bins;
        ASSERT_TRUE(packer.Pack(rects, bins, 128, rotate));
        std::set<int> seen;
        for (const std::vector<int>& bin : bins) {
            ASSERT_FALSE(bin.empty());
            ASSERT_EQ(bin.size() % 4, 0u);
            for (size_t i = 0; i < bin.size(); i += 4) {
                const int id = bin[i], x = bin[i + 1], y = bin[i + 2];
                // A repeated index fails here, and the count of 400 after the loop rules out a
                // missing one.
                EXPECT_TRUE(seen.insert(id).second);
                if (!rotate) EXPECT_EQ(bin[i + 3], 0);
                // A turned rectangle takes its width from the height entry, and the other way
                // round.
                const int w = bin[i + 3] ? rects[2 * id + 1] : rects[2 * id];
                const int h = bin[i + 3] ? rects[2 * id] : rects[2 * id + 1];
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 128 && y + h <= 128) << id;
                for (size_t j = 0; j < i; j += 4) {
                    const int o = bin[j];
                    const int ow = bin[j + 3] ? rects[2 * o + 1] : rects[2 * o];
                    const int oh = bin[j + 3] ? rects[2 * o] : rects[2 * o + 1];
                    // Two rectangles are apart when one ends at or before the start of the other
                    // on either axis, so shared edges are allowed.
                    const bool apart = x + w <= bin[j + 1] || bin[j + 1] + ow <= x || y + h <= bin[j + 2] ||
                                       bin[j + 2] + oh <= y;
                    EXPECT_TRUE(apart) << id << " overlaps " << o;
                }
            }
        }
        EXPECT_EQ(seen.size(), 400u);
    }
}

} // namespace
