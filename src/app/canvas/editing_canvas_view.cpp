/*
 * Runs the frame loop, the locking and the engine set's lifetime for the editing canvases. A
 * display tick reaches paintFrame, which takes draw_lock, records the drawing thread and calls
 * paintTick; work from elsewhere enters through withDrawLock and takes the same mutex.
 * frame_thread ties the two together: it lets withDrawLock refuse instead of locking a mutex its
 * own thread already holds. createEngineSet has to run before createScene, because the scene
 * container receives raw pointers to the managers, and releaseEngineSet takes everything down
 * while those pointers are still valid.
 */
#include "app/canvas/editing_canvas_view.h"

#include "platform/notification_center.h"
#include "platform/report.h"
#include "render/canvas_camera.h"
#include "render/gl_host.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"
#include "widgets/busy_banner.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>

#include <algorithm>
#include <cmath>

EditingCanvasView::EditingCanvasView(QWidget* parent) : CameraRenderView(parent)
{
    setFrameInterval(kDisplayTimerMs);
}

void EditingCanvasView::setDrawActive(bool active)
{
    draw_active = active;
    // Only switching on asks for a frame. After switching off, paintFrame answers with
    // frameDone(false) and draws nothing.
    if (active) requestFrame();
}

EditingCanvasView::~EditingCanvasView() = default;

shaderProgram* EditingCanvasView::findProgram(const char* name) const
{
    return render_manager ? render_manager->shaders->findProgram(name) : nullptr;
}

void EditingCanvasView::resizeGL(int w, int h)
{
    // Keeps a size change from landing in the middle of a paintTick or of work run by
    // withDrawLock.
    std::lock_guard<std::mutex> lock(draw_lock);
    updateCameraWithFrameSize(float(w), float(h));
}

bool EditingCanvasView::keepsDrawing() const
{
    // The button state is that of the whole application, so a button pressed over another widget
    // counts too.
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void EditingCanvasView::setShowsNothing(bool flag)
{
    shows_nothing = flag;
    requestFrame();
}

void EditingCanvasView::paintFrame()
{
    // Tested before draw_active and render_manager, so the blank background also works with
    // drawing off or before the engine set exists. It touches no manager and so takes no lock.
    if (shows_nothing) {
        const glm::vec4 clear = tvk::engine_state::getGLClearColor();
        tvk::gl::clearColorAndDepth(clear.r, clear.g, clear.b, 1.0f);
        frameDone(true);
        return;
    }
    if (!draw_active || !render_manager) {
        frameDone(false);
        return;
    }
    // Opened before the lock is taken, so it closes after the lock is released.
    tvk::NotificationDeferral deferral;
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        // Written only while draw_lock is held and reset before it is released. A default thread
        // id matches no running thread, so isInsideDrawnFrame is false between frames.
        frame_thread = std::this_thread::get_id();
        paintTick();
        frame_thread = std::thread::id();
    }
    // The deferral is still open here, so notifications held back during the tick go out after
    // frameDone has returned.
    frameDone(true);
}

bool EditingCanvasView::withDrawLock(const std::function<void()>& work)
{
    // std::mutex cannot be locked twice by one thread. This test covers drawn frames only, so the
    // work itself must not call withDrawLock again.
    if (isInsideDrawnFrame()) return false;
    // Opened before the lock is taken, so it closes after the lock is released.
    tvk::NotificationDeferral deferral;
    std::lock_guard<std::mutex> lock(draw_lock);
    work();
    return true;
}

void EditingCanvasView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) pan_key_down = true;
    CameraRenderView::keyPressEvent(event);
}

void EditingCanvasView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key's repeats come as release and press pairs.
    if (!event->isAutoRepeat()) pan_key_down = false;
    CameraRenderView::keyReleaseEvent(event);
}

void EditingCanvasView::panTo(const b2Vec2& viewPoint)
{
    const b2Vec2 from = pan_from;
    // Advancing the start on each call makes the next move cover the new step alone: pointer x
    // going 100, 110, 125 gives steps of 10 and 15, not 10 and 25.
    pan_from = viewPoint;
    moveCamera(panStep(from, viewPoint));
}

b2Vec2 EditingCanvasView::panStep(const b2Vec2& from, const b2Vec2& to) const
{
    // Old minus new, because the camera moves against the drag: from world x 100 to 110 gives -10,
    // and the content follows the pointer to the right.
    return getWorldPosFromScreen(from) - getWorldPosFromScreen(to);
}

bool EditingCanvasView::zoomOnPinch(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture) return false;
    const auto* gesture = static_cast<const QNativeGestureEvent*>(event);
    if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
    // Tiny magnifications are the trackpad's noise.
    const double magnification = gesture->value();
    // A magnification of 0.001 changes nothing, yet the event still counts as handled and true is
    // returned.
    if (render_manager && std::fabs(magnification) >= 0.002) {
        tvk::NotificationDeferral deferral;
        std::lock_guard<std::mutex> lock(draw_lock);
        // Only the sign of the gesture matters, so 0.01 and 0.2 both give one step of 1.05. A step
        // each way does not quite cancel: 1.05 · 0.95 = 0.9975.
        zoomCamera(magnification > 0.0 ? 1.05f : 0.95f);
    }
    return true;
}

void EditingCanvasView::createEngineSet(float worldXScaling, float worldYScaling, programSetRow row,
                                        std::optional<float> fixedMinViewSize)
{
    // The world is centred on the origin: a scaling of 2 gives a width of 1024, from -512 to 512.
    const float worldWidth = 512.0f * worldXScaling, worldHeight = 512.0f * worldYScaling;
    const float left = -worldWidth / 2.0f, bottom = -worldHeight / 2.0f, right = worldWidth / 2.0f,
                top = worldHeight / 2.0f;

    tvk::report() << "GLKView::initCore() - Creating bodyManager.";
    body_manager = std::make_unique<bodyManager>(left, bottom, right, top, 0.0f, -980.0f, 5000.0f);
    body_manager->subSteps = 8;
    body_manager->worldScale = 2.0f;

    tvk::report() << "GLKView::initCore() - Creating renderManager.";
    render_manager = std::make_unique<renderManager>(0, left, bottom, right, top, left, bottom, right, top, left,
                                                     bottom, right, top);
    // Unless a fixed size is given, the smallest view is a thousandth of the world, 0.512 for a
    // width of 512.
    render_manager->minViewWidth = fixedMinViewSize ? *fixedMinViewSize : worldWidth * 0.001f;
    render_manager->minViewHeight = fixedMinViewSize ? *fixedMinViewSize : worldHeight * 0.001f;
    const float lightPosition[3] = {0.0f, -20.0f, 500.0f}, eyePosition[3] = {500.0f, 500.0f, 40.0f};
    std::copy(lightPosition, lightPosition + 3, render_manager->lightPosition);
    std::copy(eyePosition, eyePosition + 3, render_manager->eyePosition);
    render_manager->resetCameraView();

    tvk::report() << "GLKView::initCore() - Creating textureManager.";
    texture_manager = std::make_unique<textureManager>();

    tvk::report() << "GLKView::initCore() - Creating shaders.";
    // Loading and building come before the lookups below. A name the row does not have leaves its
    // slot in programs null.
    loadProgramSet(*render_manager, row);
    render_manager->shaders->buildAllPrograms();
    programs = {.standard = findProgram("Standard Program"),
                .plain = findProgram("Base Texture Program"),
                .addNormal = findProgram("Standard Add Normal Program"),
                .particle = findProgram("Particle Texture Program"),
                .vis = findProgram("Vis Texture Program"),
                .particleDistort = findProgram("Particle Distort Program"),
                .advancedDistort = findProgram("Advanced Distort Program"),
                .standardBlend = findProgram("Blend Texture Program"),
                .plainAmbient = findProgram("Base Ambient Texture Program")};

    tvk::report() << "GLKView::initCore() - Ready for render and simulation.";
    plain_texture = makePlainWhiteTexture().release();
    plain_texture->name = "plain";
    texture_manager->addTexture(plain_texture);
    camera = std::make_unique<canvasCamera>(*render_manager);
    // Applies the view's present size, since a resize may have come before this camera existed.
    updateCameraWithFrameSize(float(width()), float(height()));
}

void EditingCanvasView::createScene(const gameShaderPrograms& given)
{
    // The container gets plain pointers, so the three managers must exist by now and outlive it.
    basic_game =
        std::make_unique<localGame>(render_manager.get(), body_manager.get(), texture_manager.get(), nullptr);
    basic_game->setShaderPrograms(given);
}

void EditingCanvasView::releaseEngineSet()
{
    basic_game.reset();
    // The camera was built on a reference to the render manager, so it goes first.
    camera.reset();
    render_manager.reset();
    texture_manager.reset();
    body_manager.reset();
    // This pointer and the programs below belonged to managers that are now gone, so they are
    // cleared rather than left dangling.
    plain_texture = nullptr;
    programs = {};
}

void EditingCanvasView::drawBusyBannerOver(NVGcontext* ctx, const std::string& ownText, float progress)
{
    // The window's text wins over the canvas's own. It has no progress value, so 0 is passed for
    // it, while the canvas's progress is clamped, 1.3 becoming 1.
    const bool windowWork = !busy_banner_text.empty();
    const std::string& text = windowWork ? busy_banner_text : ownText;
    if (!ctx || text.empty()) return;
    drawBusyBanner(text, ctx, width(), height(), windowWork ? 0.0f : std::clamp(progress, 0.0f, 1.0f),
                   60.0f);
}
