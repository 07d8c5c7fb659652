/*
 * These tests run the image sequence writer, the sheet writer, the sheet layout and the frame
 * bitmap helpers on small recorded frames with known pixels. Written files are decoded again
 * through stb_image, so the checks compare stored pixels and not just return values. A
 * recordingTarget collects progress reports and failures, and one built with a number also makes
 * the writer stop early. Sheet positions are checked first as plain layout numbers, then against
 * the JSON beside the picture and the pixels found there.
 */
#include "recorded_frames.h"

#include "foundation/file_util.h"
#include "support/file_bytes.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <gtest/gtest.h>

using namespace tvk::test;

namespace {

struct stbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // Rows run from the top, four bytes a pixel. Nothing checks the range, so a test must first
    // assert the image size; the cast keeps the product out of int arithmetic.
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

stbImage readWithStb(const std::filesystem::path& path)
{
    stbImage image;
    int channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds, so the copy below can count on
    // width * height * 4 bytes. A failed load returns with rgba empty, and the size assertions in
    // the tests stop before reading it.
    unsigned char* pixels = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 4);
    if (!pixels) return image;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

// Frame i is filled with one colour that names it, so a cell shows which frame it holds.
void paintFrameColour(int frame, int, int, std::uint8_t* rgba)
{
    // Frame 0 gives red 10 and blue 255, frame 11 gives 230 and 35. Both values fit a byte up to
    // frame 12; from 13 on they wrap. The opaque alpha tells a drawn frame from clear padding.
    rgba[0] = static_cast<std::uint8_t>(20 * frame + 10);
    rgba[1] = 200;
    rgba[2] = static_cast<std::uint8_t>(255 - 20 * frame);
    rgba[3] = 255;
}

std::vector<std::uint8_t> firstPixel(const recordedFrames& frames, int i)
{
    // One pixel stands for the whole frame only when it was painted with a single colour, as
    // paintFrameColour does.
    return {frames.pixels[i].begin(), frames.pixels[i].begin() + 4};
}

} // namespace

TEST(ImageFrames, WritesNumberedFilesTheReaderSeesAsRecorded)
{
    // Width and height differ so that swapping them cannot pass the size checks.
    const recordedFrames frames = makeRecordedFrames("sequence", 3, 7, 5, paintMovingGradient);
    const std::filesystem::path folder = scratchPath("sequence_out");
    std::filesystem::create_directories(folder);
    recordingTarget target;
    ASSERT_TRUE(appleVideoWriteImageFrames(frames.files, 7, 5, folder.string(), &target));

    for (int i = 0; i < 3; ++i) {
        // The fixed zeros give a five-digit number only while i has one digit.
        const stbImage image = readWithStb(folder / ("Image_0000" + std::to_string(i) + ".png"));
        ASSERT_EQ(image.width, 7);
        ASSERT_EQ(image.height, 5);
        EXPECT_EQ(image.rgba, frames.pixels[i]) << "frame " << i;
    }
    // One report comes per frame, and only the last carries the done flag.
    const std::vector<std::pair<int, bool>> expected = {{0, false}, {33, false}, {66, true}};
    EXPECT_EQ(target.reports, expected);
}

TEST(ImageFrames, AStopAfterTheSecondFrameLeavesTwoFilesAndAWriteFailureIsReported)
{
    const recordedFrames frames = makeRecordedFrames("sequence_stop", 4, 4, 4, paintFrameColour);
    const std::filesystem::path folder = scratchPath("sequence_stop_out");
    std::filesystem::create_directories(folder);
    // Built with 1, the target lets frames 0 and 1 be written and stops the writer before frame 2.
    // A stop still counts as success, so the call returns true.
    recordingTarget stopping(1);
    ASSERT_TRUE(appleVideoWriteImageFrames(frames.files, 4, 4, folder.string(), &stopping));
    EXPECT_TRUE(std::filesystem::exists(folder / "Image_00001.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Image_00002.png"));
    ASSERT_FALSE(stopping.reports.empty());
    EXPECT_TRUE(stopping.reports.back().second) << "the writer ends with done once its files are there";

    // The "missing" folder is never created, so no file can be opened in it. The failure must be
    // reported once, and never together with a done flag.
    recordingTarget refused;
    EXPECT_FALSE(appleVideoWriteImageFrames(frames.files, 4, 4, (folder / "missing").string(), &refused));
    EXPECT_EQ(refused.failures.size(), 1u);
    EXPECT_TRUE(std::none_of(refused.reports.begin(), refused.reports.end(), [](auto r) { return r.second; }));
}

TEST(ImageSheet, LaysFramesOutFromTheBottomLeftRowByRow)
{
    struct layoutCase {
        std::size_t count;
        int width, height, maxPerRow;
        bool powersOfTwo;
        float padding;
        int sheetWidth, sheetHeight;
        std::vector<int> rowCounts; // from the bottom row up
    };
    // With padding 2 a cell is 104 by 54, so five columns and three rows make 520 by 162. With
    // powers of two, 300 by 100 grows to 512 by 128.
    const layoutCase cases[] = {
        {12, 100, 50, 5, false, 0.0f, 500, 150, {5, 5, 2}},
        {12, 100, 50, 5, false, 2.0f, 520, 162, {5, 5, 2}},
        {3, 100, 100, 5, true, 0.0f, 512, 128, {3}},
        // The widened sheet holds five a row although at most three were asked for.
        {10, 100, 100, 3, true, 0.0f, 512, 512, {5, 5}},
        // No limit a row below 1.
        {4, 10, 10, 0, false, 0.0f, 40, 10, {4}},
    };
    for (const layoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " frames of " << c.width << "x" << c.height << ", max "
                                        << c.maxPerRow << ", padding " << c.padding);
        const sheetLayout layout = layoutImageSheet(c.count, c.width, c.height, c.maxPerRow, c.powersOfTwo, c.padding);
        EXPECT_EQ(layout.width, c.sheetWidth);
        EXPECT_EQ(layout.height, c.sheetHeight);
        ASSERT_EQ(layout.places.size(), c.count);
        const int pad = static_cast<int>(c.padding);
        // The first frame's lower-left corner sits padding pixels inside the bottom-left cell.
        EXPECT_EQ(layout.places[0].x, pad);
        // y counts down from the top of the sheet, so the bottom row has the largest y: with
        // padding 2 the first frame lies at 162 - 2 - 50 = 110.
        EXPECT_EQ(layout.places[0].y + c.height, c.sheetHeight - pad);
        std::size_t next = 0;
        // next runs on across rows, so the counts of a case must add up to its frame count. In the
        // padded case frame 6 (row 1, k 1) is expected at x 106, y 56.
        for (std::size_t row = 0; row < c.rowCounts.size(); ++row)
            for (int k = 0; k < c.rowCounts[row]; ++k, ++next) {
                EXPECT_EQ(layout.places[next].x, k * (c.width + 2 * pad) + pad) << "frame " << next;
                EXPECT_EQ(layout.places[next].y,
                          c.sheetHeight - static_cast<int>(row + 1) * (c.height + 2 * pad) + pad)
                    << "frame " << next;
            }
    }
}

TEST(ImageSheet, DrawsEveryFrameAtThePlaceItsJsonNames)
{
    const recordedFrames frames = makeRecordedFrames("sheet", 12, 10, 5, paintFrameColour);
    const std::string path = scratchPath("sheet.png").string();
    recordingTarget target;
    ASSERT_TRUE(appleVideoWriteImageSheet(frames.files, 10, 5, 5, false, path, 2.0f, &target));

    const stbImage sheet = readWithStb(path);
    // Five cells of 10 + 4 pixels across and three of 5 + 4 down give 70 by 27.
    ASSERT_EQ(sheet.width, 70);
    ASSERT_EQ(sheet.height, 27);
    const nlohmann::json json = nlohmann::json::parse(tvk::test::fileBytes(imageSheetJsonPath(path)));
    EXPECT_EQ(json["image"], "sheet.png");
    ASSERT_EQ(json["frames"].size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const nlohmann::json& place = json["frames"][i];
        // The prefix loses a zero from frame 10 on, keeping the number five digits long.
        EXPECT_EQ(place["name"], (i < 10 ? "Image_0000" : "Image_000") + std::to_string(i));
        const int x = place["x"], y = place["y"];
        EXPECT_EQ(place["w"], 10);
        EXPECT_EQ(place["h"], 5);
        // Both corners of the frame hold its colour; the padding just outside stays clear.
        for (const auto& [px, py] : {std::pair{x, y}, std::pair{x + 9, y + 4}}) {
            const std::uint8_t* p = sheet.at(px, py);
            EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4), firstPixel(frames, i)) << "frame " << i;
        }
        // The padding of 2 keeps x - 1 inside the sheet even in the first column.
        EXPECT_EQ(sheet.at(x - 1, y)[3], 0) << "frame " << i;
    }
    // The first frame sits in the bottom-left cell.
    EXPECT_EQ(json["frames"][0]["x"], 2);
    EXPECT_EQ(json["frames"][0]["y"], 27 - 2 - 5);
    EXPECT_TRUE(target.reports.back().second);
}

TEST(ImageSheet, AStopKeepsTheFramesDrawnAndARefusedSheetKeepsTheEarlierFile)
{
    const recordedFrames frames = makeRecordedFrames("sheet_stop", 4, 8, 8, paintFrameColour);
    const std::string path = scratchPath("sheet_stop.png").string();
    recordingTarget stopping(1);
    ASSERT_TRUE(appleVideoWriteImageSheet(frames.files, 8, 8, 4, false, path, 0.0f, &stopping));
    const stbImage sheet = readWithStb(path);
    // The sheet keeps its full width for four frames of 8 after the stop; the JSON lists just the
    // two drawn.
    ASSERT_EQ(sheet.width, 32);
    EXPECT_EQ(std::vector<std::uint8_t>(sheet.at(8, 0), sheet.at(8, 0) + 4), firstPixel(frames, 1));
    EXPECT_EQ(sheet.at(16, 0)[3], 0) << "the third frame was never drawn";
    EXPECT_EQ(nlohmann::json::parse(tvk::test::fileBytes(imageSheetJsonPath(path)))["frames"].size(), 2u);

    // The checksum is taken before the refused calls, so a file truncated or rewritten by either
    // one would show.
    const std::uint32_t before = fileCrc32(path);
    recordingTarget refused;
    EXPECT_FALSE(appleVideoWriteImageSheet({}, 8, 8, 4, false, path, 0.0f, &refused));
    // Four frames of 8000 in a row would need a sheet 32000 pixels wide.
    EXPECT_FALSE(appleVideoWriteImageSheet(frames.files, 8000, 8000, 4, false, path, 0.0f, &refused));
    EXPECT_EQ(refused.failures.size(), 2u);
    EXPECT_EQ(fileCrc32(path), before);
}

TEST(FrameBitmap, AnUnreadableFrameIsEmptyAndAFrameOfAnotherSizeIsScaled)
{
    EXPECT_TRUE(appleVideoLoadFrameBitmap(scratchPath("no_such_frame.png")).empty());
    frameBitmap two;
    two.width = 2;
    two.height = 1;
    two.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    // Each source pixel covers a 2 by 2 block. Blending red with blue would bring the checked
    // channels below 255.
    const frameBitmap four = fitFrameBitmap(two, 4, 2);
    ASSERT_EQ(four.rgba.size(), 32u);
    EXPECT_EQ(four.rgba[4 * 1 + 0], 255); // (1, 0) from the red pixel
    EXPECT_EQ(four.rgba[4 * 6 + 2], 255); // (2, 1) from the blue pixel
}
