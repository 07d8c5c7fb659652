#include "render/canvas_camera.h"
#include "render/render_manager.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

namespace {

// The rig canvas's camera over a world of 1024 by 1024 units centred on the origin, with
// the minimum view a thousandth of it. Construction needs no GL context.
class CanvasCameras : public testing::Test {
protected:
    CanvasCameras()
        : manager((tvk::test::useBuiltResources(), 0), -512, -512, 512, 512, -512, -512, 512, 512, -512, -512,
                  512, 512),
          camera(manager)
    {
        manager.minViewWidth = manager.minViewHeight = 1.024f;
        camera.setCameraDimensions(30.0f, 30.0f);
        camera.setCameraPos(b2Vec2(0.0f, 0.0f));
    }

    float viewWidth() const { return manager.cameraView[2] - manager.cameraView[0]; }
    float viewHeight() const { return manager.cameraView[3] - manager.cameraView[1]; }
    b2Vec2 viewCentre() const
    {
        return b2Vec2((manager.cameraView[0] + manager.cameraView[2]) / 2,
                      (manager.cameraView[1] + manager.cameraView[3]) / 2);
    }

    renderManager manager;
    canvasCamera camera;
};

TEST_F(CanvasCameras, ZoomingInShrinksTheViewAroundTheSameCentre)
{
    camera.moveCamera(b2Vec2(5.0f, -3.0f));
    camera.zoomCamera(1.1f);
    EXPECT_NEAR(viewWidth(), 30.0f / 1.1f, 1e-4f);
    EXPECT_NEAR(viewHeight(), 30.0f / 1.1f, 1e-4f);
    EXPECT_NEAR(viewCentre().x, 5.0f, 1e-4f);
    EXPECT_NEAR(viewCentre().y, -3.0f, 1e-4f);
}

TEST_F(CanvasCameras, AViewBelowTheMinimumTakesTheMinimumInBothDimensions)
{
    camera.setCameraDimensions(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(viewWidth(), 1.024f);
    EXPECT_FLOAT_EQ(viewHeight(), 1.024f);
    // The asked-for size is kept, so zooming out again starts from it.
    EXPECT_FLOAT_EQ(camera.getCameraWidth(), 2.0f);
}

TEST_F(CanvasCameras, ResizingKeepsTheHeightAndFollowsTheFramesAspect)
{
    const struct {
        float width, height, scale;
    } frames[] = {{800, 600, 1}, {1600, 400, 1}, {300, 900, 2}};
    for (const auto& frame : frames) {
        camera.updateCameraWithFrameSize(frame.width, frame.height, frame.scale);
        EXPECT_FLOAT_EQ(camera.getCameraHeight(), 30.0f);
        EXPECT_FLOAT_EQ(camera.getCameraWidth(), frame.width / frame.height * 30.0f);
        EXPECT_FLOAT_EQ(manager.viewportRect[2], frame.width * frame.scale);
        EXPECT_FLOAT_EQ(manager.viewportRect[3], frame.height * frame.scale);
    }
}

TEST_F(CanvasCameras, TheViewsCornersAreTheCameraRectanglesCorners)
{
    camera.updateCameraWithFrameSize(800, 600, 1);
    camera.setCameraPos(b2Vec2(10.0f, 20.0f));
    const b2Vec2 low = camera.getWorldPosFromScreen(b2Vec2(0, 0), 800, 600);
    const b2Vec2 high = camera.getWorldPosFromScreen(b2Vec2(800, 600), 800, 600);
    const b2Vec2 middle = camera.getWorldPosFromScreen(b2Vec2(400, 300), 800, 600);
    EXPECT_FLOAT_EQ(low.x, manager.cameraView[0]);
    EXPECT_FLOAT_EQ(low.y, manager.cameraView[1]);
    EXPECT_FLOAT_EQ(high.x, manager.cameraView[2]);
    EXPECT_FLOAT_EQ(high.y, manager.cameraView[3]);
    EXPECT_NEAR(middle.x, 10.0f, 1e-4f);
    EXPECT_NEAR(middle.y, 20.0f, 1e-4f);
}

TEST(PoseCameraFrames, TheBoundsWithTheirMarginFitInsideTheViewTouchingItOnOneAxis)
{
    const struct {
        b2Vec2 low, high;
        float cameraWidth, cameraHeight;
        b2Vec2 size;
    } cases[] = {
        // Taller than the view: the height decides; the camera's aspect (2:1) is kept.
        {{-5, 0}, {5, 40}, 60, 30, {2 * 1.35f * 40, 1.35f * 40}},
        // Wider than the view: the width decides.
        {{0, 0}, {30, 10}, 30, 30, {1.35f * 30, 1.35f * 30}},
        // Wider than tall, yet too tall for a wide view: the height decides.
        {{0, 0}, {30, 25}, 60, 30, {2 * 1.35f * 25, 1.35f * 25}},
        // Taller than wide, yet too wide for a tall view: the width decides.
        {{0, 0}, {10, 16}, 10, 40, {1.35f * 10, 4 * 1.35f * 10}},
    };
    for (const auto& c : cases) {
        const AppSideUtil::poseCameraFrame frame =
            AppSideUtil::computePoseCameraFrame(c.low, c.high, c.cameraWidth, c.cameraHeight, 1.35f);
        EXPECT_FLOAT_EQ(frame.size.x, c.size.x);
        EXPECT_FLOAT_EQ(frame.size.y, c.size.y);
        EXPECT_FLOAT_EQ(frame.centre.x, 0.5f * (c.low.x + c.high.x));
        EXPECT_FLOAT_EQ(frame.centre.y, 0.5f * (c.low.y + c.high.y));
    }
}

TEST_F(CanvasCameras, AFramedBoxStaysWholeInViewAsTheFrameIsResizedUntilTheCameraMoves)
{
    camera.updateCameraWithFrameSize(1280, 800, 1);
    // A tall picture, 10 by 16 units, in a wide frame, then in a narrow one.
    camera.frameBox(b2Vec2(0, 0), b2Vec2(10, 16), 1.1f);
    EXPECT_TRUE(camera.isFramingBox());
    EXPECT_NEAR(viewHeight(), 1.1f * 16.0f, 1e-4f);
    EXPECT_NEAR(viewWidth(), 1280.0f / 800.0f * 1.1f * 16.0f, 1e-4f);
    EXPECT_NEAR(viewCentre().x, 5.0f, 1e-4f);
    EXPECT_NEAR(viewCentre().y, 8.0f, 1e-4f);
    camera.updateCameraWithFrameSize(200, 800, 1);
    EXPECT_NEAR(viewWidth(), 11.0f, 1e-4f);
    EXPECT_NEAR(viewHeight(), 44.0f, 1e-4f);

    // A zoom ends the framing: the next resize keeps the height.
    camera.zoomCamera(2.0f);
    EXPECT_FALSE(camera.isFramingBox());
    camera.updateCameraWithFrameSize(400, 800, 1);
    EXPECT_NEAR(viewHeight(), 22.0f, 1e-4f);
    EXPECT_NEAR(viewWidth(), 11.0f, 1e-4f);

    // A box without extent changes nothing.
    camera.frameBox(b2Vec2(3, 3), b2Vec2(3, 3), 1.1f);
    EXPECT_FALSE(camera.isFramingBox());
    EXPECT_NEAR(viewHeight(), 22.0f, 1e-4f);
}

} // namespace
