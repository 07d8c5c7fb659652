#pragma once

// The "Spline" page of the timeline: the curve editor. It shows one curve row per property of
// the motors handed to it (all stacked, or only the focused curve), under a frame ruler with the
// current-frame marker, with zoom, row-size and scroll controls, the curve tool buttons (hide,
// delete key, linear, S-curve, ease), a value field with key and expression buttons, and the
// "Mode:" and "Filter:" boxes. Presses, drags and releases on the rows select, move and scale
// points and shift or retime keys through its controls module; a press in the ruler scrubs the
// current frame. Every press takes one animation undo snapshot, dropped again when the press
// changed nothing; a change asks the canvas to bake again.
//
// The rows borrow their curves and motors: the page rebuilds them against the clip's motors on
// a resync and is disabled while the canvas bakes or plays. Main thread; notification handlers
// posted elsewhere hop to it.

#include "render/ui/nano_vg_view.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <glm/vec2.hpp>

class FrameLineView;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QToolButton;
class WinSplineControlsModule;
class WinSplineKnots;
class bezierPathSplineInterpolator;
class interpolatorManager;
class animatePageHost;

class SplineEditorHolderView : public QWidget {
    Q_OBJECT
public:
    explicit SplineEditorHolderView(animatePageHost& host, QWidget* parent = nullptr);
    ~SplineEditorHolderView() override;

    // Clears the rows and hides the controls.
    void clearInterpolateManagers();
    // False when the motor is shown already; callers follow true with createEditorViews.
    bool addInterpolateManager(interpolatorManager* motor);
    void createEditorViews();
    void removeEditorViews();
    void highlightSelectedMotor(const std::string& name);
    // Asks for a redraw on the main thread.
    void refreshEditorViews();
    void disableView(bool flag);
    bool getDisableView() const { return disable_view; }
    void saveFocusData();
    WinSplineControlsModule* controlsModule() const { return controls_module.get(); }
    // Ends a curve edit: keeps the press's undo snapshot and asks for a bake when a curve
    // changed, else drops the snapshot.
    void finishCurveEdit();
    // The rows rebuilt against the active clip's motors, found again by group and name.
    void resyncEditorViews();
    // Clears the rows, keeping the controls shown.
    void clearClick();
    void refreshUI();

    // Pixels per frame: 15 to 90 over the zoom slider.
    float getRealZoomValue() const;
    void updateScaleHeight();
    void updateVertScroll();

    // ---- Curve commands ----
    void processValueDisplay();
    void keyClick();
    // Sets the key at the single chosen frame to the value, in one undo step.
    void setKeyValue(float value);
    void linearClick();
    void scurveClick();
    // The handle commands on the single chosen key: the segment before it, after it, or all.
    void linearLeftClick();
    void linearRightClick();
    void linearAllClick();
    void scurveLeftClick();
    void scurveRightClick();
    void scurveAllClick();
    void removeClick();
    void removeSelectedKnot();
    void easeClick();
    void calcClick();
    int32_t getSingleValIndex() const { return single_val_index; }
    int32_t getSingleEditorIndex() const { return single_editor_index; }
    int32_t getSingleKnotIndex() const { return single_knot_index; }
    // The menu a right press opens, with the six handle commands.
    QMenu* curveMenu() const { return curve_menu; }

    NanoVGView* gl_view = nullptr;
    QScrollBar* horizontal_scroller = nullptr;
    QScrollBar* vertical_scroller = nullptr;
    QSlider* zoom_slider = nullptr;
    QSlider* size_slider = nullptr;
    QLabel* zoom_up_icon = nullptr;
    QLabel* zoom_down_icon = nullptr;
    QLabel* size_up_icon = nullptr;
    QLabel* size_down_icon = nullptr;
    QToolButton* clear_btn = nullptr;
    QToolButton* remove_btn = nullptr;
    QToolButton* linearBtn = nullptr;
    QToolButton* scurveBtn = nullptr;
    QToolButton* easeBtn = nullptr;
    QLabel* valueLabel = nullptr;
    QLineEdit* valueTextField = nullptr;
    QToolButton* keyBtn = nullptr;
    QToolButton* calcBtn = nullptr;
    QToolButton* valueTipsBtn = nullptr;
    QLabel* viewModeLabel = nullptr;
    QComboBox* viewModeCombo = nullptr;
    QLabel* focusPropLabel = nullptr;
    QComboBox* focusPropertyCombo = nullptr;
    FrameLineView* frame_line_view = nullptr;

    // Drawing, as the surface asks (its GL context current).
    void redraw();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class renderSource;

    void createControls();
    std::vector<QToolButton*> toolButtons() const;
    // The buttons that playback disables.
    std::vector<QToolButton*> lockedButtons() const;
    void observeNotifications();
    void showValueControls(bool flag);
    void setEditorsWithZoomAndScroll();
    void zoomChange();
    void trackKnob();
    void reloadFocusCombo();
    void onViewComboClick();
    void onFocusPropertyComboClick();
    void didUpdateValues();

    // Mouse, in surface points (y up).
    void mouseDown(glm::vec2 p, Qt::KeyboardModifiers modifiers);
    void mouseDragTo(glm::vec2 p, Qt::KeyboardModifiers modifiers);
    void mouseUp(glm::vec2 p);
    void doTimeSelect(glm::vec2 p);
    void showCurveMenu(QPoint globalAt);

    // The row's bezier curve, or null.
    bezierPathSplineInterpolator* rowCurve(int32_t row) const;
    // Runs a handle command on the single chosen key under the locks, with one undo step.
    void runHandleCommand(const std::function<void(bezierPathSplineInterpolator&, int keyIndex)>& change);
    // A warning alert when no key is chosen; true when one is.
    bool requireSingleKey(const char* message);
    void askForBake();

    std::unique_ptr<WinSplineControlsModule> controls_module;
    std::shared_ptr<renderSource> source;
    // Ends the hint over the rows: the view draws when something changes, so a hint that went
    // with its frames alone could stay for as long as nothing else moved.
    QTimer* hint_timer = nullptr;
    QMenu* curve_menu = nullptr;
    std::mutex draw_lock;
    bool disable_view = false;
    bool should_resync = true;
    bool redraw_queued = false;
    // A press is under way and not finished yet.
    bool press_open = false;
    bool press_in_ruler = false;
    int32_t single_val_index = -1;
    int32_t single_editor_index = -1;
    int32_t single_knot_index = -1;
    glm::vec2 mouse_down_pt{0.0f};
    animatePageHost& host;
};
