// The curve editor's commands on one curve: the single key's value, straight and S-curve
// handles, deleting a key, easing a key range and the expression dialog.

#include "app/animate/anim_ease_window.h"
#include "app/animate/animate_hosts.h"
#include "app/animate/expression_window_controller.h"
#include "app/animate/spline_editor_holder_view.h"
#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_render_view.h"
#include "document/undo_snapshots.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// Shared by the commands that need a key under the current frame; requireSingleKey() puts it below
// each command's own headline.
constexpr const char* kSelectKnotText = "Select a non-tangent knot to perform this operation!";

} // namespace

// Gives nullptr both for a row outside the list and for a row whose interpolator is not a Bezier
// curve, so callers need one test. The -1 that stands for no row may be passed in.
bezierPathSplineInterpolator* SplineEditorHolderView::rowCurve(int32_t row) const
{
    const auto& rows = controls_module->getPanels();
    if (row < 0 || size_t(row) >= rows.size()) return nullptr;
    return dynamic_cast<bezierPathSplineInterpolator*>(rows[size_t(row)]->getInterpolator());
}

// Works out which row, frame and knot the value controls stand for. The three indices are cleared
// first, so an early return leaves no index from the previous selection. The controls show only
// when the module reports exactly one value; single_knot_index stays -1 when that frame holds no
// key.
void SplineEditorHolderView::processValueDisplay()
{
    single_val_index = single_editor_index = single_knot_index = -1;
    const int count = controls_module->processValueDisplay();
    if (count != 1) {
        showValueControls(false);
        return;
    }
    single_val_index = controls_module->singleValueFrame;
    single_editor_index = controls_module->singleValuePanel;
    showValueControls(true);
    bezierPathSplineInterpolator* bezier = rowCurve(single_editor_index);
    if (!bezier) return;
    const std::vector<glm::vec2>& points = bezier->getPoints();
    valueTextField->setText("No Key");
    // Handle points share the list with keys, so a handle that happens to lie on the frame must
    // not be taken for one. The frame is whole and the point's x a float, hence the small
    // tolerance.
    for (size_t j = 0; j < points.size(); ++j)
        if (std::abs(points[j].x - float(single_val_index)) < 0.0001f &&
            bezierPathSplineInterpolator::isKeyPointIndex(int(j))) {
            single_knot_index = int32_t(j);
            valueTextField->setText(QString::asprintf("%.2f", points[j].y));
            return;
        }
}

void SplineEditorHolderView::keyClick()
{
    if (disable_view || single_editor_index < 0) return;
    bezierPathSplineInterpolator* bezier = rowCurve(single_editor_index);
    if (!bezier) return;
    const std::vector<glm::vec2>& points = bezier->getPoints();
    // With no key at the frame the prompt starts from the curve's first point, or from 0.00 when
    // the curve has no points.
    const size_t index = single_knot_index < 0 ? 0 : size_t(single_knot_index);
    tvk::ui_bridge::alertRequest request;
    request.message = "Enter Key Value:";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = QString::asprintf("%.2f", index < points.size() ? points[index].y : 0.0f).toStdString();
    // The answer 0 is the first button, OK; any other answer leaves the curve alone. The typed
    // text comes back in request.fieldText.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    bool ok = false;
    const float entered = QString::fromStdString(request.fieldText).toFloat(&ok);
    // Text that is no number keys nothing.
    if (ok && std::isfinite(entered)) setKeyValue(entered);
}

// Keys the selected frame, whether or not it already has a key. Rounding touches only the text
// shown: 1.239 is stored as given and reads 1.24. The closing processValueDisplay() looks up the
// knot again, since a new key changes the point indices.
void SplineEditorHolderView::setKeyValue(float value)
{
    bezierPathSplineInterpolator* bezier = rowCurve(single_editor_index);
    if (!bezier || single_val_index < 0) return;
    const int32_t frame = single_val_index;
    auto key = [&] {
        // The snapshot has to come before setKey(), or undo would return to the curve with the new
        // value already in it.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        bezier->setKey(float(frame), value);
    };
    RigRenderView* canvas = host.canvas();
    // A false answer from the canvas is taken to mean that the work was not run, so it is run
    // directly here. The other edits in this group use the same pattern.
    if (!canvas || !canvas->runUnderDrawLock(key)) key();
    valueTextField->setText(QString::asprintf("%.2f", value));
    askForBake();
    refreshEditorViews();
    processValueDisplay();
}

// Returns true without a dialog when a row and a key are both picked. Otherwise it shows the
// warning and returns false, so callers can simply leave.
bool SplineEditorHolderView::requireSingleKey(const char* message)
{
    if (single_editor_index >= 0 && single_knot_index >= 0) return true;
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::warning;
    request.message = message;
    request.informativeText = kSelectKnotText;
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
    return false;
}

void SplineEditorHolderView::linearClick()
{
    if (!requireSingleKey("Cannot convert to Linear Curve")) return;
    QMenu menu("Linear Curve", this);
    menu.setObjectName("linearMenu");
    menu.addAction("Set Left of Knot to Linear", this, [this] { linearLeftClick(); });
    menu.addAction("Set Right of Knot to Linear", this, [this] { linearRightClick(); });
    menu.addAction("Set All Knots to Linear", this, [this] { linearAllClick(); });
    // exec() waits for the choice, which keeps the menu on the stack alive while its action runs.
    menu.exec(linearBtn->mapToGlobal(QPoint(0, linearBtn->height())));
}

void SplineEditorHolderView::scurveClick()
{
    if (!requireSingleKey("Cannot convert to S-Curve")) return;
    QMenu menu("S-Curve", this);
    menu.setObjectName("scurveMenu");
    menu.addAction("Set Left of Knot to S-Curve", this, [this] { scurveLeftClick(); });
    menu.addAction("Set Right of Knot to S-Curve", this, [this] { scurveRightClick(); });
    menu.addAction("Set All Knots to S-Curve", this, [this] { scurveAllClick(); });
    menu.exec(scurveBtn->mapToGlobal(QPoint(0, scurveBtn->height())));
}

// Unlike the two button menus this one gives no warning: without a single key the right click does
// nothing.
void SplineEditorHolderView::showCurveMenu(QPoint globalAt)
{
    if (disable_view || single_editor_index < 0 || single_knot_index < 0) return;
    curve_menu->popup(globalAt);
}

// The common path of the six handle commands: the canvas's lock, then draw_lock, then the
// snapshot, the change and the rebuild. Keep that lock order in new edits, since taking the two
// the other way round could deadlock. The callback receives a point index, not a key number.
void SplineEditorHolderView::runHandleCommand(
    const std::function<void(bezierPathSplineInterpolator&, int keyIndex)>& change)
{
    // Checked again although the menus were gated, because popup() returns at once and playback or
    // a new selection may come before the choice.
    if (disable_view || single_editor_index < 0 || single_knot_index < 0) return;
    auto work = [&] {
        std::lock_guard<std::mutex> lock(draw_lock);
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        if (bezierPathSplineInterpolator* bezier = rowCurve(single_editor_index)) {
            change(*bezier, single_knot_index);
            bezier->rebuildCurve();
        }
    };
    RigRenderView* canvas = host.canvas();
    if (!canvas || !canvas->runUnderDrawLock(work)) work();
    askForBake();
}

void SplineEditorHolderView::linearLeftClick()
{
    // The flag names the side of the knot: true is the segment on its left, false the one on its
    // right.
    runHandleCommand([](bezierPathSplineInterpolator& c, int k) { c.makeSegmentLinear(k, true); });
}

void SplineEditorHolderView::linearRightClick()
{
    runHandleCommand([](bezierPathSplineInterpolator& c, int k) { c.makeSegmentLinear(k, false); });
}

void SplineEditorHolderView::linearAllClick()
{
    runHandleCommand([](bezierPathSplineInterpolator& c, int) {
        // Each segment is reached once, from the key at its left end. Four keys give keys 0, 1 and
        // 2, so three segments; a curve with one key or none is left as it is.
        for (int key = 0; key + 1 < c.getKeyCount(); ++key)
            c.makeSegmentLinear(bezierPathSplineInterpolator::keyToPointIndex(key), false);
    });
}

void SplineEditorHolderView::scurveLeftClick()
{
    runHandleCommand([](bezierPathSplineInterpolator& c, int k) { c.makeSegmentEased(k, true); });
}

void SplineEditorHolderView::scurveRightClick()
{
    runHandleCommand([](bezierPathSplineInterpolator& c, int k) { c.makeSegmentEased(k, false); });
}

void SplineEditorHolderView::scurveAllClick()
{
    runHandleCommand([](bezierPathSplineInterpolator& c, int) {
        // The last key is left out because no segment starts there; keyToPointIndex() turns the
        // key number into the point index that the call takes.
        for (int key = 0; key + 1 < c.getKeyCount(); ++key)
            c.makeSegmentEased(bezierPathSplineInterpolator::keyToPointIndex(key), false);
    });
}

void SplineEditorHolderView::removeClick()
{
    if (disable_view) return;
    RigRenderView* canvas = host.canvas();
    auto work = [this] { removeSelectedKnot(); };
    if (!canvas || !canvas->runUnderDrawLock(work)) work();
}

// Reached from removeClick(), under the canvas's lock when there is one. The snapshot is taken
// before the attempt and dropped again if the curve refuses to remove the key.
void SplineEditorHolderView::removeSelectedKnot()
{
    if (single_editor_index < 0 || single_knot_index < 0) return;
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        if (bezierPathSplineInterpolator* bezier = rowCurve(single_editor_index)) {
            removed = bezier->removeKey(single_knot_index, false);
            if (removed) {
                bezier->rebuildCurve();
                // The selection was made on the points as they were before the removal, so it goes
                // with the key.
                controls_module->getPanels()[size_t(single_editor_index)]->clearSelectedPoints();
            }
        }
        // Nothing removed leaves no undo step.
        if (!removed) engine_state::discardLastUndoState(engine_state::UNDO_ANIMATION);
    }
    if (removed) {
        valueTextField->setText("No Key");
        // Only the knot is forgotten. The row and frame stay picked, so the key button can set a
        // new key at the same place.
        single_knot_index = -1;
        askForBake();
    }
    refreshEditorViews();
}

// The first row with selected points decides; later rows are not looked at. A row that is no
// Bezier curve or a range that is too short ends the search and leads to the hint.
void SplineEditorHolderView::easeClick()
{
    if (disable_view) return;
    for (const auto& row : controls_module->getPanels()) {
        if (row->getSelectedPoints().empty()) continue;
        auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(row->getInterpolator());
        if (!bezier) break;
        const auto [first, last] = bezier->selectionKeyRange(row->getSelectedPoints());
        // The range is in point indices, as the getPoints() lookups below show, not in key
        // numbers.
        if (last - first < 2) break;
        auto* ease = host.dialogOf<AnimEaseGLViewController>("AnimEaseGLViewController");
        if (!ease) return;
        ease->setSplineInterp(bezier);
        ease->setSplineStart(bezier->getPoints()[size_t(first)]);
        ease->setSplineEnd(bezier->getPoints()[size_t(last)]);
        // The curve and both end points are handed over before the session starts.
        ease->startSession();
        ease->runModal();
        return;
    }
    controls_module->setHintText("At least 2 Key Knots need to be selected!");
    // Starting a timer that is already running restarts it, so a repeated hint gets its full time.
    hint_timer->start();
    refreshEditorViews();
}

// Takes the row's interpolator as it is instead of going through rowCurve(), so the expression
// dialog is not limited to Bezier curves.
void SplineEditorHolderView::calcClick()
{
    if (disable_view || single_editor_index < 0) return;
    const auto& rows = controls_module->getPanels();
    if (size_t(single_editor_index) >= rows.size()) return;
    auto* expression = host.dialogOf<ExpressionWindowController>("ExpressionWindowController");
    if (!expression) return;
    const WinSplineKnots& row = *rows[size_t(single_editor_index)];
    expression->setInterp(row.getInterpolator(), row.getMotorName() + "/" + row.getPropertyName());
    expression->updateUI();
    expression->open();
}
