#pragma once

// The outlines of the animate page's parts view: bones with their motors, regions with their
// deform motors, paths, guides, warps and force fields. Each mirrors the engine state (the rig, the
// posed character, the active clip's managers), writes the user's selection into it and posts
// the selection notification the canvas and the panels follow; names are edited in place
// (applyNameEdit, animation undo context) and the "visible" column hides the part on the
// canvas. Main thread only; observers of notifications that may come from other threads hop
// to the main thread's event loop.

#include "app/outline/parts_outline_view.h"

class animateCanvasForOutlines;
class animatePanelsForOutlines;
class rigBuildEdits;

// Bones of the rig as a tree with the first motor of the active clip driving each bone.
class RigPartsView : public partsOutlineView {
    Q_OBJECT
public:
    RigPartsView(animateCanvasForOutlines& canvas, animatePanelsForOutlines& panels, QWidget* parent = nullptr);

    void reloadData() override;
    // Selects the rows of the engine's selected bones.
    void updateBonesSelection();
    // The selected bones' motor becomes the selected bone motor when there is one; bones of
    // several motors list them all in the keys editor.
    void doMotorSelection();

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;
    void outlineVisibilityChanged(const outlineItem& item) override;

protected:
    void outlineSelectionDidChange() override;

private:
    animateCanvasForOutlines& canvas;
    animatePanelsForOutlines& panels;
};

// Regions of the posed character with the deform motor installed on each in the active clip.
class RegionPartsView : public partsOutlineView {
    Q_OBJECT
public:
    RegionPartsView(animateCanvasForOutlines& canvas, animatePanelsForOutlines& panels, rigBuildEdits& rigBuild,
                    QWidget* parent = nullptr);

    // The rows reloaded, the engine's picks selected again.
    void reloadData() override;
    void updateRegionSelection();
    // The selected region's motors go to the keys editor; the panels are told.
    void doMotorSelection();

private:
    void showMotorsInKeysEditor();

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;
    void outlineVisibilityChanged(const outlineItem& item) override;

protected:
    void outlineSelectionDidChange() override;

private:
    animateCanvasForOutlines& canvas;
    animatePanelsForOutlines& panels;
    rigBuildEdits& rigBuild;
};

class PathPartsView : public partsOutlineView {
    Q_OBJECT
public:
    explicit PathPartsView(animateCanvasForOutlines& canvas, QWidget* parent = nullptr);

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;
    void outlineVisibilityChanged(const outlineItem& item) override;

protected:
    void outlineSelectionDidChange() override;

private:
    animateCanvasForOutlines& canvas;
};

// Every reload leaves no guide selected in the engine.
class GuidePartsView : public partsOutlineView {
    Q_OBJECT
public:
    explicit GuidePartsView(animateCanvasForOutlines& canvas, QWidget* parent = nullptr);

    void reloadData() override;
    void updateGuidesSelection();

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;
    void outlineVisibilityChanged(const outlineItem& item) override;

protected:
    void outlineSelectionDidChange() override;

private:
    animateCanvasForOutlines& canvas;
};

// Mesh warps of the active clip, flat; a reload leaves no warp selected. Disabled while the
// canvas edits a warp, so the warp under edit stays selected.
class WarpPartsView : public partsOutlineView {
    Q_OBJECT
public:
    explicit WarpPartsView(QWidget* parent = nullptr);

    void reloadData() override;

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;

protected:
    void outlineSelectionDidChange() override;
};

// Force fields of the active clip; a reload leaves no row selected.
class ForcePartsView : public partsOutlineView {
    Q_OBJECT
public:
    explicit ForcePartsView(animatePanelsForOutlines& panels, QWidget* parent = nullptr);

    void reloadData() override;
    // The selected field goes to the keys editor; the force-field panel is told.
    void doMotorSelection();

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;

protected:
    void outlineSelectionDidChange() override;

private:
    animatePanelsForOutlines& panels;
};
