#pragma once

// The window's side of what the meshing page's canvas, bars and remesh sheet, the rig page's
// weighting panels and the sprite swap sheets ask: its meshing canvas, regions tables and page
// bars, its undo, its status bar and its animating canvas. The window makes one for the views
// it makes; the delegate's sheets use the one over the main window. Main thread only.

#include "app/canvas/meshing/meshing_canvas_host.h"
#include "app/editing/editing_hosts.h"

#include <functional>

class MainWindowController;

// Over the window the getter answers; while it answers null (before the main window exists)
// there is no canvas, nothing is selected and nothing changes.
class meshingHostAdapter final : public meshingCanvasHost, public meshingPageHost {
public:
    explicit meshingHostAdapter(std::function<MainWindowController*()> window) : window(std::move(window)) {}

    void takeUndoRedo(std::function<void(bool undo)> handler) override;
    void giveBackUndoRedo() override;
    void refreshRigCanvas() override;
    void tellUser(const std::string& message) override;

    TextureGridRenderView* meshingCanvas() const override;
    std::size_t selectedRegionRows() const override;
    void reloadRegionTables() override;
    void showSculptBar() override;
    void showCustomPolyBar(int editMode) override;
    void showNormalBar() override;
    void openLocalRemesh(QWidget* window) override;
    bool renameMeshByLayout(const std::string& layoutJson, std::string* why) override;
    void syncMeshToRig() override;

private:
    std::function<MainWindowController*()> window;
};

// The weighting panels over the window the getter answers.
class weightingHostAdapter final : public weightingPanelHost {
public:
    explicit weightingHostAdapter(std::function<MainWindowController*()> window) : window(std::move(window)) {}

    void openAffectedRegions() override;
    void tellUser(const std::string& message) override;

private:
    std::function<MainWindowController*()> window;
};

// The sprite swap sheets over the main window and its animating canvas.
class swapSheetHostAdapter final : public swapSheetHost {
public:
    void underDrawLock(const std::function<void()>& work) override;
    void bakeBlocked() override;
    void reloadAtlasPortions() override;
    QWidget* sheetWindow() const override;
    LipSyncwindowController* lipSyncDialog() const override;
};

// The hosts of the sheets the delegate makes: the application's main window.
meshingHostAdapter& applicationMeshingHost();
swapSheetHostAdapter& applicationSwapSheetHost();
