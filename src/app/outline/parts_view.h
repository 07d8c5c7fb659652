#pragma once

// The animate page's parts panel: six tabs, each a holder around one outline. Choosing a tab
// switches the rig canvas to the tab's rig mode and the motor editors to the tab's page. While
// the canvas edits a deform motor, a path or a warp the tabs are hidden, so the user cannot
// switch away from what is being edited. Main thread only.

#include <QWidget>

#include <array>

class QTabWidget;
class animateCanvasForOutlines;
class animatePanelsForOutlines;
class rigBuildEdits;
class partsOutlineView;
class RigPartsView;
class RegionPartsView;
class PathPartsView;
class GuidePartsView;
class WarpPartsView;
class ForcePartsView;

// A holder keeps its list in the lower nine tenths of itself.
class partsHolderView : public QWidget {
    Q_OBJECT
public:
    // Takes the list; an outline answers reloadData, any other list is left as it is.
    explicit partsHolderView(QWidget* list, QWidget* parent = nullptr);
    void reloadData();
    QWidget* getList() const { return list; }
    void refreshUI();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* list;
};

class RigPartsHolderView : public partsHolderView {
    Q_OBJECT
public:
    explicit RigPartsHolderView(RigPartsView* list, QWidget* parent = nullptr);
    RigPartsView* getRigPartsView() const;
};

class RegionPartsHolderView : public partsHolderView {
    Q_OBJECT
public:
    explicit RegionPartsHolderView(RegionPartsView* list, QWidget* parent = nullptr);
    RegionPartsView* getRegionPartsView() const;
};

class PathPartsHolderView : public partsHolderView {
    Q_OBJECT
public:
    explicit PathPartsHolderView(PathPartsView* list, QWidget* parent = nullptr);
    PathPartsView* getPathPartsView() const;
};

class GuidePartsHolderView : public partsHolderView {
    Q_OBJECT
public:
    explicit GuidePartsHolderView(GuidePartsView* list, QWidget* parent = nullptr);
    GuidePartsView* getGuidePartsView() const;
};

class WarpPartsHolderView : public partsHolderView {
    Q_OBJECT
public:
    explicit WarpPartsHolderView(WarpPartsView* list, QWidget* parent = nullptr);
    WarpPartsView* getWarpPartsView() const;
};

class ForcePartsHolderView : public partsHolderView {
    Q_OBJECT
public:
    explicit ForcePartsHolderView(ForcePartsView* list, QWidget* parent = nullptr);
    ForcePartsView* getForcePartsView() const;
};

class PartsView : public QWidget {
    Q_OBJECT
public:
    struct tabInfo {
        const char* name;
        int rigMode;
        int motorPage;
    };
    // "Bones", "Regions", "Paths", "Guides", "Warps", "Force Fields", in tab order.
    static const std::array<tabInfo, 6> kTabs;

    // What the outlines use: the animating canvas, the keys editor and motor editors, and the
    // rig-building canvas the region renames reach.
    struct hosts {
        animateCanvasForOutlines& canvas;
        animatePanelsForOutlines& panels;
        rigBuildEdits& rigBuild;
    };

    explicit PartsView(const hosts& with, QWidget* parent = nullptr);
    ~PartsView() override;

    // Hides the tabs while false (during playback).
    void enableView(bool flag);
    QTabWidget* getTabView() const { return tab_view; }
    RigPartsHolderView* getRigPartsHolderView() const { return rig_parts_holder_view; }
    RegionPartsHolderView* getRegionPartsHolderView() const { return region_parts_holder_view; }
    PathPartsHolderView* getPathPartsHolderView() const { return path_parts_holder_view; }
    GuidePartsHolderView* getGuidePartsHolderView() const { return guide_parts_holder_view; }
    WarpPartsHolderView* getWarpPartsHolderView() const { return warp_parts_holder_view; }
    ForcePartsHolderView* getForcePartsHolderView() const { return force_parts_holder_view; }
    // The tab bar shows unless an edit sub-mode is active.
    bool tabsShown() const;

private:
    // The motor editors' page and the canvas's rig mode of the tab.
    void didSelectTab(int index);
    void showTabs(bool show);

    animateCanvasForOutlines& canvas;
    animatePanelsForOutlines& panels;
    QTabWidget* tab_view = nullptr;
    RigPartsHolderView* rig_parts_holder_view = nullptr;
    RegionPartsHolderView* region_parts_holder_view = nullptr;
    PathPartsHolderView* path_parts_holder_view = nullptr;
    GuidePartsHolderView* guide_parts_holder_view = nullptr;
    WarpPartsHolderView* warp_parts_holder_view = nullptr;
    ForcePartsHolderView* force_parts_holder_view = nullptr;
};
