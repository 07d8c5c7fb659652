/*
 * Shows the easing tool in a modal window and carries its outcome back to the curve editor. The
 * module reports through two callbacks, queued on the event loop: the applied one leads to
 * finishEase, the close one to closeOutWindow. The controller holds the curve and its two end
 * keys, and the view hands them to the module before each frame, so they should be set before
 * startSession and runModal.
 */
#include "app/animate/anim_ease_window.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/spline_editor_holder_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "tools/easing/qv_ease_functions.h"

#include <QCloseEvent>
#include <QVBoxLayout>

AnimEaseGLView::AnimEaseGLView(QWidget* parent) : moduleHostView(parent)
{
    setActive(false);
}

// The unchecked cast holds because createModule builds no other type.
QVEaseFunc::QVEaseFunctions* AnimEaseGLView::getModule() const
{
    return static_cast<QVEaseFunc::QVEaseFunctions*>(getStartModule());
}

std::unique_ptr<QVBaseProcessModule> AnimEaseGLView::createModule()
{
    auto module = std::make_unique<QVEaseFunc::QVEaseFunctions>();
    // Both run once the widget event that pressed the button is over and the lock is free.
    module->appliedCallback = [this] {
        // The view is the context object, so Qt drops a queued call if the view is destroyed
        // first; parent_controller is tested when the call runs, not when it is queued.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (parent_controller) parent_controller->finishEase();
            },
            Qt::QueuedConnection);
    };
    module->closeCallback = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (parent_controller) parent_controller->closeOutWindow();
            },
            Qt::QueuedConnection);
    };
    return module;
}

void AnimEaseGLView::drawModuleFrame(int width, int height)
{
    QVEaseFunc::QVEaseFunctions* module = getModule();
    module->spline = parent_controller ? parent_controller->splineInterp() : nullptr;
    module->splineStart = parent_controller ? parent_controller->splineStart() : glm::vec2(0.0f);
    module->splineEnd = parent_controller ? parent_controller->splineEnd() : glm::vec2(0.0f);
    // A height of 0 counts as 1 to avoid dividing by zero; 800 by 600 gives about 1.33.
    module->aspectOverride = float(width) / float(std::max(1, height));
    module->render(width, height, false, 0.0f);
}

AnimEaseGLViewController::AnimEaseGLViewController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("AnimEaseGLViewController");
    setWindowTitle("Easing Functions");
    setWindowModality(Qt::ApplicationModal);
    gl_view = new AnimEaseGLView(this);
    gl_view->setParentController(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(800, 600);
}

void AnimEaseGLViewController::startSession()
{
    gl_view->startDrawing();
    startGLRenders();
}

void AnimEaseGLViewController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void AnimEaseGLViewController::initGLRenders()
{
    // Runs for every session, since closing turns the view off; only the set-up below is limited
    // to once per window.
    gl_view->setActive(true);
    if (gl_done_init) return;
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void AnimEaseGLViewController::runModal()
{
    exec();
}

void AnimEaseGLViewController::closeOutWindow()
{
    gl_view->stopDrawing();
    gl_view->setActive(false);
    done(QDialog::Accepted);
}

// Hands the change over without closing the window, which is closeOutWindow's part. With no curve
// editor there is nothing to update.
void AnimEaseGLViewController::finishEase()
{
    SplineEditorHolderView* curves = host.curveEditor();
    if (!curves) return;
    for (const auto& row : curves->controlsModule()->getPanels())
        row->clearSelectedPoints();
    curves->controlsModule()->curveChanged = true;
    curves->finishCurveEdit();
}

void AnimEaseGLViewController::closeEvent(QCloseEvent* event)
{
    // Closed by its close button: the clip is baked again all the same.
    gl_view->stopDrawing();
    gl_view->setActive(false);
    if (RigRenderView* canvas = host.canvas()) canvas->setRecomputeCache(true);
    QDialog::closeEvent(event);
}
