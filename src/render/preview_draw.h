#pragma once

#include <box2d/b2_math.h>

#include <memory>

class bodyManager;
class renderManager;
class renderPoseMeshEntity;
class textureObject;
struct NVGcontext;

// The animation preview inset of the rig canvas: a small engine set of its own (render
// manager, empty physics scene, the canvas row of programs) with one posed entity mirroring
// the canvas's character, played in a loop over the clip's range in a box at the top left of
// the canvas, with a grey backdrop, a white border and a lock button. Unlocked, the preview
// shows what the canvas's camera shows; locked, it keeps the camera it had.
//
// The canvas makes it once and calls setFrameRange and setLayout before every draw. It shares
// the canvas's GL context and vector context: main thread, inside the canvas's draw lock, with
// that context current, also when the preview is destroyed (its programs and buffers go then).
class PreviewDraw {
public:
    // Mirrors the source entity (sharing its arrays and caches) with the character's texture
    // and the atlas. The mirror draws no onion skins: the preview has no program for them.
    PreviewDraw(renderPoseMeshEntity* source, textureObject* texture, textureObject* atlasTexture);
    virtual ~PreviewDraw();
    PreviewDraw(const PreviewDraw&) = delete;
    PreviewDraw& operator=(const PreviewDraw&) = delete;

    void setFrameRange(float start, float end);
    // The box is the canvas size less the margin on both axes, times scale, at the canvas's
    // top left. Unless locked the preview takes the canvas's camera corners; the camera limits
    // always follow.
    void setLayout(float margin, const b2Vec2& canvasSize, const b2Vec2& cameraMin,
                   const b2Vec2& cameraMax, const b2Vec2& limitMin, const b2Vec2& limitMax, float scale);
    // One frame on, back to the start after the end (or when before the start).
    void stepFrame();
    // Nothing while disabled. Otherwise steps the frame and draws the box with the character at
    // it (at time instead with useGivenTime), then leaves the shared character posed at time,
    // the canvas's frame.
    void draw(NVGcontext* vg, bool useGivenTime, float time);
    // A click in box coordinates (from its top left): inside the box it locks or unlocks.
    void toggleLockAt(float x, float y);

    renderPoseMeshEntity* getPose() const { return pose; }
    renderManager* getRenderer() const { return renderer.get(); }

    b2Vec2 cameraMin{0.0f, 0.0f}, cameraMax{0.0f, 0.0f};
    float width = 0.0f, height = 0.0f;
    bool enabled = false;
    float frame = 0.0f;
    float startFrame = 0.0f, endFrame = 0.0f;
    // The canvas size less the margin, from setLayout.
    float canvasWidth = 0.0f, canvasHeight = 0.0f;
    bool locked = false;

private:
    void drawBackdrop(NVGcontext* vg) const;
    void drawBorderAndLock(NVGcontext* vg) const;

    // Owned by the renderer.
    renderPoseMeshEntity* pose = nullptr;
    std::unique_ptr<renderManager> renderer;
    std::unique_ptr<bodyManager> bodies;
};
