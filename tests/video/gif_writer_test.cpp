/*
 * Drives the GIF code at two levels and reads the result back. The lower tests call gifOpenFile,
 * gifAppendFrame and gifCloseFile in that order on one gifFileState, then compare raw bytes or
 * what giflib decodes. The upper tests hand appleVideoWriteGif a list of PNG files and a
 * recordingTarget, whose collected reports and failures are checked beside the finished file.
 * Decoded colours are measured against the pixels that makeRecordedFrames keeps in memory, so the
 * PNG files are not read back here for the comparison.
 */
#include "recorded_frames.h"

#include "foundation/file_util.h"
#include "support/file_bytes.h"
#include "support/gif_check.h"
#include "video/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

using namespace tvk::test;

namespace {

// Frame i's pixel (x, y) as giflib decodes it: its palette index and colour.
struct decodedPixel {
    int index;
    GifColorType colour;
};
// Looks the index up in the frame's own colour table and does not fall back to the global one, so
// the frame must carry a local table. RasterBits is stored row by row at the frame's own width: in
// a frame 33 wide, pixel (2, 1) is entry 35.
decodedPixel pixelOf(const GifFileType* gif, int frame, int x, int y)
{
    const SavedImage& image = gif->SavedImages[frame];
    const int index = image.RasterBits[y * image.ImageDesc.Width + x];
    return {index, image.ImageDesc.ColorMap->Colors[index]};
}

// giflib keeps the extension blocks that precede an image with that image, so the file's loop
// block is looked for in frame 0. There must be at least one frame.
bool loopsForever(const GifFileType* gif)
{
    const SavedImage& first = gif->SavedImages[0];
    // Stopping one short of the end keeps the read of block i + 1 below in range, and a frame with
    // no extension blocks simply gives false.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = first.ExtensionBlocks[i];
        // The length is tested before the bytes, so memcmp never reads past a shorter block.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& loop = first.ExtensionBlocks[i + 1];
            // The data block holds 1 and then a 16-bit repeat count, low byte first; a count of 0
            // means repeat without end.
            return loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
        }
    }
    return false;
}

// Opens, appends one frame and closes, and only then reads the file, so the bytes returned include
// the trailer. The checks are EXPECT because ASSERT needs a function returning void; after a
// failed step the helper therefore carries on and the caller's comparison fails as well.
std::vector<std::uint8_t> writeSingleFrame(const std::string& name, const std::vector<std::uint8_t>& rgba, int width,
                                           int height, int delay, bool dither)
{
    const std::string path = scratchPath(name).string();
    gifFileState state;
    EXPECT_TRUE(gifOpenFile(state, path, width, height, delay));
    EXPECT_TRUE(gifAppendFrame(state, rgba.data(), width, height, delay, 8, dither));
    EXPECT_TRUE(gifCloseFile(state));
    return tvk::test::fileVector(path);
}

} // namespace

TEST(GifStream, AOneRedPixelFileHasExactlyTheBytesOfTheFormat)
{
    // With a single colour and no dithering the output can be worked out by hand, so the whole
    // file is compared and a change to any byte of it shows up here.
    const std::vector<std::uint8_t> bytes = writeSingleFrame("red.gif", {255, 0, 0, 255}, 1, 1, 2, false);
    std::vector<std::uint8_t> expected = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    expected.insert(expected.end(), std::begin(loop), std::end(loop));
    // The delay of 2 passed to the writer appears as a low and a high byte, 2 and 0.
    expected.insert(expected.end(), {0x21, 0xF9, 4, 0x0D, 2, 0, 0, 0});
    expected.insert(expected.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87});
    // Entry 0 black; entry 1 the pixel's colour, the quantiser's mean of its cell; the entries
    // past the colours found repeat the quantiser's colour 0.
    std::vector<std::uint8_t> table(256 * 3, 0);
    // Only the red byte of entries 1 to 255 is set; entry 0 keeps its three zeros.
    for (int i = 1; i < 256; ++i) table[i * 3] = 255;
    expected.insert(expected.end(), table.begin(), table.end());
    // Codes 256, 1, 256, 257 at 9 bits, least significant bit first: 5 bytes.
    const std::uint64_t codes = 256ull | (1ull << 9) | (256ull << 18) | (257ull << 27);
    // The image data starts with the minimum code size, 8, which makes the first codes 9 bits
    // wide, followed by the length of the one data block.
    expected.insert(expected.end(), {8, 5});
    // Four codes of 9 bits make 36 bits, so the fifth byte is half used. Taking 8 bits at a time
    // from the low end gives 0, 3, 0, 12, 8: bits 8 and 9, for example, come from the first two
    // codes and make the 3.
    for (int i = 0; i < 5; ++i) expected.push_back(static_cast<std::uint8_t>(codes >> (8 * i)));
    // A block of length 0 ends the image data, and 0x3B ends the file.
    expected.insert(expected.end(), {0, 0x3B});
    EXPECT_EQ(bytes, expected);
}

TEST(GifStream, NoDelayMeansNoLoopBlockAndAClosedStateRefusesWork)
{
    const std::vector<std::uint8_t> bytes = writeSingleFrame("still.gif", {0, 0, 255, 255}, 1, 1, 0, false);
    // Offset 19 is the first byte after the 6-byte signature, the 7-byte screen descriptor and a
    // global table of 2 colours at 3 bytes each.
    EXPECT_EQ(bytes[19], 0x21);
    EXPECT_EQ(bytes[20], 0xF9) << "the graphic control block follows the global table directly";

    gifFileState state;
    const std::uint8_t pixel[4] = {1, 2, 3, 255};
    // A state that was never opened must refuse both calls by returning false.
    EXPECT_FALSE(gifAppendFrame(state, pixel, 1, 1, 2, 8, false));
    EXPECT_FALSE(gifCloseFile(state));
    EXPECT_FALSE(gifOpenFile(state, scratchPath("missing_folder/x.gif").string(), 1, 1, 2));
    // The failed open just above must leave the state closed, so appending is still refused.
    EXPECT_FALSE(gifAppendFrame(state, pixel, 1, 1, 2, 8, false));
}

TEST(GifStream, TransparencyIsAlphaZeroOnlyOnBothPaths)
{
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dither" : "Wu");
        // Left half clear (with colour left in it), right half alpha 1 or opaque.
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {200, 10, 10, 0});
        // Alpha alternates between 255 and 1, which catches a threshold at half opacity as well as
        // one just above zero.
        for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {10, 200, 10, std::uint8_t(i % 2 ? 1 : 255)});
        const std::string path = scratchPath(dither ? "alpha_dither.gif" : "alpha_wu.gif").string();
        gifFileState state;
        ASSERT_TRUE(gifOpenFile(state, path, 4, 4, 2));
        ASSERT_TRUE(gifAppendFrame(state, rgba.data(), 4, 4, 2, 8, dither));
        ASSERT_TRUE(gifCloseFile(state));
        const gifHandle gif = readWithGiflib(path);
        ASSERT_TRUE(gif);
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), 0, &control), GIF_OK);
        // Index 0 is the one declared transparent, which is what gives the index checks below
        // their meaning.
        EXPECT_EQ(control.TransparentColor, 0);
        for (int p = 0; p < 16; ++p) {
            // p counts row by row in a picture 4 wide, so p = 6 is x 2, y 1. The eight pixels with
            // alpha 0 were added first and are p 0 to 7.
            const decodedPixel pixel = pixelOf(gif.get(), 0, p % 4, p / 4);
            if (p < 8)
                EXPECT_EQ(pixel.index, 0) << "pixel " << p;
            else
                EXPECT_NE(pixel.index, 0) << "pixel " << p << " with alpha " << int(rgba[p * 4 + 3]);
        }
    }
}

TEST(GifStream, AFrameOfManyColoursRestartsTheDictionaryAndDecodesExactly)
{
    // 200 distinct colours in distinct cells, in random order: nearly every pixel adds a code,
    // so 96 x 96 pixels pass the 3838 codes after which the coder clears its dictionary.
    std::mt19937 random(7);
    // Clearing the lowest bit leaves one possible value per 7-bit cell, so a cell's mean is the
    // colour itself and the decoded picture can be compared exactly. Entry 7, for instance, is 2,
    // 124, 90.
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < 200; ++i)
        palette.insert(palette.end(), {std::uint8_t((i * 37) % 256 & ~1), std::uint8_t((i * 91) % 256 & ~1),
                                       std::uint8_t((i * 13) & 0xFE)});
    std::vector<std::uint8_t> rgba;
    for (int p = 0; p < 96 * 96; ++p) {
        // The generator has a fixed seed and is used without a distribution, whose results may
        // differ between standard libraries, so each run draws the same picture.
        const int c = static_cast<int>(random() % 200);
        rgba.insert(rgba.end(), {palette[c * 3], palette[c * 3 + 1], palette[c * 3 + 2], 255});
    }
    const std::string path = scratchPath("many.gif").string();
    gifFileState state;
    ASSERT_TRUE(gifOpenFile(state, path, 96, 96, 2));
    ASSERT_TRUE(gifAppendFrame(state, rgba.data(), 96, 96, 2, 8, false));
    ASSERT_TRUE(gifCloseFile(state));
    const gifHandle gif = readWithGiflib(path);
    ASSERT_TRUE(gif);
    for (int p = 0; p < 96 * 96; ++p) {
        const GifColorType c = pixelOf(gif.get(), 0, p % 96, p / 96).colour;
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments. ASSERT stops at the first wrong pixel instead of printing up to 9216
        // failures.
        ASSERT_EQ((std::vector<int>{c.Red, c.Green, c.Blue}),
                  (std::vector<int>{rgba[p * 4], rgba[p * 4 + 1], rgba[p * 4 + 2]}))
            << "pixel " << p;
    }
}

TEST(GifFile, ReadsBackFrameByFrameWithinTheQuantisersBound)
{
    const recordedFrames frames = makeRecordedFrames("gif", 5, 33, 17, paintMovingGradient);
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dither" : "Wu");
        const std::string path = scratchPath(dither ? "frames_dither.gif" : "frames_wu.gif").string();
        recordingTarget target;
        ASSERT_TRUE(appleVideoWriteGif(frames.files, 33, 17, dither, path, &target));
        // The percentage is the frame's index times 100 over the count, so five frames end at 80,
        // not 100; the flag, not the number, marks the end.
        const std::vector<std::pair<int, bool>> reports = {{0, false}, {20, false}, {40, false}, {60, false}, {80, true}};
        EXPECT_EQ(target.reports, reports);

        const gifHandle gif = readWithGiflib(path);
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->SWidth, 33);
        EXPECT_EQ(gif->SHeight, 17);
        ASSERT_EQ(gif->ImageCount, 5);
        EXPECT_TRUE(loopsForever(gif.get()));
        for (int i = 0; i < 5; ++i) {
            GraphicsControlBlock control{};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &control), GIF_OK);
            // GIF delays are in hundredths of a second, so each frame stands for 0.02 s.
            EXPECT_EQ(control.DelayTime, 2);
            const ColorMapObject* map = gif->SavedImages[i].ImageDesc.ColorMap;
            ASSERT_NE(map, nullptr);
            EXPECT_LE(map->ColorCount, 256);
            // Wu's boxes of 7-bit cells and the k-d split's mean colours keep every pixel
            // within a small distance; dithering trades a pixel's error for its neighbours'.
            long long total = 0;
            int worst = 0;
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 33; ++x) {
                    const GifColorType c = pixelOf(gif.get(), i, x, y).colour;
                    const std::uint8_t* want = &frames.pixels[i][(y * 33 + x) * 4];
                    // The distance is the sum over three channels, so the limit of 12 without
                    // dithering amounts to 4 per channel on average.
                    const int d = std::abs(c.Red - want[0]) + std::abs(c.Green - want[1]) + std::abs(c.Blue - want[2]);
                    total += d;
                    worst = std::max(worst, d);
                }
            // Two limits are held per frame: one for the worst pixel, and one for the mean, which
            // catches a slight shift of the whole picture that the first would let through.
            EXPECT_LE(worst, dither ? 60 : 12) << "frame " << i;
            EXPECT_LE(static_cast<double>(total) / (33 * 17), dither ? 12.0 : 4.0) << "frame " << i;
        }
    }
}

TEST(GifFile, AStopGivesAOneFrameFileAndARefusedWriteKeepsTheEarlierOne)
{
    const recordedFrames frames = makeRecordedFrames("gif_stop", 4, 6, 6, paintMovingGradient);
    const std::string path = scratchPath("stopped.gif").string();
    // With 0 the very first poll already answers stop, yet one frame must still be written and
    // reported as the last.
    recordingTarget stopping(0);
    ASSERT_TRUE(appleVideoWriteGif(frames.files, 6, 6, false, path, &stopping));
    {
        const gifHandle gif = readWithGiflib(path);
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->ImageCount, 1);
    }
    const std::vector<std::pair<int, bool>> reports = {{0, true}};
    EXPECT_EQ(stopping.reports, reports);

    // The checksum of the one-frame file is the reference: both refused writes below aim at the
    // same path and must leave it as it is.
    const std::uint32_t before = fileCrc32(path);
    recordFrameList unreadable = {scratchPath("no_such_frame.png")};
    for (const recordFrameList& list : {recordFrameList{}, unreadable}) {
        recordingTarget refused;
        EXPECT_FALSE(appleVideoWriteGif(list, 6, 6, false, path, &refused));
        // A refusal is announced exactly once through recordFailed, and no progress is reported
        // before it.
        EXPECT_EQ(refused.failures.size(), 1u);
        EXPECT_TRUE(refused.reports.empty());
    }
    EXPECT_EQ(fileCrc32(path), before);
    // A null target is allowed, and a missing folder must make the write fail rather than be
    // created.
    EXPECT_FALSE(appleVideoWriteGif(frames.files, 6, 6, false, scratchPath("missing/x.gif").string(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(scratchPath("missing")));
}
