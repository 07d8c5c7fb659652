#pragma once

// What the meshing page's edit bars and remesh sheet, the rig page's weighting panels and the
// sprite swap sheets ask of the window around them, one interface per role (the meshing canvas's own are beside it, in
// app/canvas/meshing/meshing_canvas_host.h). The shell fills them and hands each to the view
// or sheet it makes; none looks the window or the animating canvas up. Main thread only.

#include <cstddef>
#include <functional>
#include <string>

class LipSyncwindowController;
class QWidget;
class TextureGridRenderView;

// The meshing page as its edit bars and the remesh sheet use it.
class meshingPageHost {
public:
    // The page's meshing canvas; null before the window exists.
    virtual TextureGridRenderView* meshingCanvas() const = 0;
    // The rows selected in the page's regions table.
    virtual std::size_t selectedRegionRows() const = 0;
    // The regions tables read the mesh again.
    virtual void reloadRegionTables() = 0;
    // The page's bars: the sculpting brush, the custom polygon bar (0 draws a new polygon,
    // 1 edits the present one), and the normal edit bar again.
    virtual void showSculptBar() = 0;
    virtual void showCustomPolyBar(int editMode) = 0;
    virtual void showNormalBar() = 0;
    // The remesh sheet, for the selected region only, on the window.
    virtual void openLocalRemesh(QWidget* window) = 0;
    // The regions named after the layout file's frames; false, with why, when it could not be
    // read.
    virtual bool renameMeshByLayout(const std::string& layoutJson, std::string* why) = 0;
    // The rig's regions follow the mesh, as Tools > Sync Mesh to Rig does.
    virtual void syncMeshToRig() = 0;
    // The status bar says what a command did.
    virtual void tellUser(const std::string& message) = 0;

    virtual ~meshingPageHost() = default;
};

// The window as the rig page's weighting panels use it.
class weightingPanelHost {
public:
    // The affected-regions window, opened by the panels' region buttons.
    virtual void openAffectedRegions() = 0;
    // The status bar says what a weighting command did.
    virtual void tellUser(const std::string& message) = 0;

    virtual ~weightingPanelHost() = default;
};

// The animating canvas and the window as the sprite swap sheets use them. Without a canvas
// the work runs as it is.
class swapSheetHost {
public:
    // The work holding the animating canvas's draw lock.
    virtual void underDrawLock(const std::function<void()>& work) = 0;
    // The canvas bakes again, once its blocked bake runs.
    virtual void bakeBlocked() = 0;
    // The canvas cuts its regions' sprites from the project's atlas again.
    virtual void reloadAtlasPortions() = 0;
    // The window a sheet is attached to; null shows it on its own.
    virtual QWidget* sheetWindow() const = 0;
    // The lip sync tag dialog; null before start-up made it.
    virtual LipSyncwindowController* lipSyncDialog() const = 0;

    virtual ~swapSheetHost() = default;
};
