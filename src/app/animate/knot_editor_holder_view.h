#pragma once

// The "Keys/Knots" page of the timeline: one key row (WinSplineKnots) per curve of the motors
// handed to it, under a frame-number header with a marker at the current frame, with zoom and
// scrollers. A press in the header moves the current frame; a click on a cell chooses it, and
// with one cell chosen the value area shows the key there and the key button sets it.
//
// Rows hold borrowed curve and motor pointers. Before each draw and each mouse event the page
// checks that every row's motor is still a live motor of the clip holding that curve; rows of
// motors that went away (undo, clip switch, motor removal) are rebuilt against the motors found
// again by group and name (or id), and dropped when none is. Main thread; notification handlers
// posted elsewhere hop to it.

#include "render/ui/nano_vg_view.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class FrameLineView;
class QLabel;
class QLineEdit;
class QScrollBar;
class QSlider;
class QToolButton;
class WinSplineKnots;
class interpolatorManager;

// Builds the key rows for the motors, in order, each motor's curves in name order (key-cell
// mode), stacked upward from 20; rows of one motor share a grey that alternates per motor.
namespace AppSideUtil {
void createCurvePanels(const std::vector<interpolatorManager*>& motors,
                       std::vector<std::unique_ptr<WinSplineKnots>>& rows);
// The group word of the motor's class ("BonesMotor", "DeformMotor", ...); empty for others.
std::string getMotorGroupWord(interpolatorManager* motor);
} // namespace AppSideUtil

class KnotEditorHolderView : public QWidget {
    Q_OBJECT
public:
    explicit KnotEditorHolderView(QWidget* parent = nullptr);
    ~KnotEditorHolderView() override;

    // False, changing nothing, when the motor is shown already; callers follow true with
    // createEditorViews.
    bool addInterpolateManager(interpolatorManager* motor);
    void createEditorViews();
    void removeEditorViews();
    void clearInterpolateManagers();
    // clearInterpolateManagers, a redraw and an empty knot clipboard.
    void clearAll();
    // The rows rebuilt against the clip's live motors, found again by group and name, or id.
    void resyncEditorViews();
    void highlightSelectedMotor(const std::string& name);
    // Asks for a redraw on the main thread.
    void refreshEditorViews();
    void refreshUI();
    void disableView(bool flag);
    bool getDisableView() const { return disable_view; }
    void scrollToCurrentTime();

    // Cell width: the zoom value + 5.
    float getRealZoomValue() const;
    float getVertScrollDisplace() const { return vert_scroll_displace; }
    const std::vector<std::unique_ptr<WinSplineKnots>>& getEditorViews() const { return editor_views; }
    const std::vector<interpolatorManager*>& getInterpolateManagers() const { return interpolate_managers; }
    // Row, frame and point index of the single chosen cell; -1 when unset.
    int32_t getSingleEditorIndex() const { return single_editor_index; }
    int32_t getSingleValIndex() const { return single_val_index; }

    // Value area: the key of the single chosen cell, and keying it.
    void processValueDisplay();
    void keyClick();
    void setKeyValueKnotFromInput(float value);

    NanoVGView* gl_view = nullptr;
    QScrollBar* horizontal_scroller = nullptr;
    QScrollBar* vertical_scroller = nullptr;
    QSlider* zoom_slider = nullptr;
    QToolButton* focusBtn = nullptr;
    QLabel* valueLabel = nullptr;
    QLineEdit* valueTextField = nullptr;
    QToolButton* keyBtn = nullptr;
    FrameLineView* frame_line_view = nullptr;

    // Drawing, as the surface asks (its GL context current).
    void redraw();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class renderSource;

    void zoomChange();
    void trackKnob();
    void updateVertScroll();
    void setEditorsWithZoomAndScroll();
    void showValueControls(bool flag);
    void drawFramesUI(float width, float height);
    void drawFrameLineView(float width, float height);
    // The header sets the current frame from a press or drag at p (surface points, y up).
    bool doTimeSelect(glm::vec2 p);
    void mousePress(glm::vec2 p, bool toggle);
    void mouseDrag(glm::vec2 p);
    void mouseRelease();
    // True when every row's motor is a live motor holding the row's curve.
    bool rowsAreLive() const;
    // The shown motors that are still live, and those gone found again by their rows' group
    // and name (or id), in their order; motors gone without a match are left out.
    std::vector<interpolatorManager*> refindManagers() const;
    // Resyncs when rowsAreLive fails; then the rows may be used.
    void ensureLiveRows();
    void observeNotifications();
    float surfaceHeight() const;

    std::shared_ptr<renderSource> source;
    std::vector<std::unique_ptr<WinSplineKnots>> editor_views;
    std::vector<interpolatorManager*> interpolate_managers;
    std::mutex draw_lock;
    bool disable_view = false;
    bool header_drag = false;
    float vert_scroll_displace = 0.0f;
    int32_t single_editor_index = -1;
    int32_t single_val_index = -1;
    int32_t single_knot_index = -1;
    bool redraw_queued = false;
};
