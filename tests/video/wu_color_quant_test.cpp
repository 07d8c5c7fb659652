/*
 * Builds palettes from small RGBA images and checks the colours found, the index given for a pixel
 * and the limit on the count. One quantizer may be built again and again: getPaletteIndex and
 * getPaletteColor answer from the latest build. The tests go from images with fewer colours than
 * asked for, which come back exactly, to one with far more, where only closeness can be asked.
 */
#include "video/wu_color_quant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using ColorQuant::WuColorQuant;

namespace {

// Repeats the whole colour list, so each colour gets the same weight; alpha is always 255.
std::vector<std::uint8_t> imageOf(const std::vector<std::vector<int>>& colours, int copies)
{
    std::vector<std::uint8_t> rgba;
    for (int k = 0; k < copies; ++k)
        for (const auto& c : colours) rgba.insert(rgba.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
    return rgba;
}

std::vector<int> colourOf(const WuColorQuant& quant, int i)
{
    // Three different starting values, so that a call which leaves the outputs alone shows as {1,
    // 2, 3}.
    std::uint8_t r = 1, g = 2, b = 3;
    quant.getPaletteColor(i, r, g, b);
    return {r, g, b};
}

} // namespace

TEST(WuColorQuant, FindsExactlyTheColoursOfAFewColourImage)
{
    WuColorQuant quant;
    EXPECT_EQ(quant.getPaletteIndex(10, 20, 30), -1) << "before any build";
    EXPECT_EQ(colourOf(quant, 0), (std::vector<int>{1, 2, 3})) << "no result leaves the outputs";

    const std::vector<std::uint8_t> one = imageOf({{200, 100, 50}}, 9);
    ASSERT_EQ(quant.buildPalette(one.data(), one.size(), 255)->getColorCount(), 1);
    EXPECT_EQ(colourOf(quant, 0), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(quant.getPaletteIndex(200, 100, 50), 0);

    const std::vector<std::uint8_t> two = imageOf({{10, 20, 30}, {240, 130, 7}}, 5);
    ASSERT_EQ(quant.buildPalette(two.data(), two.size(), 255)->getColorCount(), 2);
    // The order of the palette is not assumed: each colour is first looked up for its index.
    const int a = quant.getPaletteIndex(10, 20, 30), b = quant.getPaletteIndex(240, 130, 7);
    EXPECT_NE(a, b);
    EXPECT_EQ(colourOf(quant, a), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(colourOf(quant, b), (std::vector<int>{240, 130, 7}));
    EXPECT_EQ(colourOf(quant, 7), colourOf(quant, 0)) << "an index past the colours gives colour 0";
}

TEST(WuColorQuant, ColoursOneLowBitApartShareAnEntry)
{
    WuColorQuant quant;
    // Halved, 100 and 101 both give 50, 50 and 51 give 25, and 10 and 11 give 5, so the pair falls
    // in one cell. Its means of 100.5, 50.5 and 10.5 lose their fraction.
    const std::vector<std::uint8_t> image = imageOf({{100, 50, 10}, {101, 51, 11}, {0, 255, 0}}, 3);
    quant.buildPalette(image.data(), image.size(), 255);
    EXPECT_EQ(quant.getResult()->getColorCount(), 2);
    EXPECT_EQ(quant.getPaletteIndex(100, 50, 10), quant.getPaletteIndex(101, 51, 11));
    // The shared entry is their truncated mean.
    EXPECT_EQ(colourOf(quant, quant.getPaletteIndex(100, 50, 10)), (std::vector<int>{100, 50, 10}));
}

TEST(WuColorQuant, ManyColoursGetAtMostTheAskedCountAndStayClose)
{
    // Every colour of a 7-bit cube sampled coarsely: far more than 255 distinct cells.
    std::vector<std::uint8_t> image;
    for (int r = 0; r < 256; r += 16)
        for (int g = 0; g < 256; g += 16)
            for (int b = 0; b < 256; b += 16) image.insert(image.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
    WuColorQuant quant;
    // The second round builds on the same quantizer, so it also shows that the first palette is
    // replaced.
    for (int asked : {16, 255}) {
        quant.buildPalette(image.data(), image.size(), asked);
        EXPECT_EQ(quant.getResult()->getColorCount(), asked);
        // 4096 colours in `asked` boxes: each box spans at most a few steps of 16 a side.
        const int bound = asked == 255 ? 3 * 24 : 3 * 64;
        // The distance adds up three channels, so the limit is 72 for 255 colours and 192 for 16.
        for (std::size_t i = 0; i < image.size(); i += 4) {
            const std::vector<int> c = colourOf(quant, quant.getPaletteIndex(image[i], image[i + 1], image[i + 2]));
            const int distance = std::abs(c[0] - image[i]) + std::abs(c[1] - image[i + 1]) + std::abs(c[2] - image[i + 2]);
            ASSERT_LE(distance, bound) << "pixel " << i / 4 << " with " << asked << " colours";
        }
    }
}
