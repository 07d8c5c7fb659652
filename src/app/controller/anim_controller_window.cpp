/*
 * Connects the controller tool module to the page around it. The view passes drawing and mouse
 * input on to the module, and the module reaches the canvas, the playback bar and the key editors
 * through three callbacks set when it is made. The view starts inactive; starting the renders
 * makes it active, and both ways of closing the dialog here make it inactive again.
 */
#include "app/controller/anim_controller_window.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/canvas/rig_render_view.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/scene/mesh_controller_motor.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

glm::vec2 controllerPoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

// ---- View ----

AnimControllerGLView::AnimControllerGLView(animatePageHost& host, QWidget* parent)
    : moduleHostView(parent), host(host)
{
    drawOnRequest();
    setActive(false);
}

std::unique_ptr<QVBaseProcessModule> AnimControllerGLView::createModule()
{
    auto module = std::make_unique<animControllerUI::QVAnimControllerModule>();
    // The callbacks capture the view, so the module must not outlive it. Each asks the host for
    // its target when it runs, so a canvas, playback bar or key editor that is absent just turns
    // the call into nothing.
    module->host.requestRecompute = [this] {
        if (RigRenderView* canvas = host.canvas()) canvas->setRecomputeCache(true);
    };
    module->host.setPlaybackFrame = [this](int frame) {
        if (PlaybackView* playback = host.playbackBar()) playback->setTime(frame);
    };
    module->host.showInKeyEditors = [this](interpolatorManager* motor) {
        KnotEditorHolderView* keys = host.keysEditor();
        // The cast gives null for a null motor or one of another type, and the request is then
        // dropped.
        auto* controller = dynamic_cast<meshControllerMotor*>(motor);
        if (!keys || !controller) return;
        // The editors are created only when addInterpolateManager returns true, while the
        // highlight and refresh below run either way.
        if (keys->addInterpolateManager(controller)) keys->createEditorViews();
        keys->highlightSelectedMotor(controller->getName());
        keys->refreshEditorViews();
    };
    return module;
}

void AnimControllerGLView::reloadTool()
{
    {
        // The inner scope lets go of draw_lock before the frame is requested. A tool with no
        // module or no built UI yet has nothing to reload, so only the frame is requested.
        std::lock_guard<std::mutex> hold(draw_lock);
        if (getModule() && getModule()->uiBuilt) getModule()->reloadFromProject();
    }
    requestFrame();
}

void AnimControllerGLView::drawModuleFrame(int width, int height)
{
    getModule()->renderFrame(width, height, 0.0f);
}

void AnimControllerGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    getModule()->mouseDownEvent(controllerPoint(point), rightButton);
}

void AnimControllerGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDragEvent(controllerPoint(point));
}

void AnimControllerGLView::moduleMouseUp(const QPointF&)
{
    getModule()->mouseUpEvent();
}

void AnimControllerGLView::moduleScroll(int amount)
{
    getModule()->scrollEvent(amount);
}

bool AnimControllerGLView::event(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt send the key to this view as an ordinary key press
    // instead of firing a shortcut. Only Control is tested, so Shift or Alt combinations are kept
    // here too, while Control ones go to the base class.
    if (event->type() == QEvent::ShortcutOverride &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return moduleHostView::event(event);
}

// ---- Controller ----

AnimControllerWindowController::AnimControllerWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("AnimControllerWindowController");
    setWindowTitle("Animation Controllers");
    gl_view = new AnimControllerGLView(host, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1400, 800);
    // The tool's panels keep their sizes while the shape between them grows with the width: the
    // controllers list with its buttons below reaches 727 points down, the new-controller panel
    // is 800 by 700, and narrower than 1200 the side panels would cover the shape's ends.
    setMinimumSize(1200, 730);
}

void AnimControllerWindowController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void AnimControllerWindowController::initGLRenders()
{
    gl_view->setActive(true);
    if (gl_done_init) return;
    // Set before the readiness check, so this method tries the GL work at most once; a view that
    // is not ready now is left to its own first show.
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void AnimControllerWindowController::closeOutWindow()
{
    // hide() sends no close event, so closeEvent does not run on this path and the view is made
    // inactive here as well.
    gl_view->setActive(false);
    hide();
}

void AnimControllerWindowController::closeEvent(QCloseEvent* event)
{
    gl_view->setActive(false);
    QDialog::closeEvent(event);
}
