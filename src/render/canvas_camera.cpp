/*
 * Keeps the view a canvas asks for and passes each change to the render manager. Setting a view
 * directly drops the framed box, while framing stores the box so that later frame sizes compute
 * the view from it afresh. Screen points are converted through the manager's view, which is the
 * one really shown.
 */
#include "render/canvas_camera.h"

#include "render/render_manager.h"

#include <algorithm>

void canvasCamera::setCameraDimensions(float width, float height)
{
    framed.reset();
    camera_width = width;
    camera_height = height;
    manager.setCameraView(camera_pos, width, height);
}

void canvasCamera::setCameraPos(const b2Vec2& position)
{
    framed.reset();
    camera_pos = position;
    manager.setCameraView(camera_pos, camera_width, camera_height);
}

void canvasCamera::moveCamera(const b2Vec2& delta)
{
    setCameraPos(camera_pos + delta);
}

void canvasCamera::zoomCamera(float factor)
{
    // A factor of 2 turns a 200 × 100 view into 100 × 50; the factor must not be 0.
    setCameraDimensions(camera_width / factor, camera_height / factor);
}

void canvasCamera::updateCameraWithFrameSize(float width, float height, float pixelScale)
{
    // Written before anything else because applyFrame takes its aspect from this rectangle.
    manager.viewportRect[0] = 0.0f;
    manager.viewportRect[1] = 0.0f;
    manager.viewportRect[2] = width * pixelScale;
    manager.viewportRect[3] = height * pixelScale;
    if (width <= 0.0f || height <= 0.0f) return;
    if (framed) {
        applyFrame();
        return;
    }
    // With a view height of 100, an 800 × 400 frame gives a width of 200.
    setCameraDimensions(width / height * camera_height, camera_height);
}

void canvasCamera::frameBox(const b2Vec2& low, const b2Vec2& high, float margin)
{
    // One side may be flat but not both: (0, 0) to (10, 0) passes, (0, 0) to (10, −1) does not.
    // The negated margin test also turns away NaN.
    const bool extent = (high.x > low.x && high.y >= low.y) || (high.y > low.y && high.x >= low.x);
    if (!extent || !(margin > 0.0f)) return;
    framed = framedBox{low, high, margin};
    applyFrame();
}

float canvasCamera::aspect() const
{
    const float width = manager.viewportRect[2] - manager.viewportRect[0];
    const float height = manager.viewportRect[3] - manager.viewportRect[1];
    if (width > 0.0f && height > 0.0f) return width / height;
    if (camera_width > 0.0f && camera_height > 0.0f) return camera_width / camera_height;
    return 1.0f;
}

void canvasCamera::applyFrame()
{
    // Only the ratio matters, so the height is 1 and the aspect serves as width. Requires a framed
    // box; the fields are set directly because setCameraDimensions would drop it.
    const AppSideUtil::poseCameraFrame frame =
        AppSideUtil::computePoseCameraFrame(framed->low, framed->high, aspect(), 1.0f, framed->margin);
    camera_pos = frame.centre;
    camera_width = frame.size.x;
    camera_height = frame.size.y;
    manager.setCameraView(camera_pos, camera_width, camera_height);
}

b2Vec2 canvasCamera::getWorldPosFromScreen(const b2Vec2& point, float frameWidth, float frameHeight) const
{
    const float* view = manager.cameraView;
    return b2Vec2(view[0] + (view[2] - view[0]) * (point.x / frameWidth),
                  view[1] + (view[3] - view[1]) * (point.y / frameHeight));
}

namespace AppSideUtil {

poseCameraFrame computePoseCameraFrame(const b2Vec2& boundsMin, const b2Vec2& boundsMax, float cameraWidth,
                                       float cameraHeight, float margin)
{
    const float boundsWidth = boundsMax.x - boundsMin.x;
    const float boundsHeight = boundsMax.y - boundsMin.y;
    // The tighter axis decides. Bounds 10 × 4, camera 2 × 1 and margin 1.1 give 1.1 × max(5, 4) =
    // 5.5, so the view is 11 × 5.5 and the width touches.
    const float scale = margin * std::max(boundsWidth / cameraWidth, boundsHeight / cameraHeight);
    poseCameraFrame frame;
    frame.centre = 0.5f * (boundsMin + boundsMax);
    frame.size = b2Vec2(cameraWidth * scale, cameraHeight * scale);
    return frame;
}

} // namespace AppSideUtil
