/*
 * Hosts the export module in a modal dialog and carries out on the Qt side what the module asks
 * for. A request enters through the callback, which queues a view method; where that method needs
 * a folder, a name or a menu choice it gets it first and takes draw_lock afterwards, just for the
 * call back into the module. The controller brackets the session: prepareToShow starts an update
 * and records the active clip and the morph targets, and restoreFromShow, run by the dialog's
 * finished signal, cancels the update and brings the page back. The clip and morph state belong to
 * the engine and are shared with the page, so each prepareToShow needs its restoreFromShow.
 */
#include "app/export/game_export_window.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/start/online_content.h"
#include "app/start/start_actions.h"
#include "document/clip_operations.h"
#include "model/morph_shape.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"
#include "widgets/label.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

// Narrows Qt's doubles to floats and leaves y counting down; the panning paths flip y themselves.
glm::vec2 pointOf(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

} // namespace

// ---- Callback ----

void WinGameExportCallback::requestExport()
{
    // Queued, so the folder panel opens from the event loop and not inside the module code that
    // asked for it. A direct call would deadlock in exportToFolder if the requester held
    // draw_lock, as std::mutex is not recursive. The view is also the context object: Qt drops the
    // call if the view is destroyed first.
    QMetaObject::invokeMethod(view, [v = view] { v->fileExport(); }, Qt::QueuedConnection);
}

void WinGameExportCallback::runHostAction(int kind)
{
    // Kinds 0, 1, 2, 4 and 5 name a view method; 3 and other numbers give nullptr and are ignored
    // by the check below.
    void (GameExportGLView::*action)() = kind == 0   ? &GameExportGLView::webBrowse
                                         : kind == 1 ? &GameExportGLView::webRuntimes
                                         : kind == 2 ? &GameExportGLView::showFrameRangesPopupMenu
                                         : kind == 4 ? &GameExportGLView::promptAddCompositeClip
                                         : kind == 5 ? &GameExportGLView::promptRenameCompositeClip
                                                     : nullptr;
    if (action) QMetaObject::invokeMethod(view, [v = view, action] { (v->*action)(); }, Qt::QueuedConnection);
}

// ---- View ----

GameExportGLView::GameExportGLView(QWidget* parent) : moduleHostView(parent)
{
    // Inactive until initGLRenders activates it, when the window is about to show.
    setActive(false);
}

std::unique_ptr<QVBaseProcessModule> GameExportGLView::createModule()
{
    auto module = std::make_unique<gameExportUI::QVGameExportModule>();
    // Held in a member as well, so the callback lives at least until the module is created again
    // or the view goes. It points back at this view without owning it.
    export_callback = std::make_shared<WinGameExportCallback>(this);
    module->callback = export_callback;
    module->setWebAvailable(!onlineContent::getServiceAddress().empty());
    return module;
}

void GameExportGLView::drawModuleFrame(int width, int height)
{
    // The height is held at 1 or more: 1200 by 800 gives 1.5, and a view collapsed to height 0
    // does not divide by zero.
    getModule()->aspectOverride = float(width) / float(std::max(1, height));
    getModule()->renderFrame(width, height, 0.0f);
}

// The preview takes no pointer while an update runs: its options stay as the run read them.
void GameExportGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    if (getModule()->isComputing) return;
    // Panning works in view points with y up, as the camera's world does.
    getModule()->previewMouseDown(rightButton ? glm::vec2(point.x(), height() - point.y()) : pointOf(point),
                                  rightButton);
}

// A drag arrives without its button and is passed on in panning coordinates, y up: in a view 800
// high, a pointer at y 100 becomes 700.
void GameExportGLView::moduleMouseDragged(const QPointF& point)
{
    if (getModule()->isComputing) return;
    getModule()->previewMouseDrag(glm::vec2(point.x(), height() - point.y()));
}

void GameExportGLView::moduleMouseUp(const QPointF&)
{
    // Let through even during an update, so a press made before the run began still gets its
    // release.
    getModule()->previewMouseUp();
}

void GameExportGLView::moduleScroll(int amount)
{
    if (!getModule()->isComputing) getModule()->previewScroll(amount);
}

void GameExportGLView::fileExport()
{
    const std::string folder = pickExportFolder(window(), "gameExportSavePanel");
    if (!folder.empty()) exportToFolder(folder);
}

// The lock covers the module's save and its status label. Both reports to the user come after it
// is released, so an alert waiting for an answer does not keep draw_lock taken.
bool GameExportGLView::exportToFolder(const std::string& folder)
{
    gameExportUI::QVGameExportModule* module = getModule();
    std::string why;
    bool saved = false;
    std::string result;
    {
        std::lock_guard<std::mutex> hold(draw_lock);
        saved = module && module->saveExportFiles(folder, why);
        result = saved ? "Exported into " + folder : "Export failed: " + why;
        if (module && module->statusLabel) module->statusLabel->setCaption(result);
    }
    // The main window says it too, as the other exports do.
    if (parent_controller) parent_controller->reportToMainWindow(QString::fromStdString(result));
    if (!saved) tvk::ui_bridge::showErrorAlert("Error in Export", why);
    return saved;
}

void GameExportGLView::webBrowse()
{
    openStartPage(startPage::webViewer);
}

void GameExportGLView::webRuntimes()
{
    openStartPage(startPage::runtimes);
}

void GameExportGLView::showFrameRangesPopupMenu()
{
    // One menu exists at a time. The last one is deleted here and not after its popup, because
    // popup returns before the user has chosen; deleting the initial null does nothing.
    delete frame_menu;
    frame_menu = new QMenu("Frame Ranges/Morph Shapes...", this);
    frame_menu->setObjectName("frameOperationsMenu");
    frame_menu->setToolTipsVisible(true);
    QAction* ranges = frame_menu->addAction("Frame Ranges...");
    connect(ranges, &QAction::triggered, this, [this] {
        std::lock_guard<std::mutex> hold(draw_lock);
        if (getModule()) getModule()->openFrameRangesWindow();
    });
    QAction* composites = frame_menu->addAction("Custom Composite Clips...");
    connect(composites, &QAction::triggered, this, [this] {
        std::lock_guard<std::mutex> hold(draw_lock);
        if (getModule()) getModule()->switchToCustomCompositeClipWindow();
    });
    QAction* morphs = frame_menu->addAction("Morph Targets...");
    connect(morphs, &QAction::triggered, this, [this] {
        std::lock_guard<std::mutex> hold(draw_lock);
        if (getModule()) getModule()->switchToExportMorphWindow();
    });
    // Returns at once. The chosen entry's lambda runs later from the event loop, which is why each
    // one takes draw_lock for itself and tests the module again.
    frame_menu->popup(QCursor::pos());
}

void GameExportGLView::promptAddCompositeClip()
{
    // Asked before the lock is taken, so draw_lock is free while the user types.
    const std::string name = tvk::ui_bridge::runTextInputAlert("Add Composite Clip", "Name");
    if (name.empty()) return;
    std::lock_guard<std::mutex> hold(draw_lock);
    if (getModule()) getModule()->addCompositeClip(name, false);
}

void GameExportGLView::promptRenameCompositeClip()
{
    const std::string name = tvk::ui_bridge::runTextInputAlert("Rename Composite Clip", "Name");
    if (name.empty()) return;
    std::lock_guard<std::mutex> hold(draw_lock);
    // The selection is read after the prompt has closed, under the same lock as the rename, so the
    // clip selected at that moment is the one renamed.
    if (getModule()) getModule()->renameCompositeClip(name, getModule()->getSelectedCompositeClip());
}

// ---- Controller ----

GameExportGLWindowController::GameExportGLWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("GameExportGLWindowController");
    setWindowTitle("Game Engine Export");
    setWindowModality(Qt::ApplicationModal);
    gl_view = new GameExportGLView(this);
    gl_view->setParentController(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1200, 800);
    // QDialog emits finished from done(), which accept, reject and the close button of a visible
    // dialog all reach, so the restore does not depend on how the window was closed.
    connect(this, &QDialog::finished, this, &GameExportGLWindowController::restoreFromShow);
}

void GameExportGLWindowController::prepareToShow()
{
    startGLRenders();
    if (gl_view->getModule()) {
        gl_view->startDrawing();
        std::lock_guard<std::mutex> hold(gl_view->drawLock());
        gl_view->getModule()->runInitialUpdate();
    }
    host.stopAllRenders();
    restore_clip_name = engine_state::getActiveClipName();
    // Kept as text, so restoreFromShow can detect an edit by comparing strings and can read the
    // old targets back in for the undo step.
    morph_at_open = engine_state::getMorphShape()->targetsText();
}

void GameExportGLWindowController::restoreFromShow()
{
    // The run is cancelled before the clip is put back, since a run still going could make another
    // clip active afterwards.
    if (gl_view->getModule()) {
        std::lock_guard<std::mutex> hold(gl_view->drawLock());
        gl_view->getModule()->cancelUpdate();
    }
    // An empty name means that no clip was recorded, and the engine keeps the clip it has. The
    // name is made active only if the switch succeeded.
    if (!restore_clip_name.empty() && engine_state::switchAnimClip(restore_clip_name, true))
        engine_state::setActiveClipByName(restore_clip_name);
    // The morph targets edited in the window are one undo step of the page, taken once the page's
    // clip is active again: the window's bakes make each clip active in turn while it is open.
    MorphCoordsEncode::MorphShape& morph = *engine_state::getMorphShape();
    const std::string edited = morph.targetsText();
    // The undo state must hold the targets as they were at opening, so they are read in just for
    // the push and the edited ones are read back after it. With A at opening and B now, the step
    // stores A and the page goes on with B. Equal texts leave no undo step.
    if (edited != morph_at_open && morph.readTargetsText(morph_at_open)) {
        engine_state::pushUndoState(engine_state::undoContextOfMode(engine_state::getMainMode()), true, true);
        morph.readTargetsText(edited);
    }
    if (RigRenderView* canvas = host.canvas()) {
        canvas->tryInstantCreatePose();
        canvas->updateToTime(float(engine_state::getCurrentTime()));
        // The clip's motors were read again: the key rows find theirs anew.
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, this);
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
        // Last, so the page's canvas draws again only after it has been posed and moved to the
        // current time.
        canvas->setDrawActive(true);
    }
}

void GameExportGLWindowController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void GameExportGLWindowController::initGLRenders()
{
    gl_view->setActive(true);
    // Activation is repeated at each showing, the GL work is not. The flag is set even if the view
    // is not ready yet, as the view then makes its GL on its first show.
    if (gl_done_init) return;
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void GameExportGLWindowController::closeOutWindow()
{
    gl_view->stopDrawing();
    gl_view->setActive(false);
    done(QDialog::Accepted);
}

void GameExportGLWindowController::reportToMainWindow(const QString& message)
{
    host.showStatus(message);
}

void GameExportGLWindowController::closeEvent(QCloseEvent* event)
{
    // The window's own close button comes here and not through closeOutWindow, so drawing is
    // stopped here too. The base call goes last because it rejects the dialog, and that runs
    // restoreFromShow.
    gl_view->stopDrawing();
    gl_view->setActive(false);
    QDialog::closeEvent(event);
}
