#pragma once

// The "Keys/Knots" page of the timeline: one key row (WinSplineKnots) per curve of the motors
// handed to it, under a frame-number header with a marker at the current frame, with zoom and
// scrollers. A press in the header moves the current frame; clicks and rubber bands choose
// cells, a drag of chosen cells shifts their keys, a drag of the retime markers rescales their
// timing, and the toolbar removes, copies, cuts, pastes, shifts, retimes and keys them. With one
// cell chosen the value area shows the key there and the key button sets it. Every edit of a
// curve takes one undo snapshot and asks the canvas to bake again.
//
// Rows hold borrowed curve and motor pointers. Before each draw and each mouse event the page
// checks that every row's motor is still a live motor of the clip holding that curve; rows of
// motors that went away (undo, clip switch, motor removal) are rebuilt against the motors found
// again by group and name (or id), and dropped when none is. Main thread; notification handlers
// posted elsewhere hop to it.

#include "render/ui/nano_vg_view.h"
#include "state/knot_editing.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class FrameLineView;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QTimer;
class QToolButton;
class WinSplineKnots;
class interpolatorManager;
class animatePageHost;

// Builds the key rows for the motors, in order, each motor's curves in name order (key-cell
// mode, or curve mode for the curve editor), stacked upward from 20; rows of one motor share a
// grey that alternates per motor.
namespace AppSideUtil {
void createCurvePanels(const std::vector<interpolatorManager*>& motors,
                       std::vector<std::unique_ptr<WinSplineKnots>>& rows, bool curveMode = false);
// The group word of the motor's class ("BonesMotor", "DeformMotor", ...); empty for others.
std::string getMotorGroupWord(interpolatorManager* motor);
// The name its rows show and are found again by: the motor's own, or a particle curve's
// "Particle_" value name.
std::string motorNameOf(interpolatorManager* motor);
} // namespace AppSideUtil

class KnotEditorHolderView : public QWidget {
    Q_OBJECT
public:
    // The time scroll bar holds 0..1 in these steps.
    static constexpr int kScrollSteps = 10000;

    explicit KnotEditorHolderView(animatePageHost& host, QWidget* parent = nullptr);
    ~KnotEditorHolderView() override;

    // False, changing nothing, when the motor is shown already; callers follow true with
    // createEditorViews.
    bool addInterpolateManager(interpolatorManager* motor);
    void createEditorViews();
    void removeEditorViews();
    void clearInterpolateManagers();
    // clearInterpolateManagers, a redraw and an empty knot clipboard.
    void clearAll();
    // The rows rebuilt against the clip's live motors, found again by group and name, or id;
    // the highlighted motor's rows stay highlighted.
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
    // Keys a value: typed for a key curve, picked for a stepped one (a sound from the sound
    // assets, a sprite from the sprite sheet).
    void keyClick();
    void setKeyValueKnotFromInput(float value);
    // The expression dialog on the chosen cell's curve.
    void calcClick();
    // What the chosen cell's value does for its motor, in an alert.
    void valueTipsClick();

    // The chosen keys as records: each key or stepped value, and the two handles after a key
    // that has a following segment. Rebuilt at every change of the choice.
    const std::vector<tvk::engine_state::knotRecord>& getSelectedKnotCopyData() const { return selected_knot_copy_data; }
    // The earliest chosen frame (keyed or not), else the range's start: where a paste proposes.
    int32_t getSelectMinTime() const { return select_min_time; }
    bool canDoCopyAndCut() const { return !selected_knot_copy_data.empty(); }
    bool canDoPaste() const;
    bool hasSelectedKnots() const { return !selected_knot_copy_data.empty(); }
    void selectKnotsAtCurFrame();
    // Removes the chosen keys and values in one undo step; none removed leaves no step.
    // Without keepLastPoint a curve's only key goes too, leaving the curve empty. Answers the
    // number of keys removed.
    int removeSelectedKnot(bool keepLastPoint);
    // removeSelectedKnot while the remove button is enabled. It, the cut and the paste say in
    // the status bar how many keys they took or put.
    void tryRemoveSelectedKnot();
    void copyClick();
    void cutClick();
    // Asks for the frame, proposing the earliest chosen one, and pastes there.
    void pasteClick();
    void pasteAtTime(int32_t frame);
    void shiftClick();
    // Asks for the number of frames, proposing frames; the choice is dropped either way.
    void startShift(int32_t frames);
    void retimeClick();
    // Scales the chosen keys' timing about the earliest chosen key, or the latest.
    void startRetime(float scale, bool scaleFromEnd);
    // Keys every curve of the selected bones' motors at the current frame (bones mode).
    void breakDownClick();
    // Pops up the clear menu under its button.
    void clearClick();
    // Drops the rows of the highlighted motor, keeping the other motors shown.
    void clearSelectInterps();

    // The highlighted motor's name; empty when none is.
    std::string getHighlightedMotorName() const;

    NanoVGView* gl_view = nullptr;
    QScrollBar* horizontal_scroller = nullptr;
    QScrollBar* vertical_scroller = nullptr;
    QSlider* zoom_slider = nullptr;
    QLabel* zoom_up_icon = nullptr;
    QLabel* zoom_down_icon = nullptr;
    QToolButton* clear_btn = nullptr;
    QToolButton* remove_btn = nullptr;
    QToolButton* copyBtn = nullptr;
    QToolButton* cutBtn = nullptr;
    QToolButton* pasteBtn = nullptr;
    QToolButton* shiftBtn = nullptr;
    QToolButton* retimeBtn = nullptr;
    QToolButton* focusBtn = nullptr;
    QToolButton* breakdownBtn = nullptr;
    QMenu* clear_menu = nullptr;
    QLabel* valueLabel = nullptr;
    QLineEdit* valueTextField = nullptr;
    QToolButton* keyBtn = nullptr;
    QToolButton* calcBtn = nullptr;
    QToolButton* valueTipsBtn = nullptr;
    FrameLineView* frame_line_view = nullptr;

    // Drawing, as the surface asks (its GL context current).
    void redraw();

    // The shown motors that are still live, and those gone found again by their rows' group
    // and name (or id), in their order; motors gone without a match are left out.
    std::vector<interpolatorManager*> refindManagers() const;

signals:
    // The motors shown or the highlighted one changed, so the curve editor can follow.
    void shownMotorsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class renderSource;
    // What a press started: the drag timer and pointer moves carry it on.
    enum class dragWork { none, selection, scale };

    void createToolbar();
    // The toolbar's buttons in their order, the focus button among them.
    std::vector<QToolButton*> toolbarButtons() const;
    void zoomChange();
    void trackKnob();
    // The displacements the rows may take (lowest, highest); the scroller runs over them from
    // the top of the row stack down.
    std::pair<float, float> vertScrollLimits() const;
    // The scroller's range, page and step for the rows and the surface as they are now,
    // keeping the rows' place where it can.
    void updateVertScrollRange();
    void updateVertScroll();
    // The motor's rows scrolled wholly into view where they fit, else their top rows.
    void scrollRowsIntoView(const std::string& motorName);
    void setEditorsWithZoomAndScroll();
    // A range not shown before opens whole: the zoom is lowered until its frames fit beside the
    // row labels. A range already fitted keeps the zoom the user chose.
    void fitZoomToNewRange();
    void showValueControls(bool flag);
    // The row of the single chosen cell, its rows made live; null when none is chosen or the
    // page is disabled.
    const WinSplineKnots* singleChosenRow();
    static std::string propertyHelp(const WinSplineKnots& row);
    // The sound assets run as a picker; Set keys the picked sound at the chosen frame.
    void showSoundAssetWindow();
    // The sprite sheet opened on the chosen frame; Set keys the row's UV swap motor.
    void showSpriteSwapWindow();
    // The chosen cell's stepped curve, when it still has that tag, set to the value in one
    // undo step, then baked.
    void setFixedValueFromPicker(int32_t curveTag, int value);
    // The value area for the single chosen cell, if there is one.
    void showSingleValue();
    void drawFramesUI(float width, float height);
    void drawFrameLineView(float width, float height);
    // True when every row's motor is a live motor holding the row's curve.
    bool rowsAreLive() const;
    // Resyncs when rowsAreLive fails; then the rows may be used.
    void ensureLiveRows();
    void observeNotifications();
    float surfaceHeight() const;

    // Mouse, in surface points (y up).
    void mouseDown(glm::vec2 p, bool toggle);
    void mouseMoveTo(glm::vec2 p);
    void mouseUp();
    void startDrag(dragWork work);
    void endSelectionTimer();
    void processMouseSelection();
    void processMouseScale();
    // The header sets the current frame from a press or drag at p.
    bool doTimeSelect(glm::vec2 p);
    // The frame whose cell column holds p.x; both edges count, the left cell first.
    std::optional<int32_t> getMouseOnTime(glm::vec2 p) const;
    bool trySelectMotorFromEditorView(size_t index);
    void setEditorShiftVis(bool visible, int32_t frame, bool isStart);
    void clearMarkersSelection();
    void buildSelectedKnotsData();
    // One record per row with a chosen cell: where a paste goes.
    std::vector<tvk::engine_state::knotRecord> getImmediateSelectedKnotsData() const;
    void setClipboardButtonsEnable();
    // The value area and the buttons, after an edit.
    void updateUIControls();
    // A value sheet: the message and the proposed text; the typed text on OK.
    std::optional<std::string> runValueSheet(const std::string& message, const std::string& text);
    // Runs the curve edit under the canvas's draw lock, then asks for a bake and a redraw.
    void editCurves(const std::function<void()>& work);
    // Tells the user a shift or retime was refused; nothing changed.
    void reportRefusedMove();

    std::shared_ptr<renderSource> source;
    std::vector<std::unique_ptr<WinSplineKnots>> editor_views;
    std::vector<interpolatorManager*> interpolate_managers;
    // The picked motor, whose rows stay highlighted when the rows are made anew; none before
    // a pick (a motor's name may be empty).
    std::optional<std::string> highlighted_motor;
    std::pair<int32_t, int32_t> fitted_range{0, -1};
    std::vector<tvk::engine_state::knotRecord> selected_knot_copy_data;
    std::mutex draw_lock;
    bool disable_view = false;
    float vert_scroll_displace = 0.0f;
    float save_vert_scroll_displace = 0.0f;
    int32_t single_editor_index = -1;
    int32_t single_val_index = -1;
    int32_t single_knot_index = -1;
    int32_t select_min_time = -1;
    bool redraw_queued = false;

    QTimer* selection_timer = nullptr;
    dragWork drag_work = dragWork::none;
    bool mouse_started_selection = false;
    bool mouse_started_shifting = false;
    bool did_tap_scale_start_marker = false;
    bool did_tap_scale_end_marker = false;
    int32_t mouse_start_shift_time = 0;
    int32_t mouse_end_shift_time = 0;
    int32_t orig_start_marker_index = -1;
    int32_t orig_end_marker_index = -1;
    int32_t move_start_marker_index = -1;
    int32_t move_end_marker_index = -1;
    glm::vec2 mouse_down_pt{0.0f};
    // The pointer's last place during a press, which the drag timer reads.
    glm::vec2 mouse_to_pt{0.0f};
    animatePageHost& host;
};
