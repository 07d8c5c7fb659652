#pragma once

// The rig-building page's lists: the bone tree being built (BoneBoneView) and the regions in
// their draw order (BoneRegionView), each an outline over the rig above its buttons. Their
// selection is the rig-building canvas's, matched by name for bones and by index for regions
// (row i is the canvas's region i). Edits are undone in the rig-building context; the canvas
// pushes the undo state of the commands it runs. Observers hop to the main thread's event loop
// because the canvas may post from elsewhere. Main thread only.

#include "app/outline/parts_outline_view.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class RigTemplateViewController;
class projectUndo;
class rigBuildEdits;
class rigBuildSelection;

class rigBuildBonesOutline : public partsOutlineView {
    Q_OBJECT
public:
    explicit rigBuildBonesOutline(rigBuildEdits& canvas, QWidget* parent = nullptr);

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;
    void outlineVisibilityChanged(const outlineItem& item) override;

signals:
    void userSelectionChanged();

protected:
    void outlineSelectionDidChange() override { emit userSelectionChanged(); }

private:
    rigBuildEdits& canvas;
};

class BoneBoneView : public QWidget {
    Q_OBJECT
public:
    // The rig template window it opens imports through the undo.
    BoneBoneView(rigBuildSelection& selection, rigBuildEdits& canvas, projectUndo& undo, QWidget* parent = nullptr);
    ~BoneBoneView() override;

    void refreshUI();
    // Rebuilds the rows and the region chooser, then follows the canvas's selected bone.
    void reloadData();
    // Only in the rig-building mode: selects the row of the canvas's selected bone.
    void updateSelectedBone();
    // "All Regions" and the rig's regions, keeping the chosen entry while the rig has it.
    void reloadBoneRegionCombo();
    void enableRegionCreateCombo(bool flag);
    // Removes the canvas's selected bone (the canvas pushes an undo state first).
    void removeClick();
    void rigTemplateClick();

    rigBuildBonesOutline* getOutlineView() const { return outline_view; }
    QComboBox* getBoneRegionCreateCombo() const { return bone_region_create_combo; }
    QPushButton* getRemoveButton() const { return remove_btn; }
    QPushButton* getRigTemplateButton() const { return rig_template_btn; }
    RigTemplateViewController* getRigTemplateController() const { return rig_template_controller; }

private:
    void outlineSelectionDidChange();
    void comboSelectionDidChange(int index);

    rigBuildSelection& selection;
    rigBuildEdits& canvas;
    projectUndo& undo;
    QSplitter* split_view = nullptr;
    rigBuildBonesOutline* outline_view = nullptr;
    QLabel* bone_region_create_text = nullptr;
    QComboBox* bone_region_create_combo = nullptr;
    QPushButton* rig_template_btn = nullptr;
    QPushButton* remove_btn = nullptr;
    // The window of the last Run Rig Template click, replaced by the next.
    RigTemplateViewController* rig_template_controller = nullptr;
};

class rigBuildRegionsOutline : public partsOutlineView {
    Q_OBJECT
public:
    explicit rigBuildRegionsOutline(rigBuildEdits& canvas, QWidget* parent = nullptr);

    std::vector<outlineItem> loadOutlineItems() override;
    std::string outlineCellText(const outlineItem& item, const std::string& column) override;
    void outlineCellEdited(const outlineItem& item, const std::string& column,
                           const std::string& typed) override;
    void outlineVisibilityChanged(const outlineItem& item) override;
    // Row indexes (engine order) of the selection, ascending.
    std::vector<int> selectedRowIndexes() const;

signals:
    void userSelectionChanged();

protected:
    void outlineSelectionDidChange() override { emit userSelectionChanged(); }

private:
    rigBuildEdits& canvas;
};

class BoneRegionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;

    BoneRegionView(rigBuildSelection& selection, rigBuildEdits& canvas, QWidget* parent = nullptr);
    ~BoneRegionView() override;

    void refreshUI();
    void updateSplitView();
    void reloadData();
    // The canvas's selected region, or its group, becomes the rows' selection.
    void updateSelectedRegion();

    void removeClick();
    void moveUpClick();
    void moveDownClick();
    void dupClick();
    void transformClick();
    // Asks for one factor and scales every region by it; 0, negative or non-numeric text is
    // refused with a message.
    void globalScaleClick();

    rigBuildRegionsOutline* getOutlineView() const { return outline_view; }
    QPushButton* getRemoveButton() const { return remove_btn; }
    QPushButton* getMoveUpButton() const { return move_up_btn; }
    QPushButton* getMoveDownButton() const { return move_down_btn; }
    QPushButton* getDupButton() const { return dup_btn; }
    QPushButton* getTransformButton() const { return transform_btn; }
    QPushButton* getGlobalScaleButton() const { return global_scale_btn; }
    // Typing dims the regions on the canvas whose names do not hold the text.
    QLineEdit* getNameFilterField() const { return name_filter_field; }
    // The first selected row, -1 for none.
    int selectedRow() const;

private:
    void outlineSelectionDidChange();
    void placeButtons();

    rigBuildSelection& selection;
    rigBuildEdits& canvas;
    QSplitter* split_view = nullptr;
    rigBuildRegionsOutline* outline_view = nullptr;
    QWidget* button_pane = nullptr;
    QPushButton* remove_btn = nullptr;
    QPushButton* move_up_btn = nullptr;
    QPushButton* move_down_btn = nullptr;
    QPushButton* dup_btn = nullptr;
    QPushButton* transform_btn = nullptr;
    QPushButton* global_scale_btn = nullptr;
    QLineEdit* name_filter_field = nullptr;
    bool first_shown = true;
};
