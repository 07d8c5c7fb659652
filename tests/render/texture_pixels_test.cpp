/*
 * Checks the helpers that work on RGBA byte buffers in memory, and the search for a texture's
 * file. gradient() builds an image whose bytes spell out a pixel's own coordinates, and packed()
 * gives the word getPixel() should return for them, so after a crop, copy or flip a test can tell
 * which source pixel landed where. The cropping calls take width and height by reference and write
 * the new size back, so a later call in the same test starts from what the earlier one left. The
 * path test changes process-wide settings and undoes them at its end.
 */
#include "platform/platform_services.h"
#include "render/texture_object.h"
#include "render/texture_pixels.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A width × height image whose pixel (x, y) is (x, y, 10 + x + y, 255).
std::vector<unsigned char> gradient(int width, int height)
{
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stored one after another without padding, four bytes to a pixel; the cast
            // comes first so that the offset is not computed in int.
            unsigned char* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(10 + x + y);
            p[3] = 255;
        }
    return pixels;
}

// The first byte of a pixel is the lowest of the word: (2, 1) has bytes 2, 1, 13, 255 and packs to
// 0xff0d0102. This holds only while x, y and 10 + x + y each fit in a byte.
std::uint32_t packed(int x, int y) { return std::uint32_t(x) | std::uint32_t(y) << 8 | std::uint32_t(10 + x + y) << 16 | 0xff000000u; }

} // namespace

TEST(TexturePixels, GetAndSetStayInsideTheImage)
{
    std::vector<unsigned char> pixels = gradient(4, 3);
    EXPECT_EQ(getPixel(pixels.data(), 2, 1, 4, 3), packed(2, 1));
    EXPECT_EQ(getPixel(pixels.data(), 3, 2, 4, 3), packed(3, 2));

    // The low byte of the value goes to the first channel, so bytes 1, 2, 3, 4 land at offset (2 ×
    // 4 + 1) × 4 = 36.
    setPixel(pixels.data(), 1, 2, 4, 3, 0x04030201u);
    const unsigned char* p = &pixels[(2 * 4 + 1) * 4];
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[3], 4);

    const std::vector<unsigned char> before = pixels;
    // Both axes need their own check. Without one on x, (4, 0) would have index 4, which is the
    // valid pixel (0, 1), and a write there would go unnoticed by a mere buffer-size check.
    const int outside[][2] = {{4, 0}, {-1, 0}, {0, 3}, {0, -1}, {-5, -5}};
    for (const auto& at : outside) {
        EXPECT_EQ(getPixel(pixels.data(), at[0], at[1], 4, 3), 0u) << at[0] << "," << at[1];
        setPixel(pixels.data(), at[0], at[1], 4, 3, 0xffffffffu);
    }
    EXPECT_EQ(pixels, before);
}

TEST(TexturePixels, CropCopiesTheInnerRectangle)
{
    const std::vector<unsigned char> pixels = gradient(6, 5);
    int width = 6, height = 5;
    // The first two margins come off the left and right, 6 - 1 - 2 = 3 columns, the last two off
    // the rows, 5 - 1 - 1 = 3. Pixel (0, 0) of the result is therefore (1, 1) of the source.
    const std::vector<unsigned char> cropped = cropPixels(pixels, width, height, 1, 2, 1, 1);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 3);
    ASSERT_EQ(cropped.size(), 3u * 3u * 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(getPixel(cropped.data(), x, y, 3, 3), packed(x + 1, y + 1));
}

TEST(TexturePixels, CropRefusesMarginsThatLeaveNothingOrReachOutside)
{
    const std::vector<unsigned char> pixels = gradient(6, 5);
    // Margins that add up to the full width (3 + 3) or height (2 + 3) leave nothing; a negative
    // margin would reach outside the image.
    const int refused[][4] = {{3, 3, 0, 0}, {6, 0, 0, 0}, {0, 0, 2, 3}, {0, 0, 5, 0}, {-1, 0, 0, 0}, {0, -2, 0, 0}};
    for (const auto& m : refused) {
        int width = 6, height = 5;
        EXPECT_TRUE(cropPixels(pixels, width, height, m[0], m[1], m[2], m[3]).empty())
            << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
        // A refusal leaves the size alone, so width and height still describe the caller's
        // uncropped buffer.
        EXPECT_EQ(width, 6);
        EXPECT_EQ(height, 5);
    }
    int width = 6, height = 5;
    // With zero margins only the buffer's length can cause the refusal: 10 bytes where 6 × 5 × 4 =
    // 120 are needed.
    const std::vector<unsigned char> tooShort(10);
    EXPECT_TRUE(cropPixels(tooShort, width, height, 0, 0, 0, 0).empty());
}

TEST(TexturePixels, CopyIntoKeepsTheOverlappingTopLeftAndZeroesTheRest)
{
    const std::vector<unsigned char> pixels = gradient(4, 3);
    // One column and one row more than the source: column 4 and row 3 have no source pixel and
    // must read as zero, alpha included.
    const std::vector<unsigned char> larger = copyPixelsInto(pixels.data(), 4, 3, 5, 4);
    ASSERT_EQ(larger.size(), 5u * 4u * 4u);
    EXPECT_EQ(getPixel(larger.data(), 3, 2, 5, 4), packed(3, 2));
    EXPECT_EQ(getPixel(larger.data(), 4, 0, 5, 4), 0u);
    EXPECT_EQ(getPixel(larger.data(), 0, 3, 5, 4), 0u);

    const std::vector<unsigned char> smaller = copyPixelsInto(pixels.data(), 4, 3, 2, 2);
    ASSERT_EQ(smaller.size(), 2u * 2u * 4u);
    EXPECT_EQ(getPixel(smaller.data(), 1, 1, 2, 2), packed(1, 1));
}

// With flipY the first row of the buffer is the picture's bottom row; the crop margins
// then count in buffer rows.
TEST(TexturePixels, TexturePixelsFlipThenCrop)
{
    const std::vector<unsigned char> image = gradient(4, 3);
    int width = 4, height = 3;
    // Margins of -1 mean no crop here, whereas cropPixels() itself refuses them.
    std::vector<unsigned char> plain = imagePixelsForTexture(image.data(), width, height, false, -1, -1, -1, -1);
    EXPECT_EQ(plain, image);

    std::vector<unsigned char> flipped = imagePixelsForTexture(image.data(), width, height, true, -1, 0, 0, 0);
    ASSERT_EQ(height, 3);
    EXPECT_EQ(getPixel(flipped.data(), 0, 0, 4, 3), packed(0, 2));
    EXPECT_EQ(getPixel(flipped.data(), 3, 2, 4, 3), packed(3, 0));

    // Flipping comes first, so buffer row 0 holds picture row 2. The third margin drops that row
    // and the first drops column 0, which puts picture pixel (1, 1) at the origin of a 3 × 2
    // result.
    std::vector<unsigned char> cropped = imagePixelsForTexture(image.data(), width, height, true, 1, 0, 1, 0);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    EXPECT_EQ(getPixel(cropped.data(), 0, 0, 3, 2), packed(1, 1));
    EXPECT_EQ(getPixel(cropped.data(), 2, 1, 3, 2), packed(3, 0));

    // Margins that leave nothing keep the whole picture.
    width = 4;
    // The crop above left 3 × 2 in these variables, so the full size has to be set again before
    // the next call.
    height = 3;
    std::vector<unsigned char> kept = imagePixelsForTexture(image.data(), width, height, false, 2, 2, 0, 0);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(kept, image);
}

TEST(TexturePixels, FilePathFallsBackFromFolderToResourceToDocuments)
{
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path resources = fs::temp_directory_path() / ("tvk_texture_res_" + std::to_string(::getpid()));
    const fs::path documents = fs::temp_directory_path() / ("tvk_texture_doc_" + std::to_string(::getpid()));
    fs::create_directories(resources);
    fs::create_directories(documents);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the lookup.
    std::ofstream(resources / "in-resources.png") << "x";
    const char* oldDocuments = std::getenv("XDG_DOCUMENTS_DIR");
    // Copied to a string because the pointer from getenv() may no longer be valid once setenv()
    // has changed the variable.
    const std::string savedDocuments = oldDocuments ? oldDocuments : "";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    setResourceFolder(resources.string());

    // A given folder is simply joined with the name; no such file has to exist.
    EXPECT_EQ(textureFilePath("a.png", "/some/folder", true), "/some/folder/a.png");
    EXPECT_EQ(textureFilePath("/abs/a.png", "", true), "/abs/a.png");
    EXPECT_EQ(textureFilePath("in-resources.png", "", false), (resources / "in-resources.png").string());
    tvk::test::captureReports();
    // The documents path is the last resort and is returned even though the file is not there
    // either.
    EXPECT_EQ(textureFilePath("elsewhere.png", "", false), (documents / "elsewhere.png").string());
    tvk::test::takeReports();

    setResourceFolder("");
    // A variable that was unset is removed again instead of being left behind as an empty string.
    if (oldDocuments)
        setenv("XDG_DOCUMENTS_DIR", savedDocuments.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    fs::remove_all(resources);
    fs::remove_all(documents);
}
