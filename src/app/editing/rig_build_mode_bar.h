#pragma once

// The rig-building page's controls above its canvas: the bone mode (regions, bones, test),
// the bone edit tool (add, edit, weight), the region transform tool (move, turn, scale) and
// the weighting tool (brush, auto, smart). Choosing a weighting tool puts a new weighting
// panel in the page's side holder. Main thread.

#include <QWidget>

class BoneRenderView;
class BoneTabHolderView;
class BoneWeightView;
class QButtonGroup;

class rigBuildModeBar : public QWidget {
    Q_OBJECT
public:
    rigBuildModeBar(BoneRenderView* canvas, BoneTabHolderView* holder, QWidget* parent = nullptr);

    // Each as a click on its segment: 1 to 3; 8 to 10; 1 to 3; 11 to 13.
    void setBoneEditMode(int mode);
    void setBoneSubmode(int submode);
    void setTransformMode(int mode);
    // Replaces the weighting panel with a new one for the tool.
    void swapBoneSplitView(int style);
    BoneWeightView* getWeightView() const { return weight_view; }

    QButtonGroup* boneModeControl = nullptr;
    QButtonGroup* boneEditControl = nullptr;
    QButtonGroup* regionTransformControl = nullptr;
    QButtonGroup* weightControl = nullptr;

private:
    QButtonGroup* addSegments(const QStringList& titles, int firstId);
    // Shows the controls that apply to the present modes.
    void updateControls();

    BoneRenderView* canvas;
    BoneTabHolderView* holder;
    BoneWeightView* weight_view = nullptr;
};
