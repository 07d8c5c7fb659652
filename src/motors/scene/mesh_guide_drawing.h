#pragma once

#include <memory>
#include <string>

#include <box2d/b2_math.h>

// What a guide draws with, seen from the engine: the canvas's GL side implements these
// (motors/scene/gl) so that the guides themselves stay free of GL.

// One drawn part of a guide: a corner handle or the picture. Destroying it removes what it
// drew from the canvas.
class meshGuideSprite {
public:
    virtual ~meshGuideSprite() = default;

    virtual b2Vec2 getPosition() const = 0;
    virtual void setPosition(const b2Vec2& position) = 0;
    virtual void setSize(float width, float height) = 0;
    virtual bool hitTest(const b2Vec2& point) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setOpacity(float opacity) = 0;
    // A video picture shows the movie time that t takes in [first, last]; others ignore it.
    virtual void setTimeInRange(float t, float first, float last) {}
    // A video picture's movie size in pixels, 0 until known.
    virtual int getPixelWidth() const { return 0; }
    virtual int getPixelHeight() const { return 0; }
};

// Makes the parts of guides on one canvas.
class meshGuideDrawingHost {
public:
    virtual ~meshGuideDrawingHost() = default;

    // The picture of a file, drawn under the character at (0, 0), 2 × 2; null when the
    // file cannot be shown.
    virtual std::unique_ptr<meshGuideSprite> makeImagePicture(const std::string& path) = 0;
    virtual std::unique_ptr<meshGuideSprite> makeVideoPicture(const std::string& path) = 0;
    // A corner handle at the position, drawn over everything; picked only inside itself.
    virtual std::unique_ptr<meshGuideSprite> makeHandle(const b2Vec2& position) = 0;
    // Width of the canvas's camera view ÷ width of its default view.
    virtual float getViewScale() const = 0;
};
