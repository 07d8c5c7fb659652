#pragma once

// An OpenGL canvas with a camera over its render manager: the editing canvases' common camera
// commands. The subclass makes the camera once its render manager exists and drops it before
// the manager goes; until then the commands do nothing and the queries read zero.

#include "render/ui/base_opengl_render_view.h"

#include <box2d/b2_math.h>

#include <memory>

class canvasCamera;

class CameraRenderView : public BaseOpenGLRenderView {
    Q_OBJECT
public:
    explicit CameraRenderView(QWidget* parent = nullptr);
    ~CameraRenderView() override;

    // Centre and size of the shown world rectangle (see render/canvas_camera.h).
    void setCameraDimensions(float width, float height);
    void setCameraPos(const b2Vec2& position);
    void moveCamera(const b2Vec2& delta);
    // factor > 1 zooms in.
    void zoomCamera(float factor);
    // The viewport takes the frame's pixels; an empty frame changes nothing.
    void updateCameraWithFrameSize(float width, float height);
    // A view point (points, y up) in world units; the point itself while there is no camera.
    b2Vec2 getWorldPosFromScreen(const b2Vec2& point) const;
    // World units one point of the view spans (1 while there is no camera or no size):
    // what drawings of a constant screen size scale by.
    float getWorldUnitsPerPoint() const;
    b2Vec2 getCameraPos() const;
    float getCameraWidth() const;
    float getCameraHeight() const;

protected:
    std::unique_ptr<canvasCamera> camera;
};
