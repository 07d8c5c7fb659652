#pragma once

// The meshing page's bar while the sculpt brush is on: the brush radius, whether it adds grid
// triangles to the region or takes them out, and Finished Sculpting, which adds a region being
// painted as new (when it holds a triangle) and returns the page to its normal state. Main
// thread only.

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class TextureGridRenderView;
class meshingPageHost;
class segmentedControl;

class TextureRegionSculptView : public QWidget {
    Q_OBJECT
public:
    // The slider's range; the brush radius is value / 100 x 0.025 texture units.
    static constexpr int kMinRadius = 30;
    static constexpr int kMaxRadius = 100;

    TextureRegionSculptView(TextureGridRenderView* canvas, meshingPageHost& host, QWidget* parent = nullptr);

    // Every control centred on the bar, at its offset from the top.
    Q_INVOKABLE void placeUI();
    static float brushRadiusOf(int sliderValue) { return float(sliderValue) / 100.0f * 0.025f; }

    QLabel* radiusLabel = nullptr;
    QSlider* radiusSlider = nullptr;
    segmentedControl* sculptModeControl = nullptr;
    QPushButton* doneBtn = nullptr;

public slots:
    void radiusValueChanged();
    void sculptModeClick(int segment);
    void doneBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TextureGridRenderView* canvas;
    meshingPageHost& host;
};
