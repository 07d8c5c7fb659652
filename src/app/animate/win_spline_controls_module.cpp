/*
 * Builds the curve editor's rows from the listed motors, stacks them, draws them and turns mouse
 * gestures into edits of the rows. A press picks the drag mode, which the drag steps and the
 * release then read, so the calls must come in that order. Zoom, scroll and height are given to
 * all rows alike, and so the ruler and the frame marker measure from the first row only. In the
 * Focus view the drawing and the mouse work go through onFocusPanel, which briefly moves the
 * focused row to the first row's place.
 */
#include "app/animate/win_spline_controls_module.h"

#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/win_spline_knots.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// The frame ruler along the surface's top; the rows stack from their foot over its bottom edge
// and are never lower than the least height.
constexpr float kRulerHeight = 20.0f;
constexpr float kRowsFoot = 20.0f;
constexpr float kLeastRowHeight = 40.0f;
constexpr float kStackedRowHeight = 100.0f;

} // namespace

// Defined here because the header only forward declares WinSplineKnots, and destroying the owned
// rows needs the complete type.
WinSplineControlsModule::~WinSplineControlsModule() = default;

// The ids are only stored; the drawing methods below choose their faces by the names "regular" and
// "bold", which must therefore exist in the context.
void WinSplineControlsModule::loadFonts(int regular, int bold)
{
    regularFont = regular;
    boldFont = bold;
}

// Keeps a plain pointer that is not owned, so the motor must outlive its place in the list. Null
// is refused like a duplicate. No row appears until createEditorViews runs.
bool WinSplineControlsModule::addInterpolateManager(interpolatorManager* motor)
{
    if (!motor || std::find(managers.begin(), managers.end(), motor) != managers.end()) return false;
    managers.push_back(motor);
    return true;
}

void WinSplineControlsModule::clearInterpolateManagers()
{
    managers.clear();
    deletePanels();
}

void WinSplineControlsModule::deletePanels()
{
    // The focus names stay, so that a rebuild finds the focus again.
    focusPanel = nullptr;
    // Frees the rows, so any pointer got earlier from activePanels, getFocusMotorPanels or
    // findFocusPanel is dead after this.
    panels.clear();
}

// Replaces every row and sizes the new ones at the present scale. focusPanel is still null
// afterwards: the Focus view draws and hits nothing until setFocusMotor, setFocusProperty or
// restoreFocus looks the row up again.
void WinSplineControlsModule::createEditorViews()
{
    deletePanels();
    AppSideUtil::createCurvePanels(managers, panels, true);
    updateScaleHeight(sizeScale);
}

// Origins are y up, so the first row lies lowest. Three rows 100 high start at 20, 120 and 220.
// Must run after any change of height.
void WinSplineControlsModule::restack()
{
    float y = kRowsFoot;
    for (const auto& panel : panels) {
        panel->originX = 0.0f;
        panel->originY = y;
        y += panel->getHeight();
    }
}

void WinSplineControlsModule::fitRowsTo(float surfaceHeight)
{
    // A surface 300 high leaves 300 - 20 - 20 = 260 for a row; one 70 high would leave 30 and is
    // raised to 40.
    rowRoom = std::max(kLeastRowHeight, surfaceHeight - kRulerHeight - kRowsFoot);
    updateScaleHeight(sizeScale);
}

void WinSplineControlsModule::updateScaleHeight(float c)
{
    sizeScale = c;
    // The focused row fills the room; stacked rows are 100 high where they fit, so that a tall
    // surface shows several.
    const float smallest = viewMode == VIEW_FOCUS ? rowRoom : std::min(kStackedRowHeight, rowRoom);
    // With room 260 and c = 0.5, a stacked row gets 210 + 100 = 310 and a focused one 210 + 260 =
    // 470. Rows outside the focus get the same height, which keeps the stack even.
    for (const auto& panel : panels)
        panel->setSize(panel->getWidth(), 420.0f * c + smallest);
    restack();
}

// Turns the scroller's value into an offset added to each row's origin at drawing. With four rows
// 100 high, v = 1000 gives no offset, v = 500 gives -200 and v = 0 gives -400. The first row's
// height stands for all of them.
void WinSplineControlsModule::updateVertScroll(float v)
{
    if (panels.empty()) return;
    float t = 1.0f - 0.001f * v;
    // Snaps the last hundredth of the travel to the unscrolled position, and also stops a v above
    // 1000 from turning the offset positive.
    if (t < 0.01f) t = 0.0f;
    vertScroll = -(t * float(panels.size()) * panels.front()->getHeight());
}

void WinSplineControlsModule::setZoomAndScroll(float scroll, float cellWidth)
{
    for (const auto& panel : panels) {
        panel->setHorizontalScroll(scroll);
        panel->setCellWidth(cellWidth);
        // The cells are rebuilt last, once both the scroll and the cell width are in place.
        panel->rebuildCells();
    }
}

void WinSplineControlsModule::highlightMotor(const std::string& motorName)
{
    for (const auto& panel : panels)
        panel->setHighlighted(panel->getMotorName() == motorName);
    setFocusMotor(motorName);
}

// Focuses the first row found for the motor and takes over that row's property. When the motor has
// no row, only the name changes; the property name and focusPanel stay as they were.
void WinSplineControlsModule::setFocusMotor(const std::string& motorName)
{
    focusMotorName = motorName;
    for (const auto& panel : panels)
        if (panel->getMotorName() == motorName) {
            focusPropertyName = panel->getPropertyName();
            focusPanel = findFocusPanel();
            return;
        }
}

void WinSplineControlsModule::setFocusProperty(const std::string& propertyName)
{
    focusPropertyName = propertyName;
    focusPanel = findFocusPanel();
}

std::vector<WinSplineKnots*> WinSplineControlsModule::getFocusMotorPanels() const
{
    std::vector<WinSplineKnots*> found;
    for (const auto& panel : panels)
        if (panel->getMotorName() == focusMotorName) found.push_back(panel.get());
    return found;
}

WinSplineKnots* WinSplineControlsModule::findFocusPanel() const
{
    for (const auto& panel : panels)
        if (panel->getMotorName() == focusMotorName && panel->getPropertyName() == focusPropertyName)
            return panel.get();
    return nullptr;
}

// The smallest row height depends on the view mode, so the rows are resized and restacked after
// the switch. An empty motor name keeps the present focus.
void WinSplineControlsModule::onViewCombo(int mode, const std::string& motorName)
{
    viewMode = mode;
    if (!motorName.empty()) setFocusMotor(motorName);
    updateScaleHeight(sizeScale);
}

void WinSplineControlsModule::saveFocus()
{
    savedFocusMotorName = focusMotorName;
    savedFocusPropertyName = focusPropertyName;
}

void WinSplineControlsModule::restoreFocus()
{
    setFocusMotor(savedFocusMotorName);
    // Comes after setFocusMotor, which puts the motor's first property in this field; the other
    // order would lose the saved one.
    focusPropertyName = savedFocusPropertyName;
    focusPanel = findFocusPanel();
}

std::vector<WinSplineKnots*> WinSplineControlsModule::activePanels() const
{
    std::vector<WinSplineKnots*> active;
    if (viewMode == VIEW_FOCUS) {
        if (focusPanel && !panels.empty()) active.push_back(focusPanel);
        return active;
    }
    for (const auto& panel : panels)
        active.push_back(panel.get());
    return active;
}

// Lends the focused row the first row's origin for the length of the work, then gives its own
// back, so the stack stays intact for the other view. Does nothing without a focus. The work must
// not rebuild or delete the rows, since the origin is written back to the same row afterwards.
template <class Work> void WinSplineControlsModule::onFocusPanel(Work work)
{
    if (!focusPanel || panels.empty()) return;
    const float own = focusPanel->originY;
    focusPanel->originY = panels.front()->originY;
    work(*focusPanel);
    focusPanel->originY = own;
}

void WinSplineControlsModule::drawPanels(NVGcontext* vg, float viewWidth, float viewHeight, float pixelRatio)
{
    auto drawOne = [&](WinSplineKnots& panel) {
        const float w = float(int(viewWidth)), h = float(int(panel.getHeight()));
        // Scrolling moves only this drawn position; the stored origin is left alone. Rows wholly
        // above or below the view are skipped before any of their state is touched.
        const float bottom = panel.originY + vertScroll;
        if (bottom >= viewHeight || bottom + h <= 0.0f) return;
        panel.setNVGContext(vg);
        panel.setSize(w, h);
        // The row's box in whole device pixels, as a viewport of its own would place it; the
        // scissor clips the row to it.
        const float top = (float(int(viewHeight * pixelRatio)) - float(int(bottom * pixelRatio)) -
                           float(int(h * pixelRatio))) / pixelRatio;
        // From here y runs down from the view's top, hence the flipped value. In a view 300 high
        // at ratio 2, a row 100 high with its bottom at 20 gets (600 - 40 - 200) / 2 = 180.
        nvgSave(vg);
        nvgTranslate(vg, panel.originX, top);
        nvgScissor(vg, 0.0f, 0.0f, w, h);
        // A row drawn as it was last frame comes from its kept picture: a drag or the moving
        // frame marker redraws only the rows that changed.
        nvgBeginLayer(vg, &panel, 0.0f, 0.0f, w, h);
        // The inner save and restore drop whatever state the row's drawing leaves behind, so the
        // label starts from the row's own origin and scissor.
        nvgSave(vg);
        panel.draw();
        nvgRestore(vg);
        panel.drawLabel();
        nvgEndLayer(vg);
        nvgRestore(vg);
    };
    if (viewMode == VIEW_FOCUS) {
        onFocusPanel(drawOne);
        return;
    }
    for (const auto& panel : panels)
        drawOne(*panel);
}

void WinSplineControlsModule::drawFramesUI(NVGcontext* vg, float viewWidth, float zoom, float y)
{
    if (panels.empty()) return;
    const float b = zoom + 5.0f;
    nvgBeginPath(vg);
    nvgRect(vg, 0.0f, y, viewWidth, kRulerHeight);
    nvgFillColor(vg, nvgRGBA(80, 80, 80, 255));
    nvgFill(vg);

    const WinSplineKnots& first = *panels.front();
    const std::vector<WinSplineKnots::frameCell> cells = first.getCells();
    const float label = first.getLabelWidth();
    const float scroll = first.getScrollOffset();
    const float cellWidth = first.getCellWidth();
    const float size = b < 50.0f ? 15.0f : 25.0f;
    nvgFontSize(vg, size);
    nvgFontFace(vg, "bold");
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    // Leaves only after the strip is filled, so the ruler's background shows even without cells,
    // and front and back below are not taken from an empty list.
    if (cells.empty()) return;
    // However far the zoom is out, the ruler keeps numbers, as many as fit without touching.
    float widest = 0.0f;
    // Frame numbers run in order, so the longest text is at one end of the range: for -100 to 50
    // it is the first, for 1 to 1000 the last.
    for (const WinSplineKnots::frameCell& cell : {cells.front(), cells.back()})
        widest = std::max(widest, nvgTextBounds(vg, 0.0f, 0.0f, std::to_string(cell.frame).c_str(), nullptr, nullptr));
    const int step = frameRulerStep(cellWidth, widest);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].frame % step != 0) continue;
        const float x = cells[i].x + scroll + 0.5f * cellWidth;
        if (x < label) continue;
        // Cells run from left to right, so nothing after this one can be visible. The spare cell
        // width lets a number centred just past the edge still show its left part.
        if (x > viewWidth + cellWidth) break;
        nvgText(vg, x, y + 10.0f, std::to_string(cells[i].frame).c_str(), nullptr);
    }
}

void WinSplineControlsModule::drawCurrentFrameMarker(NVGcontext* vg, float viewHeight)
{
    if (panels.empty()) return;
    const WinSplineKnots& first = *panels.front();
    const std::vector<WinSplineKnots::frameCell> cells = first.getCells();
    // The cells hold one entry per frame from the range's start: with a range from 10, time 15 is
    // cell 5. The subtraction is done in 64 bits so that distant values cannot overflow.
    const int64_t index = int64_t(engine_state::getCurrentTime()) - int64_t(engine_state::getGlobalTimeRange().first);
    if (index < 0 || index >= int64_t(cells.size())) return;
    const float x = 0.5f * first.getCellWidth() + first.getScrollOffset() + cells[size_t(index)].x;
    if (x < 210.0f) return;
    nvgBeginPath(vg);
    nvgRect(vg, x - 2.5f, 0.0f, 5.0f, viewHeight);
    nvgCircle(vg, x, 10.0f, 10.0f);
    nvgFillColor(vg, nvgRGBA(165, 165, 0, 105));
    nvgFill(vg);
}

void WinSplineControlsModule::drawValueText(NVGcontext* vg, float viewWidth, float viewHeight)
{
    if (valueText.empty()) return;
    const float x = 0.5f * viewWidth - 25.0f, y = 0.5f * viewHeight - 15.0f;
    nvgFontFace(vg, "regular");
    nvgFontSize(vg, 30.0f);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_BASELINE);
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    nvgTextBoxBounds(vg, x, y, 5.0f, valueText.c_str(), nullptr, box);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, box[0], box[1], 0.35f * box[2], 30.0f, 8.0f);
    nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 80));
    nvgStrokeWidth(vg, 2.0f);
    nvgStroke(vg);
    nvgFillColor(vg, nvgRGBA(75, 75, 75, 105));
    nvgFill(vg);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 150));
    nvgFontBlur(vg, 0.5f);
    nvgTextBox(vg, x, y, 100.0f, valueText.c_str(), nullptr);
    // The blur belongs to the context's state and would soften any text drawn later in the same
    // state.
    nvgFontBlur(vg, 0.0f);
}

void WinSplineControlsModule::setHintText(const std::string& text)
{
    hintText = text;
    hintCountdown = 20;
}

void WinSplineControlsModule::drawHintText(NVGcontext* vg, float viewWidth, float viewHeight)
{
    // The hint's life is counted in calls of this method, not in time. Set to 20, it is drawn
    // while the earlier value runs from 20 down to 2, which is 19 calls.
    const int32_t before = hintCountdown--;
    if (before < 2 || hintText.empty()) return;
    const float x = 0.5f * viewWidth - 130.0f, y = 0.5f * viewHeight - 15.0f;
    nvgFontFace(vg, "regular");
    nvgFontSize(vg, 25.0f);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    nvgTextBounds(vg, x, y, hintText.c_str(), nullptr, bounds);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, bounds[0] - 3.0f, bounds[1], bounds[2] - bounds[0] + 6.0f, 30.0f, 8.0f);
    nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 80));
    nvgStrokeWidth(vg, 2.0f);
    nvgStroke(vg);
    nvgFillColor(vg, nvgRGBA(15, 15, 15, 105));
    nvgFill(vg);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    nvgFontBlur(vg, 0.5f);
    nvgTextBox(vg, x, y, 520.0f, hintText.c_str(), nullptr);
    nvgFontBlur(vg, 0.0f);
}

// Tries the targets in a fixed order: retime marker, scale handle, then cells and points. A hit on
// either of the first two changes the shared drag mode, so in the stacked view the rows after it
// leave at the mode check and keep their selection.
void WinSplineControlsModule::pressPanel(WinSplineKnots& panel, glm::vec2 p, float offsetX, float offsetY, float vs)
{
    if (dragMode == DRAG_SHIFT) {
        const int cell = panel.findCellInBox(p, p + glm::vec2(0.01f), vs);
        const auto [first, last] = panel.getSelectedCellSpan();
        // A shift can start only on a cell within the selected span. The tiny box around p makes
        // the box search serve as a point test.
        if (cell >= 0 && first >= 0 && cell >= first && cell <= last) dragStart = p;
        return;
    }
    if (dragMode != DRAG_SELECT) return;
    if (panel.pickRetimeMarker(p, &retimeIsEnd, vs)) {
        dragMode = DRAG_RETIME;
        dragStart = p;
        return;
    }
    if (!panel.getSelectedPoints().empty()) {
        // The bounds are asked for only after the points are mapped, so that the handle test meets
        // them where they now lie.
        panel.mapPointsToPixels();
        const WinSplineKnots::pixelBox bounds = panel.getSelectedPointsBounds();
        const int handle = panel.pickScaleHandle(p, bounds, vs);
        panel.clearScaleHandle();
        if (handle >= 0) {
            panel.beginScaleHandleDrag(handle);
            dragMode = DRAG_SCALE;
            dragStart = p;
            // Pivot and height are fixed at the press; the drag steps measure against them even
            // while the points move.
            scalePivot = panel.getSelectionAverageValue();
            scaleSpan = std::abs(bounds.second.y - bounds.first.y);
            return;
        }
    }
    const int hits = panel.selectCellsInBox(p - glm::vec2(offsetX, offsetY), p, true, vs);
    panel.pickPoint(p, vs);
    // A press on a cell that picked no point starts a selection band; one that hit a point leaves
    // it to be dragged.
    if (hits >= 1 && panel.getSelectedPoints().empty()) panel.beginBoxSelect(p, vs);
}

void WinSplineControlsModule::mouseDown(glm::vec2 p, bool command, bool option, bool shift, float offsetX,
                                        float offsetY, float vs)
{
    // Option wins over Shift and chooses shifting; no modifier chooses selecting. With Command, or
    // Shift alone, the mode of the earlier press stays, and the rows are still pressed with it.
    if (!command) {
        if (option)
            dragMode = DRAG_SHIFT;
        else if (!shift)
            dragMode = DRAG_SELECT;
    }
    if (viewMode == VIEW_FOCUS) {
        onFocusPanel([&](WinSplineKnots& panel) { pressPanel(panel, p, offsetX, offsetY, vs); });
        return;
    }
    for (const auto& panel : panels)
        pressPanel(*panel, p, offsetX, offsetY, vs);
}

int WinSplineControlsModule::dragPanel(WinSplineKnots& panel, glm::vec2 point, glm::vec2 delta, float vs)
{
    switch (dragMode) {
    case DRAG_SELECT: {
        const bool moved = panel.dragSelectedPoints(point.x, point.y, vs, delta.x, delta.y);
        if (panel.getSingleSelectedPoint() >= 0) valueText = toStringWithPrecision(panel.getSelectedPointValue().y, 3);
        return moved ? 1 : 0;
    }
    // Shifting and retiming take the y of the press for both points, so only sideways movement
    // counts. Both measure from the press, not from the last step.
    case DRAG_SHIFT: panel.setShiftFromPoints(dragStart, glm::vec2(point.x, dragStart.y), vs); return 1;
    case DRAG_RETIME: panel.setRetimeDelta(dragStart, glm::vec2(point.x, dragStart.y), retimeIsEnd, vs); return 1;
    case DRAG_SCALE: {
        const float unit = panel.getPixelUnits().y;
        // Undoes the caller's scaling to get back to pixels. With a selection 80 pixels high, a
        // step of 20 gives 20 / 80 + 1 = 1.25. A flat selection has no span and is not scaled,
        // which avoids a division by zero.
        const float pixels = unit != 0.0f ? delta.y / unit : 0.0f;
        if (scaleSpan > 0.0f) panel.dragScaleHandle(pixels / scaleSpan + 1.0f, scalePivot);
        return 1;
    }
    default: return 0;
    }
}

WinSplineControlsModule::dragAnswer WinSplineControlsModule::processDrag(glm::vec2 m, bool buttonDown, float h,
                                                                         float vs, float direction, bool option,
                                                                         bool shift)
{
    dragAnswer answer;
    // Without a running drag the step is handed back as time selection, and the rows and lastMouse
    // are left untouched.
    if (!dragging) {
        answer.timeSelect = true;
        answer.keepTimer = buttonDown;
        answer.refresh = true;
        return answer;
    }
    // The point measured from the top, as the rows' drag step takes it.
    const glm::vec2 point(m.x, h - m.y);
    float dx = m.x - lastMouse.x, dy = m.y - lastMouse.y;
    // Shift alone holds the movement vertical, Shift with Option holds it horizontal.
    if (shift && !option) dx = 0.0f;
    if (shift && option) dy = 0.0f;
    int moved = 0;
    const std::vector<WinSplineKnots*> concerned = activePanels();
    if (std::abs(dx) > 0.001f || std::abs(dy) > 0.001f) {
        // A positive direction flips the vertical step to match the point measured from the top;
        // each row then scales it by its own units per pixel.
        const float along = -(dy * direction);
        for (WinSplineKnots* panel : concerned) {
            const glm::vec2 u = panel->getPixelUnits();
            auto step = [&](WinSplineKnots& placed) { moved += dragPanel(placed, point, glm::vec2(u.x * dx, u.y * along), vs); };
            if (viewMode == VIEW_FOCUS)
                onFocusPanel(step);
            else
                step(*panel);
        }
    }
    // Runs even when the pointer stood still, and takes the host point m, not the flipped one the
    // drag step uses.
    for (WinSplineKnots* panel : concerned) {
        auto band = [&](WinSplineKnots& placed) { placed.updateBoxSelect(m, vs); };
        if (viewMode == VIEW_FOCUS)
            onFocusPanel(band);
        else
            band(*panel);
    }
    lastMouse = m;
    if (buttonDown) {
        answer.keepTimer = true;
    } else {
        answer.finishEdit = true;
        valueText.clear();
    }
    answer.refresh = true;
    // Only ever set here; the methods in this class do not clear it, so the host has to. Shift,
    // retime and scale steps count as movement whenever they run.
    if (moved > 0) curveChanged = true;
    return answer;
}

// In the stacked view the first row with an open band ends the release, as does the first row
// whose shift or retime applies. Scale handles are cleared in every row.
bool WinSplineControlsModule::mouseUp(glm::vec2 p, float vs)
{
    bool applied = false;
    auto release = [&](WinSplineKnots& panel) {
        switch (dragMode) {
        case DRAG_SELECT:
            if (panel.isBoxSelecting()) {
                panel.endBoxSelect(p, vs);
                panel.clearShiftState();
            }
            break;
        case DRAG_SHIFT: applied = panel.applyShift(); break;
        case DRAG_RETIME: applied = panel.applyRetime(retimeIsEnd); break;
        case DRAG_SCALE: panel.clearScaleHandle(); break;
        default: break;
        }
    };
    if (viewMode == VIEW_FOCUS) {
        onFocusPanel(release);
        return applied;
    }
    for (const auto& panel : panels) {
        switch (dragMode) {
        case DRAG_SELECT:
            if (panel->isBoxSelecting()) {
                release(*panel);
                return false;
            }
            break;
        case DRAG_SHIFT:
        case DRAG_RETIME:
            release(*panel);
            if (applied) return true;
            break;
        case DRAG_SCALE: release(*panel); break;
        default: break;
        }
    }
    return applied;
}

// Sums the selected cells and remembers the row and frame of a lone one. If two rows have one cell
// each, the answer is 2 and the later row is remembered. With no lone cell the remembered values
// stay as they were.
int WinSplineControlsModule::processValueDisplay()
{
    int count = 0;
    for (size_t i = 0; i < panels.size(); ++i) {
        WinSplineKnots* panel = panels[i].get();
        if (viewMode == VIEW_FOCUS && panel != focusPanel) continue;
        const std::vector<int32_t> frames = panel->getSelectedFrames();
        count += int(frames.size());
        if (frames.size() == 1) {
            singleValueFrame = frames.front();
            singleValuePanel = int32_t(i);
        }
    }
    // Looks at every row, in the Focus view too: two selected points in any of them reset the
    // remembered value to -1 and the count to 0.
    for (const auto& panel : panels)
        if (panel->getSelectedPoints().size() >= 2) {
            singleValueFrame = singleValuePanel = singleValueKnot = -1;
            return 0;
        }
    return count;
}
