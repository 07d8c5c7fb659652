#include "render/canvas_camera.h"

#include "render/render_manager.h"

void canvasCamera::setCameraDimensions(float width, float height)
{
    camera_width = width;
    camera_height = height;
    manager.setCameraView(camera_pos, width, height);
}

void canvasCamera::setCameraPos(const b2Vec2& position)
{
    camera_pos = position;
    manager.setCameraView(camera_pos, camera_width, camera_height);
}

void canvasCamera::moveCamera(const b2Vec2& delta)
{
    setCameraPos(camera_pos + delta);
}

void canvasCamera::zoomCamera(float factor)
{
    setCameraDimensions(camera_width / factor, camera_height / factor);
}

void canvasCamera::updateCameraWithFrameSize(float width, float height, float pixelScale)
{
    manager.viewportRect[0] = 0.0f;
    manager.viewportRect[1] = 0.0f;
    manager.viewportRect[2] = width * pixelScale;
    manager.viewportRect[3] = height * pixelScale;
    if (width <= 0.0f || height <= 0.0f) return;
    setCameraDimensions(width / height * camera_height, camera_height);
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
    const float scale = boundsHeight > boundsWidth ? margin * boundsHeight / cameraHeight
                                                   : margin * boundsWidth / cameraWidth;
    poseCameraFrame frame;
    frame.centre = 0.5f * (boundsMin + boundsMax);
    frame.size = b2Vec2(cameraWidth * scale, cameraHeight * scale);
    return frame;
}

} // namespace AppSideUtil
