// The curve mode of a key row: the bezier curve over the cells and the point tools.

#include "app/animate/win_spline_knots.h"

#include "document/engine_values.h"
#include "foundation/spline_object.h"
#include "foundation/vector_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {

// 2^-23: a span this small counts as no span.
constexpr float kNoSpan = 1.1920929e-7f;
// A point is under the mouse within 7.5 pixels.
constexpr float kPickRadiusSquared = 56.25f;
// How much of white the cell grid's lines show over the row.
constexpr float kGridWhite = 55.0f / 255.0f;

} // namespace

std::string toStringWithPrecision(float value, int digits)
{
    std::ostringstream out;
    out << std::setprecision(digits) << value;
    return out.str();
}

// Gives null both for a row without a curve and for a curve of another kind, so callers test the
// result before use.
bezierPathSplineInterpolator* WinSplineKnots::curve() const
{
    return dynamic_cast<bezierPathSplineInterpolator*>(interpolator);
}

// Undoes the vertical scroll and turns y over, from up to down. With a height of 100, originY 300
// and vs 20, a host y of 350 is 30 above the row's bottom, hence pixel 70.
glm::vec2 WinSplineKnots::localPoint(glm::vec2 h, float vs) const
{
    return glm::vec2(h.x, height - (h.y - vs - originY));
}

float WinSplineKnots::firstCellX() const
{
    return cells.empty() ? 0.0f : cells.front().x + getScrollOffset();
}

void WinSplineKnots::computeValueRange()
{
    bezierPathSplineInterpolator* bezier = curve();
    // With fewer than two points the previous centre and span stay in force.
    if (!bezier || bezier->getPoints().size() < 2) return;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const glm::vec2& p : bezier->getPoints()) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    valueCentre = 0.5f * (lo + hi);
    // Values from 2 to 6 give centre 4 and span 6. mapPointsToPixels then puts 6 at 2 / 3 × 0.45 =
    // 0.3 of the height above the middle, so the values fill the row from 20 % to 80 %. Handles
    // count as well as keys.
    valueSpan = 1.5f * std::abs(hi - lo);
    // A flat curve would otherwise leave a span of zero, by which the mapping could not divide.
    if (valueSpan <= kNoSpan) valueSpan = 1.0f;
}

// Maps frames to x and values to y with the current scroll, cell width and value range. The result
// is a snapshot: picking, bounds and drawing read it, so it has to be made again after a point or
// the view changes. The range returned is in curve values, not pixels.
glm::vec2 WinSplineKnots::mapPointsToPixels()
{
    pointPixels.clear();
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || cells.empty()) return glm::vec2(0.0f);
    const std::vector<glm::vec2>& points = bezier->getPoints();
    const float f0 = float(cells.front().frame);
    const float x0 = firstCellX();
    float lo = FLT_MAX, hi = -FLT_MAX;
    pointPixels.reserve(points.size());
    for (const glm::vec2& p : points) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        // A whole frame falls on its cell's centre: frame 12, with a first cell of 10 and cells 20
        // wide, lies 2 × 20 + 10 = 50 pixels right of x0.
        const float x = x0 + (p.x - f0) * cellWidth + 0.5f * cellWidth;
        // A lone point, or a row without a span yet, sits at mid height.
        float y = 0.5f * height;
        if (points.size() > 1 && valueSpan > 0.0f)
            y = height - ((p.y - valueCentre) / (0.5f * valueSpan) * height * 0.45f + 0.5f * height);
        pointPixels.emplace_back(x, y);
    }
    if (points.empty()) return glm::vec2(0.0f);
    return glm::vec2(lo, hi);
}

void WinSplineKnots::sampleCurvePixels()
{
    curvePixels.clear();
    mapPointsToPixels();
    const size_t n = pointPixels.size();
    if (n < 4) return;
    // Points come as key, handle, handle, key, and neighbouring segments share a key, hence steps
    // of three. Each segment adds its own first key, and the curve's last key is added after the
    // loop.
    for (size_t k = 0; k + 3 < n; k += 3) {
        const glm::vec2* p = &pointPixels[k];
        curvePixels.push_back(p[0]);
        const float run = p[3].x - p[0].x;
        // A segment without width, or with a width that is not a number, gives just its key; the
        // step below would divide by zero.
        if (!(run > 0.0f)) continue;
        const float xs[4] = {p[0].x, p[1].x, p[2].x, p[3].x};
        const float ys[4] = {p[0].y, p[1].y, p[2].y, p[3].y};
        Spline_Object spline(xs, ys, 4);
        // One sample per horizontal pixel.
        const float step = 1.0f / run;
        // Starts one step in because the key is already stored. A run of 4 pixels gives u = 0.25,
        // 0.5 and 0.75, which makes four samples with the key.
        for (float u = step; u < 1.0f; u += step) {
            glm::vec2 at;
            spline.evaluate(at.x, at.y, u);
            curvePixels.push_back(at);
        }
    }
    curvePixels.push_back(pointPixels.back());
}

glm::vec2 WinSplineKnots::refreshCurvePixels()
{
    // The point pixels are cheap and others remap them; only the samples are kept.
    const glm::vec2 range = mapPointsToPixels();
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || cells.empty()) {
        // Dropping the flag as well as the samples forces fresh ones once a curve and cells are
        // back.
        curvePixels.clear();
        sampled = false;
        return range;
    }
    // firstX holds the scroll, so scrolling makes new samples just as moving a point or resizing
    // does. Anything new that affects the mapping has to join this record, or old samples would
    // stay on screen.
    pixelSource now{bezier->getPoints(), float(cells.front().frame), firstCellX(), cellWidth, height, valueCentre, valueSpan};
    if (sampled && now == sampledFrom) return range;
    sampleCurvePixels();
    sampledFrom = std::move(now);
    sampled = true;
    return range;
}

// The inverse of the scales in mapPointsToPixels: with cells of 20, a span of 6 and a height of
// 200, one pixel is 0.05 frames and 3 / 90 = 0.033 value units. The cell width and height must not
// be zero.
glm::vec2 WinSplineKnots::getPixelUnits() const
{
    return glm::vec2(1.0f / cellWidth, 0.5f * valueSpan / (0.45f * height));
}

// Chooses the point under the mouse, or keeps a group that is being grabbed. The pixels are mapped
// first because the curve or view may have changed since the last draw.
void WinSplineKnots::pickPoint(glm::vec2 h, float vs)
{
    mapPointsToPixels();
    const glm::vec2 l = localPoint(h, vs);
    auto under = [&](int i) {
        const glm::vec2 d = pointPixels[size_t(i)] - l;
        return d.x * d.x + d.y * d.y <= kPickRadiusSquared;
    };
    // A press on a member of a group, or anywhere within its bounds, keeps the group so that it
    // can be dragged whole. A single point has no such area and is picked anew.
    if (selectedPoints.size() >= 2) {
        for (int i : selectedPoints)
            if (i >= 0 && size_t(i) < pointPixels.size() && under(i)) return;
        const pixelBox bounds = getSelectedPointsBounds();
        if (VectorUtil::ptInBox(l, bounds.first, bounds.second)) return;
    }
    selectedPoints.clear();
    // Where points overlap, the one with the lowest index wins; a press on empty ground leaves
    // nothing chosen.
    for (size_t i = 0; i < pointPixels.size(); ++i)
        if (under(int(i))) {
            selectedPoints.push_back(int(i));
            return;
        }
}

void WinSplineKnots::beginBoxSelect(glm::vec2 h, float vs)
{
    // The corners are kept in panel pixels, the space of the mapped points they are compared with
    // at the end.
    boxStart = boxEnd = localPoint(h, vs);
    boxActive = true;
}

void WinSplineKnots::updateBoxSelect(glm::vec2 h, float vs)
{
    if (boxActive) boxEnd = localPoint(h, vs);
}

void WinSplineKnots::endBoxSelect(glm::vec2 h, float vs)
{
    boxActive = false;
    boxEnd = localPoint(h, vs);
    // Sorting the corners lets the band be pulled in any direction.
    const glm::vec2 lo = glm::min(boxStart, boxEnd), hi = glm::max(boxStart, boxEnd);
    mapPointsToPixels();
    // The band replaces the earlier choice and takes handles as well as keys, in ascending index
    // order.
    selectedPoints.clear();
    for (size_t i = 0; i < pointPixels.size(); ++i)
        if (VectorUtil::ptInBox(pointPixels[i], lo, hi)) selectedPoints.push_back(int(i));
}

int WinSplineKnots::getSingleSelectedPoint() const
{
    return selectedPoints.size() == 1 ? selectedPoints.front() : -1;
}

glm::vec2 WinSplineKnots::getSelectedPointValue() const
{
    bezierPathSplineInterpolator* bezier = curve();
    const int i = getSingleSelectedPoint();
    if (!bezier || i < 0 || size_t(i) >= bezier->getPoints().size()) return glm::vec2(0.0f);
    return bezier->getPoints()[size_t(i)];
}

int WinSplineKnots::countSelectedKeys() const
{
    return int(std::count_if(selectedPoints.begin(), selectedPoints.end(),
                             [](int i) { return bezierPathSplineInterpolator::isKeyPointIndex(i); }));
}

// Reads the pixels of the last mapping, so they have to be current. Indices beyond them are
// skipped.
WinSplineKnots::pixelBox WinSplineKnots::getSelectedPointsBounds() const
{
    glm::vec2 lo(FLT_MAX), hi(-FLT_MAX);
    bool any = false;
    for (int i : selectedPoints) {
        if (i < 0 || size_t(i) >= pointPixels.size()) continue;
        lo = glm::min(lo, pointPixels[size_t(i)]);
        hi = glm::max(hi, pointPixels[size_t(i)]);
        any = true;
    }
    if (!any) return {glm::vec2(0.0f), glm::vec2(0.0f)};
    return {lo, hi};
}

std::pair<int, int> WinSplineKnots::getSelectedPointRange() const
{
    bezierPathSplineInterpolator* bezier = curve();
    // Starting low at the point count and high at 0 makes an empty choice come out as a reversed
    // range for a curve with points.
    int lo = bezier ? int(bezier->getPoints().size()) : 0, hi = 0;
    for (int i : selectedPoints) {
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    return {lo, hi};
}

bool WinSplineKnots::dragSelectedPoints(float, float, float, float dt, float dv)
{
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || selectedPoints.empty()) return false;
    const int n = int(bezier->getPoints().size());
    if (n <= 1) return false;
    // All indices are checked before the first move, so a stale one cannot leave the selection
    // half moved.
    for (int i : selectedPoints)
        if (i < 0 || i >= n) return false;
    if (selectedPoints.size() > 1) {
        // A key never moves in time here, so neither does a selection holding one.
        const float along = countSelectedKeys() > 0 ? 0.0f : dt;
        for (int i : selectedPoints)
            bezier->movePointBy(i, along, dv);
    } else {
        const int i = selectedPoints.front();
        bezier->movePointBy(i, dt, dv);
        // A key carries its handles up and down.
        if (bezierPathSplineInterpolator::isKeyPointIndex(i)) {
            // The neighbours of a key are its handles, and they move by the same value to keep the
            // curve's shape at the key. The first key has none before it and the last none after
            // it.
            if (i - 1 >= 0) bezier->movePointBy(i - 1, 0.0f, dv);
            if (i + 1 < n) bezier->movePointBy(i + 1, 0.0f, dv);
        }
    }
    // One rebuild follows all the moves, whichever branch made them.
    bezier->rebuildCurve();
    return true;
}

// Panel y runs down, so b.first is the top left corner. Handle 0 sits above that corner, 1 below
// the bottom right one, 2 above the middle and 3 below it. At interface scale 1, bounds from (100,
// 50) to (200, 90) give handle 0 from (96.25, 37.5) to (115, 50) and handle 2 from (125, 38.75) to
// (175, 48.75).
WinSplineKnots::pixelBox WinSplineKnots::getScaleHandleRect(int handle, const pixelBox& b) const
{
    const float u = 5.0f * tvk::engine_state::getUIScale(2.0f);
    const float q = 0.25f * (b.second.x - b.first.x);
    const float cx = 0.5f * (b.first.x + b.second.x);
    switch (handle) {
    case 0: return {{b.first.x - 0.75f * u, b.first.y - 2.5f * u}, {b.first.x + 3.0f * u, b.first.y}};
    case 1: return {{b.second.x - 3.0f * u, b.second.y}, {b.second.x + 0.75f * u, b.second.y + 2.5f * u}};
    case 2: return {{cx - q, b.first.y - 2.25f * u}, {cx + q, b.first.y - 0.25f * u}};
    case 3: return {{cx - q, b.second.y + 0.25f * u}, {cx + q, b.second.y + 2.25f * u}};
    default: return {glm::vec2(0.0f), glm::vec2(0.0f)};
    }
}

int WinSplineKnots::pickScaleHandle(glm::vec2 h, const pixelBox& bounds, float vs) const
{
    // The same limit as in drawScaleHandles, so that handles not on screen cannot be grabbed.
    if (selectedPoints.size() < 3) return -1;
    const glm::vec2 l = localPoint(h, vs);
    for (int k = 0; k < 4; ++k) {
        const pixelBox r = getScaleHandleRect(k, bounds);
        if (VectorUtil::ptInBox(l, r.first, r.second)) return k;
    }
    return -1;
}

void WinSplineKnots::beginScaleHandleDrag(int handle)
{
    activeScaleHandle = handle;
    scaleHandleFactor = 1.0f;
    const pixelBox b = getSelectedPointsBounds();
    // The pixel span is taken once, at the start: the bounds change as values are scaled, while
    // the guide lines need the original height to set the total factor against.
    scaleHandleSpan = b.second.y - b.first.y;
}

// The factor is a step since the previous call, applied to values already scaled, and
// scaleHandleFactor gathers the product: two steps of 1.1 make 1.21.
void WinSplineKnots::dragScaleHandle(float f, float pivot)
{
    if (activeScaleHandle < 0) return;
    // The lower handles, 1 and 3, work in mirror image: a step of 1.1 there becomes 0.9.
    const float g = 2.0f - f;
    switch (activeScaleHandle) {
    case 0:
        scaleHandleFactor *= f;
        rampScaleSelectedValues(true, f, pivot);
        break;
    case 1:
        scaleHandleFactor *= g;
        rampScaleSelectedValues(false, g, pivot);
        break;
    case 2:
        scaleHandleFactor *= f;
        scaleSelectedValues(f, pivot);
        break;
    case 3:
        scaleHandleFactor *= g;
        scaleSelectedValues(g, pivot);
        break;
    default: break;
    }
}

void WinSplineKnots::clearScaleHandle()
{
    activeScaleHandle = -1;
    scaleHandleSpan = 0.0f;
    scaleHandleFactor = 0.0f;
}

// Averages from the lowest to the highest chosen index, so unchosen points in between count too,
// as they do in the two scalings below.
float WinSplineKnots::getSelectionAverageValue() const
{
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || selectedPoints.empty()) return 0.0f;
    const auto [lo, hi] = getSelectedPointRange();
    return bezier->averageValue(lo, hi);
}

void WinSplineKnots::scaleSelectedValues(float factor, float pivot)
{
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || selectedPoints.empty()) return;
    // The scaling covers the whole index range: with points 3 and 9 chosen, those from 4 to 8 are
    // scaled as well.
    const auto [lo, hi] = getSelectedPointRange();
    bezier->scaleValues(lo, hi, factor, pivot);
    bezier->rebuildCurve();
}

void WinSplineKnots::rampScaleSelectedValues(bool fromStart, float factor, float pivot)
{
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || selectedPoints.empty()) return;
    const auto [lo, hi] = getSelectedPointRange();
    // The curve's ramp weighs from its end by 1 - w: full scale at the start.
    bezier->rampScaleValues(lo, hi, fromStart, factor, pivot);
    bezier->rebuildCurve();
}

// Turns the chosen points' times into cell positions and adds the pending shift. It starts from
// the points each time, so repeated calls do not add the shift twice. Without a choice, curve or
// cells the previous span stays.
void WinSplineKnots::refreshSelectedCellSpan()
{
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier || selectedPoints.empty() || cells.empty()) return;
    const std::vector<glm::vec2>& points = bezier->getPoints();
    const int f0 = cells.front().frame;
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int i : selectedPoints) {
        if (i < 0 || size_t(i) >= points.size()) continue;
        // There is one cell per frame, so the distance from the first frame is the cell index:
        // time 14.7 with a first frame of 10 is cell 4, and a shift of 2 makes it 6. The result
        // may lie outside the row's cells, so drawing has to limit it.
        const int cell = int(std::trunc(points[size_t(i)].x)) - f0;
        lo = std::min(lo, cell);
        hi = std::max(hi, cell);
    }
    // True when none of the chosen indices was valid.
    if (lo > hi) return;
    selFirstCell = lo + shiftCells;
    selLastCell = hi + shiftCells;
}

std::pair<int, int> WinSplineKnots::getSelectedCellSpan()
{
    refreshSelectedCellSpan();
    return {selFirstCell, selLastCell};
}

// The retime zones are the left 35 % of the first chosen cell and the right 35 % of the last, as
// drawCurve paints them: in cells 40 wide, 14 pixels each. When both ends fall in one cell, it
// counts as the start.
bool WinSplineKnots::pickRetimeMarker(glm::vec2 h, bool* outIsEnd, float vs)
{
    if (countSelectedKeys() < 2) return false;
    // The span has to be current before it is compared with the cell found under the mouse.
    refreshSelectedCellSpan();
    const int i = findCellInBox(h, h + glm::vec2(0.01f), vs);
    if (i < 0) return false;
    const float x = cellHostX(size_t(i));
    float d = 0.0f;
    if (i == selFirstCell)
        d = h.x - x;
    else if (i == selLastCell)
        d = x + cellWidth - h.x;
    else
        return false;
    if (d < 0.0f || d > 0.35f * cellWidth) return false;
    // The caller may pass null when the side does not matter; on failure nothing is written.
    if (outIsEnd) *outIsEnd = i != selFirstCell;
    return true;
}

// The shift is the number of cells between the two host points: from cell 4 to cell 7 is 3. If
// either point misses the row's cells, the last shift stays, so leaving the row during a drag does
// not reset it.
void WinSplineKnots::setShiftFromPoints(glm::vec2 start, glm::vec2 current, float vs)
{
    const int a = findCellInBox(start, start + glm::vec2(0.01f), vs);
    const int b = findCellInBox(current, current + glm::vec2(0.01f), vs);
    if (a >= 0 && b >= 0) shiftCells = b - a;
}

void WinSplineKnots::setRetimeDelta(glm::vec2 start, glm::vec2 current, bool isEnd, float vs)
{
    const int a = findCellInBox(start, start + glm::vec2(0.01f), vs);
    const int b = findCellInBox(current, current + glm::vec2(0.01f), vs);
    // As with the shift, a point outside the cells keeps the last delta. Otherwise just the delta
    // of the dragged end is replaced.
    if (a < 0 || b < 0) return;
    (isEnd ? retimeEndDelta : retimeStartDelta) = b - a;
}

// Copies the chosen keys out as records that hold times and values instead of point indices. On a
// curve of 7 points, the key range 0 to 3 gives key 0, handles 1 and 2, key 3, handles 4 and 5;
// the range 3 to 6 gives four records, as the last key has no segment after it.
std::vector<tvk::engine_state::knotRecord> WinSplineKnots::buildSelectedKnotData() const
{
    std::vector<tvk::engine_state::knotRecord> records;
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier) return records;
    const std::vector<glm::vec2>& points = bezier->getPoints();
    const auto [first, last] = bezier->selectionKeyRange(selectedPoints);
    tvk::engine_state::knotRecord base;
    base.motorName = motorName;
    base.curveName = propertyName;
    base.thirdName = motorGroup;
    for (int i = first; i <= last && size_t(i) < points.size(); i += 3) {
        tvk::engine_state::knotRecord key = base;
        key.time = points[size_t(i)].x;
        key.value = points[size_t(i)].y;
        records.push_back(key);
        if (size_t(i) + 3 >= points.size()) continue;
        for (int offset : {1, 2}) {
            tvk::engine_state::knotRecord handle = base;
            handle.isKey = false;
            handle.keyOffset = offset;
            // A handle carries its key's time along with its offset, which ties it to that key.
            handle.keyTime = key.time;
            handle.time = points[size_t(i + offset)].x;
            handle.value = points[size_t(i + offset)].y;
            records.push_back(handle);
        }
    }
    return records;
}

bool WinSplineKnots::applyShift()
{
    bool moved = false;
    if (shiftCells != 0 && interpolateManager) {
        // The records are built from the chosen points, so this has to come before the selection
        // is cleared.
        moved = tvk::engine_state::retimeGlobalKnots(shiftCells, {{motorName, interpolateManager}}, buildSelectedKnotData());
    }
    // The choice and the drag state are dropped whether or not anything moved; the next edit
    // starts from a new choice.
    selectedPoints.clear();
    clearShiftState();
    return moved;
}

// Turns the dragged span into a factor. With cells 10 to 20 chosen, an end delta of 5 gives 15 /
// 10 = 1.5, a start delta of 5 gives 5 / 10 = 0.5. It relies on the span found by an earlier pick
// or draw and does not refresh it.
bool WinSplineKnots::applyRetime(bool isEndMarker)
{
    const int newSpan = (selLastCell + retimeEndDelta) - (selFirstCell + retimeStartDelta);
    bool moved = false;
    // An end dragged onto or past the other leaves no positive span, and the keys stay as they
    // are.
    if (newSpan > 0 && !selectedPoints.empty() && interpolateManager) {
        const int oldSpan = selLastCell - selFirstCell;
        // Keys within one cell, or a span still unknown at -1 and -1, have no length to divide by.
        if (oldSpan > 0)
            moved = tvk::engine_state::retimeGlobalKnots({{motorName, interpolateManager}}, buildSelectedKnotData(),
                                                        !isEndMarker, float(newSpan) / float(oldSpan));
    }
    selectedPoints.clear();
    clearShiftState();
    return moved;
}

void WinSplineKnots::clearShiftState()
{
    selFirstCell = selLastCell = -1;
    shiftCells = 0;
    retimeStartDelta = retimeEndDelta = 0;
}

// Paints from back to front: grid, chosen cells, retime zones, curve, scale handles, point
// handles, keys, chosen points, rubber band and value axis. The point pixels are refreshed before
// the first step that reads them.
void WinSplineKnots::drawCurve()
{
    bezierPathSplineInterpolator* bezier = curve();
    if (!bezier) return;
    if (!selectedPoints.empty()) refreshSelectedCellSpan();
    // An unknown span counts as no chosen keys, which keeps the -1 markers from being used as cell
    // indices below.
    const int keysSelected = selFirstCell >= 0 && selLastCell >= 0 ? countSelectedKeys() : 0;
    const float scroll = getScrollOffset();

    // The cell grid: a line along the row's top and bottom and one at each cell edge, each
    // drawn once. Painted opaque in the grey that a faint white gives on the editor's grey, it
    // goes out in one pass, where a translucent stroke takes the stencil and three. The edges
    // stop a pixel short of the top and bottom lines, so that no pixel is painted twice.
    int firstShown = -1, lastShown = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        const float x = cells[i].x + scroll;
        if (x > width) break;
        if (x + cellWidth < 0.0f) continue;
        if (firstShown < 0) firstShown = int(i);
        lastShown = int(i);
    }
    if (firstShown >= 0) {
        const float left = cells[size_t(firstShown)].x + scroll;
        const float right = cells[size_t(lastShown)].x + scroll + cellWidth;
        auto edge = [&](float x) {
            nvgMoveTo(vg, x, 1.0f);
            nvgLineTo(vg, x, height - 1.0f);
        };
        nvgBeginPath(vg);
        for (int i = firstShown; i <= lastShown; ++i)
            edge(cells[size_t(i)].x + scroll);
        edge(right);
        for (float y : {0.0f, height}) {
            nvgMoveTo(vg, left, y);
            nvgLineTo(vg, right, y);
        }
        // 0.25 + 0.75 × 55 / 255 comes to about 0.41.
        const float grey = curveEditorGrey + (1.0f - curveEditorGrey) * kGridWhite;
        nvgStrokeColor(vg, nvgRGBAf(grey, grey, grey, 1.0f));
        nvgStrokeWidth(vg, 1.0f);
        nvgStroke(vg);
    }
    if (keysSelected > 0) {
        nvgBeginPath(vg);
        // Limiting the span to the shown cells also keeps the index within the list. With no cell
        // shown the upper end is -1 and the loop does not run.
        for (int i = std::max(selFirstCell, firstShown); i <= std::min(selLastCell, lastShown); ++i)
            nvgRect(vg, cells[size_t(i)].x + scroll, 0.0f, cellWidth, height);
        nvgFillColor(vg, nvgRGBA(0, 100, 50, 255));
        nvgFill(vg);
    }

    if (keysSelected >= 2 && selFirstCell != selLastCell) {
        const int a = selFirstCell + retimeStartDelta, b = selLastCell + retimeEndDelta;
        // An end dragged off the row's cells has no position to draw at, so both zones are left
        // out then.
        if (a >= 0 && b >= 0 && size_t(a) < cells.size() && size_t(b) < cells.size()) {
            const float xa = cells[size_t(a)].x + scroll, xb = cells[size_t(b)].x + scroll;
            // Two fills of one convex shape each draw in one pass.
            for (float x : {xa, xb + 0.65f * cellWidth}) {
                nvgBeginPath(vg);
                nvgRect(vg, x, 0.0f, 0.35f * cellWidth, height);
                nvgFillColor(vg, nvgRGBA(150, 150, 0, 255));
                nvgFill(vg);
            }
            // While an end is being dragged, the whole retimed span is tinted too.
            if (retimeStartDelta != 0 || retimeEndDelta != 0) {
                nvgBeginPath(vg);
                nvgRect(vg, xa, 0.0f, xb - xa + cellWidth, height);
                nvgFillColor(vg, nvgRGBA(100, 100, 0, 200));
                nvgFill(vg);
            }
        }
    }

    // Fits the range just while there is none. Doing so on every draw would rescale the row under
    // the mouse as a point is dragged.
    if (valueSpan <= kNoSpan) computeValueRange();
    const glm::vec2 range = refreshCurvePixels();
    const size_t n = pointPixels.size();
    if (n == 0) return;

    // Only what lies across the row's width is drawn: the curve's samples there and the
    // segments reaching into it.
    auto across = [&](float x) { return x >= -cellWidth && x <= width + cellWidth; };
    if (n >= 4) {
        nvgBeginPath(vg);
        bool started = false;
        for (const glm::vec2& p : curvePixels) {
            if (!across(p.x)) {
                // Samples left of the view are skipped; once the line has begun, the first one
                // past the right side ends it.
                if (started && p.x > width) break;
                continue;
            }
            if (started)
                nvgLineTo(vg, p.x, p.y);
            else
                nvgMoveTo(vg, p.x, p.y);
            started = true;
        }
        nvgStrokeWidth(vg, 2.0f);
        nvgStrokeColor(vg, nvgRGBA(0, 150, 255, 255));
        nvgStroke(vg);
    }

    drawScaleHandles();

    std::vector<size_t> shown;
    for (size_t k = 0; k + 3 < n; k += 3)
        if (pointPixels[k + 3].x >= -cellWidth && pointPixels[k].x <= width + cellWidth) shown.push_back(k);
    if (!shown.empty()) {
        nvgBeginPath(vg);
        for (size_t k : shown) {
            const glm::vec2* p = &pointPixels[k];
            nvgMoveTo(vg, p[0].x, p[0].y);
            nvgLineTo(vg, p[1].x, p[1].y);
            nvgMoveTo(vg, p[3].x, p[3].y);
            nvgLineTo(vg, p[2].x, p[2].y);
        }
        nvgStrokeColor(vg, nvgRGBA(0, 255, 0, 155));
        nvgStrokeWidth(vg, 1.0f);
        nvgStroke(vg);
        nvgBeginPath(vg);
        for (size_t k : shown) {
            nvgCircle(vg, pointPixels[k + 1].x, pointPixels[k + 1].y, 3.0f);
            nvgCircle(vg, pointPixels[k + 2].x, pointPixels[k + 2].y, 3.0f);
        }
        nvgFillColor(vg, nvgRGBA(0, 255, 0, 255));
        nvgFill(vg);
    }
    // Each key once: a segment's last key is the next one's first.
    nvgBeginPath(vg);
    if (n >= 4) {
        // No key has index n, so the first one is always drawn. Segments 0 and 3 name keys 0, 3, 3
        // and 6, and the repeated 3 is passed over.
        size_t drawnKey = n;
        for (size_t k : shown)
            for (size_t key : {k, k + 3}) {
                if (key == drawnKey) continue;
                nvgCircle(vg, pointPixels[key].x, pointPixels[key].y, 5.0f);
                drawnKey = key;
            }
    } else {
        // With fewer than four points there is no segment, and just the last point gets a dot.
        nvgCircle(vg, pointPixels.back().x, pointPixels.back().y, 5.0f);
    }
    nvgFillColor(vg, nvgRGBA(180, 225, 255, 255));
    nvgFill(vg);

    // The chosen points, in one translucent disc each.
    nvgBeginPath(vg);
    for (int i : selectedPoints)
        if (i >= 0 && size_t(i) < n) nvgCircle(vg, pointPixels[size_t(i)].x, pointPixels[size_t(i)].y, 6.25f);
    nvgFillColor(vg, nvgRGBA(255, 255, 0, 120));
    nvgFill(vg);

    if (boxActive) {
        const glm::vec2 lo = glm::min(boxStart, boxEnd), hi = glm::max(boxStart, boxEnd);
        nvgBeginPath(vg);
        nvgRect(vg, lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
        nvgFillColor(vg, nvgRGBA(155, 155, 0, 90));
        nvgFill(vg);
    }

    if (n >= 4 && !cells.empty()) drawValueAxis(range, keysSelected);
}

// Ticks at the row's top, quarters and bottom beside the label column, the curve's highest
// value at the top and its lowest at the bottom, and the shift hint while keys are chosen.
void WinSplineKnots::drawValueAxis(glm::vec2 range, int keysSelected)
{
    // Dividing by the 200 in getLabelWidth gives back the interface scale, which sizes the ticks
    // and the text.
    const float scale = getLabelWidth() / 200.0f;
    const float xa = getLabelWidth() * 1.02f;
    nvgStrokeColor(vg, nvgRGBAf(0.0f, 1.0f, 0.5f, 1.0f));
    for (int tick = 0; tick <= 4; ++tick) {
        const bool end = tick == 0 || tick == 4;
        const float y = 0.25f * float(tick) * height;
        nvgBeginPath(vg);
        nvgMoveTo(vg, xa, y);
        nvgLineTo(vg, xa + scale * (end ? 15.0f : 10.0f), y);
        nvgStrokeWidth(vg, end ? 1.5f : 1.0f);
        nvgStroke(vg);
    }
    nvgFontFace(vg, "bold");
    nvgFontSize(vg, 18.0f * scale);
    nvgFillColor(vg, nvgRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    auto format = [](float value) {
        char text[32];
        // A number too long for the buffer is cut off, but the text still ends properly.
        std::snprintf(text, sizeof text, "%.3f", value);
        return std::string(text);
    };
    const std::string highest = format(range.y);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BOTTOM);
    // The figures are the extremes of the point values, handles included. With a freshly fitted
    // range the points themselves lie further in, at 20 % and 80 % of the height.
    nvgText(vg, xa + 15.0f, height, format(range.x).c_str(), nullptr);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgText(vg, xa + 15.0f, 0.0f, highest.c_str(), nullptr);
    if (keysSelected > 0) {
        // Measured with the font and size set above, so the hint starts 10 pixels after the number
        // whatever its length.
        const float highestWidth = nvgTextBounds(vg, 0.0f, 0.0f, highest.c_str(), nullptr, nullptr);
        nvgFillColor(vg, nvgRGBAf(1.0f, 1.0f, 0.3f, 1.0f));
        nvgText(vg, xa + 15.0f + highestWidth + 10.0f, 0.0f, "[ALT + Drag to SHIFT]", nullptr);
    }
}

void WinSplineKnots::drawScaleHandles()
{
    if (selectedPoints.size() < 3) return;
    // Saving and restoring keeps the colours and line widths set here out of the drawing that
    // follows.
    nvgSave(vg);
    const pixelBox b = getSelectedPointsBounds();
    nvgBeginPath(vg);
    nvgRect(vg, b.first.x, b.first.y, b.second.x - b.first.x, b.second.y - b.first.y);
    nvgFillColor(vg, nvgRGBA(135, 135, 0, 180));
    nvgFill(vg);
    for (int k = 0; k < 4; ++k) {
        const pixelBox r = getScaleHandleRect(k, b);
        nvgBeginPath(vg);
        nvgRoundedRect(vg, r.first.x, r.first.y, r.second.x - r.first.x, r.second.y - r.first.y, 5.0f);
        nvgFillColor(vg, k == activeScaleHandle ? nvgRGBA(225, 225, 190, 180) : nvgRGBA(225, 135, 0, 180));
        nvgFill(vg);
        nvgStrokeColor(vg, nvgRGBA(255, 255, 0, 195));
        nvgStrokeWidth(vg, 2.0f);
        nvgStroke(vg);
    }
    // For the two ramp handles, a pair of lines shows the ramp: scaled height at the dragged side,
    // original height at the other. With a span of 80 and a factor of 1.5, handle 0 draws from 60
    // pixels either side of the middle at the left to 40 at the right.
    if (activeScaleHandle == 0 || activeScaleHandle == 1) {
        const float cy = 0.5f * (b.first.y + b.second.y);
        const float s = scaleHandleSpan, f = scaleHandleFactor;
        const float from = activeScaleHandle == 0 ? b.first.x : b.second.x;
        const float to = activeScaleHandle == 0 ? b.second.x : b.first.x;
        nvgBeginPath(vg);
        for (float sign : {-1.0f, 1.0f}) {
            nvgMoveTo(vg, from, cy + sign * 0.5f * s * f);
            nvgLineTo(vg, to, cy + sign * 0.5f * s);
        }
        nvgStrokeColor(vg, nvgRGBAf(1.0f, 1.0f, 1.0f, 0.8f));
        nvgStrokeWidth(vg, 3.0f);
        nvgStroke(vg);
    }
    nvgRestore(vg);
}
