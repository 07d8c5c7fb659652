/*
 * Forwards camera commands and queries to a camera that may be absent, adding the view's own size
 * and pixel scale where the camera needs them. The pointer is tested on each call, so callers may
 * use the view before its camera is made. The commands do not request a frame themselves.
 */
#include "render/ui/camera_render_view.h"

#include "render/canvas_camera.h"

CameraRenderView::CameraRenderView(QWidget* parent) : BaseOpenGLRenderView(parent) {}

// Defined here because unique_ptr needs the complete canvasCamera type to delete it.
CameraRenderView::~CameraRenderView() = default;

void CameraRenderView::setCameraDimensions(float width, float height)
{
    if (camera) camera->setCameraDimensions(width, height);
}

void CameraRenderView::setCameraPos(const b2Vec2& position)
{
    if (camera) camera->setCameraPos(position);
}

void CameraRenderView::moveCamera(const b2Vec2& delta)
{
    if (camera) camera->moveCamera(delta);
}

void CameraRenderView::zoomCamera(float factor)
{
    if (camera) camera->zoomCamera(factor);
}

void CameraRenderView::updateCameraWithFrameSize(float width, float height)
{
    if (camera && width > 0.0f && height > 0.0f)
        camera->updateCameraWithFrameSize(width, height, float(pixelScale()));
}

b2Vec2 CameraRenderView::getWorldPosFromScreen(const b2Vec2& point) const
{
    return camera ? camera->getWorldPosFromScreen(point, float(width()), float(height())) : point;
}

float CameraRenderView::getWorldUnitsPerPoint() const
{
    if (!camera || width() <= 0) return 1.0f;
    // The world distance between the left and right edges, divided by the width: 20 world units
    // across 800 points give 0.025.
    const float span = camera->getWorldPosFromScreen(b2Vec2(float(width()), 0.0f), float(width()), float(height())).x -
                       camera->getWorldPosFromScreen(b2Vec2(0.0f, 0.0f), float(width()), float(height())).x;
    // A collapsed or reversed span falls back to 1, so callers get a positive scale.
    return span > 0.0f ? span / float(width()) : 1.0f;
}

b2Vec2 CameraRenderView::getCameraPos() const
{
    return camera ? camera->getCameraPos() : b2Vec2(0.0f, 0.0f);
}

float CameraRenderView::getCameraWidth() const
{
    return camera ? camera->getCameraWidth() : 0.0f;
}

float CameraRenderView::getCameraHeight() const
{
    return camera ? camera->getCameraHeight() : 0.0f;
}
