/*
 * Runs a small engine set for a tool window: initGL builds the managers, programs, vector context
 * and UI in order of dependence, and render then draws one frame at a time. A frame sets the
 * camera, steps and draws the scene either straight to the host or through the off-screen target
 * and its filters, and finally counts down a pending message. Camera changes all go through
 * camCentre, zoomX and zoomY, which applyCamera passes to the render manager.
 */
#include "widgets/qv_base_process_module.h"

#include "platform/report.h"
#include "render/basic_game.h"
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/render_offscreen_object.h"
#include "render/render_pose_mesh_entity.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "render/vg/nanovg.h"
#include "scene/body_manager.h"
#include "scene/collision_package_manager.h"
#include "state/engine_state.h"
#include "widgets/messagedialog.h"
#include "widgets/screenx.h"
#include "widgets/shared_text_binding.h"
#include "widgets/window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// The slot of each program of the tool row, in the row's order.
constexpr std::array<int, 17> kToolRowSlots{0, 20, 1, 14, 13, 12, 2, 3, 4, 5, 6, 9, 15, 16, 17, 18, 19};
// The last entry of the table above, so the seventeenth program of the row lands here;
// renderMotionBlur accumulates with it.
constexpr int kMotionBlurSlot = 19;
constexpr int kMessageFrames = 10;

void logLine(const char* text)
{
    tvk::report() << text;
}

} // namespace

QVBaseProcessModule::QVBaseProcessModule() = default;

QVBaseProcessModule::~QVBaseProcessModule()
{
    // Widgets draw with the vector context, scene objects may hold entities, and entities
    // hold programs and buffers of the render manager: released in that order.
    screen.reset();
    if (nvgContext)
        nvgDeleteGL3(nvgContext);
    offscreen.reset();
    // The scene container was given raw pointers to all four managers, and collisionMgr one to
    // bodyMgr, so these two go first.
    game.reset();
    collisionMgr.reset();
    renderMgr.reset();
    bodyMgr.reset();
    textureMgr.reset();
}

void QVBaseProcessModule::initGL(int width, int height, bool superSample)
{
    // A second call changes nothing, not even the requested size; a new target size goes through
    // makeOffscreenTarget or setResolutionScale.
    if (initialised)
        return;
    requestedWidth = width;
    requestedHeight = height;
    if (width > 0 && height > 0)
        makeOffscreenTarget(width, height, superSample);
    // Must come first: the next objects take raw pointers to its managers, and findProgram needs
    // the programs it loads. A scale of 2 makes the world 1024 units wide, from -512 to 512.
    initCore(2.0f, 2.0f);
    collisionMgr = std::make_unique<collisionPackageManager>(bodyMgr.get());
    game = std::make_unique<localGame>(renderMgr.get(), bodyMgr.get(), textureMgr.get(), collisionMgr.get());
    game->setShaderPrograms({.plain = renderMgr->shaders->findProgram("Base Texture Program")});
    characterEntity = nullptr;
    initialised = true;
    clearColor = {0.0f, 0.0f, 0.0f, 0.0f};
    // Created before initUI, so that a subclass can already use the context there.
    nvgContext = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    initUI();
    if (screen) AppSideUtil::bindSharedTextCallbacks(*screen);
}

void QVBaseProcessModule::initCore(float worldScaleX, float worldScaleY)
{
    logLine("GLKView::initCore() - Creating bodyManager.");
    const float w = 512.0f * worldScaleX, h = 512.0f * worldScaleY;
    bodyMgr = std::make_unique<bodyManager>(-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f, 0.0f, -980.0f, 5000.0f);
    bodyMgr->subSteps = 8;
    bodyMgr->worldScale = 2.0f;

    logLine("GLKView::initCore() - Creating renderManager.");
    // Rectangles are (left, bottom, right, top): the world centred on the origin.
    renderMgr = std::make_unique<renderManager>(0, -w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f, -w / 2.0f, -h / 2.0f,
                                                w / 2.0f, h / 2.0f, -w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f);
    renderMgr->minViewWidth = w * 0.001f;
    renderMgr->minViewHeight = h * 0.001f;
    const float light[3] = {0.0f, -20.0f, 500.0f}, eye[3] = {500.0f, 500.0f, 40.0f};
    std::copy(light, light + 3, renderMgr->lightPosition);
    std::copy(eye, eye + 3, renderMgr->eyePosition);
    renderMgr->resetCameraView();

    logLine("GLKView::initCore() - Creating textureManager.");
    textureMgr = std::make_unique<textureManager>();

    logLine("GLKView::initCore() - Creating shaders.");
    createShaders();

    logLine("GLKView::initCore() - Ready for render and simulation.");
    zoomX = zoomY = 30.0f;
    camCentre = b2Vec2((bodyMgr->lowerX + bodyMgr->upperX) / 2.0f, (bodyMgr->lowerY + bodyMgr->upperY) / 2.0f);
    applyCamera();
}

void QVBaseProcessModule::createShaders()
{
    // Row order and slot order differ: row[2] goes to slot 1, the base texture slot, and row[4] to
    // slot 13, the luminance slot. If the row is short, the remaining slots stay null.
    const std::vector<shaderProgram*> row = loadProgramSet(*renderMgr, programRowTool);
    for (size_t i = 0; i < row.size() && i < kToolRowSlots.size(); ++i)
        programs[size_t(kToolRowSlots[i])] = row[i];
    renderMgr->shaders->buildAllPrograms();
}

shaderProgram* QVBaseProcessModule::getProgram(int slot) const
{
    // Gives null both for a slot out of range and for one that was never filled, so callers have
    // to check.
    return slot >= 0 && slot < kProgramSlots ? programs[size_t(slot)] : nullptr;
}

void QVBaseProcessModule::setBackgroundColor(float r, float g, float b, float a) { clearColor = {r, g, b, a}; }

void QVBaseProcessModule::applyCamera() { renderMgr->setCameraView(camCentre, zoomX, zoomY); }

void QVBaseProcessModule::setViewport(float width, float height, float aspect)
{
    const float viewport[4] = {0.0f, 0.0f, width, height};
    std::copy(viewport, viewport + 4, renderMgr->viewportRect);
    // The horizontal zoom is always derived from the vertical one: a view of 800 by 400 with zoomY
    // 30 gives 60. Height must not be zero when no aspect is given.
    zoomX = (aspect > 0.0f ? aspect : width / height) * zoomY;
    applyCamera();
}

void QVBaseProcessModule::drawScene(unsigned framebuffer, int viewportWidth, int viewportHeight)
{
    const float viewport[4] = {0.0f, 0.0f, float(viewportWidth), float(viewportHeight)};
    // Only the viewport takes the target's size; the camera keeps the aspect that setViewport
    // worked out from the view.
    std::copy(viewport, viewport + 4, renderMgr->viewportRect);
    renderMgr->setViewportOffset(b2Vec2(0.0f, 0.0f));
    // Each call advances physics and scene by one update, so renderMotionBlur advances them once
    // per sample.
    bodyMgr->update();
    game->update();
    renderMgr->drawFrame(bodyMgr.get(), framebuffer);
    // Marked entities are swept after the frame is drawn, then the bodies, the same order as in
    // rebuildCharacterEntity.
    renderMgr->removeMarkedEntities();
    bodyMgr->cleanupBodies();
}

void QVBaseProcessModule::render(int width, int height, bool offscreenRender, float time)
{
    // The mutex is not recursive and is held until the return, so nothing called from here may
    // lock it again.
    std::lock_guard<std::mutex> hold(renderLock);
    if (useGlobalClearColor) {
        const glm::vec4 c = tvk::engine_state::getGLClearColor();
        clearColor = {c.r, c.g, c.b, c.a};
    }
    setViewport(float(width), float(height), aspectOverride);
    if (characterEntity)
        characterEntity->setRenderTime(time);

    const auto& [r, g, b, a] = clearColor;
    // Without a target there is nothing to draw off screen into; the frame is drawn on screen.
    if (offscreenRender && offscreen) {
        offscreen->restoreDefaultTarget();
        tvk::gl::bindTargetFramebuffer(offscreen->getCurrentFrameBuffer());
        tvk::gl::clearColorAndDepth(r, g, b, a);
        tvk::gl::bindHostFramebuffer();
        drawScene(offscreen->getCurrentFrameBuffer(), offscreen->getWidth(), offscreen->getHeight());
        tvk::gl::bindHostFramebuffer();
        // The background colour went into the off-screen target, so the host's buffer starts out
        // transparent before the filtered image is drawn to it.
        tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.0f, 0.0f);
        offscreen->applyFilters();
        tvk::gl::bindHostFramebuffer();
        std::array<float, 4> drawn{};
        offscreen->drawToView(drawn, programs[kBaseTextureSlot], float(width), float(height));
        displayRect = {{drawn[0], drawn[1]}, {drawn[2], drawn[3]}};
    } else {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(r, g, b, a);
        drawScene(0, width, height);
    }

    // The count rests at zero after the dialog opens, so one request opens one dialog.
    if (messageCountdown > 0 && --messageCountdown == 0)
        openPendingMessage();
    frameCounter += 1.0f;
}

void QVBaseProcessModule::openPendingMessage()
{
    // The count has already run out here, so without a screen the message is only reported and not
    // tried again.
    if (!screen) {
        tvk::report() << "QVBaseProcessModule::render() - No screen for the message: " << messageTitle << ": "
                      << messageText;
        return;
    }
    // The dialog is the screen's child and closes itself when "OK" is pressed.
    new nanogui::MessageDialog(screen.get(), nanogui::MessageDialog::Type::Warning, messageTitle, messageText, "OK",
                               "Cancel", false);
}

void QVBaseProcessModule::showMessage(const std::string& title, const std::string& text)
{
    messageCountdown = kMessageFrames;
    messageTitle = title;
    messageText = text;
}

void QVBaseProcessModule::zoom(float factor)
{
    // A factor of 2 takes a zoom of 30 to 15; the factor must not be zero.
    zoomX *= 1.0f / factor;
    zoomY *= 1.0f / factor;
    applyCamera();
}

void QVBaseProcessModule::setZoom(float x, float y)
{
    // Lasts only until the next setViewport, which render calls each frame and which recomputes
    // zoomX from zoomY.
    zoomX = x;
    zoomY = y;
    applyCamera();
}

void QVBaseProcessModule::panCamera(const b2Vec2& delta)
{
    camCentre += delta;
    applyCamera();
}

void QVBaseProcessModule::setCamCentre(const b2Vec2& centre)
{
    camCentre = centre;
    applyCamera();
}

glm::vec2 QVBaseProcessModule::screenToWorld(const glm::vec2& point, float width, float height) const
{
    const float* v = renderMgr->cameraView;
    // Interpolates between the camera's edges: with left -30 and right 30, x = 200 in a width of
    // 800 gives -15. Width and height must be nonzero and in the same units as the point.
    return {v[0] + (v[2] - v[0]) * point.x / width, v[1] + (v[3] - v[1]) * point.y / height};
}

glm::vec2 QVBaseProcessModule::uiPointToWorld(const glm::vec2& point, float width, float height) const
{
    return screenToWorld({point.x, height - point.y}, width, height);
}

void QVBaseProcessModule::clampWindowsToScreen(int width, int height, std::vector<nanogui::Window*>& windows)
{
    for (nanogui::Window* window : windows) {
        const nanogui::Vector2i size = window->size();
        // A window too large in either direction is skipped whole. One of exactly the screen's
        // size passes and ends up at 0.
        if (size.x() > width || size.y() > height)
            continue;
        nanogui::Vector2i p = window->position();
        if (p.x() < 0)
            p.x() = 0;
        else if (p.x() + size.x() > width)
            p.x() = width - size.x();
        if (p.y() < 0)
            p.y() = 0;
        else if (p.y() + size.y() > height)
            p.y() = height - size.y();
        window->setPosition(p);
    }
}

void QVBaseProcessModule::drawUI(int width, int height, float time)
{
    if (screen)
        screen->drawWidgets(width, height);
}

void QVBaseProcessModule::rebuildCharacterEntity()
{
    if (characterEntity) {
        // The render manager owns the entity, so it is marked and swept rather than deleted.
        // Sweeping at once means the old entity does not wait for the next drawScene.
        characterEntity->removeMark = true;
        characterEntity = nullptr;
        renderMgr->removeMarkedEntities();
        bodyMgr->cleanupBodies();
    }
    auto* entity = new renderPoseMeshEntity(programs[kBaseTextureSlot], characterTexture);
    characterEntity = entity;
    entity->setGhostProgram(programs[kLuminanceSlot]);
    if (sourceEntity)
        entity->copyFrom(*sourceEntity);
    // After the copy, which takes the source's switches: a mirror never owns the managers.
    entity->setLinearFiltering(false);
    entity->setUpdateParents(false);
    entity->setOwnsMotorManagers(false);
    // The constructor had it already; setting it again after the copy makes sure this entity ends
    // up with characterTexture, whatever the source used.
    entity->setTexture(characterTexture);
    entity->setBorrowedBuffers(true);
    entity->setAtlasTexture(atlasTexture);
    entity->setCachePlayback(true);
    entity->refreshLayerState();
    entity->getLightingSettings()->ambientFactor = 0.5f;
    // Ownership passes to the render manager here, once the entity is fully set up.
    renderMgr->addEntity(entity, false);
}

void QVBaseProcessModule::makeOffscreenTarget(int width, int height, bool superSample)
{
    offscreenWidth = width;
    offscreenHeight = height;
    auto target = std::make_unique<renderOffScreenObject>(width, height, superSample, 4);
    target->recreateBuffers();
    target->createFilterBuffers();
    // The old target is still alive at this point so that its filters can be taken over; the
    // assignment below then destroys it.
    if (offscreen)
        target->getFilters() = offscreen->getFilters();
    offscreen = std::move(target);
    offscreenReady = true;
}

void QVBaseProcessModule::setResolutionScale(float scale)
{
    scale = std::clamp(scale, 0.1f, 1.0f);
    auto evenSize = [scale](int requested) {
        // An odd size goes up by one: 335 at scale 0.5 is cut to 167 and becomes 168, and 801 at
        // full scale becomes 802.
        const int size = int(std::trunc(float(requested) * scale));
        return size % 2 ? size + 1 : size;
    };
    // Scales the size first requested, not the current one, so repeated calls do not compound.
    // Supersampling comes from the engine state, not from the value given to initGL.
    makeOffscreenTarget(evenSize(requestedWidth), evenSize(requestedHeight), tvk::engine_state::getVideoSuperSample());
}

void QVBaseProcessModule::renderMotionBlur(int width, int height, int samples, int span, float time, float scale)
{
    if (!characterEntity || !offscreen)
        return;
    setViewport(float(width), float(height), aspectOverride);

    offscreen->resetFilterTarget();
    // Clears the filter buffer on either side of a swap, so that no earlier image gets into the
    // sum.
    for (int i = 0; i < 2; ++i) {
        tvk::gl::bindTargetFramebuffer(offscreen->getCurrentFilterFrameBuffer());
        tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.0f, 0.0f);
        offscreen->swapFilterTarget();
    }
    const int n = std::max(samples, 2);
    tvk::gl::bindHostFramebuffer();

    motionBlurWeights.resize(size_t(n) + 1);
    float weight = 1.0f, sum = 0.0f;
    // Runs from the newest sample back. For n = 2 the raw weights are 0.81, 0.9 and 1 with sum
    // 2.71, which the division below turns into about 0.30, 0.33 and 0.37; adding up to 1 keeps
    // the overall brightness.
    for (int k = n; k >= 0; --k) {
        motionBlurWeights[size_t(k)] = weight;
        sum += weight;
        weight *= 0.9f;
    }
    for (float& w : motionBlurWeights)
        w /= sum;

    const float step = float(span) * scale / float(n + 1);
    const float rangeStart = float(tvk::engine_state::getGlobalTimeRange().first);
    const int targetWidth = offscreen->getWidth(), targetHeight = offscreen->getHeight();
    const auto& [r, g, b, a] = clearColor;
    for (int k = 0; k <= n; ++k) {
        offscreen->restoreDefaultTarget();
        tvk::gl::bindTargetFramebuffer(offscreen->getCurrentFrameBuffer());
        tvk::gl::clearColorAndDepth(r, g, b, a);
        tvk::gl::bindHostFramebuffer();

        // Samples run from oldest to newest: span 6, scale 1 and n = 2 give a step of 2, so time
        // 10 is drawn at 6, 8 and 10. Times before the range start are held at it, and the entity
        // is left at the newest time.
        characterEntity->setRenderTime(std::max(rangeStart, time - float(n - k) * step));
        drawScene(offscreen->getCurrentFrameBuffer(), targetWidth, targetHeight);

        // Swapping before the clear spares the sum of the earlier samples, which sits in the other
        // buffer, and leaves the last result in the current one.
        offscreen->swapFilterTarget();
        tvk::gl::bindTargetFramebuffer(offscreen->getCurrentFilterFrameBuffer());
        tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.0f, 0.0f);
        offscreen->drawMotionBlur(programs[kMotionBlurSlot], float(targetWidth), float(targetHeight),
                                  motionBlurWeights[size_t(k)]);
    }
    tvk::gl::bindHostFramebuffer();
}
