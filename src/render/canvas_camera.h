#pragma once

// The camera of an editing canvas: the centre and size of the world rectangle it shows,
// kept by the canvas and handed to its render manager, which raises the size to its minimum
// and clamps the rectangle into its limits. A framed box stays whole in view as the frame is
// resized, until the camera is given another view. GL-free; main thread.

#include <box2d/b2_math.h>

#include <optional>

class renderManager;

class canvasCamera {
public:
    explicit canvasCamera(renderManager& manager) : manager(manager) {}

    // The asked-for size is kept; the manager's view is the clamped one. These four end a
    // framing.
    void setCameraDimensions(float width, float height);
    void setCameraPos(const b2Vec2& position);
    void moveCamera(const b2Vec2& delta);
    // factor > 1 zooms in: the view shrinks by it around the same centre.
    void zoomCamera(float factor);
    // Shows the box (min and max corners) whole with its margin (see computePoseCameraFrame)
    // in the viewport's aspect, and keeps it so through later frame sizes. A box without
    // extent (a point, or corners the wrong way round) changes nothing.
    void frameBox(const b2Vec2& low, const b2Vec2& high, float margin);
    bool isFramingBox() const { return framed.has_value(); }
    // The viewport becomes (0, 0, pixel size); a framed box is framed again, else the view
    // keeps its height in world units and takes the frame's aspect.
    void updateCameraWithFrameSize(float width, float height, float pixelScale);
    // A point of the view (points, y up) in world units: the lower-left corner is the view's
    // minimum corner, the upper-right its maximum.
    b2Vec2 getWorldPosFromScreen(const b2Vec2& point, float frameWidth, float frameHeight) const;

    const b2Vec2& getCameraPos() const { return camera_pos; }
    float getCameraWidth() const { return camera_width; }
    float getCameraHeight() const { return camera_height; }

private:
    struct framedBox {
        b2Vec2 low, high;
        float margin;
    };
    // Width over height of the viewport, else of the view; 1 while both are empty.
    float aspect() const;
    void applyFrame();

    renderManager& manager;
    std::optional<framedBox> framed;
    b2Vec2 camera_pos{0.0f, 0.0f};
    float camera_width = 0.0f;
    float camera_height = 0.0f;
};

// The view that frames bounds (min and max corners) with a margin: the camera's aspect is
// kept and the bounds, each side times margin, fit inside it, touching it on one axis.
namespace AppSideUtil {
struct poseCameraFrame {
    b2Vec2 centre{0.0f, 0.0f};
    b2Vec2 size{0.0f, 0.0f};
};
poseCameraFrame computePoseCameraFrame(const b2Vec2& boundsMin, const b2Vec2& boundsMax, float cameraWidth,
                                       float cameraHeight, float margin);
} // namespace AppSideUtil
