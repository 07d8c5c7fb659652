#pragma once

// What the rig-building page's mode controls (the bone segments of the main toolbar) set: the
// engine's bone edit mode (regions, bones, test), the canvas's bone tool (add, edit, weight),
// its region transform tool (move, turn, scale) and weighting tool (brush, auto, smart).
// Choosing a weighting tool puts a new weighting panel in the page's side holder. Main thread.

#include <QObject>

class BoneRenderView;
class BoneWeightView;
class holderTabView;
class weightingPanelHost;

class rigBuildModes : public QObject {
    Q_OBJECT
public:
    // The weighting panels are handed the host.
    rigBuildModes(BoneRenderView* canvas, holderTabView* holder, weightingPanelHost& weightingHost,
                  QObject* parent = nullptr);

    // 1 to 3; the bone mode starts with the edit tool.
    void setBoneEditMode(int mode);
    // 8 to 10.
    void setBoneSubmode(int submode);
    // 11 to 13: replaces the weighting panel with a new one for the tool; kNoWeighting
    // removes it.
    static constexpr int kNoWeighting = -1;
    void swapBoneSplitView(int style);
    BoneWeightView* getWeightView() const { return weight_view; }

private:
    BoneRenderView* canvas;
    holderTabView* holder;
    weightingPanelHost& weighting_host;
    BoneWeightView* weight_view = nullptr;
};
