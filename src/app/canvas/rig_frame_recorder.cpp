/*
 * Renders a range of clip frames into an off-screen buffer and stores each as an image, one per
 * update() call. start() resets the state and measures the frames at once, or leaves that to the
 * first update after a pending bake. Each rendered frame borrows the host's renderer and puts its
 * view back before returning. Finishing, stopping and failing just clear the recording flag; the
 * next update() frees the buffer and brings the decoration back. The host therefore has to keep
 * calling update() after a recording has ended.
 */
#include "app/canvas/rig_frame_recorder.h"

#include "model/mesh_cache_managers.h"
#include "platform/report.h"
#include "render/gl_host.h"
#include "render/render_manager.h"
#include "render/render_offscreen_object.h"
#include "render/render_pose_mesh_entity.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cstring>

namespace {

// Drawing uses the buffer's enlarged size and the saved image its output size: an image 500 pixels
// wide is drawn 2000 wide where the GL allows it.
constexpr int kRecordSupersampling = 4;

} // namespace

rigFrameRecorder::rigFrameRecorder(rigFrameRecorderHost& host) : host(host) {}

// Defined here because the header only forward-declares renderOffScreenObject, and the unique_ptr
// needs the complete type to delete it.
rigFrameRecorder::~rigFrameRecorder() = default;

void rigFrameRecorder::start(int32_t imageSize, int32_t startFrame, int32_t endFrame, float frameStep, bool focus,
                             bool mirror, bool fixedBox)
{
    // The previous recording's images go first, so paths taken from getBitmaps() do not outlast
    // the next start.
    freeBitmaps();
    error.clear();
    recording = true;
    start_frame = startFrame;
    end_frame = endFrame;
    time = float(startFrame);
    // A step that never advances would record forever.
    time_step = frameStep > 0.0f ? frameStep : 1.0f;
    with_focus = focus;
    mirrored = mirror;
    fixed_box = fixedBox;
    size = imageSize;
    // The size reads as 0 by 0 until setUp has run, which can be several frames later when a bake
    // is pending.
    width = height = 0;
    offscreen.reset();
    host.hideDecorationForRecord();

    // The bounds come from whole caches: with a bake running or asked for, the first frame
    // after it sets the recording up.
    setup_pending = true;
    if (!host.recordWaitsForBake()) setUp();
}

void rigFrameRecorder::releaseGL()
{
    offscreen.reset();
}

void rigFrameRecorder::setUp()
{
    setup_pending = false;
    // The box stays at zero when there is no character, its caches are not ready, or the end frame
    // lies before the start.
    box_low = box_high = b2Vec2(0.0f, 0.0f);
    renderPoseMeshEntity* character = host.recordedCharacter();
    if (character && character->getBoneCacheManager()->isAllReady()) {
        // The character posed at every recorded frame; its own frame back after.
        const float shown = character->getRenderTime();
        bool first = true;
        // Measures each whole frame whatever the step is: from 0 to 10 with a step of 4 the images
        // are 0, 4 and 8, but the box covers all eleven frames.
        for (int32_t frame = start_frame; frame <= end_frame; ++frame) {
            character->setRenderTime(float(frame));
            character->updatePose();
            const auto [low, high] = character->getPointsBounds();
            // The first frame replaces the zero box instead of growing it, or the origin would be
            // framed too. Frames spanning x 5 to 9 and 3 to 8 give 3 to 9, not 0 to 9.
            if (first) {
                box_low = b2Vec2(low.x, low.y);
                box_high = b2Vec2(high.x, high.y);
                first = false;
            } else {
                box_low = b2Min(box_low, b2Vec2(low.x, low.y));
                box_high = b2Max(box_high, b2Vec2(high.x, high.y));
            }
        }
        character->setRenderTime(shown);
        character->updatePose();
    }
    // Done before the size is computed, so that a focused image takes its proportions from the
    // squared box.
    if (fixed_box) AppSideUtil::squareRecordBox(box_low, box_high);

    const auto [viewWidth, viewHeight] = host.recordViewSize();
    float contentWidth = float(viewWidth), contentHeight = float(viewHeight);
    if (with_focus) {
        contentWidth = box_high.x - box_low.x;
        contentHeight = box_high.y - box_low.y;
    }
    const AppSideUtil::recordSize imageSize = AppSideUtil::computeRecordSize(size, contentWidth, contentHeight);
    // An empty box could give a zero side, so each side is held to at least one pixel.
    width = std::max(imageSize.width, 1);
    height = std::max(imageSize.height, 1);
    offscreen = std::make_unique<renderOffScreenObject>(width, height, true, kRecordSupersampling);
}

void rigFrameRecorder::update()
{
    if (!recording) {
        // Runs once after a recording: cleanUp clears both conditions, so later updates do
        // nothing.
        if (offscreen || setup_pending) cleanUp();
        return;
    }
    // Frames are taken from whole caches only.
    if (host.recordWaitsForBake() || !host.recordedCharacter()) return;
    // If the buffer cannot be made, the test that follows ends the recording instead of trying
    // again every frame.
    if (setup_pending) setUp();
    if (!offscreen || !offscreen->isReady()) {
        fail("Could not make the off-screen buffer for the recorded frames");
        return;
    }
    renderFrame();
}

void rigFrameRecorder::renderFrame()
{
    renderManager& manager = host.recordRenderer();
    float viewport[4], view[4], limits[4];
    // The on-screen view is saved here because the same renderer also draws the canvas; all of it
    // is put back after the image is read.
    std::memcpy(viewport, manager.viewportRect, sizeof viewport);
    std::memcpy(view, manager.cameraView, sizeof view);
    std::memcpy(limits, manager.defaultView, sizeof limits);

    renderPoseMeshEntity& character = *host.recordedCharacter();
    character.setRenderTime(time);
    character.update(&manager);

    const int32_t bufferWidth = offscreen->getWidth(), bufferHeight = offscreen->getHeight();
    const glm::vec4 clear = tvk::engine_state::getGLClearColor();
    tvk::gl::bindTargetFramebuffer(offscreen->getFrameBuffer());
    tvk::gl::setViewport(0, 0, bufferWidth, bufferHeight);
    // The background keeps its alpha: frames are transparent wherever nothing is drawn and the
    // background is. The character blends premultiplied, so the background is cleared so too.
    tvk::gl::clearColorAndDepth(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
    tvk::gl::bindHostFramebuffer();

    const float box[4] = {box_low.x, box_low.y, box_high.x, box_high.y};
    const float frame[4] = {0.0f, 0.0f, float(bufferWidth), float(bufferHeight)};
    std::memcpy(manager.viewportRect, frame, sizeof frame);
    if (with_focus) {
        // Both the camera's view and the default view are set to the box. Without focus they keep
        // the canvas's values, and only the viewport changes.
        std::memcpy(manager.cameraView, box, sizeof box);
        std::memcpy(manager.defaultView, box, sizeof box);
    }
    const b2Vec2 offset = manager.viewportOffset;
    // The canvas's own viewport offset would shift the picture inside the buffer, so it is zero
    // while the frame is drawn.
    manager.setViewportOffset(b2Vec2(0.0f, 0.0f));
    manager.drawFrame(&host.recordBodies(), offscreen->getFrameBuffer());
    // Partly covered pixels keep the colour drawn there, unblended with the background's.
    const std::vector<uint8_t>& pixels = offscreen->readStraightPixels(false);
    // The result is only remembered here. The renderer's view has to be restored on a write error
    // too, so the return comes after that.
    const bool written = addBitmap(pixels.data(), offscreen->getOutputWidth(), offscreen->getOutputHeight());

    manager.setViewportOffset(offset);
    std::memcpy(manager.viewportRect, viewport, sizeof viewport);
    std::memcpy(manager.cameraView, view, sizeof view);
    std::memcpy(manager.defaultView, limits, sizeof limits);
    manager.applyViewport();
    if (!written) return;

    // Tested after the image is written, so the end frame is included when a step lands on it:
    // from 1 to 5 by 2 records 1, 3 and 5, then stops at 7.
    time += time_step;
    if (time > float(end_frame)) {
        // The host is told while isRecording() is still true; the clean-up follows in the next
        // update.
        host.recordRendered();
        stop();
    }
}

bool rigFrameRecorder::addBitmap(const uint8_t* rgba, int32_t imageWidth, int32_t imageHeight)
{
    const std::vector<uint8_t> upright = AppSideUtil::orientRecordedPixels(rgba, imageWidth, imageHeight, mirrored);
    std::string reason;
    if (bitmaps.add(upright.data(), imageWidth, imageHeight, reason)) return true;
    // fail() also ends the recording, so the caller only has to return.
    fail(reason);
    return false;
}

void rigFrameRecorder::fail(const std::string& message)
{
    // Stored before the host is told, so getError() already has the text when the host reacts.
    error = message;
    tvk::report() << "Frame recording - " << error;
    host.recordingFailed(error);
    stop();
}

void rigFrameRecorder::cleanUp()
{
    offscreen.reset();
    setup_pending = false;
    host.restoreDecorationAfterRecord();
}
