// The main window's export commands: the chooser under the Export button and the windows it
// opens.
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/export/export_main_mode_popover.h"
#include "app/export/export_video_window.h"
#include "app/export/game_export_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_mode_popover.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/tool_window_commands.h"
#include "app/shell/window_hosts.h"
#include "state/engine_state.h"

#include <QDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// The game-engine export window once it is built.
QDialog* gameEngineExportWindow()
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? qobject_cast<QDialog*>(delegate->getControllers().getController("ExportJSONWindowController"))
                    : nullptr;
}

GameExportGLWindowController* gameExportToolWindow()
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? qobject_cast<GameExportGLWindowController*>(
                          delegate->getControllers().getController("GameExportGLWindowController"))
                    : nullptr;
}

} // namespace

popover* MainWindowController::getExportModePopover()
{
    if (!exportModePopover) {
        export_choices = std::make_unique<windowExportChoices>(*this);
        exportPopOverController = new ExportMainModeViewController(*export_choices);
        exportModePopover = new popover(exportPopOverController, this);
    }
    return exportModePopover;
}

void MainWindowController::exportBtnClick()
{
    if (rigModes::isEditMode(rig_render_view->getRigMode())) return;
    showExportModePopover(true);
}

void MainWindowController::exportProject()
{
    if (const QString refusal = exportRefusal(); !refusal.isEmpty()) {
        statusBar()->showMessage("\"Export…\": " + refusal);
        return;
    }
    if (tvk::engine_state::getMainMode() == tvk::engine_state::MAIN_MODE_FULL_BODY) {
        showExportModePopover(true);
        return;
    }
    // The exports pose, bake and record the animating page's character, which only that page
    // shows: it comes up first, as its item would bring it, and the chooser opens under its
    // Export button once the page is laid out.
    myModeAnimate();
    QTimer::singleShot(0, this, [this] {
        if (tvk::engine_state::getMainMode() == tvk::engine_state::MAIN_MODE_FULL_BODY) showExportModePopover(true);
    });
}

void MainWindowController::showExportModePopover(bool flag)
{
    popover* chooser = getExportModePopover();
    if (!flag) {
        chooser->close();
        return;
    }
    showVideoPostProcess(false);
    // A visible retarget tool gives way to the export, keeping its motion.
    if (QWidget* mocap = getAppDelegate() ? getAppDelegate()->getControllers().getController("AnimMocapWindowController")
                                          : nullptr;
        mocap && mocap->isVisible())
        showAnimMocapDialog(false, false);
    // Nor do the rig tools stay over the chooser and the windows it opens.
    closeRigToolWindows();
    exportPopOverController->gameEngineExportBtn->setEnabled(gameEngineExportWindow() != nullptr);
    exportPopOverController->gameExportToolBtn->setEnabled(gameExportToolWindow() != nullptr);
    QWidget* anchor = nullptr;
    if (QAction* item = getToolbarItem("MAIN_APP_TOOLBAR_EXPORT_ID")) anchor = getMainToolBar()->widgetForAction(item);
    chooser->showRelativeTo(anchor ? anchor : static_cast<QWidget*>(this));
}

void MainWindowController::showVideoExportWindow()
{
    AppDelegate* delegate = getAppDelegate();
    ExportVideoWindowController* sheet = delegate ? delegate->getExportVideoWindowController() : nullptr;
    if (!sheet) return;
    sheet->resetUI();
    showAsSheet(sheet, this);
}

void MainWindowController::showGameEngineExportWindow(bool flag, QWidget* parent)
{
    QDialog* sheet = gameEngineExportWindow();
    if (!sheet) return;
    if (!flag) {
        sheet->close();
        return;
    }
    showAsSheet(sheet, parent ? parent : this);
}

void MainWindowController::showGameExportToolWindow()
{
    GameExportGLWindowController* tool = gameExportToolWindow();
    if (!tool) return;
    tool->prepareToShow();
    tool->setParent(this, Qt::Dialog);
    tool->open();
}
