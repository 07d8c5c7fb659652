/*
 * Runs a small second renderer that loops one character's animation in a box over the canvas. The
 * constructor builds the programs and a posed mirror of the source entity; after that the caller
 * sets range and layout, then draws. Each draw advances the frame counter, poses the mirror, and
 * paints backdrop, scene and border in that order. Because the mirror shares its arrays with the
 * source, the draw ends by posing them again at the caller's time.
 */
#include "render/preview_draw.h"

#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "render/shader_program.h"
#include "render/vg/nanovg.h"
#include "scene/body_manager.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace {

// Half the side of the square world, centred on the origin: 5120 units from edge to edge.
constexpr float kWorldHalf = 2560.0f;
constexpr float kLockRadius = 13.3f;
// Distance of the lock's centre from the box edges. The circle reaches 13.3 + 1 (half its stroke)
// = 14.3, which leaves 3.2 pixels to the edge.
constexpr float kLockInset = 17.5f;
// U+1F512 and U+1F513 in UTF-8.
constexpr const char* kClosedLock = "\xF0\x9F\x94\x92";
constexpr const char* kOpenLock = "\xF0\x9F\x94\x93";

} // namespace

PreviewDraw::PreviewDraw(renderPoseMeshEntity* source, textureObject* texture, textureObject* atlasTexture)
{
    // Viewport, camera and limits until the first setLayout replaces them.
    const float world[4] = {-kWorldHalf, -kWorldHalf, 2.0f * kWorldHalf, 2.0f * kWorldHalf};
    renderer = std::make_unique<renderManager>(0, world[0], world[1], world[2], world[3], world[0], world[1],
                                               world[2], world[3], world[0], world[1], world[2], world[3]);
    // The smallest view is a thousandth of the world's 5120 units.
    renderer->minViewWidth = 5.12f;
    renderer->minViewHeight = 5.12f;
    const float lightPosition[3] = {0.0f, -20.0f, 500.0f}, eyePosition[3] = {500.0f, 500.0f, 40.0f};
    std::copy(lightPosition, lightPosition + 3, renderer->lightPosition);
    std::copy(eyePosition, eyePosition + 3, renderer->eyePosition);
    renderer->resetCameraView();

    // drawFrame works with a body manager, so the preview has one even though nothing here adds a
    // body to it.
    bodies = std::make_unique<bodyManager>(-kWorldHalf, -kWorldHalf, kWorldHalf, kWorldHalf, 0.0f, -980.0f, 5000.0f);
    bodies->subSteps = 8;
    bodies->worldScale = 2.0f;

    // Loading must come before the lookup by name below; "Base Texture Program" is in the canvas
    // row, so findProgram has an entry to find.
    loadProgramSet(*renderer, programRowCanvas);
    renderer->shaders->buildAllPrograms();

    pose = new renderPoseMeshEntity(renderer->shaders->findProgram("Base Texture Program"), texture);
    // The inset is too small for onion skins; without a program the mirror draws none.
    pose->setGhostProgram(nullptr);
    pose->copyFrom(*source);
    // After the copy, which takes the source's switches: a mirror never owns the managers.
    pose->setLinearFiltering(false);
    pose->setUpdateParents(false);
    pose->setOwnsMotorManagers(false);
    pose->setCullFaces(false);
    pose->setTexture(texture);
    pose->setBorrowedBuffers(true);
    pose->setAtlasTexture(atlasTexture);
    pose->setCachePlayback(true);
    pose->refreshLayerState();
    // The renderer owns the pose from here on; the member pointer is only for access.
    renderer->addEntity(pose);
}

// Defined here because the unique_ptrs need the complete manager types to delete them. The pose
// gets no delete of its own, since the renderer frees it.
PreviewDraw::~PreviewDraw() = default;

// Leaves the current frame alone; the next stepFrame brings it into range. At frame 30 with a new
// range of 40 to 60, the step gives 31, which is below the start, so 40 is shown.
void PreviewDraw::setFrameRange(float start, float end)
{
    startFrame = start;
    endFrame = end;
}

void PreviewDraw::setLayout(float margin, const b2Vec2& canvasSize, const b2Vec2& cameraMinimum,
                            const b2Vec2& cameraMaximum, const b2Vec2& limitMin, const b2Vec2& limitMax,
                            float scale)
{
    // With a 1000 × 800 canvas, margin 40 and scale 0.25, the area is 960 × 760, the box 240 ×
    // 190, and its viewport runs from (0, 570) to (240, 760).
    canvasWidth = canvasSize.x - margin;
    canvasHeight = canvasSize.y - margin;
    width = canvasWidth * scale;
    height = canvasHeight * scale;
    if (!locked) {
        cameraMin = cameraMinimum;
        cameraMax = cameraMaximum;
        const float camera[4] = {cameraMin.x, cameraMin.y, cameraMax.x, cameraMax.y};
        std::copy(camera, camera + 4, renderer->cameraView);
    }
    const float limits[4] = {limitMin.x, limitMin.y, limitMax.x, limitMax.y};
    std::copy(limits, limits + 4, renderer->defaultView);
    // GL counts y from the bottom, so a box at the top starts at the area's height less its own.
    const float box[4] = {0.0f, canvasHeight - height, width, canvasHeight};
    std::copy(box, box + 4, renderer->viewportRect);
}

void PreviewDraw::stepFrame()
{
    frame += 1.0f;
    // The end frame itself is still shown: with 0 to 24, frame 24 steps to 25 and wraps to 0. If
    // the end lies before the start, the frame stays at the start.
    if (frame > endFrame || frame < startFrame) frame = startFrame;
}

void PreviewDraw::draw(NVGcontext* vg, bool useGivenTime, float time)
{
    if (!enabled) return;
    stepFrame();
    // The counter has moved on even when the given time is shown instead, so the loop continues
    // from there later.
    pose->setRenderTime(useGivenTime ? time : frame);

    // The vector passes draw into whatever viewport GL has, so it is set before the backdrop.
    glViewport(0, GLint(canvasHeight - height), GLsizei(width), GLsizei(height));
    drawBackdrop(vg);
    renderer->drawFrame(bodies.get(), 0);
    renderer->removeMarkedEntities();
    bodies->cleanupBodies();
    drawBorderAndLock(vg);

    // The arrays are the canvas's character's too.
    pose->setRenderTime(time);
    // Without this the canvas would show its character in the preview's pose.
    pose->applyCachesAtTime(time);
}

void PreviewDraw::toggleLockAt(float x, float y)
{
    // The whole box is the button, edges included, not just the drawn circle.
    if (x >= 0.0f && x <= width && y >= 0.0f && y <= height) locked = !locked;
}

void PreviewDraw::drawBackdrop(NVGcontext* vg) const
{
    nvgBeginFrame(vg, width, height, width / height);
    nvgBeginPath(vg);
    nvgRect(vg, 0.0f, 0.0f, width, height);
    nvgFillColor(vg, nvgRGBA(60, 60, 60, 255));
    nvgFill(vg);
    // Ending the frame flushes the queued shapes; the grey has to reach the screen before the
    // scene is drawn over it.
    nvgEndFrame(vg);
}

void PreviewDraw::drawBorderAndLock(NVGcontext* vg) const
{
    nvgBeginFrame(vg, width, height, width / height);
    nvgBeginPath(vg);
    nvgRect(vg, 0.0f, 0.0f, width, height);
    nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 255));
    // The stroke is centred on the box edge, so about half of its 3 pixels falls outside the
    // viewport and is cut off.
    nvgStrokeWidth(vg, 3.0f);
    nvgStroke(vg);

    // Unlocked, the lock is drawn at 100/255, about 39% opacity.
    const unsigned char alpha = locked ? 255 : 100;
    const float x = width - kLockInset, y = height - kLockInset;
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, kLockRadius);
    nvgStrokeColor(vg, nvgRGBA(255, 255, 255, alpha));
    nvgStrokeWidth(vg, 2.0f);
    nvgStroke(vg);

    nvgFontFace(vg, "icons");
    nvgFontSize(vg, 35.0f);
    nvgFillColor(vg, nvgRGBA(255, 255, 0, alpha));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(vg, x, y, locked ? kClosedLock : kOpenLock, nullptr);
    nvgEndFrame(vg);
}
