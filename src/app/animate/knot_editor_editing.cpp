// The editing half of the key editor page: the mouse on the rows, the chosen keys as records,
// the toolbar's remove, copy, cut, paste, shift, retime, breakdown and clear, and the commands
// the Animate menu sends.

#include "app/animate/knot_editor_holder_view.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/playback_view.h"
#include "app/animate/win_spline_knots.h"
#include "app/canvas/rig_modes.h"
#include "app/canvas/rig_render_view.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_keying.h"
#include "motors/framework/mesh_bones_motor.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// A press is the box from the point 0.001 down-left to the point.
constexpr float kPressBox = 0.001f;

// The clip's motors the records name, as the retime and paste look them up.
std::vector<engine_state::namedMotor> recordMotors()
{
    return engine_state::getLiveKnotMotors();
}

// What the status bar says of a command on keys: "Deleted 3 keys".
QString keysMessage(const char* done, int keys)
{
    return QString("%1 %2 key%3").arg(done).arg(keys).arg(keys == 1 ? "" : "s");
}

} // namespace

// ---- The mouse ----

void KnotEditorHolderView::mouseDown(glm::vec2 p, bool toggle)
{
    // The press is tested against the time header, the row labels, the scale markers and the
    // cells, in that order, and the first hit returns. At most one kind of drag therefore starts
    // from a press. The two started flags and the two marker flags record which one, for the drag
    // steps and for mouseUp.
    if (disable_view) return;
    ensureLiveRows();
    mouse_started_shifting = mouse_started_selection = false;
    did_tap_scale_start_marker = did_tap_scale_end_marker = false;
    mouse_to_pt = p;
    // A header press starts a selection drag with neither started flag set. processMouseSelection
    // then falls through to its last branch, which keeps moving the current time with the pointer.
    if (doTimeSelect(p)) {
        startDrag(dragWork::selection);
        return;
    }
    setEditorShiftVis(false, 0, false);
    mouse_down_pt = p;
    const glm::vec2 a = p - glm::vec2(kPressBox), b = p;

    // A label press selects the row's motor and starts no drag.
    for (size_t i = 0; i < editor_views.size(); ++i)
        if (editor_views[i]->hitLabel(a, b, vert_scroll_displace)) {
            trySelectMotorFromEditorView(i);
            return;
        }

    // The moving markers begin where the originals are, so releasing without a move gives a scale
    // of exactly 1.
    move_start_marker_index = orig_start_marker_index;
    move_end_marker_index = orig_end_marker_index;
    // Both flags are overwritten for each row, and the loop stops at the first row that reports a
    // hit, so they hold that row's answer.
    for (const auto& row : editor_views) {
        did_tap_scale_start_marker = row->hitScaleMarker(a, b, true, vert_scroll_displace);
        did_tap_scale_end_marker = row->hitScaleMarker(a, b, false, vert_scroll_displace);
        if (did_tap_scale_start_marker || did_tap_scale_end_marker) {
            startDrag(dragWork::scale);
            refreshEditorViews();
            return;
        }
    }

    if (!toggle) {
        int32_t frame = 0;
        for (const auto& row : editor_views) {
            // Only whether a cell was hit matters here. The frame the shift starts from comes from
            // getMouseOnTime, and is 0 when that finds none.
            if (!row->pickCellFrame(a, b, &frame, false, vert_scroll_displace)) continue;
            mouse_started_shifting = true;
            const int32_t from = getMouseOnTime(p).value_or(0);
            // Start and end begin equal, so a click without a drag shifts by 0 frames and mouseUp
            // opens no sheet.
            mouse_start_shift_time = mouse_end_shift_time = from;
            setEditorShiftVis(true, from, true);
            startDrag(dragWork::selection);
            refreshEditorViews();
            return;
        }
    }

    // Remembers how far the rows were scrolled at the press, so that processMouseSelection can
    // move the box's fixed corner by what has been scrolled since.
    save_vert_scroll_displace = vert_scroll_displace;
    for (const auto& row : editor_views)
        row->clearScaleMarkers();
    // With toggle the rows get false where a plain press passes true, and no drag starts, so
    // mouseUp then takes neither the selection nor the shift branch.
    if (toggle) {
        for (const auto& row : editor_views)
            row->selectCellsInBox(a, b, false, vert_scroll_displace);
        refreshEditorViews();
        return;
    }
    // A click beside every cell clears the choice.
    int touched = 0;
    for (const auto& row : editor_views)
        touched += row->selectCellsInBox(a, b, true, vert_scroll_displace);
    refreshEditorViews();
    // A selection drag starts only if the rows together report at least one touched cell.
    if (touched >= 1) {
        mouse_started_selection = true;
        startDrag(dragWork::selection);
    }
}

void KnotEditorHolderView::mouseMoveTo(glm::vec2 p)
{
    // Stored even when no drag is on. The process methods read the pointer from this member, not
    // from a parameter, so they can also run when the mouse has not moved.
    mouse_to_pt = p;
    if (drag_work == dragWork::selection) processMouseSelection();
    if (drag_work == dragWork::scale) processMouseScale();
}

void KnotEditorHolderView::startDrag(dragWork work)
{
    // The kind of drag and the timer are set together here and reset together in
    // endSelectionTimer.
    drag_work = work;
    selection_timer->start();
}

void KnotEditorHolderView::endSelectionTimer()
{
    // The started flags and the marker flags are left alone, because mouseUp ends the timer first
    // and then acts on them.
    selection_timer->stop();
    drag_work = dragWork::none;
}

void KnotEditorHolderView::processMouseSelection()
{
    // Leaving the full body mode in the middle of a drag ends the drag.
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) {
        endSelectionTimer();
        return;
    }
    if (disable_view) return;
    ensureLiveRows();
    if (mouse_started_selection) {
        // Dragged above or below the page, the rows scroll a row a step to follow.
        const float y = float(gl_view->y()) + surfaceHeight() - mouse_to_pt.y;
        // The pointer's y runs upwards from the surface's bottom, a widget's y downwards from its
        // top, hence the subtraction. With gl_view at 0 and a surface 300 high, a pointer at 320
        // gives y = -20, above the page, and the bar goes back one step.
        const int step = vertical_scroller->singleStep();
        if (y < 0.0f) vertical_scroller->setValue(vertical_scroller->value() - step);
        if (y > float(height())) vertical_scroller->setValue(vertical_scroller->value() + step);
        // The press point travels with the scrolled rows.
        const glm::vec2 a(mouse_down_pt.x, mouse_down_pt.y + vert_scroll_displace - save_vert_scroll_displace);
        // The box is selected anew on each step, from the live pointer to the moved press point. A
        // press at y 200 with the scroll at 40 becomes 220 once the scroll has reached 60. The
        // pointer may be on either side of the press, so the corners come in no fixed order.
        for (const auto& row : editor_views)
            row->selectCellsInBox(mouse_to_pt, a, true, vert_scroll_displace);
    } else if (mouse_started_shifting) {
        // When the pointer is over no frame, the last frame found stays, and a release there
        // shifts by that one.
        if (const std::optional<int32_t> frame = getMouseOnTime(mouse_to_pt)) {
            mouse_end_shift_time = *frame;
            setEditorShiftVis(true, *frame, false);
        }
    } else {
        doTimeSelect(mouse_to_pt);
    }
    refreshEditorViews();
}

void KnotEditorHolderView::processMouseScale()
{
    if (disable_view) return;
    if (!did_tap_scale_start_marker && !did_tap_scale_end_marker) return;
    ensureLiveRows();
    // -1 stands for no cell under the pointer. The first row that finds one decides, and without
    // one the markers stay where they are.
    int32_t frame = -1;
    for (const auto& row : editor_views)
        if (row->pickCellFrame(mouse_to_pt, mouse_to_pt + glm::vec2(0.1f), &frame, true, vert_scroll_displace)) break;
    if (frame < 0) return;
    // A marker never reaches the frame the other one had when the drag began.
    if (did_tap_scale_start_marker && frame < orig_end_marker_index) {
        for (const auto& row : editor_views)
            row->scaleStartFrame = frame;
        // Only the moving copy changes. The original pair stays as it was at the press, since
        // mouseUp needs it as the span to divide by.
        move_start_marker_index = frame;
    } else if (did_tap_scale_end_marker && orig_start_marker_index < frame) {
        for (const auto& row : editor_views)
            row->scaleEndFrame = frame;
        move_end_marker_index = frame;
    }
    refreshEditorViews();
}

void KnotEditorHolderView::mouseUp()
{
    if (disable_view) return;
    // Copied first, because endSelectionTimer resets drag_work and the scale branch below still
    // has to know what kind of drag it was.
    const dragWork ended = drag_work;
    endSelectionTimer();
    ensureLiveRows();
    if (mouse_started_shifting) {
        setEditorShiftVis(false, 0, false);
        if (mouse_end_shift_time != mouse_start_shift_time) {
            // The sheet opens once the release is over.
            const int32_t frames = mouse_end_shift_time - mouse_start_shift_time;
            // The frame count is captured by value, since the members may belong to another press
            // by the time this runs. With this view as the context object, the call is dropped if
            // the view is destroyed first. A drag from frame 12 to frame 20 proposes a shift of 8.
            QTimer::singleShot(0, this, [this, frames] { startShift(frames); });
        }
    }
    if (mouse_started_selection) {
        for (const auto& row : editor_views) {
            row->updateScaleMarkers();
            // The last row with markers sets them.
            if (row->scaleStartFrame >= 0) orig_start_marker_index = row->scaleStartFrame;
            if (row->scaleEndFrame >= 0) orig_end_marker_index = row->scaleEndFrame;
        }
        // The originals were just taken from the new choice, so the moving copies are brought
        // level with them for the next scale drag.
        move_start_marker_index = orig_start_marker_index;
        move_end_marker_index = orig_end_marker_index;
        // Only the first row with chosen cells gets to select its motor, even when the choice
        // spans several rows.
        for (size_t i = 0; i < editor_views.size(); ++i)
            if (!editor_views[i]->getSelectedFrames().empty()) {
                trySelectMotorFromEditorView(i);
                break;
            }
    }
    if (ended == dragWork::scale && (did_tap_scale_start_marker || did_tap_scale_end_marker)) {
        const int32_t span = orig_end_marker_index - orig_start_marker_index;
        // Both markers on one frame leave no span to scale, and the division below would be by
        // zero.
        if (span != 0) {
            // With markers at 10 and 30, dragging the end to 50 gives (50 - 10) / 20 = 2, twice as
            // long. Dragging the start to 20 instead gives (30 - 20) / 20 = 0.5.
            const float scale = float(move_end_marker_index - move_start_marker_index) / float(span);
            // The records have to be rebuilt while the cells are still chosen, because startRetime
            // works from the records and clearMarkersSelection below empties the choice.
            buildSelectedKnotsData();
            // Dragging the start keeps the end in place.
            startRetime(scale, did_tap_scale_start_marker);
        }
        clearMarkersSelection();
    }
    // A later release without its own press must not act on this one's drag.
    mouse_started_selection = mouse_started_shifting = false;
    did_tap_scale_start_marker = did_tap_scale_end_marker = false;
    processValueDisplay();
    setClipboardButtonsEnable();
    refreshEditorViews();
}

bool KnotEditorHolderView::doTimeSelect(glm::vec2 p)
{
    // The header band: the surface's top 15 points and what lies above.
    const float top = surfaceHeight() - 15.0f;
    // For a surface 300 high the band runs from 285 to 335, so a pointer a little above the
    // surface still sets the time.
    if (p.y < top || p.y > top + 50.0f) return false;
    const std::optional<int32_t> frame = getMouseOnTime(p);
    // Over the band but over no frame, the press is not used up, and mouseDown goes on to its
    // other tests.
    if (!frame) return false;
    if (PlaybackView* bar = host.playbackBar()) bar->setTime(*frame);
    return true;
}

std::optional<int32_t> KnotEditorHolderView::getMouseOnTime(glm::vec2 p) const
{
    // The first row stands for all of them: its cells, scroll offset and label width decide which
    // frame lies under the pointer, whichever row the pointer is on.
    if (editor_views.empty()) return std::nullopt;
    RigRenderView* canvas = host.canvas();
    // No frame is found while the canvas plays, so neither the header nor a shift drag follows the
    // mouse then.
    if (canvas && canvas->getShouldPlayback()) return std::nullopt;
    const WinSplineKnots& first = *editor_views.front();
    if (p.x < first.getLabelWidth()) return std::nullopt;
    for (const WinSplineKnots::frameCell& cell : first.getCells()) {
        const float x = cell.x + first.getScrollOffset() + first.originX;
        // Both edges belong to the cell, so a pointer on an edge shared by two cells gets the one
        // that comes first in the list.
        if (x <= p.x && p.x <= x + first.getCellWidth()) return cell.frame;
    }
    return std::nullopt;
}

bool KnotEditorHolderView::trySelectMotorFromEditorView(size_t index)
{
    RigRenderView* canvas = host.canvas();
    if (!canvas || index >= editor_views.size()) return false;
    const int32_t rigMode = canvas->getRigMode();
    // A motor that cannot be selected in the present rig mode ends here, before anyone is
    // notified.
    if (!engine_state::selectItemOfMotor(editor_views[index]->getMotorName(), rigMode)) return false;
    if (rigMode == rigModes::kBones)
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, this);
    return true;
}

void KnotEditorHolderView::setEditorShiftVis(bool visible, int32_t frame, bool isStart)
{
    for (const auto& row : editor_views) {
        row->setShiftVisible(visible);
        row->setShiftFrame(frame);
        // The start frame is written only when the drag begins. Later calls move the shift frame
        // alone, so the rows keep both ends of the drag.
        if (isStart) row->shiftStartFrame = frame;
    }
}

void KnotEditorHolderView::clearMarkersSelection()
{
    for (const auto& row : editor_views) {
        row->clearScaleMarkers();
        row->clearCellSelection();
    }
}

// ---- The chosen keys ----

void KnotEditorHolderView::buildSelectedKnotsData()
{
    // The records are rebuilt from the chosen cells of every row: one for each key, plus its two
    // handles on a Bezier curve. Remove, shift and retime work from this list and not from the
    // cells, so it has to be current before they run.
    selected_knot_copy_data.clear();
    const auto [start, end] = engine_state::getGlobalTimeRange();
    // One past the range's end means that nothing has been chosen yet. With a range of 0 to 100 it
    // starts at 101, and if it is still above 100 after the loop it becomes 0, the range's start.
    select_min_time = end + 1;
    for (const auto& row : editor_views) {
        const std::vector<int32_t> frames = row->getSelectedFrames();
        engine_state::knotRecord base;
        base.motorName = row->getMotorName();
        base.curveName = row->getPropertyName();
        base.thirdName = row->getMotorGroup();
        if (auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(row->getInterpolator())) {
            for (const int32_t frame : frames) {
                // Taken before the key test, so a chosen cell without a key still counts towards
                // the earliest frame, which pasteClick proposes.
                select_min_time = std::min(select_min_time, frame);
                const float t = float(frame);
                if (!bezier->hasKeyAtTime(t)) continue;
                engine_state::knotRecord key = base;
                key.time = t;
                key.value = bezier->getPointValueAtTime(t);
                selected_knot_copy_data.push_back(key);
                // This is an index into the points, not a key number. The points run key, handle,
                // handle, key, so three keys make 7 points with the keys at 0, 3 and 6. Key 3 is
                // below 7 - 3 = 4 and has its handles at 4 and 5; key 6 is not and gets none.
                const int k = bezier->findKeyPointAtTime(t);
                const std::vector<glm::vec2>& points = bezier->getPoints();
                // The last key has no segment after it, so no handles.
                if (k < 0 || k >= int(points.size()) - 3) continue;
                for (int offset : {1, 2}) {
                    engine_state::knotRecord handle = base;
                    handle.isKey = false;
                    handle.keyOffset = offset;
                    // keyTime and keyOffset tie the handle to its key, while time and value are
                    // the handle's own position, which need not be on a whole frame.
                    handle.keyTime = t;
                    handle.time = points[size_t(k + offset)].x;
                    handle.value = points[size_t(k + offset)].y;
                    selected_knot_copy_data.push_back(handle);
                }
            }
        } else if (auto* fixed = dynamic_cast<fixedValueInterpolator*>(row->getInterpolator())) {
            for (const int32_t frame : frames) {
                select_min_time = std::min(select_min_time, frame);
                // at() below needs an existing entry, so frames without a value are skipped first.
                if (!fixed->hasValue(frame)) continue;
                engine_state::knotRecord value = base;
                value.time = float(frame);
                value.value = float(fixed->getValues().at(frame));
                selected_knot_copy_data.push_back(value);
            }
        }
    }
    if (select_min_time > end) select_min_time = start;
}

std::vector<engine_state::knotRecord> KnotEditorHolderView::getImmediateSelectedKnotsData() const
{
    // Each record here only names a curve, one for every row with chosen cells, and holds no key.
    // pasteAtTime passes them on as the paste's targets; the list is empty when nothing is chosen.
    std::vector<engine_state::knotRecord> targets;
    for (const auto& row : editor_views) {
        if (row->getSelectedFrames().empty()) continue;
        engine_state::knotRecord target;
        target.motorName = row->getMotorName();
        target.curveName = row->getPropertyName();
        target.thirdName = row->getMotorGroup();
        targets.push_back(target);
    }
    return targets;
}

bool KnotEditorHolderView::canDoPaste() const
{
    return !engine_state::getKnotClipboard().empty();
}

void KnotEditorHolderView::setClipboardButtonsEnable()
{
    // The buttons follow the stored records, not the cells highlighted at this moment, so a change
    // of choice shows here only after the records have been rebuilt.
    const bool chosen = !selected_knot_copy_data.empty() && !disable_view;
    for (QToolButton* button : {remove_btn, copyBtn, cutBtn, shiftBtn, retimeBtn})
        button->setEnabled(chosen);
    pasteBtn->setEnabled(canDoPaste() && !disable_view);
}

void KnotEditorHolderView::updateUIControls()
{
    processValueDisplay();
    setClipboardButtonsEnable();
}

void KnotEditorHolderView::selectKnotsAtCurFrame()
{
    ensureLiveRows();
    const int32_t frame = engine_state::getCurrentTime();
    for (const auto& row : editor_views) {
        // Cleared first, so the keys at the current frame replace the earlier choice instead of
        // adding to it.
        row->clearCellSelection();
        row->selectCellsAtFrame(frame);
    }
    processValueDisplay();
    setClipboardButtonsEnable();
    refreshEditorViews();
}

// ---- Editing the curves ----

void KnotEditorHolderView::editCurves(const std::function<void()>& work)
{
    // The methods below make their curve changes through here, so that each change runs under the
    // canvas's draw lock and is followed by a request to bake again. They pass lambdas that
    // capture locals by reference and read the results straight after, so the work must not be put
    // off.
    RigRenderView* canvas = host.canvas();
    if (canvas)
        canvas->runUnderDrawLock(work);
    else
        work();
    if (canvas) canvas->setRecomputeCache(true);
    refreshEditorViews();
}

std::optional<std::string> KnotEditorHolderView::runValueSheet(const std::string& message, const std::string& text)
{
    tvk::ui_bridge::alertRequest request;
    request.message = message;
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = text;
    // Button 0 is OK; any other answer counts as a cancel. The typed text comes back in the
    // request's own field and is returned unchecked, so each caller parses it.
    if (tvk::ui_bridge::runAlert(request) != 0) return std::nullopt;
    return request.fieldText;
}

void KnotEditorHolderView::reportRefusedMove()
{
    tvk::ui_bridge::alertRequest request;
    request.message = "Cannot move the selected Key Knots";
    request.informativeText = "A key would reach or pass a neighbouring key of its curve, so nothing was changed.";
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
}

int KnotEditorHolderView::removeSelectedKnot(bool keepLastPoint)
{
    // Works from the stored records and returns how many key records they hold, or 0 when nothing
    // can be removed, in which case the callers show no message.
    if (selected_knot_copy_data.empty()) return 0;
    ensureLiveRows();
    const std::vector<engine_state::namedMotor> motors = recordMotors();
    // Nothing to remove takes no undo step.
    const bool removable = std::any_of(selected_knot_copy_data.begin(), selected_knot_copy_data.end(), [&](auto& record) {
        // Handles go with their key and are no reason for an undo step by themselves. With
        // keepLastPoint set, a Bezier curve of a single point does not count as removable either.
        if (!record.isKey) return false;
        basicInterpolator* curve = engine_state::findCurveOfKnot(motors, record);
        if (auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(curve))
            return bezier->hasKeyAtTime(record.time) && (bezier->getPoints().size() > 1 || !keepLastPoint);
        auto* fixed = dynamic_cast<fixedValueInterpolator*>(curve);
        return fixed && fixed->hasValue(int(record.time));
    });
    if (!removable) return 0;
    // Handles are left out of the count: a key recorded with its two handles is three records but
    // counts as one key.
    const int keys = int(std::count_if(selected_knot_copy_data.begin(), selected_knot_copy_data.end(),
                                       [](const engine_state::knotRecord& record) { return record.isKey; }));
    editCurves([&] {
        // One undo step covers the whole removal, taken before the first key goes.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        for (const engine_state::knotRecord& record : selected_knot_copy_data) {
            if (!record.isKey) continue;
            basicInterpolator* curve = engine_state::findCurveOfKnot(motors, record);
            if (auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
                // Looked up again for each record, since removing a key moves the points after it
                // to lower indexes.
                const int index = bezier->findKeyPointAtTime(record.time);
                if (index < 0 || bezier->removeKey(index, false)) continue;
                // The only key: the curve is left without points.
                if (bezier->getPoints().size() == 1 && !keepLastPoint) {
                    bezier->clear();
                    bezier->rebuildCurve();
                }
            } else if (auto* fixed = dynamic_cast<fixedValueInterpolator*>(curve)) {
                fixed->removeValue(int(record.time));
            }
        }
    });
    valueTextField->setText("No Key");
    updateUIControls();
    return keys;
}

void KnotEditorHolderView::tryRemoveSelectedKnot()
{
    // The button's state serves as the test for callers other than the button, which could not be
    // clicked while disabled.
    if (!remove_btn->isEnabled()) return;
    if (const int keys = removeSelectedKnot(false)) host.showStatus(keysMessage("Deleted", keys));
}

void KnotEditorHolderView::copyClick()
{
    // Rows first, then records, then clipboard: each step reads what the one before it left. The
    // buttons come last because the paste button depends on the clipboard's new content.
    ensureLiveRows();
    buildSelectedKnotsData();
    engine_state::setKnotClipboard(selected_knot_copy_data);
    setClipboardButtonsEnable();
}

void KnotEditorHolderView::cutClick()
{
    // Built afresh: records left from before an edit would name keys that are gone.
    copyClick();
    // The keys are on the clipboard by now, so removing them loses nothing that a paste needs.
    if (const int keys = removeSelectedKnot(false)) host.showStatus(keysMessage("Cut", keys));
}

void KnotEditorHolderView::pasteClick()
{
    if (!canDoPaste()) return;
    ensureLiveRows();
    // Rebuilt for select_min_time, so the sheet proposes the earliest chosen frame, or the range's
    // start when nothing is chosen.
    buildSelectedKnotsData();
    const std::optional<std::string> typed =
        runValueSheet("Paste Key Values starting at frame:", std::to_string(select_min_time));
    if (!typed) return;
    // Text that holds no integer reads as frame 0.
    pasteAtTime(QString::fromStdString(*typed).toInt());
}

void KnotEditorHolderView::pasteAtTime(int32_t frame)
{
    ensureLiveRows();
    // Gathered before the edit, straight from the rows and not from the stored records.
    const std::vector<engine_state::knotRecord> targets = getImmediateSelectedKnotsData();
    editCurves([&] { engine_state::pasteKnotsAtTime(frame, recordMotors(), targets, true); });
    updateUIControls();
    const std::vector<engine_state::knotRecord>& pasted = engine_state::getKnotClipboard();
    // The number reported is that of the key records on the clipboard, without their handles.
    const int keys = int(std::count_if(pasted.begin(), pasted.end(),
                                       [](const engine_state::knotRecord& record) { return record.isKey; }));
    host.showStatus(keysMessage("Pasted", keys) + QString(" at frame %1").arg(frame));
}

void KnotEditorHolderView::shiftClick()
{
    startShift(0);
}

void KnotEditorHolderView::startShift(int32_t frames)
{
    const std::optional<std::string> typed =
        runValueSheet("Shift Key Values by number of frames:", std::to_string(frames));
    ensureLiveRows();
    if (typed) {
        bool moved = false;
        editCurves([&] { moved = engine_state::retimeGlobalKnots(QString::fromStdString(*typed).toInt(), recordMotors(),
                                                       selected_knot_copy_data); });
        // An empty list cannot move either, but that is no refusal, so the alert is kept for real
        // records.
        if (!moved && !selected_knot_copy_data.empty()) reportRefusedMove();
    }
    // The choice and the markers are cleared after a cancel as well, since the drag that opened
    // the sheet is over either way.
    clearMarkersSelection();
    refreshEditorViews();
    updateUIControls();
}

void KnotEditorHolderView::retimeClick()
{
    const std::optional<std::string> typed =
        runValueSheet("Retime factor(0.1 - 10, 1.0 means current timing):", QString::asprintf("%.2f", 1.0).toStdString());
    if (!typed) return;
    bool ok = false;
    // toFloat also accepts words such as inf and nan and reports success for them, so ok alone is
    // not enough and the value is tested for being finite too.
    const float scale = QString::fromStdString(*typed).toFloat(&ok);
    // Text that is no number retimes nothing.
    if (ok && std::isfinite(scale)) startRetime(scale, false);
}

void KnotEditorHolderView::startRetime(float scale, bool scaleFromEnd)
{
    // Shared by the retime sheet, which passes false, and by the marker drag, which passes true
    // when the start marker was moved. The stored records are used as they stand, and mouseUp
    // rebuilds them just before it calls this.
    ensureLiveRows();
    bool moved = false;
    editCurves([&] { moved = engine_state::retimeGlobalKnots(recordMotors(), selected_knot_copy_data, scaleFromEnd, scale); });
    if (!moved && !selected_knot_copy_data.empty()) reportRefusedMove();
    updateUIControls();
}

void KnotEditorHolderView::breakDownClick()
{
    RigRenderView* canvas = host.canvas();
    if (!canvas || canvas->getRigMode() != rigModes::kBones) return;
    const std::vector<meshBonesMotor*> motors = engine_state::getMotorsOfSelectedBones();
    // Checked before the edit begins, so a press without a selected bone motor costs no undo step
    // and no new bake.
    if (motors.empty()) {
        tvk::ui_bridge::alertRequest request;
        request.message = "Cannot write out Knot Values";
        request.informativeText = "A bone motor needs to be selected!";
        request.buttons = {"OK"};
        tvk::ui_bridge::runAlert(request);
        return;
    }
    editCurves([&] {
        // One undo step covers all the selected motors, and the frame is read once so that their
        // keys land on the same one.
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        const float frame = float(engine_state::getCurrentTime());
        for (meshBonesMotor* motor : motors)
            meshBoneUtil::keyAllCurvesAtFrame(frame, *motor);
    });
    updateUIControls();
}

void KnotEditorHolderView::clearClick()
{
    // Opens the menu at the button's lower left corner. popup returns at once, so the chosen
    // action runs later.
    clear_menu->popup(clear_btn->mapToGlobal(QPoint(0, clear_btn->height())));
}

void KnotEditorHolderView::clearSelectInterps()
{
    ensureLiveRows();
    std::vector<interpolatorManager*> kept;
    for (const auto& row : editor_views) {
        interpolatorManager* motor = row->getInterpolateManager();
        // A motor can have several rows and stays as long as one of them is not highlighted: with
        // two rows and only one highlighted, it is kept. The search keeps it from being listed
        // twice.
        if (!row->getHighlighted() && std::find(kept.begin(), kept.end(), motor) == kept.end()) kept.push_back(motor);
    }
    // Equal counts are taken to mean that nothing was dropped, and the clipboard, the highlight
    // and the rows are then left alone.
    if (kept.size() == interpolate_managers.size()) return;
    engine_state::clearKnotClipboard();
    // The shorter list has to be in place before createEditorViews makes the rows again. Motors
    // only leave this page's list; no curve is edited and no undo step is taken.
    interpolate_managers = kept;
    highlighted_motor.reset();
    createEditorViews();
    setClipboardButtonsEnable();
    refreshEditorViews();
}
