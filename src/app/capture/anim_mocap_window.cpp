/*
 * Hosts the motion-capture module in a floating window: mouse, key and file-panel input goes into
 * the module, and drawView renders its frames. Clearing and reloading are only flagged when asked
 * for; drawView carries them out under draw_lock, before it renders. Requests from the module come
 * back as queued calls on the view, so they run from the event loop. The window compares the
 * module's transfer count at showing and at closing to decide whether the canvas must be framed
 * again.
 */
#include "app/capture/anim_mocap_window.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/qt/picker_folders.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// Keeps Qt's downward y, as used for left-button and plain drags.
glm::vec2 mocapPoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

// ---- Callbacks ----

void WinMocapCallbacks::openMotionFileDialog()
{
    // Queued because the panel runs its own event loop and then takes draw_lock. Opened directly
    // from within a frame, which already holds that lock, it would block on itself.
    QMetaObject::invokeMethod(view, [v = view] { v->openBVHDialog(); }, Qt::QueuedConnection);
}

void WinMocapCallbacks::showLoadError(const std::string& message)
{
    // The message is captured by value, since the caller's string may be gone when the queued call
    // runs.
    QMetaObject::invokeMethod(
        view, [message] { tvk::ui_bridge::showErrorAlert("The motion file could not be read.", message); },
        Qt::QueuedConnection);
}

// ---- View ----

AnimMocapGLView::AnimMocapGLView(QWidget* parent) : moduleHostView(parent)
{
    setObjectName("AnimMocapGLView");
    setActive(false);
    // Posted whenever the project's motors and rig are read again (undo, redo, a clip switch):
    // the proxy mirrors the character anew before its next frame.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { reloadData(); }, MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
}

AnimMocapGLView::~AnimMocapGLView()
{
    // The observer's lambda captures this view, so it must not outlive it.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

std::unique_ptr<QVBaseProcessModule> AnimMocapGLView::createModule()
{
    auto module = std::make_unique<QVMocapModule>();
    module->callbacks = std::make_shared<WinMocapCallbacks>(this);
    return module;
}

void AnimMocapGLView::drawView()
{
    if (!is_active) return;
    std::lock_guard<std::mutex> hold(draw_lock);
    prepareOpenGL();
    QVMocapModule* module = getModule();
    if (!module) return;
    // The clear flag is read only together with a reload, so clearData needs a reloadData after
    // it. Clearing comes first, so that the character is reloaded into an emptied module.
    if (should_update) {
        if (clear_data) {
            clear_data = false;
            module->clearCharacters();
        }
        module->reloadCharacter();
        should_update = false;
    }
    drawModuleFrame(width(), height());
}

void AnimMocapGLView::drawModuleFrame(int width, int height)
{
    // The height is raised to at least 1 to avoid dividing by zero; 1280 by 800 gives 1.6.
    getModule()->aspectOverride = float(width) / float(std::max(1, height));
    getModule()->renderFrame(width, height, 0.0f);
}

void AnimMocapGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    // Drag events carry no button, so the press records it for them. In a view 800 high, a right
    // press at y 100 is passed on as 700.
    right_drag = rightButton;
    getModule()->mouseDown(rightButton ? glm::vec2(point.x(), height() - point.y()) : mocapPoint(point),
                           rightButton);
}

void AnimMocapGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDrag(right_drag ? glm::vec2(point.x(), height() - point.y()) : mocapPoint(point));
}

void AnimMocapGLView::moduleMouseUp(const QPointF&)
{
    right_drag = false;
    getModule()->mouseUp();
}

void AnimMocapGLView::moduleScroll(int amount)
{
    getModule()->wheel(amount);
}

void AnimMocapGLView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        std::lock_guard<std::mutex> hold(draw_lock);
        if (getModule()) getModule()->spaceHeld = true;
    }
    moduleHostView::keyPressEvent(event);
}

void AnimMocapGLView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated releases as well as presses; skipping them keeps spaceHeld
    // steady until the real release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && getModule()) getModule()->spaceHeld = false;
    moduleHostView::keyReleaseEvent(event);
}

void AnimMocapGLView::openBVHDialog()
{
    QFileDialog panel(window(), "Import Motion");
    panel.setObjectName("mocapOpenPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("Motion files (*.bvh *.BVH *.fbx *.FBX)");
    panel.setDirectory(pickerStartFolder(pickedFile::motion));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    const QString chosen = panel.selectedFiles().front();
    rememberPickedPath(chosen, pickedFile::motion);
    chooseMotionFile(chosen.toStdString());
}

void AnimMocapGLView::chooseMotionFile(const std::string& path)
{
    // drawView holds the same lock, so the path cannot change in the middle of a frame.
    std::lock_guard<std::mutex> hold(draw_lock);
    if (QVMocapModule* module = getModule()) module->setMotionFilePath(path);
}

// ---- Controller ----

AnimMocapWindowController::AnimMocapWindowController(std::function<RigRenderView*()> canvas, QWidget* parent)
    : QWidget(parent, Qt::Tool), canvas(std::move(canvas))
{
    setObjectName("AnimMocapWindowController");
    setWindowTitle("Mocap Transfer");
    gl_view = new AnimMocapGLView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1280, 800);
}

void AnimMocapWindowController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void AnimMocapWindowController::initGLRenders()
{
    gl_view->setActive(true);
    if (gl_done_init) return;
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void AnimMocapWindowController::closeOutWindow()
{
    gl_view->setActive(false);
    hide();
    frameCanvasAfterTransfers();
}

void AnimMocapWindowController::closeEvent(QCloseEvent* event)
{
    // Covers a close that does not go through closeOutWindow, which only hides the window and so
    // raises no close event.
    gl_view->setActive(false);
    QWidget::closeEvent(event);
    frameCanvasAfterTransfers();
}

void AnimMocapWindowController::frameCanvasAfterTransfers()
{
    const QVMocapModule* module = gl_view->getModule();
    if (!module || module->transfersRun == transfers_at_show) return;
    // Storing the new count makes a second call do nothing: with 2 at showing and 3 at closing,
    // the canvas is framed once.
    transfers_at_show = module->transfersRun;
    // The motion keyed may carry the character out of the view the canvas kept.
    if (RigRenderView* shown = canvas ? canvas() : nullptr) shown->centerCameraOnPoseWhenBaked();
}

void AnimMocapWindowController::showTool(bool show, bool reset)
{
    // Only sets a flag; when the tool is being hidden, the motion stays until a later reload is
    // drawn.
    if (reset) getRenderView()->clearData();
    if (!show) {
        setActive(false);
        closeOutWindow();
        return;
    }
    this->show();
    raise();
    // A tool window is not given the keyboard by every window manager as it opens.
    activateWindow();
    if (const QVMocapModule* module = gl_view->getModule()) transfers_at_show = module->transfersRun;
    reloadData();
    setActive(true);
    startGLRenders();
}
