/*
 * Qt events, frames and session changes are passed on here to the particle tool module, and the
 * window is moved off the rig canvas while a pick is waiting. The view wires the module's
 * callbacks when it makes the module; those that open a dialog or rebuild the canvas atlas are
 * queued, so they run from the event loop once the module's call has returned. Session, key, hover
 * and import code takes draw_lock before using the module. The controller starts drawing before it
 * opens a session and stops drawing before it ends one.
 */
#include "app/particles/particle_gl_window.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/window_placement.h"
#include "widgets/screenx.h"
#include "widgets/ui/qt_keys.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The margin round the picker in the window stepped aside, and between that window and the main
// window's corner.
constexpr int kPickerMargin = 12;

glm::vec2 particleToolPoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

// ---- View ----

ParticleGLView::ParticleGLView(std::function<RigRenderView*()> canvas, QWidget* parent)
    : moduleHostView(parent), canvas(std::move(canvas))
{
    drawOnRequest();
    setActive(false);
}

std::unique_ptr<QVBaseProcessModule> ParticleGLView::createModule()
{
    auto module = std::make_unique<QVParticlesToolModule>();
    module->importSpritesRequest = [this] {
        // showImgImportUI blocks in a modal dialog and then takes draw_lock. Queued, it starts
        // after the module's call has unwound, so a caller that holds this non-recursive mutex
        // does not wait on itself.
        QMetaObject::invokeMethod(this, [this] { showImgImportUI(); }, Qt::QueuedConnection);
    };
    module->enableHostUI = [this](bool flag) { runEnableUI(flag); };
    // After this frame: the canvas takes its own lock.
    module->atlasChanged = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The getter is asked when the queued call runs, not when it was posted, so a
                // canvas that does not exist by then is skipped.
                if (RigRenderView* view = canvas())
                    view->runUnderDrawLock([view] { view->createUVAtlasPortions(); });
            },
            Qt::QueuedConnection);
    };
    module->canvasPickWaits = [this](glm::ivec2 size) { emit canvasPickWaits(QSize(size.x, size.y)); };
    module->baryPicker = [this](bool on, std::function<void(int, const glm::vec3&)> pick,
                                std::pair<int, glm::vec3> data) {
        if (RigRenderView* view = canvas()) view->showBaryCentricDraw(on, pick, data);
    };
    return module;
}

void ParticleGLView::runEnableUI(bool flag)
{
    if (RigRenderView* view = canvas()) view->setDrawActive(flag);
}

void ParticleGLView::startSession()
{
    std::lock_guard<std::mutex> hold(draw_lock);
    setActive(true);
    // A graph that is already open is kept, so starting a session twice does not open a second
    // one.
    if (QVParticlesToolModule* module = getModule(); module && !module->graphCanvas)
        module->openGraph();
}

void ParticleGLView::endSession()
{
    std::lock_guard<std::mutex> hold(draw_lock);
    if (QVParticlesToolModule* module = getModule()) {
        // The pick is cancelled while the graph is still open, and both steps come before the view
        // goes inactive.
        module->cancelCanvasPick();
        module->closeGraph();
    }
    setActive(false);
}

void ParticleGLView::showImgImportUI()
{
    QFileDialog panel(this, "Import Sprites");
    panel.setObjectName("particleSpritesPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter("Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    // Cancelling leaves the remembered folder as it was, as nothing below runs.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    const QStringList files = panel.selectedFiles();
    rememberPickedPath(files.front(), pickedFile::picture);
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(file.toStdString());
    // Locked only after exec() has returned: the dialog runs its own event loop, and holding the
    // mutex through it would keep everyone else from taking it until the dialog closed.
    std::lock_guard<std::mutex> hold(draw_lock);
    if (QVParticlesToolModule* module = getModule())
        module->importNewSpriteImgs(paths);
}

void ParticleGLView::drawModuleFrame(int width, int height)
{
    // The last argument is the aspect ratio, about 1.56 for 1400 by 900. A height of 0 counts as
    // 1, which avoids a division by zero.
    getModule()->renderFrame(width, height, float(width) / float(std::max(1, height)));
}

void ParticleGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    // The release callback is not told which button went up, so the press records it for
    // moduleMouseUp, which clears it again.
    rightHeld = rightButton;
    getModule()->mouseDown(particleToolPoint(point), rightButton);
}

void ParticleGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDrag(particleToolPoint(point));
}

void ParticleGLView::moduleMouseUp(const QPointF& point)
{
    getModule()->mouseUp(particleToolPoint(point), rightHeld);
    rightHeld = false;
}

void ParticleGLView::moduleScroll(int amount)
{
    getModule()->scroll(amount);
}

void ParticleGLView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with a button down take the base class's path, and return before draw_lock is taken
    // here.
    if (event->buttons() != Qt::NoButton) {
        moduleHostView::mouseMoveEvent(event);
        return;
    }
    std::lock_guard<std::mutex> hold(draw_lock);
    QVParticlesToolModule* module = getModule();
    if (!module || !module->screen)
        return;
    const QPointF p = event->position();
    // The widgets learn the new cursor position before the module gets the same point, as a drag
    // although no button is down.
    module->screen->cursorPosCallbackEvent(p.x(), p.y());
    module->mouseDrag(particleToolPoint(p));
}

void ParticleGLView::keyPressEvent(QKeyEvent* event)
{
    {
        // The inner block ends the lock before the base handler is called at the bottom, so that
        // handler may take the mutex itself.
        std::lock_guard<std::mutex> hold(draw_lock);
        QVParticlesToolModule* module = getModule();
        if (!module || !module->screen || module->computing)
            return;
        const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
        if (erases && !(event->modifiers() & Qt::ControlModifier)) {
            // The widgets are offered the key first. The selection is deleted only if none of them
            // takes it, so erasing text in a box leaves the graph alone.
            if (!nanogui::sendKeyPress(*module->screen, *event))
                module->deleteSelection();
            return;
        }
    }
    moduleHostView::keyPressEvent(event);
}

bool ParticleGLView::event(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of firing
    // a shortcut. Plain Delete therefore reaches keyPressEvent, while combinations with Control go
    // to the base class.
    if (event->type() == QEvent::ShortcutOverride &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return true;
    }
    return moduleHostView::event(event);
}

// ---- Controller ----

ParticleGLWindowController::ParticleGLWindowController(std::function<RigRenderView*()> canvas,
                                                       QWidget* parent)
    : moduleHostWindow(new ParticleGLView(std::move(canvas)), "ParticleGLWindowController", "Particle FX",
                       QSize(1400, 900), parent)
{
    gl_view = static_cast<ParticleGLView*>(getHostView());
    // Queued, so the window is not resized inside the module call that emitted the signal.
    connect(gl_view, &ParticleGLView::canvasPickWaits, this, &ParticleGLWindowController::stepAsideForCanvasPick,
            Qt::QueuedConnection);
}

void ParticleGLWindowController::stepAsideForCanvasPick(QSize pickerSize)
{
    if (pickerSize.isEmpty()) {
        if (place_before_pick.isNull()) return;
        // pos() and move() count the window frame while size() and resize() leave it out, so the
        // stored pair puts the window back where it was.
        resize(place_before_pick.size());
        move(place_before_pick.topLeft());
        place_before_pick = QRect();
        return;
    }
    // Stored once per step aside: a second picker size arriving before the empty one must not
    // overwrite the user's own placement with the shrunken one.
    if (place_before_pick.isNull()) place_before_pick = QRect(pos(), size());
    // The margin is added on all four sides, so a picker of 300 by 200 gives a window of 324 by
    // 224.
    resize(pickerSize.grownBy(QMargins(kPickerMargin, kPickerMargin, kPickerMargin, kPickerMargin)));
    if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        QRect frame = frameGeometry();
        // Measured with the frame, so the title bar counts: a main window ending at (1919, 1079)
        // puts this one's corner at (1907, 1067).
        frame.moveBottomRight(main->frameGeometry().bottomRight() - QPoint(kPickerMargin, kPickerMargin));
        move(frame.topLeft());
    }
    fitWindowOnScreen(this);
}

void ParticleGLWindowController::prepareToShow()
{
    // Shown again: the timer stopped when the window closed.
    if (gl_view->getModule())
        gl_view->startDrawing();
    startGLRenders();
    // Comes last, because startSession opens a graph only if the module exists by then.
    gl_view->startSession();
}

void ParticleGLWindowController::closeOutWindow()
{
    // Drawing stops before the graph is closed, and the base class closes the window after both.
    gl_view->stopDrawing();
    gl_view->endSession();
    moduleHostWindow::closeOutWindow();
}
