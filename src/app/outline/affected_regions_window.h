#pragma once

// The window in which the user ticks the regions a bone, or the selected group of bones, may
// affect when weights are computed on the rig-building canvas. Each opening starts from the
// choice recorded for the canvas's selected bone (no recorded regions: all ticked); the ticks
// live in the window until Done hands them to the canvas (all ticked is handed over as none,
// meaning every region); Cancel drops them. At least one region stays ticked. Main thread only.

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class rigBuildEdits;
class rigBuildSelection;
class QStandardItemModel;
class QTreeView;

class AffectedRegionsWindowController : public QDialog {
    Q_OBJECT
public:
    struct regionTick {
        std::string key;
        bool active = false;
    };

    AffectedRegionsWindowController(rigBuildSelection& selection, rigBuildEdits& canvas, QWidget* parent = nullptr);

    // reloadData, then the window opens modally.
    void openWindow();
    // No bone group selected on the canvas.
    bool isSingleBoneMode() const;
    void reloadData();
    void commitChanges();
    void closeOutWindow();
    void selectAllClick();
    void selectSingleClick();
    void doneClick();
    void cancelClick();

    const std::vector<regionTick>& getTicks() const { return cached_data; }
    // Ticks or unticks the row as a click on its box does; false when refused.
    bool setTick(int row, bool active);

    QTreeView* regionsOutlineView = nullptr;
    QPushButton* selectAllBtn = nullptr;
    QPushButton* selectSingleBtn = nullptr;
    QPushButton* doneBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

    // However the window closes, the next opening starts from the recorded choice.
    void done(int result) override;

private:
    void showTicks();

    rigBuildSelection& selection;
    rigBuildEdits& canvas;
    QStandardItemModel* regions_model = nullptr;
    std::vector<regionTick> cached_data;
    bool init_data_flag = false;
    bool showing_ticks = false;
};
