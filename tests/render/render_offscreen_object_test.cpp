// Off-screen render objects: supersampled read-back, the filter chain and its four filters,
// and the draws that show a target in a view, checked on pixels.
#include "render/render_offscreen_object.h"

#include "render/framebuffer_target.h"
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>

using renderOffScreenFilter::brightnessContrastFilter;
using renderOffScreenFilter::heathazeFilter;
using renderOffScreenFilter::outlineFilter;
using renderOffScreenFilter::pixelArtFilter;
using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

using Rgba = std::array<int, 4>;

// RGBA rows from the bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    Image(int w, int h, const std::function<Rgba(int, int)>& paint = {}) : width(w), height(h)
    {
        // The new bytes are zero, so an image made without a painter is fully transparent black.
        // Otherwise paint is called once per pixel, row by row from the bottom, which lets a
        // painter draw random numbers.
        pixels.resize(std::size_t(w * h * 4));
        if (paint)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Rgba c = paint(x, y);
                    for (int k = 0; k < 4; ++k)
                        pixels[std::size_t((y * w + x) * 4 + k)] = std::uint8_t(c[std::size_t(k)]);
                }
    }
    // Wraps pixels read back from a target. The vector must hold w × h × 4 bytes, since at()
    // indexes it without a check.
    Image(int w, int h, std::vector<std::uint8_t> rgba) : width(w), height(h), pixels(std::move(rgba)) {}

    Rgba at(int x, int y) const
    {
        // Four bytes per pixel and no padding between rows: in an image 16 wide, (2, 1) starts at
        // byte (16 + 2) × 4 = 72.
        const std::uint8_t* p = &pixels[std::size_t((y * width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
};

// Alpha is compared like the colour channels, and a difference equal to the tolerance still
// passes.
bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    for (int k = 0; k < 4; ++k)
        if (std::abs(a[std::size_t(k)] - b[std::size_t(k)]) > tolerance) return false;
    return true;
}

std::string show(const Rgba& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

// Writes images side by side, enlarged four times, transparent parts black, for a person to
// look at.
void saveStrip(const std::string& name, const std::vector<const Image*>& images)
{
    // The gap is counted in source pixels and enlarged too, so images stand 8 output pixels apart.
    // Two 64-pixel images need (64 + 2) × 4 × 2 = 528 columns.
    constexpr int kZoom = 4, kGap = 2;
    int width = 0, height = 0;
    for (const Image* image : images) {
        width += (image->width + kGap) * kZoom;
        height = std::max(height, image->height * kZoom);
    }
    std::vector<std::uint8_t> rows(std::size_t(width * height * 4), 40);
    int left = 0;
    for (const Image* image : images) {
        for (int y = 0; y < image->height * kZoom; ++y)
            for (int x = 0; x < image->width * kZoom; ++x) {
                const Rgba c = image->at(x / kZoom, y / kZoom);
                // Image rows start at the bottom while the saved rows start at the top, so y is
                // flipped. Images of less than the full height therefore sit on the lower edge.
                std::uint8_t* out = &rows[std::size_t(((height - 1 - y) * width + left + x) * 4)];
                for (int k = 0; k < 3; ++k)
                    out[k] = std::uint8_t(c[std::size_t(k)]);
                // For premultiplied colour, dropping the alpha and writing 255 gives the same
                // picture as drawing it over black.
                out[3] = 255;
            }
        left += (image->width + kGap) * kZoom;
    }
    tvk::test::saveScreenshot(name, rows, width, height);
}

// Overwrites existing storage, so the texture must already be at least as large as the image. Rows
// of four-byte pixels meet GL's default unpack alignment at any width.
void upload(unsigned texture, const Image& image)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Uniform values stay in the program object after it has been used, so they can be checked once a
// filter has run. If the name has no location, GL raises an error and the -1 remains.
float uniformValue(shaderProgram* program, const char* name)
{
    float value = -1.0f;
    glGetUniformfv(program->programId, program->getUniformLocation(name), &value);
    return value;
}

class OffscreenObject : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        // Objects that put the host framebuffer back must find the test context's own one, not
        // framebuffer 0.
        tvk::gl::setHostFramebuffer(context.framebuffer());
        captureReports();
        // This manager is here for its shader list; the tests below never add an entity to it.
        programs = std::make_unique<renderManager>(0, 0, 0, 64, 64, 0, 0, 64, 64, 0, 0, 64, 64);
        loadProgramSet(*programs, programRowTool);
        // Has to follow loadProgramSet, so that the programs added there are built as well.
        programs->shaders->buildAllPrograms();
        takeReports();
    }
    void TearDown() override
    {
        captureReports();
        // Runs while the context member still exists, since the programs are GL objects.
        programs.reset();
        takeReports();
        // The setting is global to the host code, so it must not keep the name of a framebuffer
        // that goes away with this context.
        tvk::gl::setHostFramebuffer(0);
    }

    // A program that is missing or not built is recorded as a failure under its name, but the test
    // goes on with the pointer that was found.
    shaderProgram* program(const char* name)
    {
        shaderProgram* found = programs->shaders->findProgram(name);
        EXPECT_TRUE(found && found->programId != 0) << name;
        return found;
    }

    // A target of that size showing the image, with its second main target made.
    std::unique_ptr<renderOffScreenObject> targetShowing(const Image& image)
    {
        auto target = std::make_unique<renderOffScreenObject>(image.width, image.height, false, 1);
        EXPECT_TRUE(target->isReady());
        EXPECT_TRUE(target->recreateBuffers());
        // The picture goes into the first main target, where the filter chain starts reading.
        upload(target->getTexture(), image);
        return target;
    }

    // The current main target after the filters ran.
    Image filtered(renderOffScreenObject& target)
    {
        EXPECT_TRUE(target.applyFilters());
        // False reads the current main target; the motion blur test passes true to read the filter
        // target instead.
        return Image(target.getWidth(), target.getHeight(), target.readPixels(false));
    }

    // Declared before the manager, so it is destroyed after it.
    tvk::test::OffscreenGLContext context{64, 64};
    std::unique_ptr<renderManager> programs;
};

TEST_F(OffscreenObject, SupersampledReadBackIsTheTruncatedMeanOfEachBlock)
{
    struct Case {
        int width, height, factor;
    };
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // The cases cover an even factor, an odd one whose block of 9 samples and row widths are no
    // powers of two, and a factor of 1, where supersampling is asked for but each block is a
    // single pixel.
    for (const Case& c : {Case{512, 512, 2}, Case{10, 7, 3}, Case{5, 4, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                     std::to_string(c.factor));
        renderOffScreenObject target(c.width, c.height, true, c.factor);
        ASSERT_TRUE(target.isReady());
        // getWidth and getHeight give the size drawn at, the output getters the size read back: 10
        // by 7 at factor 3 is drawn at 30 by 21.
        EXPECT_EQ(target.getWidth(), c.width * c.factor);
        EXPECT_EQ(target.getHeight(), c.height * c.factor);
        EXPECT_EQ(target.getOutputWidth(), c.width);
        EXPECT_EQ(target.getOutputHeight(), c.height);

        Image rendered(target.getWidth(), target.getHeight(), [&](int, int) {
            return Rgba{int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256)};
        });
        upload(target.getTexture(), rendered);
        const Image read(c.width, c.height, target.readPixels(false));
        ASSERT_EQ(read.pixels.size(), std::size_t(c.width * c.height * 4));
        int faults = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                Rgba sum{0, 0, 0, 0};
                for (int by = 0; by < c.factor; ++by)
                    for (int bx = 0; bx < c.factor; ++bx)
                        for (std::size_t k = 0; k < 4; ++k)
                            sum[k] += rendered.at(x * c.factor + bx, y * c.factor + by)[k];
                // Integer division drops the fraction: four samples adding up to 1019 give 254,
                // not 255. Each channel is averaged on its own, without weighting by alpha.
                for (int& channel : sum)
                    channel /= c.factor * c.factor;
                // Every wrong pixel is counted but just the first three are printed, so a broken
                // read-back does not flood the log with up to 512 × 512 messages.
                if (read.at(x, y) != sum && ++faults <= 3)
                    ADD_FAILURE() << "at (" << x << ", " << y << ") " << show(read.at(x, y)) << ", mean "
                                  << show(sum);
            }
        EXPECT_EQ(faults, 0);
        // Reading back must leave the host framebuffer bound as it was.
        EXPECT_EQ(tvk::gl::boundFramebuffer(), context.framebuffer());
    }
}

// The targets hold premultiplied colour: read with straight alpha, a block partly covered by
// one colour gives that colour back at the block's mean alpha (within the rounding of the
// covered samples' 8-bit premultiplied values), and an empty block (0, 0, 0, 0).
TEST_F(OffscreenObject, StraightReadBackGivesTheColourDrawnWhateverItsCoverage)
{
    constexpr int kFactor = 4, kSide = 16;
    renderOffScreenObject target(kSide, kSide, true, kFactor);
    ASSERT_TRUE(target.isReady());
    std::mt19937 random(11);
    // One straight colour per output pixel, chosen before painting, so that all samples of a block
    // share it and differ in alpha alone.
    std::vector<Rgba> colours(kSide * kSide);
    for (Rgba& c : colours)
        c = {int(random() % 256), int(random() % 256), int(random() % 256), 0};
    // Block i covers i % 17 of its 16 samples, each at an alpha of its own.
    const auto covered = [](int x, int y) { return (y * kSide + x) % (kFactor * kFactor + 1); };
    Image rendered(kSide * kFactor, kSide * kFactor, [&](int px, int py) {
        const int x = px / kFactor, y = py / kFactor;
        // Samples are numbered row by row within the block and the first ones are covered. Block 5
        // covers samples 0 to 4: its bottom row and one sample of the next.
        if ((py % kFactor) * kFactor + px % kFactor >= covered(x, y)) return Rgba{0, 0, 0, 0};
        // Starts at 1, so a covered sample always adds something to the block's alpha.
        const int alpha = 1 + int(random() % 255);
        Rgba c = colours[std::size_t(y * kSide + x)];
        // Premultiplies with rounding to the nearest step: 200 at alpha 3 becomes (600 + 127) /
        // 255 = 2, which read straight would be 170. The tolerance further down allows for this
        // loss.
        for (int k = 0; k < 3; ++k)
            c[std::size_t(k)] = (c[std::size_t(k)] * alpha + 127) / 255;
        c[3] = alpha;
        return c;
    });
    upload(target.getTexture(), rendered);
    const Image read(kSide, kSide, target.readStraightPixels(false));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            int alphaSum = 0;
            for (int by = 0; by < kFactor; ++by)
                for (int bx = 0; bx < kFactor; ++bx)
                    alphaSum += rendered.at(x * kFactor + bx, y * kFactor + by)[3];
            const Rgba got = read.at(x, y);
            ASSERT_EQ(got[3], alphaSum / (kFactor * kFactor)) << x << ", " << y;
            // The mean alpha is truncated, so a block can be empty although a sample was drawn:
            // one sample of alpha 10 gives 10 / 16 = 0, and its colour must then read as zero too.
            const Rgba drawn = got[3] == 0 ? Rgba{0, 0, 0, 0} : colours[std::size_t(y * kSide + x)];
            // Each covered sample's colour was rounded by up to half a step before the sum.
            const int tolerance = got[3] == 0 ? 0 : 1 + (covered(x, y) * 255 + alphaSum) / (2 * alphaSum);
            // The allowance grows as alpha shrinks: 4 covered samples with alphas adding up to 100
            // give 1 + (1020 + 100) / 200 = 6. An empty block skips that division, as its alpha
            // sum may be 0, and must match exactly.
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_LE(std::abs(got[k] - drawn[k]), tolerance) << x << ", " << y << " channel " << k;
        }
}

TEST_F(OffscreenObject, SupersamplingBeyondTheLargestTextureIsSwitchedOff)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Just over half the limit, so that even doubling would not fit: with a limit of 16384 this is
    // 8193, and twice that is 16386. The height of 2 keeps the target small.
    const int wide = largest / 2 + 1;
    renderOffScreenObject target(wide, 2, true, 3);
    // Falling back to the plain size is not a failure: the object is usable and draws at its
    // output size.
    ASSERT_TRUE(target.isReady());
    EXPECT_FALSE(target.downsample);
    EXPECT_EQ(target.getWidth(), wide);
    EXPECT_EQ(target.getOutputWidth(), wide);
    EXPECT_EQ(target.readPixels(false).size(), std::size_t(wide * 2 * 4));
}

TEST_F(OffscreenObject, FiltersPingPongBetweenTheMainTargets)
{
    // Red changes along x and green along y, so a shifted, mirrored or flipped copy would not
    // match.
    const Image picture(16, 16, [](int x, int y) { return Rgba{x * 16, y * 16, 128, 255}; });
    for (int count = 0; count <= 3; ++count) {
        SCOPED_TRACE(std::to_string(count) + " filters");
        auto target = targetShowing(picture);
        // The filters keep their default settings, which leave the picture unchanged, and share
        // one program; what differs between them is the source and target each is given.
        for (int f = 0; f < count; ++f)
            target->addFilter(
                std::make_shared<brightnessContrastFilter>(program("Brightness Texture Program"), "neutral"));
        const Image result = filtered(*target);

        // The chain runs A to B, B to A, A to B, so an odd number of filters ends on B and an even
        // number, zero included, on A.
        const bool odd = count % 2 == 1;
        EXPECT_EQ(target->currentTexture, odd ? target->mainTextureB : target->mainTextureA);
        EXPECT_EQ(target->currentFramebuffer, odd ? target->mainFramebufferB : target->mainFramebufferA);
        for (int f = 0; f < count; ++f) {
            const auto& filter = target->getFilter(f);
            const bool fromA = f % 2 == 0;
            EXPECT_EQ(filter->sourceTexture, fromA ? target->mainTextureA : target->mainTextureB);
            EXPECT_EQ(filter->targetFramebuffer, fromA ? target->mainFramebufferB : target->mainFramebufferA);
        }
        // Neutral filters hand the picture on unchanged.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_TRUE(near(result.at(x, y), picture.at(x, y), 1)) << x << ", " << y;
        EXPECT_EQ(tvk::gl::boundFramebuffer(), context.framebuffer());
    }
}

TEST_F(OffscreenObject, FilteringNeedsTheSecondTarget)
{
    renderOffScreenObject target(8, 8, false, 1);
    target.addFilter(std::make_shared<pixelArtFilter>(program("PixelArt Texture Program"), "blocks"));
    // No second main target has been made here. Neither this swap nor the failed run may leave the
    // object pointing at one, as the check for framebuffer A shows.
    target.swapMainTarget();
    captureReports();
    EXPECT_FALSE(target.applyFilters());
    EXPECT_NE(takeReports(), "");
    EXPECT_EQ(target.currentFramebuffer, target.mainFramebufferA);
    // The run stops before the filter is handed a target, so its framebuffer is still 0.
    EXPECT_EQ(target.getFilter(0)->targetFramebuffer, 0u);
}

TEST_F(OffscreenObject, FiltersAreKeptInOrderAndRemovedByIndex)
{
    renderOffScreenObject target(4, 4, false, 1);
    // These filters are never run, so they need no program.
    for (const char* name : {"a", "b", "c"})
        target.addFilter(std::make_shared<pixelArtFilter>(nullptr, name));
    target.removeFilter(1);
    // An index past the end is ignored. In the same way getFilter returns null for one, as the
    // last check shows.
    target.removeFilter(7);
    ASSERT_EQ(target.getFilters().size(), 2u);
    EXPECT_EQ(target.getFilter(0)->name, "a");
    EXPECT_EQ(target.getFilter(1)->name, "c");
    EXPECT_EQ(target.getFilter(2), nullptr);
}

TEST_F(OffscreenObject, PixelArtReadsThePictureInBlocks)
{
    // 64 × 48 with 8 blocks across: blocks of 8 × 8, since there are three quarters as many down.
    const Image picture(64, 48, [](int x, int y) { return Rgba{x * 4, y * 5, 255 - x * 2, 255}; });
    auto target = targetShowing(picture);
    auto blocks = std::make_shared<pixelArtFilter>(program("PixelArt Texture Program"), "blocks");
    ASSERT_EQ(blocks->settings.size(), 1u);
    EXPECT_EQ(blocks->settings[0].name, "Block Resolution");
    EXPECT_EQ(blocks->settings[0].kind, 1);
    EXPECT_EQ(blocks->settings[0].integer, 128);
    EXPECT_FALSE(blocks->settings[0].ranged);
    // A setting is changed through the returned pointer, and the filter sends the new value the
    // next time it runs.
    blocks->findSetting("Block Resolution")->integer = 8;
    target->addFilter(blocks);
    const Image result = filtered(*target);
    saveStrip("offscreen-pixel-art", {&picture, &result});

    EXPECT_FLOAT_EQ(uniformValue(blocks->program, "block_size"), 8.0f);
    // The ratio is height over width, 48 / 64. With 8 blocks across it gives 8 × 0.75 = 6 down,
    // which keeps the blocks square.
    EXPECT_FLOAT_EQ(uniformValue(blocks->program, "block_ratio"), 0.75f);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Integer division finds the block's lower left pixel: x = 20 gives 20 / 8 × 8 = 16.
            const Rgba corner = result.at(x / 8 * 8, y / 8 * 8);
            ASSERT_EQ(result.at(x, y), corner) << x << ", " << y;
        }
    // Each block shows the picture at its centre, the mean of the block's middle four texels.
    Rgba middle{0, 0, 0, 0};
    // The block holding (20, 13) covers x 16 to 23 and y 8 to 15. Its centre (20, 12) lies on the
    // corner shared by these four texels, whose mean is about (78, 57, 216).
    for (const auto& [x, y] : {std::pair(19, 11), std::pair(20, 11), std::pair(19, 12), std::pair(20, 12)})
        for (std::size_t k = 0; k < 4; ++k)
            middle[k] += picture.at(x, y)[k];
    for (int& channel : middle)
        channel /= 4;
    EXPECT_TRUE(near(result.at(20, 13), middle, 2)) << show(result.at(20, 13)) << " " << show(middle);
}

TEST_F(OffscreenObject, BrightnessAddsAndContrastScalesAroundMidGrey)
{
    struct Case {
        int brightness, contrast, grey, expected;
    };
    // 102 is exactly 0.4 of 255, which keeps the expected values easy to work out by hand.
    const Case cases[] = {
        {100, 100, 102, 102}, // neutral
        {150, 100, 102, 230}, // 0.4 + 0.5
        {50, 100, 102, 0},    // 0.4 - 0.5, clamped
        {100, 200, 102, 77},  // (0.4 - 0.5) × 2 + 0.5
        {100, 0, 30, 128},    // no contrast: mid grey
        {200, 200, 200, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("brightness " + std::to_string(c.brightness) + ", contrast " +
                     std::to_string(c.contrast));
        // One flat grey, so the pixel that is checked does not matter.
        const Image picture(4, 4, [&](int, int) { return Rgba{c.grey, c.grey, c.grey, 255}; });
        auto target = targetShowing(picture);
        auto filter =
            std::make_shared<brightnessContrastFilter>(program("Brightness Texture Program"), "levels");
        filter->findSetting("Brightness")->integer = c.brightness;
        filter->findSetting("Contrast")->integer = c.contrast;
        target->addFilter(filter);
        const Image result = filtered(*target);
        // Both settings are percentages with 100 as neutral. Brightness is sent as an offset, 150
        // becoming 0.5, and contrast as a factor, 200 becoming 2.
        EXPECT_FLOAT_EQ(uniformValue(filter->program, "brightness"), float(c.brightness) / 100.0f - 1.0f);
        EXPECT_FLOAT_EQ(uniformValue(filter->program, "contrast"), float(c.contrast) / 100.0f);
        // One step of tolerance covers results that fall between two bytes, such as 0.3 × 255 =
        // 76.5.
        EXPECT_TRUE(near(result.at(1, 2), Rgba{c.expected, c.expected, c.expected, 255}, 1))
            << show(result.at(1, 2));
    }
}

TEST_F(OffscreenObject, HeatHazeShiftsThePictureByTheMapAndAdvancesItsTime)
{
    // A map of (1, 0.5) everywhere reads the picture one distortion factor of its width to the
    // right, whatever the time.
    const std::vector<unsigned char> mapPixels(4 * 4 * 4, 0);
    std::vector<unsigned char> shifted = mapPixels;
    for (std::size_t p = 0; p < shifted.size(); p += 4) {
        // Red carries the shift along x at full strength. Green at 128 is the nearest byte above
        // one half and stands for no vertical shift.
        shifted[p] = 255;
        shifted[p + 1] = 128;
        shifted[p + 3] = 255;
    }
    captureReports();
    // Declared ahead of the targets and filters that use it by address, so it outlives them.
    textureObject map(shifted.data(), 4, 4, true, kTextureFormatRGBA8, 0, 1, 0, 1);
    takeReports();
    const Image picture(64, 8, [](int x, int) { return Rgba{x * 4, 0, 0, 255}; });

    struct Case {
        int distortion;
        float shiftPixels;
    };
    // The setting is divided by 1000 to get the distortion factor: 100 gives 0.1, which is 6.4
    // pixels of a picture 64 wide.
    for (const Case& c : {Case{0, 0.0f}, Case{100, 6.4f}, Case{50, 3.2f}}) {
        SCOPED_TRACE("distortion " + std::to_string(c.distortion));
        auto target = targetShowing(picture);
        auto haze = std::make_shared<heathazeFilter>(program("Heathaze Texture Program"), "haze", &map);
        haze->findSetting("Distortion")->integer = c.distortion;
        target->addFilter(haze);
        const Image result = filtered(*target);
        saveStrip("offscreen-heat-haze-" + std::to_string(c.distortion), {&picture, &result});
        // Stops at x = 44, so that even the largest shift reads well inside the right edge.
        for (int x = 4; x < 48; x += 5) {
            // Red rises by 4 per pixel, so a shifted position converts directly to a colour: x = 4
            // with a shift of 6.4 gives 10.4 × 4, rounded to 42. The two halves go from pixel to
            // centre and back.
            const int expected = int(std::lround((float(x) + 0.5f + c.shiftPixels - 0.5f) * 4.0f));
            EXPECT_NEAR(result.at(x, 3)[0], expected, 3) << "x " << x;
        }
    }

    // Time is sent, then advanced by Speed × 0.00005.
    auto target = targetShowing(picture);
    auto haze = std::make_shared<heathazeFilter>(program("Heathaze Texture Program"), "haze", &map);
    haze->findSetting("Speed")->integer = 400;
    target->addFilter(haze);
    EXPECT_EQ(haze->time, 0.0f);
    for (int draw = 0; draw < 3; ++draw) {
        target->applyFilters();
        // The shader gets the time from before the step: the first draw sends 0 and leaves 0.02 in
        // the filter, the second sends 0.02.
        EXPECT_NEAR(uniformValue(haze->program, "time"), 0.02f * float(draw), 1e-6);
        EXPECT_NEAR(haze->time, 0.02f * float(draw + 1), 1e-6);
    }
    // Distortion was not set on this filter, so these are the values sent for the default
    // settings.
    EXPECT_FLOAT_EQ(uniformValue(haze->program, "distortionFactor"), 0.1f);
    EXPECT_FLOAT_EQ(uniformValue(haze->program, "riseFactor"), 2.0f);
}

TEST_F(OffscreenObject, OutlineStrokesAroundWhatIsOpaqueEnough)
{
    struct Case {
        int squareAlpha, strokeSize;
        bool outlined;
    };
    // The stroke size sets how opaque a pixel must be to get an outline: 10 gives a threshold of
    // 0.9 and 60 gives 0.4. Alpha 128 is about 0.5, so it fails the first and passes the second.
    for (const Case& c : {Case{255, 10, true}, Case{128, 10, false}, Case{128, 60, true}}) {
        SCOPED_TRACE("alpha " + std::to_string(c.squareAlpha) + ", stroke " + std::to_string(c.strokeSize));
        // A premultiplied white square from 10 to 21 on both axes in a clear field.
        const Image picture(32, 32, [&](int x, int y) {
            const bool inside = x >= 10 && x < 22 && y >= 10 && y < 22;
            return inside ? Rgba{c.squareAlpha, c.squareAlpha, c.squareAlpha, c.squareAlpha}
                          : Rgba{0, 0, 0, 0};
        });
        auto target = targetShowing(picture);
        auto outline =
            std::make_shared<outlineFilter>(program("Outline Texture Program"), "stroke", 32.0f, 32.0f);
        EXPECT_EQ(outline->findSetting("Stroke Size")->integer, 10);
        outline->findSetting("Stroke Size")->integer = c.strokeSize;
        // Green is left at its default of 0, which gives the expected stroke (255, 0, 51).
        outline->findSetting("Stroke R")->integer = 255;
        outline->findSetting("Stroke B")->integer = 51;
        target->addFilter(outline);
        const Image result = filtered(*target);
        saveStrip("offscreen-outline-" + std::to_string(c.squareAlpha) + "-" + std::to_string(c.strokeSize),
                  {&picture, &result});

        EXPECT_FLOAT_EQ(uniformValue(outline->program, "alphaThreshold"),
                        1.0f - float(c.strokeSize) / 100.0f);
        const Rgba stroke{255, 0, 51, 255}, clear{0, 0, 0, 0};
        // The pixels directly outside the middle of each side, since the square covers 10 to 21.
        for (const auto& [x, y] : {std::pair(9, 15), std::pair(22, 15), std::pair(15, 9), std::pair(15, 22)})
            EXPECT_EQ(result.at(x, y), c.outlined ? stroke : clear)
                << x << ", " << y << " " << show(result.at(x, y));
        // Three pixels away from the square there is no stroke, even at size 60: in these cases
        // the larger setting does not make the line reach this far.
        EXPECT_EQ(result.at(7, 15), clear);
        // The square itself passes through unchanged, including its partial alpha.
        EXPECT_EQ(result.at(15, 15), picture.at(15, 15));
    }
}

TEST_F(OffscreenObject, AFreshOutlineSendsTheThresholdForStrokeSizeTen)
{
    outlineFilter outline(program("Outline Texture Program"), "stroke", 20.0f, 10.0f);
    // setUniforms writes to whichever program is current, and no filter chain is running here to
    // select it.
    glUseProgram(outline.program->programId);
    outline.setUniforms();
    EXPECT_FLOAT_EQ(uniformValue(outline.program, "alphaThreshold"), 0.9f);
    EXPECT_FLOAT_EQ(uniformValue(outline.program, "fWidth"), 20.0f);
    EXPECT_FLOAT_EQ(uniformValue(outline.program, "fHeight"), 10.0f);
    // Starting at -1 makes a read that failed add up to -3 rather than to the 0 expected for
    // black.
    float colour[3] = {-1, -1, -1};
    glGetUniformfv(outline.program->programId, outline.program->getUniformLocation("outlineColor"), colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 0.0f);
    glUseProgram(0);
}

TEST_F(OffscreenObject, DrawToViewFillsTheViewsLargerSideCentred)
{
    // Left half red, right half blue.
    const Image picture(16, 16, [](int x, int) {
        return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
    struct Case {
        float viewWidth, viewHeight;
        std::array<float, 4> out;
    };
    // The square picture is scaled to the view's larger side, 64, and centred. In a view 32 high
    // it starts at (32 - 64) / 2 = -16, so equal parts are cut off above and below.
    for (const Case& c :
         {Case{64, 32, {0, -16, 64, 64}}, Case{32, 64, {-16, 0, 64, 64}}, Case{64, 64, {0, 0, 64, 64}}}) {
        SCOPED_TRACE(std::to_string(int(c.viewWidth)) + " x " + std::to_string(int(c.viewHeight)));
        auto target = targetShowing(picture);
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(0, 0, 0, 1);
        std::array<float, 4> out{};
        target->drawToView(out, program("Base Texture Program"), c.viewWidth, c.viewHeight);
        EXPECT_EQ(out, c.out);
        const Image shown(64, 64, context.readPixels());
        const int middleY = int(c.viewHeight) / 2;
        // A quarter and three quarters across the drawn picture, the middle of each colour half.
        // In the narrow view these are 0 and 32, and 32 is just outside, hence the clamping to the
        // view below.
        const int leftX = int(out[0] + out[2] / 4), rightX = int(out[0] + out[2] * 3 / 4);
        EXPECT_EQ(shown.at(std::max(leftX, 0), middleY), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(shown.at(std::min(rightX, int(c.viewWidth) - 1), middleY), (Rgba{0, 0, 255, 255}));
    }
}

TEST_F(OffscreenObject, DrawRegionShowsAPartOfTheTarget)
{
    // Quadrants: red bottom left, green bottom right, blue top left, white top right.
    const Image picture(16, 16, [](int x, int y) {
        if (y < 8) return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
        return x < 8 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 255};
    });
    auto target = targetShowing(picture);
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0, 0, 0, 1);
    // Smaller than the 64 by 64 framebuffer, so the check at (40, 40) can show that nothing is
    // drawn outside the viewport.
    glViewport(0, 0, 32, 32);
    // The region starts at (8, 0) and is 8 by 8 texels, the green quadrant. It fills the viewport,
    // so each texel covers 4 by 4 pixels.
    target->drawRegion(program("Base Texture Program"), 8, 0, 8, 8);
    const Image shown(64, 64, context.readPixels());
    // Inside it; its edges take a little of the neighbouring quadrants, filtered linearly.
    for (const auto& [x, y] : {std::pair(6, 6), std::pair(26, 26), std::pair(16, 16)})
        EXPECT_EQ(shown.at(x, y), (Rgba{0, 255, 0, 255})) << x << ", " << y;
    EXPECT_EQ(shown.at(40, 40), (Rgba{0, 0, 0, 255}));
}

TEST_F(OffscreenObject, MotionBlurAddsTheBlendedFrameToTheAccumulation)
{
    auto target = targetShowing(Image(8, 8, [](int, int) { return Rgba{100, 40, 0, 255}; }));
    ASSERT_TRUE(target->createFilterBuffers());
    EXPECT_EQ(target->currentFilterFramebuffer, target->filterFramebufferA);
    // The accumulation so far sits in the filter target that is not current.
    upload(target->filterTextureB, Image(8, 8, [](int, int) { return Rgba{20, 20, 20, 0}; }));

    // Draws into filter target A while the accumulation is read from B, because GL leaves reading
    // a texture that is being drawn to undefined.
    glBindFramebuffer(GL_FRAMEBUFFER, target->currentFilterFramebuffer);
    tvk::gl::clearColorAndDepth(0, 0, 0, 0);
    // Without blending the framebuffer stores just what the shader writes, so the sum checked
    // below must come from the program itself.
    glDisable(GL_BLEND);
    target->drawMotionBlur(program("Motion Blur Program"), 8, 8, 0.5f);
    const Image blurred(8, 8, target->readPixels(true));
    // Half the frame plus the accumulation: 100 × 0.5 + 20 = 70, 40 × 0.5 + 20 = 40, 0 + 20 = 20,
    // and alpha 255 × 0.5 + 0, about 128.
    EXPECT_TRUE(near(blurred.at(3, 3), Rgba{70, 40, 20, 128}, 1)) << show(blurred.at(3, 3));

    // After a swap B is current, and a reset goes back to A whichever one was current before.
    target->swapFilterTarget();
    EXPECT_EQ(target->currentFilterTexture, target->filterTextureB);
    target->resetFilterTarget();
    EXPECT_EQ(target->currentFilterTexture, target->filterTextureA);
}

TEST_F(OffscreenObject, AnIncompleteFrameBufferIsReportedAndTheBindingComesBack)
{
    // A target with no pixels cannot be completed.
    unsigned texture = 0, framebuffer = 0, depth = 0;
    tvk::gl::makeTarget(4, 4, tvk::gl::targetDepth::generic, texture, framebuffer, depth);
    // Binds a framebuffer that is neither 0 nor the host's, so the check below can tell a restored
    // binding from a fallback to one of those.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    captureReports();
    renderOffScreenObject target(0, 0, false, 1);
    EXPECT_EQ(takeReports(),
              "renderOffScreenObject::renderOffScreenObject() - ERROR! Frame buffer creation failed!\n");
    EXPECT_FALSE(target.isReady());
    EXPECT_EQ(tvk::gl::boundFramebuffer(), framebuffer);
    // An object that is not ready gives an empty vector, so a caller has to check the size before
    // indexing pixels.
    EXPECT_TRUE(target.readPixels(false).empty());
    tvk::gl::deleteTarget(texture, framebuffer, depth);
}

} // namespace
