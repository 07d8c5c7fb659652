#pragma once

// The transform handles of the selected region on the rig-building canvas: move arrows along
// x and y with a centre ball and a turning ring (move tool), the ring alone (turn tool), or
// scale arrows with the ball and the ring (scale tool). Placed in world units, drawn over the
// frame with the vector context at a size that the canvas keeps constant on screen. GL-free
// apart from drawing; main thread.

#include <box2d/b2_math.h>

#include <string>

class renderManager;
struct NVGcontext;

class rigTransformHandles {
public:
    // Tools, as the canvas's transform modes.
    enum : int { kMoveTool = 1, kTurnTool = 2, kScaleTool = 3 };
    // Handles, as a pick answers them: 1 the y arrow, 2 the x arrow, 3 the centre, 4 the ring.
    enum : int { kNone = 0, kYArrow = 1, kXArrow = 2, kCentre = 3, kRing = 4 };

    void setTool(int value) { tool = value; }
    int getTool() const { return tool; }
    void setVisible(bool flag);
    bool isVisible() const { return visible; }
    void place(const b2Vec2& position, float angle, float size);
    const b2Vec2& getPosition() const { return position; }
    float getAngle() const { return angle; }
    float getSize() const { return size; }
    // The handle drawn pulled out by a fifth of the size while it is dragged; kNone resets.
    void setGrabbed(int handle) { grabbed = handle; }
    int getGrabbed() const { return grabbed; }
    // The scale shown beside the scale arrows while they are dragged.
    void setShownValues(float x, float y);
    // Moves the opacity 30 % of the way to its target; called once a frame.
    void stepFade();
    float getAlpha() const { return alpha; }

    // The handle of the current tool under the world point.
    int pick(const b2Vec2& point) const;
    void draw(NVGcontext* ctx, float viewWidth, float viewHeight, const renderManager& manager) const;

private:
    b2Vec2 toWorld(float x, float y) const;

    int tool = kMoveTool;
    bool visible = false;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    float size = 1.0f;
    int grabbed = kNone;
    float alpha = 0.0f;
    float shown[2] = {0.0f, 0.0f};
};
