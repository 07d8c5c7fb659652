/*
 * Lays out one row of frame cells, tests mouse boxes against them and paints the row's key view.
 * rebuildCells fixes each cell's x from the time range, the interface scale and the cell width, so
 * it has to run again after any of these change; the scroll is added later, on drawing and hit
 * testing. The selection bits run parallel to the cells, and one index serves both. Drawing starts
 * at draw, which hands over to the curve view in curve mode, and the label column is painted by a
 * separate call.
 */
#include "app/animate/win_spline_knots.h"

#include "document/engine_values.h"
#include "foundation/vector_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "motors/scene/sound_motor.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"

#include <algorithm>

namespace {

float uiScale()
{
    return tvk::engine_state::getUIScale(2.0f);
}

// The drawn label column: 0.99 of the label width, in whole pixels.
float drawnLabelWidth()
{
    return float(int(200.0f * uiScale() * 0.99f));
}

// A click is a box of one point; the hit tests count a touching edge.
constexpr float kLabelHitWidth = 198.0f;

} // namespace

// Walks 1, 2, 5, 10, 20, 50 ... until a step's width holds the widest number plus 8 pixels. With
// cells of 10 and a number of 30, 38 pixels are needed: 10 and 20 fall short, 50 fits, so the step
// is 5.
int frameRulerStep(float cellWidth, float widestNumber)
{
    int step = 1;
    // The bound ends the walk at 100 million even for a cell width of zero, before the step could
    // overflow an int.
    for (int decade = 1, k = 0; float(step) * cellWidth < widestNumber + 8.0f && step < 1000000000 / 10; ++k) {
        step = decade * (k % 3 == 0 ? 2 : k % 3 == 1 ? 5 : 10);
        if (k % 3 == 2) decade *= 10;
    }
    return step;
}

void WinSplineKnots::setBgColor(float r, float g, float b)
{
    bgColor[0] = r;
    bgColor[1] = g;
    bgColor[2] = b;
}

void WinSplineKnots::setSize(float w, float h)
{
    width = w;
    height = h;
}

float WinSplineKnots::getLabelWidth() const
{
    return 200.0f * uiScale();
}

// The scroll is a fraction of the cells' total width. Above two cells one is left out of the
// count, so a scroll of 1 brings the last cell to where the first one started: 101 cells of 100
// pixels at 0.5 give -5000.
float WinSplineKnots::getScrollOffset() const
{
    const size_t n = cells.size();
    const float count = float(n > 2 ? n - 1 : n);
    return -(count * cellWidth * horizontalScroll);
}

void WinSplineKnots::rebuildCells()
{
    std::lock_guard<std::mutex> lock(cellsLock);
    cells.clear();
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    // A range that ends before it starts leaves the row without cells.
    if (end >= start) {
        const float first = 200.0f * uiScale();
        cells.reserve(size_t(end - start) + 1);
        for (int32_t frame = start; frame <= end; ++frame)
            cells.push_back({frame, first + float(frame - start) * cellWidth});
    }
    // The bits belong to positions, not frames: if the range goes from 0..9 to 5..14, the third
    // cell stays selected though its frame changed. Equal sizes are what lets the other methods
    // index both lists with one number.
    if (cells.size() != selectedCells.size()) selectedCells.assign(cells.size(), false);
}

// A centre exactly on the view's right edge counts as visible, one exactly on the label's edge
// does not. A frame without a cell is not visible.
bool WinSplineKnots::isFrameVisible(int32_t frame, float viewWidth) const
{
    for (const frameCell& cell : cells) {
        if (cell.frame != frame) continue;
        const float centre = cell.x + getScrollOffset() + 0.5f * cellWidth;
        return originX + 200.0f * uiScale() * 0.99f < centre && centre <= viewWidth;
    }
    return false;
}

std::set<int32_t> WinSplineKnots::getKeyFrames() const
{
    std::set<int32_t> frames;
    if (!interpolator) return frames;
    // These two curve kinds return here whatever the cast gives, so they are never read as bezier
    // points.
    if (interpolator->tag == meshUVSwapMotor::imageCurveTag || interpolator->tag == soundMotor::soundCurveTag) {
        if (auto* fixed = dynamic_cast<const fixedValueInterpolator*>(interpolator))
            for (const auto& [frame, value] : fixed->getValues())
                frames.insert(frame);
        return frames;
    }
    if (auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(interpolator)) {
        const std::vector<glm::vec2>& points = bezier->getPoints();
        for (int k = 0; k < bezier->getKeyCount(); ++k) {
            const size_t index = size_t(bezierPathSplineInterpolator::keyToPointIndex(k));
            // Keys at 12.2 and 12.9 both truncate to 12 and merge into one entry of the set.
            if (index < points.size()) frames.insert(int32_t(points[index].x));
        }
    }
    return frames;
}

float WinSplineKnots::getDotRadius() const
{
    // In cells of 8 pixels, 0.6 × 8 = 4.8 is below 5, so the radius is 4 and the dot just spans
    // its cell; in cells of 10 it is 5.
    return 0.6f * cellWidth < 5.0f ? 0.5f * cellWidth : 5.0f;
}

void WinSplineKnots::draw()
{
    if (!interpolator || !vg) return;
    if (curveMode)
        drawCurve();
    else
        drawKeyCells();
}

// Paints from back to front: the link line first, then each cell's frame, tints and markers, and
// its dot last, so that the dot lies over the line.
void WinSplineKnots::drawKeyCells()
{
    const std::set<int32_t> keys = getKeyFrames();
    const float radius = getDotRadius();
    const float mid = 0.5f * height;
    const float scroll = getScrollOffset();

    // The link line through every key, one path.
    nvgBeginPath(vg);
    nvgStrokeColor(vg, nvgRGBA(0, 170, 255, 255));
    nvgStrokeWidth(vg, 2.0f);
    bool havePrevious = false;
    float previousX = 0.0f;
    // Cells outside the row are not skipped here, so a line from a key on screen to one far off it
    // is still drawn.
    for (const frameCell& cell : cells) {
        if (!keys.count(cell.frame)) continue;
        const float x = cell.x + scroll + 0.5f * cellWidth;
        if (havePrevious) {
            nvgMoveTo(vg, previousX, mid);
            nvgLineTo(vg, x, mid);
        }
        havePrevious = true;
        previousX = x;
    }
    nvgStroke(vg);

    // The shift preview covers the selected span moved by the drag.
    int first = -1, last = -1;
    // Just the outermost selected cells matter; gaps between them are previewed too.
    for (size_t i = 0; i < selectedCells.size(); ++i) {
        if (!selectedCells[i]) continue;
        if (first < 0) first = int(i);
        last = int(i);
    }
    const bool preview = first >= 0 && shiftVisible;
    const int32_t delta = shiftFrame - shiftStartFrame;
    // With cells 10 and 14 selected and a drag from frame 12 to 15, the delta is 3 and frames 13
    // to 17 are tinted. Without a preview the span 0 to -1 is empty and matches no frame.
    const int32_t previewFrom = preview ? cells[size_t(first)].frame + delta : 0;
    const int32_t previewTo = preview ? cells[size_t(last)].frame + delta : -1;
    const bool markers = scaleStartFrame >= 0 && scaleEndFrame >= 0;

    for (size_t i = 0; i < cells.size(); ++i) {
        const frameCell& cell = cells[i];
        const float x = cell.x + scroll;
        // Cells lie in ascending x, so nothing after the first one past the right edge can show.
        if (x > width) break;
        if (x + cellWidth < 0.0f) continue;

        nvgBeginPath(vg);
        nvgRect(vg, x, 0.0f, cellWidth, height);
        nvgStrokeWidth(vg, 1.0f);
        nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgStroke(vg);

        auto shade = [&](NVGcolor fill) {
            nvgBeginPath(vg);
            nvgRect(vg, x, 0.0f, cellWidth, height);
            nvgStrokeWidth(vg, 1.5f);
            nvgStrokeColor(vg, nvgRGBA(0, 0, 0, 255));
            nvgFillColor(vg, fill);
            nvgStroke(vg);
            nvgFill(vg);
        };
        // The two tints are separate layers: a cell that is both selected and in the preview gets
        // both.
        if (selectedCells[i]) shade(nvgRGBA(0, 255, 0, 75));
        if (preview && cell.frame >= previewFrom && cell.frame <= previewTo) shade(nvgRGBA(255, 255, 0, 75));

        if (markers) {
            // The markers take the left fifth of the start cell and the right fifth of the end
            // cell, the same zones hitScaleMarker tests; change both together.
            const float w = 0.2f * cellWidth;
            auto marker = [&](float left) {
                nvgBeginPath(vg);
                nvgRect(vg, left, 0.0f, w, height);
                nvgStrokeWidth(vg, 2.5f);
                nvgStrokeColor(vg, nvgRGBA(90, 90, 90, 255));
                nvgFillColor(vg, nvgRGBA(255, 255, 20, 200));
                nvgStroke(vg);
                nvgFill(vg);
            };
            if (cell.frame == scaleStartFrame) marker(x);
            if (cell.frame == scaleEndFrame) marker(x + cellWidth - w);
        }

        if (keys.count(cell.frame)) {
            nvgBeginPath(vg);
            nvgCircle(vg, x + 0.5f * cellWidth, mid, radius);
            nvgFillColor(vg, nvgRGBA(180, 220, 255, 255));
            nvgFill(vg);
        }
    }
}

void WinSplineKnots::drawLabel()
{
    if (!vg) return;
    const float* colour = highlighted ? highlightColor : bgColor;
    // Colours are drawn at half brightness: the highlight's 1, 1, 0.3 becomes 127, 127, 38.
    auto byte = [](float c) { return (unsigned char)int(c * 255.0f * 0.5f); };
    nvgBeginPath(vg);
    nvgRect(vg, 0.0f, 0.0f, drawnLabelWidth(), height);
    nvgFillColor(vg, nvgRGBA(byte(colour[0]), byte(colour[1]), byte(colour[2]), 255));
    nvgFill(vg);

    const float size = 16.0f * uiScale();
    // The face and size have to be set before the motor's name is measured below, since the
    // measurement uses the current font state.
    nvgFontFace(vg, "bold");
    nvgFontSize(vg, size);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgFontBlur(vg, 0.5f);
    // The property follows the motor's name, clear of it whatever its length.
    const float motorEnd = 10.0f + nvgTextBounds(vg, 10.0f, 0.5f * height, motorName.c_str(), nullptr, nullptr);
    nvgFillColor(vg, nvgRGBA(255, 255, 180, 255));
    // A name 20 pixels wide ends at 30, and 42 is raised to 50; one 100 wide ends at 110 and puts
    // the property at 122.
    nvgText(vg, std::max(50.0f, motorEnd + 12.0f), 0.5f * height, propertyName.c_str(), nullptr);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    nvgText(vg, 10.0f, 0.5f * height, motorName.c_str(), nullptr);
    // The blur stays in the context's state and would soften text drawn later.
    nvgFontBlur(vg, 0.0f);
}

// The index is not checked; callers pass one below the cell count.
float WinSplineKnots::cellHostX(size_t index) const
{
    return cells[index].x + getScrollOffset() + originX;
}

// Taking vs off the mouse points, rather than adding it to each row, lets the tests compare with
// originY as it stands.
std::pair<glm::vec2, glm::vec2> WinSplineKnots::mouseBox(glm::vec2 a, glm::vec2 b, float vs)
{
    return VectorUtil::getMinMaxPts({glm::vec2(a.x, a.y - vs), glm::vec2(b.x, b.y - vs)});
}

bool WinSplineKnots::cellHit(size_t index, const std::pair<glm::vec2, glm::vec2>& box) const
{
    const float x = cellHostX(index);
    return VectorUtil::boxesOverlap(box.first, box.second, glm::vec2(x, originY),
                                    glm::vec2(x + cellWidth, originY + height));
}

bool WinSplineKnots::hitLabel(glm::vec2 a, glm::vec2 b, float vs) const
{
    const auto box = mouseBox(a, b, vs);
    return VectorUtil::boxesOverlap(box.first, box.second, glm::vec2(originX, originY),
                                    glm::vec2(originX + kLabelHitWidth, originY + height));
}

// Returns an index, not a frame; of several cells under the box the leftmost wins.
int WinSplineKnots::findCellInBox(glm::vec2 a, glm::vec2 b, float vs) const
{
    const auto box = mouseBox(a, b, vs);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cellHit(i, box)) return int(i);
    return -1;
}

// Unless any cell will do, unselected cells under the box are passed over in favour of a selected
// one further right. outFrame is written only on success.
bool WinSplineKnots::pickCellFrame(glm::vec2 a, glm::vec2 b, int32_t* outFrame, bool anyCell, float vs) const
{
    const auto box = mouseBox(a, b, vs);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cellHit(i, box) || !(anyCell || selectedCells[i])) continue;
        *outFrame = cells[i].frame;
        return true;
    }
    return false;
}

int WinSplineKnots::selectCellsInBox(glm::vec2 a, glm::vec2 b, bool replace, float vs)
{
    const auto box = mouseBox(a, b, vs);
    int hits = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const bool hit = cellHit(i, box);
        hits += hit ? 1 : 0;
        // With cells 3 and 4 selected and a box over 4 and 5, replacing leaves 4 and 5, flipping
        // leaves 3 and 5; both return 2.
        if (replace)
            selectedCells[i] = hit;
        else if (hit)
            selectedCells[i] = !selectedCells[i];
    }
    return hits;
}

// Adds to the selection and clears nothing; a frame outside the row changes nothing.
void WinSplineKnots::selectCellsAtFrame(int32_t frame)
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].frame == frame) selectedCells[i] = true;
}

void WinSplineKnots::clearCellSelection()
{
    std::fill(selectedCells.begin(), selectedCells.end(), false);
}

std::vector<int32_t> WinSplineKnots::getSelectedFrames() const
{
    std::vector<int32_t> frames;
    for (size_t i = 0; i < cells.size(); ++i)
        if (selectedCells[i]) frames.push_back(cells[i].frame);
    return frames;
}

void WinSplineKnots::updateScaleMarkers()
{
    const std::vector<int32_t> frames = getSelectedFrames();
    // An empty selection leaves the markers where they were, while a single cell removes them, as
    // it has no span to stretch.
    if (frames.empty()) return;
    if (frames.size() == 1) {
        clearScaleMarkers();
        return;
    }
    scaleStartFrame = *std::min_element(frames.begin(), frames.end());
    scaleEndFrame = *std::max_element(frames.begin(), frames.end());
}

void WinSplineKnots::clearScaleMarkers()
{
    scaleStartFrame = -1;
    scaleEndFrame = -1;
}

bool WinSplineKnots::hitScaleMarker(glm::vec2 a, glm::vec2 b, bool isStart, float vs) const
{
    if (scaleStartFrame < 0 || scaleEndFrame < 0) return false;
    const int32_t frame = isStart ? scaleStartFrame : scaleEndFrame;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].frame != frame) continue;
        const float x = cellHostX(i);
        // In a cell of 100 pixels the end marker answers from 80 to 100, the start marker from 0
        // to 20.
        const float left = isStart ? x : x + 0.8f * cellWidth;
        const auto box = mouseBox(a, b, vs);
        return VectorUtil::boxesOverlap(box.first, box.second, glm::vec2(left, originY),
                                        glm::vec2(left + 0.2f * cellWidth, originY + height));
    }
    return false;
}
