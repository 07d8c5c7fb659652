#pragma once

// The side-panel containers of the main window's pages: each shows one of its panels at a
// time (the outline tabs, the bone toolbar and the canvases choose the page).

#include "app/controls/holder_tab_view.h"

// The motor editors of the animate page: "BonesTab", "DeformTab", "PathTab", "GuideTab",
// "WarpTab", "FieldTab".
class MotorEditHolderView : public holderTabView {
    Q_OBJECT
public:
    using holderTabView::holderTabView;
};

// The rig-building page's panels: "Blank", "Bones", "Regions", then the weighting panels.
class BoneTabHolderView : public holderTabView {
    Q_OBJECT
public:
    using holderTabView::holderTabView;
    // A bones or regions list shown lays itself out again.
    void setTab(int index) override;
    // The Delete command: the shown bones or regions list removes its selection.
    void triggerRemove();
};

// The meshing page's region tools: "texture_region_edit_view", "texture_boundary_remesh_view",
// "texture_region_sculpt_view", "texture_region_poly_view".
class TextureRegionEditHolderView : public holderTabView {
    Q_OBJECT
public:
    using holderTabView::holderTabView;
};
