#pragma once

// The weighting panel beside the rig-building canvas: the rig's bone tree above (choosing a
// row chooses the bone to weight) and below it the controls of one weighting tool: the brush
// (its radius, hardness and weight live in the canvas's brush circle), automatic weighting
// along bones, or smart weighting of every bone. It computes nothing: each action goes to the
// canvas, which takes the undo snapshot. A tool switch makes a new panel. Main thread.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class BoneRenderView;
class QLabel;
class QPushButton;
class QSlider;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class meshBone;
class weightingPanelHost;

// One row of the bone outline.
struct boneWeightBoneOutlineData {
    std::string key;
    meshBone* bone = nullptr;
};

class BoneWeightView : public QWidget {
    Q_OBJECT
public:
    enum : int { kManual = 11, kAuto = 12, kSmart = 13 };

    // The affected-regions buttons open the host's window; the status bar says what each
    // weighting command did.
    BoneWeightView(BoneRenderView* canvas, weightingPanelHost& host, QWidget* parent = nullptr);
    ~BoneWeightView() override;

    void createManualWeightControls();
    void createAutoWeightControls();
    void createSmartWeightControls();
    // Lays the controls out and reloads the outline.
    void refreshUI();
    int getMode() const { return mode; }
    // The outline rows, rebuilt by every reload.
    const std::vector<boneWeightBoneOutlineData>& getCachedData() const { return cached_data; }
    // Takes the selection of the canvas's bone.
    void updateSelectedBone();
    void updateAffectedStatus();

    QSplitter* splitView = nullptr;
    QTreeWidget* outlineView = nullptr;
    QWidget* editView = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel *brushSizeLabel = nullptr, *brushSizeValue = nullptr;
    QSlider* brushSizeSlider = nullptr;
    QLabel *brushHardnessLabel = nullptr, *brushHardnessValue = nullptr;
    QSlider* brushHardnessSlider = nullptr;
    QLabel *brushValueLabel = nullptr, *brushValue = nullptr;
    QSlider* brushValueSlider = nullptr;
    QLabel *smoothIterationsLabel = nullptr, *smoothIterationsValue = nullptr;
    QSlider* smoothIterationsSlider = nullptr;
    QLabel *influenceLabel = nullptr, *influenceValue = nullptr;
    QSlider* influenceSlider = nullptr;
    QLabel* smartSmoothIterationsLabel = nullptr;
    QSlider* smartSmoothIterationsSlider = nullptr;
    QPushButton *autoWeightBtn = nullptr, *autoWeightAllBtn = nullptr, *smartWeightAllBtn = nullptr;
    QPushButton* weightSmoothBtn = nullptr;
    QLabel* affectedLabel = nullptr;
    QPushButton* affectedBtn = nullptr;
    QPushButton *groupAffectBtn = nullptr, *cancelGroupAffectBtn = nullptr;
    QPushButton* weightAutoAssignRegionsBtn = nullptr;

    // Slider positions in value units (the sliders step in hundredths).
    static float sliderValue(const QSlider* slider);
    static void setSliderValue(QSlider* slider, float value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initOutlineUI();
    void finishOutlineUI();
    // The split's first sizes, once the panel is shown.
    void sizeSplitOnce();
    QLabel* makeLabel(const QString& text);
    QSlider* makeSlider(float low, float high, float value);
    QPushButton* makeButton(const QString& title);
    void createCommonControls();
    // Frames given as the bottom-up x, y, width, height of the edit view.
    void place(QWidget* control, int x, int y, int width, int height);
    void reloadData();
    void reloadDataWorker();
    void outlineViewSelectionDidChange();
    void updateManualWeightControls();
    void updateAutoWeightControls();
    void weightsAssociationChange();
    void weightGroupBoneSelectionChange();
    void enableMainControls(bool flag);
    void autoWeightClicked();
    void autoRegionAssignClick();
    // Says how many bones the command weighted, or, when none, the reason given.
    void tellWeighted(int bones, const QString& how, const QString& whenNone);
    QTreeWidgetItem* addRows(meshBone* bone, QTreeWidgetItem* parent);

    BoneRenderView* canvas;
    weightingPanelHost& host;
    int mode = kManual;
    std::vector<boneWeightBoneOutlineData> cached_data;
    bool reloading = false;
    bool split_unsized = false;
};
