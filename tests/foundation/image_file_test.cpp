/*
 * Saves images, loads them back and checks pixels, sizes, messages and leftover files. Loaded
 * pixels are four bytes each, with colour multiplied by alpha, while saving takes them
 * unmultiplied. Oversized pictures and files are refused with a reason that names the size and the
 * limit. A failed save must keep the file that was there. Reports are caught by calling
 * captureReports() before the load and takeReports() after it.
 */
#include "foundation/image_file.h"

#include "foundation/file_util.h"
#include "support/black_png.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// A fresh folder per test, removed afterwards.
class ImageFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps simultaneous runs apart, and the test name keeps the tests of one
        // run apart.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / ("tvk_image_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

using Pixels = std::vector<unsigned char>;

// Copies the loaded pixels into a vector and releases the loader's buffer, which the caller owns
// and must return with free(). A failed load gives an empty vector; w and h are left as the loader
// set them.
Pixels load(const std::string& path, int& w, int& h)
{
    unsigned char* p = loadAppleImage(path, w, h);
    if (!p) return {};
    // The sides are widened before multiplying, so the byte count is not computed in int.
    Pixels out(p, p + size_t(w) * size_t(h) * 4);
    std::free(p);
    return out;
}

TEST_F(ImageFile, SavedImagesLoadBackPremultipliedInEitherRowOrder)
{
    // 3 x 2: opaque colours on the top row, partly transparent ones below.
    const Pixels pixels = {255, 0,   0,  255, 0,   255, 0,   255, 0,  0,  255, 255,
                           200, 100, 50, 128, 255, 255, 255, 0,   10, 20, 30,  255};
    // Colour is scaled by alpha / 255: 200 * 128 / 255 = 100.4 becomes 100. At alpha 0 the colour
    // is lost, so white turns into four zeros.
    const Pixels premultiplied = {255, 0,  0,  255, 0, 255, 0, 255, 0,  0,  255, 255,
                                  100, 50, 25, 128, 0, 0,   0, 0,   10, 20, 30,  255};
    ASSERT_TRUE(saveAppleImage(at("a.png"), pixels.data(), 3, 2, false));
    int w = 0, h = 0;
    EXPECT_EQ(load(at("a.png"), w, h), premultiplied);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    // Flipped: the first source row becomes the bottom row of the file.
    ASSERT_TRUE(saveAppleImage(at("b.png"), pixels.data(), 3, 2, true));
    // A row is 3 pixels of 4 bytes, so byte 12 is where the second row starts.
    Pixels swapped(premultiplied.begin() + 12, premultiplied.end());
    swapped.insert(swapped.end(), premultiplied.begin(), premultiplied.begin() + 12);
    EXPECT_EQ(load(at("b.png"), w, h), swapped);

    // Saving again replaces the file and leaves no temporary beside it.
    ASSERT_TRUE(saveAppleImage(at("a.png"), pixels.data(), 3, 2, true));
    EXPECT_EQ(load(at("a.png"), w, h), swapped);
    // Just a.png and b.png may remain after three saves.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(ImageFile, ImageLoadFailuresAreReported)
{
    const Pixels one = {1, 2, 3, 255};
    ASSERT_TRUE(saveAppleImage(at("one.png"), one.data(), 1, 1, false));
    int w = -1, h = -1;
    captureReports();
    EXPECT_EQ(loadAppleImage(at("one.png"), w, h), nullptr);
    EXPECT_EQ(takeReports(),
              "ERROR! getRawBitmapData() could not load image! (width < 2) || (height < 2)!\n");
    // This image was decoded and then refused for being too small, so its real size is still
    // handed out. Files that cannot be decoded give 0 x 0 below.
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);

    writeStringToFile(at("bad.png"), "not an image");
    for (const std::string& path : {at("bad.png"), at("missing.png")}) {
        // Non-zero start values show that the failed load itself writes the zeros.
        w = h = 7;
        captureReports();
        EXPECT_EQ(loadAppleImage(path, w, h), nullptr);
        EXPECT_EQ(takeReports(), "ERROR! loadAppleImage- Cannot load image: " + path + "\n");
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

TEST_F(ImageFile, ImageSizesComeFromTheHeaderAndHugeImagesAreNotDecoded)
{
    // 8200 * 8200 is 67240000 pixels, just over the limit of 67108864. The size can still be read,
    // while loading is refused.
    writeStringToFile(at("huge.png"), tvk::test::blackPng(8200, 8200));
    int w = 0, h = 0;
    EXPECT_TRUE(readImageSize(at("huge.png"), w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(8200, 8200));
    captureReports();
    std::string why;
    EXPECT_EQ(loadAppleImage(at("huge.png"), w, h, true, &why), nullptr);
    const std::string tooManyPixels =
        at("huge.png") + " is 8200 x 8200 pixels, more than the 67108864 pixels (8192 x 8192) a picture can have";
    EXPECT_EQ(why, tooManyPixels);
    EXPECT_EQ(takeReports(), "ERROR! loadAppleImage- " + tooManyPixels + "\n");
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(0, 0));

    // Sides the decoder refuses without saying what they are come from the header, however large.
    std::string header = tvk::test::blackPng(3, 2);
    // In a PNG, bytes 16 to 23 hold width and height as big-endian 32-bit numbers. Both sides set
    // here exceed the largest int, so the reason has to print them as unsigned.
    header.replace(16, 8, "\xff\xff\xff\x2f\xff\x4e\x40\xbd");
    writeStringToFile(at("wide.png"), header);
    EXPECT_EQ(loadAppleImage(at("wide.png"), w, h, true, &why), nullptr);
    EXPECT_EQ(why, at("wide.png") + " is 4294967087 x 4283318461 pixels, more than the 67108864 pixels (8192 x 8192) "
                                    "a picture can have");

    // A file larger than any picture is refused before the decoder sees it (a sparse file).
    writeStringToFile(at("bloated.png"), tvk::test::blackPng(3, 2));
    // The header still describes 3 x 2 pixels, so the length of the file is the sole ground for
    // the refusal.
    ASSERT_EQ(::truncate(at("bloated.png").c_str(), 600LL << 20), 0);
    EXPECT_EQ(loadAppleImage(at("bloated.png"), w, h, true, &why), nullptr);
    EXPECT_EQ(why, at("bloated.png") + " is 600 MB, more than the 512 MB a file of its kind can be");

    writeStringToFile(at("small.png"), tvk::test::blackPng(3, 2));
    EXPECT_TRUE(readImageSize(at("small.png"), w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(3, 2));
    unsigned char* pixels = loadAppleImage(at("small.png"), w, h);
    ASSERT_NE(pixels, nullptr);
    // Byte 3 is the alpha of the first pixel, which is opaque.
    EXPECT_EQ(pixels[3], 255);
    std::free(pixels);
    writeStringToFile(at("bad.png"), "not an image");
    EXPECT_FALSE(readImageSize(at("bad.png"), w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(0, 0));
}

TEST_F(ImageFile, ImageSaveFailuresKeepThePreviousFile)
{
    // 2 x 2 pixels of 4 bytes make 16, so the buffer fits the size passed below and the calls fail
    // for other reasons.
    const Pixels pixels(16, 9);
    writeStringToFile(at("keep.png"), "previous");
    // Missing pixels and a zero width must be refused before the existing file is touched.
    EXPECT_FALSE(saveAppleImage(at("keep.png"), nullptr, 2, 2, false));
    EXPECT_FALSE(saveAppleImage(at("keep.png"), pixels.data(), 0, 2, false));
    EXPECT_EQ(tvk::test::fileBytes(at("keep.png")), "previous");
    EXPECT_FALSE(saveAppleImage(at("no/such/folder.png"), pixels.data(), 2, 2, false));
}

} // namespace
