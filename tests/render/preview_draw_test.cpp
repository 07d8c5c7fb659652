// The animation preview inset drawn over a canvas frame in an offscreen context: the loop it
// plays, the camera it follows until locked, its box and lock button, and the canvas's
// character it leaves as it found it.
#include "render/preview_draw.h"

#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "state/posed_character_fixture.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>

using posedtest::twoRegionCharacter;
using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// The canvas shows world units -40 … 40 across and -32 … 32 up; the inset at scale 0.5 is the
// 100 × 80 box at its top left, showing the same camera.
constexpr int kPreviewWidth = 200, kPreviewHeight = 160;
constexpr float kScale = 0.5f;
constexpr int kBoxWidth = 100, kBoxHeight = 80;
// One world unit is 2.5 canvas pixels and 1.25 inset pixels. The world point (−8, 0) therefore
// falls on pixel (80, 80) of the canvas and (40, 40) of the inset, the two places sampled for the
// body.
const b2Vec2 kCameraMin(-40.0f, -32.0f), kCameraMax(40.0f, 32.0f);
const b2Vec2 kLimitMin(-64.0f, -64.0f), kLimitMax(64.0f, 64.0f);

using Rgb = std::array<int, 3>;

// Rows from the bottom, as read back.
struct PreviewFrame {
    std::vector<std::uint8_t> rgba;
    // x from the left, y from the top of the canvas.
    Rgb at(int x, int y) const
    {
        // Rows are stored bottom first, so y = 0 reads row 159.
        const std::size_t p = (std::size_t(kPreviewHeight - 1 - y) * kPreviewWidth + std::size_t(x)) * 4;
        return {rgba[p], rgba[p + 1], rgba[p + 2]};
    }
    // The inset's pixels, rows from the top.
    std::vector<Rgb> box() const
    {
        // Comparing just these 100 × 80 pixels keeps changes elsewhere on the canvas out of the
        // result.
        std::vector<Rgb> pixels;
        for (int y = 0; y < kBoxHeight; ++y)
            for (int x = 0; x < kBoxWidth; ++x)
                pixels.push_back(at(x, y));
        return pixels;
    }
};

// Left half red (the body's part of the picture), right half green (the arm's).
std::unique_ptr<textureObject> makeHalvesTexture()
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.insert(pixels.end(), {x < 2 ? (unsigned char)255 : (unsigned char)0,
                                         x < 2 ? (unsigned char)0 : (unsigned char)255, 0, 255});
    return std::make_unique<textureObject>(pixels.data(), 4, 4, true, kTextureFormatRGBA8, 0.0f, 1.0f, 0.0f, 1.0f);
}

// One canvas with one baked character and a preview built on the same entity. The tests rely on
// that sharing: what the preview does to the pose could show up in the canvas's character.
class PreviewInset : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        tvk::gl::setHostFramebuffer(context.framebuffer());
        // Reports from here on are collected until takeReports(), which drops them since its
        // result is not used.
        captureReports();
        canvas = std::make_unique<renderManager>(0, 0, 0, kPreviewWidth, kPreviewHeight, kCameraMin.x, kCameraMin.y, kCameraMax.x,
                                                 kCameraMax.y, kLimitMin.x, kLimitMin.y, kLimitMax.x, kLimitMax.y);
        // The set has to be loaded before findProgram() can look programs up by name.
        loadProgramSet(*canvas, programRowRig);
        canvas->shaders->buildAllPrograms();
        texture = makeHalvesTexture();
        source = new renderPoseMeshEntity(canvas->shaders->findProgram("Base Texture Program"), texture.get());
        source->setGhostProgram(canvas->shaders->findProgram("Luminance Texture Program"));
        source->setUpdateParents(false);
        // The entity is set up from the fixture's own character, a plain member, so it must not
        // own those managers as well.
        source->setOwnsMotorManagers(false);
        source->initFromRenderManager(&character.renderManager, false, 1, true);
        // The clip is baked into caches before playback from them is switched on; the order
        // matters.
        character.animate(*source);
        character.bake(*source);
        source->setCachePlayback(true);
        // From here the canvas owns the entity, and the raw pointer stays good only until
        // canvas.reset().
        canvas->addEntity(source);
        vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
        // A failure leaves SetUp() early with the rest unset, which is why TearDown() tests vg
        // before deleting it.
        ASSERT_NE(vg, nullptr);
        registerInterfaceFonts(vg);
        preview = std::make_unique<PreviewDraw>(source, texture.get(), nullptr);
        takeReports();
        preview->setFrameRange(0.0f, float(twoRegionCharacter::kLastFrame));
        preview->enabled = true;
    }
    void TearDown() override
    {
        captureReports();
        // The preview goes first because it works on an entity the canvas owns. The texture goes
        // after both, since they were given its bare pointer.
        preview.reset();
        canvas.reset();
        if (vg) nvgDeleteGL3(vg);
        texture.reset();
        takeReports();
        tvk::gl::setHostFramebuffer(0);
    }

    // The canvas's camera as the preview is given it; the canvas itself keeps its own.
    void layOut()
    {
        // Runs again on each frame, so a test that changes cameraMin or cameraMax sees the effect
        // in the next frameAt().
        preview->setLayout(0.0f, b2Vec2(kPreviewWidth, kPreviewHeight), cameraMin, cameraMax, kLimitMin, kLimitMax, kScale);
    }

    // One canvas frame at time t with the preview drawn over it, as the rig canvas draws.
    PreviewFrame frameAt(float t, bool useGivenTime = false)
    {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.3f, 1.0f);
        // Only the canvas character is set to t. The preview runs on its own counter unless
        // useGivenTime hands it t too.
        source->setRenderTime(t);
        captureReports();
        canvas->drawFrame(nullptr, 0);
        // The layout must precede draw(), and the canvas must be finished before it, since the
        // inset is painted on top.
        layOut();
        preview->draw(vg, useGivenTime, t);
        takeReports();
        return PreviewFrame{context.readPixels()};
    }

    tvk::test::OffscreenGLContext context{kPreviewWidth, kPreviewHeight};
    b2Vec2 cameraMin = kCameraMin, cameraMax = kCameraMax;
    twoRegionCharacter character;
    std::unique_ptr<renderManager> canvas;
    std::unique_ptr<textureObject> texture;
    // Owned by the canvas.
    renderPoseMeshEntity* source = nullptr;
    NVGcontext* vg = nullptr;
    std::unique_ptr<PreviewDraw> preview;
};

TEST_F(PreviewInset, LoopsTheClipOverItsRange)
{
    std::vector<float> shown;
    std::vector<std::vector<Rgb>> boxes;
    for (int draw = 0; draw < 14; ++draw) {
        // The canvas stays at time 2 throughout, so any change inside the box comes from the
        // preview's own counter.
        boxes.push_back(frameAt(2.0f).box());
        shown.push_back(preview->frame);
    }
    // The counter moves on before drawing, so the first box shows frame 1. Both ends of the range
    // are played, which makes a round 11 frames long.
    EXPECT_EQ(shown, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2, 3}));
    // boxes[i] holds frame i + 1 during the first round, so boxes[2] is frame 3; boxes[13] is
    // frame 3 again after the wrap.
    EXPECT_EQ(boxes[13], boxes[2]) << "frame 3 looks the same on the next round";
    EXPECT_NE(boxes[2], boxes[7]) << "the arm has turned by frame 8";
    EXPECT_EQ(frameAt(3.0f, true).box(), boxes[2]) << "the canvas's own time, when asked";

    struct Case {
        float start, end, before, after;
    };
    // The counter adds one and returns to the start when the result is outside the range: −4
    // becomes −3 and so 0, 6 becomes 7 and so 2, 3 becomes 4, and 0 becomes 1, which is below 2
    // and so 2.
    for (const Case& c : {Case{0, 10, -4, 0}, Case{2, 6, 6, 2}, Case{2, 6, 3, 4}, Case{2, 6, 0, 2}}) {
        preview->setFrameRange(c.start, c.end);
        preview->frame = c.before;
        frameAt(0.0f);
        EXPECT_EQ(preview->frame, c.after) << "range " << c.start << "-" << c.end << " from " << c.before;
    }
}

TEST_F(PreviewInset, LeavesTheCanvasCharacterPosedAtTheCanvasTime)
{
    meshBone* arm = source->getRenderCompositions().front()->getBonesMap().at("arm");
    // Records where the arm ends at time 2 before any preview frame can touch it.
    source->applyCachesAtTime(2.0f);
    const glm::vec4 atTwo = arm->getWorldEndPt();
    preview->frame = 7.0f;
    frameAt(2.0f);
    // Makes sure the preview really showed another frame, 8. Otherwise an unchanged arm would
    // prove nothing.
    ASSERT_EQ(preview->frame, 8.0f);
    EXPECT_EQ(arm->getWorldEndPt(), atTwo);
    // The pose's time has to go back along with the bones.
    EXPECT_EQ(preview->getPose()->getRenderTime(), 2.0f);
}

TEST_F(PreviewInset, DrawsNothingWhileDisabled)
{
    preview->enabled = false;
    preview->frame = 4.0f;
    const PreviewFrame withPreview = frameAt(1.0f);
    // A disabled preview does not advance either, so it would resume where it stopped.
    EXPECT_EQ(preview->frame, 4.0f);

    // The reference frame is drawn by hand with the same clear colour and the entity still at time
    // 1, without any call to the preview, and must match in every byte.
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.3f, 1.0f);
    captureReports();
    canvas->drawFrame(nullptr, 0);
    takeReports();
    EXPECT_EQ(withPreview.rgba, context.readPixels());
}

TEST_F(PreviewInset, FollowsTheCanvasCameraUntilLocked)
{
    const auto cameraOf = [&] {
        // The order is left, bottom, right, top.
        const float* view = preview->getRenderer()->cameraView;
        return std::array<float, 4>{view[0], view[1], view[2], view[3]};
    };
    // The body's middle, (-8, 0), in the inset for the canvas's first camera.
    const auto bodyShown = [](const PreviewFrame& frame) { return frame.at(40, 40) == Rgb{255, 0, 0}; };
    layOut();
    EXPECT_EQ(cameraOf(), (std::array<float, 4>{-40, -32, 40, 32}));
    const float* viewport = preview->getRenderer()->viewportRect;
    // The rectangle counts y from the bottom, so 80 to 160 is the upper half of the 160-pixel
    // canvas.
    EXPECT_EQ((std::array<float, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::array<float, 4>{0, 80, 100, 160}))
        << "the top left quarter of the canvas";
    ASSERT_TRUE(bodyShown(frameAt(0.0f)));

    // The canvas pans to the right.
    cameraMin = b2Vec2(0.0f, -32.0f);
    cameraMax = b2Vec2(80.0f, 32.0f);
    // The lock closes before the next layout passes on the panned camera, so the preview keeps the
    // view it had.
    preview->toggleLockAt(50.0f, 40.0f);
    ASSERT_TRUE(preview->locked);
    EXPECT_TRUE(bodyShown(frameAt(0.0f)));
    EXPECT_EQ(cameraOf(), (std::array<float, 4>{-40, -32, 40, 32}));
    EXPECT_EQ(preview->getRenderer()->defaultView[2], 64.0f) << "the limits follow even while locked";

    preview->toggleLockAt(150.0f, 40.0f);
    EXPECT_TRUE(preview->locked) << "a click beside the box";
    // (99, 79) is the last pixel inside the 100 × 80 box, and a click there still counts.
    preview->toggleLockAt(99.0f, 79.0f);
    ASSERT_FALSE(preview->locked);
    // With the view now starting at x = 0 the body's middle lies at −8 × 1.25 = −10, left of the
    // box, and pixel (40, 40) shows world x = 32 instead.
    EXPECT_FALSE(bodyShown(frameAt(0.0f)));
    EXPECT_EQ(cameraOf(), (std::array<float, 4>{0, -32, 80, 32}));
}

TEST_F(PreviewInset, ShowsItsBoxBorderAndLockButtonOverTheCanvas)
{
    // Around the lock button: bright white, bright yellow and any yellow pixels.
    struct buttonPixels {
        int white = 0, yellow = 0, yellowish = 0;
    };
    const auto countButton = [](const PreviewFrame& frame) {
        buttonPixels count;
        // The searched area is the 35 × 35 pixels at the lower right corner of the box.
        for (int y = 45; y < kBoxHeight; ++y)
            for (int x = 65; x < kBoxWidth; ++x) {
                const Rgb c = frame.at(x, y);
                count.white += c[0] > 200 && c[1] > 200 && c[2] > 200;
                count.yellow += c[0] > 200 && c[1] > 200 && c[2] < 100;
                // A dimmed yellow still has blue more than 60 below red. The grey backdrop fails
                // that test, and the red body fails on green. Bright yellow pixels are counted
                // here as well.
                count.yellowish += c[0] > 100 && c[1] > 100 && c[2] + 60 < c[0];
            }
        return count;
    };

    // The counter is set to 3 before each of the two frames, so both show frame 4 and the lock is
    // the difference between them.
    preview->frame = 3.0f;
    const PreviewFrame open = frameAt(0.0f);
    tvk::test::saveScreenshot("preview-inset-unlocked", tvk::test::topDownOpaque(open.rgba, kPreviewWidth, kPreviewHeight),
                              kPreviewWidth, kPreviewHeight);
    // A click far from the button locks too: the whole box reacts.
    preview->toggleLockAt(10.0f, 10.0f);
    preview->frame = 3.0f;
    const PreviewFrame locked = frameAt(0.0f);
    tvk::test::saveScreenshot("preview-inset-locked", tvk::test::topDownOpaque(locked.rgba, kPreviewWidth, kPreviewHeight),
                              kPreviewWidth, kPreviewHeight);

    EXPECT_EQ(open.at(6, 6), (Rgb{60, 60, 60})) << "the backdrop";
    EXPECT_EQ(open.at(50, 0), (Rgb{255, 255, 255})) << "the border";
    EXPECT_EQ(open.at(0, 40), (Rgb{255, 255, 255}));
    // The clear colour's blue is 0.3 × 255 = 76.5, read back as 76.
    EXPECT_EQ(open.at(160, 10), (Rgb{0, 0, 76})) << "the canvas beside the box";
    // The body (red) at (-8, 0) in the canvas and in the inset.
    EXPECT_EQ(open.at(80, 80), (Rgb{255, 0, 0}));
    EXPECT_EQ(open.at(40, 40), (Rgb{255, 0, 0}));

    const buttonPixels faint = countButton(open), bright = countButton(locked);
    EXPECT_GT(faint.yellowish, 20) << "the open lock";
    EXPECT_EQ(faint.yellow, 0) << "faint while unlocked";
    EXPECT_GT(bright.yellow, 20) << "the closed lock, bright";
    EXPECT_GT(bright.white, faint.white + 20) << "and so is the ring";
}

// The inset is too small for onion skins: the canvas's skins leave it as it is.
TEST_F(PreviewInset, DrawsNoOnionSkinsOfTheCanvasCharacter)
{
    preview->frame = 4.0f;
    const PreviewFrame plain = frameAt(5.0f);
    source->setGhostFrames(1, 1, 2);
    // The first frame moved the counter on to 5; setting it back makes both insets show the same
    // frame.
    preview->frame = 4.0f;
    const PreviewFrame withSkins = frameAt(5.0f);
    // Without visible skins on the canvas, equal insets would prove nothing.
    ASSERT_NE(withSkins.rgba, plain.rgba) << "the canvas shows its skins";
    EXPECT_EQ(withSkins.box(), plain.box());
}

} // namespace
