/*
 * Passes the requests of the meshing, weighting and sprite swap views on to the main window, its
 * canvases and the delegate's sheets. The meshing and weighting adapters keep a getter instead of
 * a window and call it on each request that needs the window, so they can be made before it
 * exists. The swap sheet adapter keeps nothing and goes through the application-wide getters.
 */
#include "app/shell/editing_host_adapter.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/remesh_window.h"
#include "app/outline/affected_regions_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/motor_hosts_adapter.h"
#include "app/shell/window_hosts.h"


void meshingHostAdapter::takeUndoRedo(std::function<void(bool undo)> handler)
{
    // The handler stands in for the window's undo and redo until giveBackUndoRedo clears it, so
    // the two calls belong in pairs.
    if (MainWindowController* shown = window()) shown->setCustomUndoRedoCallback(handler);
}

void meshingHostAdapter::giveBackUndoRedo()
{
    if (MainWindowController* shown = window()) shown->clearCustomUndoRedoCallback();
}

void meshingHostAdapter::refreshRigCanvas()
{
    if (MainWindowController* shown = window()) shown->refreshRigRenderView();
}

void meshingHostAdapter::tellUser(const std::string& message)
{
    if (MainWindowController* shown = window()) shown->tellUser(QString::fromStdString(message));
}

void weightingHostAdapter::openAffectedRegions()
{
    // Found through the application, not through this adapter's window getter.
    if (AffectedRegionsWindowController* affected = applicationAffectedRegionsWindow()) affected->openWindow();
}

void weightingHostAdapter::tellUser(const std::string& message)
{
    if (MainWindowController* shown = window()) shown->tellUser(QString::fromStdString(message));
}

TextureGridRenderView* meshingHostAdapter::meshingCanvas() const
{
    MainWindowController* shown = window();
    return shown ? shown->getTextureRenderView() : nullptr;
}

std::size_t meshingHostAdapter::selectedRegionRows() const
{
    MainWindowController* shown = window();
    TextureRegionsView* table = shown ? shown->getTextureRegionsView() : nullptr;
    // Counts the selected rows; no window or no table counts as 0, the same as an empty selection.
    return table ? table->selectedRowIndexes().size() : 0;
}

void meshingHostAdapter::reloadRegionTables()
{
    if (MainWindowController* shown = window()) shown->reloadRegionsDisplayTables();
}

void meshingHostAdapter::showSculptBar()
{
    if (MainWindowController* shown = window()) shown->switchTextureSculptMeshMode();
}

void meshingHostAdapter::showCustomPolyBar(int editMode)
{
    if (MainWindowController* shown = window()) shown->switchTextureCustomPolyMeshMode(editMode);
}

void meshingHostAdapter::showNormalBar()
{
    if (MainWindowController* shown = window()) shown->restoreNormalTextureMeshMode();
}

void meshingHostAdapter::openLocalRemesh(QWidget* over)
{
    AppDelegate* delegate = getAppDelegate();
    RemeshWindowController* sheet = delegate ? delegate->getRemeshWindowController() : nullptr;
    if (!sheet) return;
    // Set at each opening, before the sheet shows, so that a global remesh chosen earlier does not
    // carry over to this local one.
    sheet->setGlobalRemesh(false);
    showAsSheet(sheet, over);
}

bool meshingHostAdapter::renameMeshByLayout(const std::string& layoutJson, std::string* why)
{
    MainWindowController* shown = window();
    // Without a window this answers false and leaves why unwritten, so a caller cannot count on a
    // reason after each failure.
    return shown && shown->doGlobalRenameMeshByPSD(layoutJson, why);
}

void meshingHostAdapter::syncMeshToRig()
{
    if (MainWindowController* shown = window()) shown->myToolsMenuSyncMeshToRig();
}

void swapSheetHostAdapter::underDrawLock(const std::function<void()>& work)
{
    // The work is handed to the application's motor hosts, so unlike the other methods here this
    // one does not look for a canvas first.
    applicationMotorHosts().underDrawLock(work);
}

void swapSheetHostAdapter::bakeBlocked()
{
    if (RigRenderView* canvas = getMainRigRenderView()) canvas->setRunBlockRecomputeCache(true);
}

void swapSheetHostAdapter::reloadAtlasPortions()
{
    // The rebuild is passed to runUnderDrawLock instead of being called directly, so that it
    // happens under the canvas's draw lock. Without a canvas nothing is rebuilt.
    if (RigRenderView* canvas = getMainRigRenderView())
        canvas->runUnderDrawLock([canvas] { canvas->createUVAtlasPortions(); });
}

QWidget* swapSheetHostAdapter::sheetWindow() const
{
    return getMainWindowController();
}

LipSyncwindowController* swapSheetHostAdapter::lipSyncDialog() const
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->getLipSyncWindow() : nullptr;
}

meshingHostAdapter& applicationMeshingHost()
{
    // Made at the first call and kept until the program ends. The lambda looks the main window up
    // at each use, so a reference taken before the window exists works once it does.
    static meshingHostAdapter host([] { return getMainWindowController(); });
    return host;
}

swapSheetHostAdapter& applicationSwapSheetHost()
{
    static swapSheetHostAdapter host;
    return host;
}
