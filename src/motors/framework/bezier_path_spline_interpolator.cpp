/*
 * Keeps a keyed curve as points in the order key, handle, handle, key, and plays it from a table
 * of samples. Editing changes the points, rebuildCurve() turns them into samples, and valueAt()
 * reads those through view(). Adding, setting or removing keys rebuilds the table, while
 * makeSegmentLinear, makeSegmentEased, movePointBy and the scaling methods leave that to the
 * caller. Point times are frames, but t and the argument of valueAt() are frames times step. Index
 * arithmetic relies on keys sitting at multiples of three, so a curve has no points, one, or 3k +
 * 1.
 */
#include "motors/framework/bezier_path_spline_interpolator.h"

#include "foundation/spline_object.h"

#include <algorithm>
#include <cmath>

namespace {

// Two handles on the midpoint of their keys lie on the line between them, which is how this code
// makes a segment straight.
glm::vec2 midpoint(const glm::vec2& a, const glm::vec2& b)
{
    return (a + b) * 0.5f;
}

// How close a time must come to a point's time to name that point, allowing for float
// rounding of frame times.
constexpr double kKeyTimeMatch = 4.37114e-5;

// How close setKey must come to a key to key it rather than add another.
constexpr float kSetKeyMatch = 0.001f;

} // namespace

bezierPathSplineInterpolator::bezierPathSplineInterpolator(float time, float value)
{
    loop = false;
    // Times are frames of any size, so t must be free to pass 1. sampledView() also refuses a
    // curve that has the end rule on.
    clampEnd = false;
    addKey(time, value);
}

void bezierPathSplineInterpolator::setTime(float x)
{
    t = x * step;
}

// The single point, or without samples (an emptied curve, or one not rebuilt yet) the first
// point, or 0 for no points at all; else the sample table.
sampledCurve bezierPathSplineInterpolator::view() const
{
    sampledCurve table;
    if (points.size() == 1 || samples.empty()) {
        table.constant = points.empty() ? 0.0f : points[0].y;
        return table;
    }
    // The table borrows the vector's storage, so it is valid just until the samples are next
    // changed or rebuilt.
    table.samples = samples.data();
    table.count = int32_t(samples.size());
    table.firstFrame = firstFrame;
    table.lastFrame = lastFrame;
    return table;
}

void bezierPathSplineInterpolator::prefetchUpdate() const
{
    // The same cases as in view(): a curve without a table is answered from its first point, so
    // that is what gets fetched.
    if (points.size() == 1 || samples.empty()) {
        __builtin_prefetch(points.data());
        return;
    }
    __builtin_prefetch(view().readAddress(t / step));
}

bool bezierPathSplineInterpolator::sampledView(sampledCurve& out) const
{
    // The end rule of update() would change t in ways the table does not follow.
    if (clampEnd) {
        return false;
    }
    out = view();
    return true;
}

float bezierPathSplineInterpolator::valueAt(float time)
{
    return view().valueAtFrame(time / step);
}

void bezierPathSplineInterpolator::addKey(float time, float value)
{
    const int n = int(points.size());
    const glm::vec2 key(time, value);
    if (n == 0) {
        points.push_back(key);
        // No rebuild is needed, as view() answers a single point with its value.
        return;
    }
    if (n == 1) {
        // The copy of the old key is needed because points is replaced below. A key (0, 0) joined
        // by (10, 20) gives (0, 0), (5, 10), (5, 10), (10, 20).
        const glm::vec2 k = points[0];
        const glm::vec2 m = midpoint(k, key);
        if (k.x > time) {
            points = {key, m, m, k};
        } else if (k.x < time) {
            points = {k, m, m, key};
        } else {
            // The time of the one key: key it, as for a longer curve.
            points[0].y = value;
        }
        rebuildCurve();
        return;
    }
    // -2 means no segment was found, -1 before the first key and n - 1 after the last; otherwise
    // it is the point index of the key that starts the segment. With keys at 0, 10 and 20, time 12
    // gives 3.
    int segment = -2;
    if (points.front().x > time) {
        segment = -1;
    } else if (time > points.back().x) {
        segment = n - 1;
    } else {
        for (int i = 0; i + 3 < n; i += 3) {
            // Both comparisons are strict, so the exact time of a key falls in no segment and is
            // handled below.
            if (points[i].x < time && time < points[i + 3].x) {
                segment = i;
                break;
            }
        }
    }
    if (segment == -2) {
        // The time is that of a key already there: key it instead of adding a twin.
        const int existing = findKeyNear(time, kSetKeyMatch);
        if (existing >= 0) {
            setKeyValue(existing, value);
        }
        return;
    }
    insertKeyAt(segment, time, value);
    rebuildCurve();
}

// Adds three points in each case, which keeps keys at multiples of three. The caller rebuilds the
// samples.
void bezierPathSplineInterpolator::insertKeyAt(int segment, float time, float value)
{
    const glm::vec2 key(time, value);
    const int n = int(points.size());
    if (segment == -1) {
        const glm::vec2 m = midpoint(key, points.front());
        points.insert(points.begin(), {key, m, m});
    } else if (segment == n - 1) {
        const glm::vec2 m = midpoint(points.back(), key);
        points.insert(points.end(), {m, m, key});
    } else {
        // Both halves of the split segment become straight.
        const glm::vec2 k0 = points[segment];
        const glm::vec2 k1 = points[segment + 3];
        const glm::vec2 m0 = midpoint(k0, key);
        const glm::vec2 m1 = midpoint(key, k1);
        points[segment + 1] = m0;
        points[segment + 2] = m1;
        // The old handles were overwritten with m0 and m1, so inserting between them turns k0, m0,
        // m1, k1 into k0, m0, m0, key, m1, m1, k1.
        points.insert(points.begin() + segment + 2, {m0, key, m1});
    }
}

int bezierPathSplineInterpolator::findKeyNear(float time, float tolerance) const
{
    for (int i = 0; i < int(points.size()); i += 3) {
        if (std::fabs(points[i].x - time) < tolerance) {
            return i;
        }
    }
    return -1;
}

void bezierPathSplineInterpolator::setKeyValue(int i, float value)
{
    // Straightness must be tested before the value changes, since afterwards the old handles no
    // longer lie on the line. Straight neighbours are straightened again, and curved ones keep
    // their handles.
    const bool straightBefore = isSegmentLinear(i, 1);
    const bool straightAfter = isSegmentLinear(i, -1);
    points[i].y = value;
    if (straightBefore) {
        straightenSegment(i, 1);
    }
    if (straightAfter) {
        straightenSegment(i, -1);
    }
    if (points.size() >= 2) {
        rebuildCurve();
    }
}

void bezierPathSplineInterpolator::setKey(float time, float value)
{
    // A key within the tolerance keeps its own time: setting frame 10 when a key is at 10.0005
    // changes that key's value and leaves it at 10.0005.
    const int i = findKeyNear(time, kSetKeyMatch);
    if (i >= 0) {
        setKeyValue(i, value);
    } else {
        addKey(time, value);
    }
}

void bezierPathSplineInterpolator::keyCurrentValueAtFrame(float frame)
{
    // valueAt() wants scaled time and setKey() wants the frame. The curve keeps its value at this
    // frame, but splitting a curved segment makes both halves straight.
    setKey(frame, valueAt(frame * step));
}

bool bezierPathSplineInterpolator::removeKey(int index, bool isKeyNumber)
{
    const int n = int(points.size());
    // index is either a key number or a point index; key number 2 is point 6. The last remaining
    // key is refused below.
    const int c = isKeyNumber ? index * 3 : index;
    // A handle index is refused: dropping it would break the key-handle layout.
    if (n <= 1 || c < 0 || c > n - 1 || !isKeyPointIndex(c)) {
        return false;
    }
    if (n == 4) {
        points = {c == 3 ? points[0] : points[3]};
    } else if (c == 0) {
        // The first key goes together with the two handles after it, and the last key with the two
        // before it.
        points.erase(points.begin(), points.begin() + 3);
    } else if (c + 3 > n - 1) {
        points.erase(points.end() - 3, points.end());
    } else {
        const glm::vec2 m = midpoint(points[c - 3], points[c + 3]);
        points[c - 2] = m;
        points[c + 2] = m;
        // The outer handles survive as those of the merged segment. Removing key 3 of points 0 to
        // 6 puts points 1 and 5 on the new midpoint and erases 2 to 4.
        points.erase(points.begin() + c - 1, points.begin() + c + 2);
    }
    if (points.size() < 4) {
        samples.clear();
    } else {
        rebuildCurve();
    }
    return true;
}

int bezierPathSplineInterpolator::segmentNeighbour(int keyIndex, int direction) const
{
    const int n = int(points.size());
    // Direction 1 means the segment before the key and -1 the one after it. From key 6 these lead
    // to keys 3 and 9, with the handles at 6 - direction and 6 - 2 * direction. A result of -1
    // means there is no such segment.
    const int other = keyIndex - 3 * direction;
    if ((direction != 1 && direction != -1) || keyIndex < 0 || keyIndex >= n || !isKeyPointIndex(keyIndex) ||
        other < 0 || other >= n) {
        return -1;
    }
    return other;
}

void bezierPathSplineInterpolator::makeSegmentLinear(int keyIndex, bool before)
{
    straightenSegment(keyIndex, before ? 1 : -1);
}

void bezierPathSplineInterpolator::makeSegmentEased(int keyIndex, bool before)
{
    const int other = segmentNeighbour(keyIndex, before ? 1 : -1);
    if (other < 0) {
        return;
    }
    // Either end of the segment may be passed in, so the earlier key is found first. Keys (0, 0)
    // and (10, 4) get handles (5, 0) and (5, 4).
    const int k0 = std::min(keyIndex, other);
    const glm::vec2 a = points[k0];
    const glm::vec2 b = points[k0 + 3];
    const float middle = (a.x + b.x) * 0.5f;
    // Flat tangents at both ends.
    points[k0 + 1] = glm::vec2(middle, a.y);
    points[k0 + 2] = glm::vec2(middle, b.y);
}

bool bezierPathSplineInterpolator::isSegmentLinear(int keyIndex, int direction)
{
    const int other = segmentNeighbour(keyIndex, direction);
    if (other < 0) {
        return false;
    }
    const glm::vec2 k = points[keyIndex];
    const glm::vec2 o = points[other];
    const float slope = (k.y - o.y) / (k.x - o.x);
    // A handle is on the line if its slope from the other key matches the slope between the keys:
    // for (0, 0) and (10, 20), a handle at (5, 10) gives 2 as well.
    for (int h : {keyIndex - direction, keyIndex - 2 * direction}) {
        const glm::vec2 p = points[h];
        const float handleSlope = (p.y - o.y) / (p.x - o.x);
        // Written as a negated test so that a NaN slope, from a handle lying exactly on the other
        // key, counts as not straight.
        if (!(std::fabs(handleSlope - slope) < 0.001f)) {
            return false;
        }
    }
    return true;
}

void bezierPathSplineInterpolator::movePointBy(int index, float dt, float dv)
{
    const int n = int(points.size());
    if (index < 0 || index >= n) {
        return;
    }
    glm::vec2& p = points[index];
    // A key ignores dt and moves in value alone. A handle is held between its neighbours in time:
    // one at 4 with the next point at 5 stops at 5 when moved by 3.
    if (!isKeyPointIndex(index)) {
        float time = p.x + dt;
        if (index + 1 < n) {
            time = std::min(time, points[index + 1].x);
        }
        if (index - 1 >= 0) {
            time = std::max(time, points[index - 1].x);
        }
        p.x = time;
    }
    p.y += dv;
}

void bezierPathSplineInterpolator::fixHandleTimes()
{
    for (int i = 0; i + 3 < int(points.size()); i += 3) {
        const float t0 = points[i].x;
        const float t1 = points[i + 3].x;
        const float middle = (t0 + t1) * 0.5f;
        glm::vec2& h1 = points[i + 1];
        glm::vec2& h2 = points[i + 2];
        for (glm::vec2* h : {&h1, &h2}) {
            // A handle exactly on a key's time is moved too, since the test asks for a time
            // strictly between the keys.
            if (!(h->x > t0 && h->x < t1)) {
                h->x = middle;
            }
        }
        // Crossed handles are uncrossed in two steps. Between keys 0 and 10, handles at 8 and 6
        // become 5 and 6; handles at 8 and 3 become 5 and 3, and then 5 and 5.
        if (h1.x > h2.x) {
            h1.x = middle;
        }
        if (h2.x < h1.x) {
            h2.x = middle;
        }
    }
    rebuildCurve();
}

bool bezierPathSplineInterpolator::cropToRange(float start, float end, bool shiftToZero)
{
    // A range of one frame or less is refused before the curve is touched.
    if (end - start <= 1.0f || points.empty()) {
        return false;
    }
    // Both values come from the curve as it was: keying the start may straighten the
    // segment that holds the end.
    const float startValue = valueAt(start * step);
    const float endValue = valueAt(end * step);
    setKey(start, startValue);
    setKey(end, endValue);
    // The two keys just set bound what is kept; taking them by index keeps a key that
    // setKey matched a hair outside the range together with its handles.
    const int first = findKeyNear(start, kSetKeyMatch);
    const int last = findKeyNear(end, kSetKeyMatch);
    if (first < 0 || last < first) {
        return false;
    }
    // Both indices are key positions, so the slice starts and ends on a key and keeps the layout.
    std::vector<glm::vec2> kept(points.begin() + first, points.begin() + last + 1);
    if (shiftToZero) {
        // Shifting by the first key's own time, not by start, puts it at exactly 0 even if
        // setKey() matched a key slightly off start.
        const float shift = kept.front().x;
        for (glm::vec2& p : kept) {
            p.x -= shift;
        }
    }
    points = std::move(kept);
    rebuildCurve();
    return true;
}

bool bezierPathSplineInterpolator::blendLoopEnds(float frameA, float frameB)
{
    if (points.size() < 4) {
        return false;
    }
    // Both values are read before either key is set. Values of 2 and 6 make both ends 4.
    const float v = (valueAtStep(frameA) + valueAtStep(frameB)) * 0.5f;
    setKey(frameA, v);
    setKey(frameB, v);
    // The indices are looked up after both keys are set, because inserting a key moves the points
    // behind it. The segment after frameA and the one before frameB are then straightened.
    const int keyA = findKeyNear(frameA, kSetKeyMatch);
    const int keyB = findKeyNear(frameB, kSetKeyMatch);
    if (keyA >= 0) {
        straightenSegment(keyA, -1);
    }
    if (keyB >= 0) {
        straightenSegment(keyB, 1);
    }
    rebuildCurve();
    return true;
}

bool bezierPathSplineInterpolator::insertCurve(const bezierPathSplineInterpolator& source, int holdLength,
                                               float offset)
{
    const std::vector<glm::vec2>& src = source.points;
    if (src.empty()) {
        return false;
    }
    const int n = int(points.size());
    // The result is built apart from points, so source may be this same curve.
    std::vector<glm::vec2> result;

    if (n > 0 && offset > points[0].x) {
        int a = 0;
        // Finds the last key before offset; later points give way to the pasted ones. With own
        // keys at 0, 10, 20 and 30 and a source seven frames long pasted at 8, key 0 is kept, 10
        // is dropped, the paste covers 8 to 15 and the curve resumes at 20.
        for (int i = 0; i < n; i += 3) {
            if (points[i].x < offset) {
                a = i;
            }
        }
        result.assign(points.begin(), points.begin() + a + 1);
    }

    const float shift = offset - src.front().x;
    const glm::vec2 firstPasted(src.front().x + shift, src.front().y);
    if (!result.empty()) {
        // The two handles that join the kept part to the paste make a straight segment and keep
        // the key spacing of three.
        const glm::vec2 m = midpoint(result.back(), firstPasted);
        result.push_back(m);
        result.push_back(m);
    }
    for (const glm::vec2& p : src) {
        result.emplace_back(p.x + shift, p.y);
    }

    if (holdLength > 0) {
        // holdLength counts from offset, not from the last pasted key, so it must exceed the
        // pasted span for the times to stay in order. A paste from 8 to 15 with a hold of 10 gets
        // a flat segment up to 18.
        const glm::vec2 hold(offset + float(holdLength), result.back().y);
        const glm::vec2 m = midpoint(result.back(), hold);
        result.push_back(m);
        result.push_back(m);
        result.push_back(hold);
    }

    const float pastedEnd =
        holdLength > 0 ? offset + float(holdLength) : offset + (src.back().x - src.front().x);
    int resume = -1;
    for (int i = 0; i < n; i += 3) {
        // Strictly later, so an own key at the very end of the paste is replaced rather than
        // doubled.
        if (points[i].x > pastedEnd) {
            resume = i;
            break;
        }
    }
    if (resume >= 0) {
        bool joined = false;
        for (int i = resume; i < n; ++i) {
            if (!(points[i].x > pastedEnd)) {
                continue;
            }
            // The joining handles are added once, ahead of the first resumed key; the handles
            // after that key are copied with it.
            if (!joined) {
                const glm::vec2 m = midpoint(result.back(), points[i]);
                result.push_back(m);
                result.push_back(m);
                joined = true;
            }
            result.push_back(points[i]);
        }
    }

    points = std::move(result);
    rebuildCurve();
    return true;
}

float bezierPathSplineInterpolator::averageValue(int first, int last) const
{
    // The range is in point indices with both ends included, so handles count towards the average.
    // A bad range gives 0.
    if (points.empty() || first < 0 || last >= int(points.size()) || last < first) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (int i = first; i <= last; ++i) {
        sum += points[i].y;
    }
    return sum / float(last - first + 1);
}

void bezierPathSplineInterpolator::scaleValues(int first, int last, float factor, float pivot)
{
    if (points.empty() || first < 0 || last >= int(points.size())) {
        return;
    }
    for (int i = first; i <= last; ++i) {
        // Scales the distance from pivot: with pivot 5 and factor 2, a value of 8 becomes 11.
        points[i].y = (points[i].y - pivot) * factor + pivot;
    }
}

void bezierPathSplineInterpolator::rampScaleValues(int first, int last, bool fromEnd, float factor,
                                                   float pivot)
{
    if (points.empty() || first < 0 || last >= int(points.size()) || !(first < last)) {
        return;
    }
    const float t0 = points[first].x;
    const float span = points[last].x - t0;
    // A range without duration has no ramp to follow.
    if (span == 0.0f) {
        return;
    }
    for (int i = first; i <= last; ++i) {
        // The weight runs from 0 at the first point to 1 at the last, or the other way with
        // fromEnd. Halfway, with pivot 5 and factor 2, a value of 8 scales to 11 and lands at 9.5.
        float w = (points[i].x - t0) / span;
        if (fromEnd) {
            w = 1.0f - w;
        }
        const float scaled = (points[i].y - pivot) * factor + pivot;
        points[i].y = (1.0f - w) * points[i].y + w * scaled;
    }
}

void bezierPathSplineInterpolator::straightenSegment(int keyIndex, int direction)
{
    const int other = segmentNeighbour(keyIndex, direction);
    if (other < 0) {
        return;
    }
    // Leaves the sample table stale, so callers rebuild once after their last change.
    const glm::vec2 m = midpoint(points[keyIndex], points[other]);
    points[keyIndex - direction] = m;
    points[keyIndex - 2 * direction] = m;
}

void bezierPathSplineInterpolator::addHoldBeforeKey(int keyIndex, bool before)
{
    const int neighbour = segmentNeighbour(keyIndex, before ? 1 : -1);
    if (neighbour < 0) {
        return;
    }
    const int earlier = std::min(keyIndex, neighbour);
    // Copies, because addKey() below may reallocate the points.
    const glm::vec2 e = points[earlier];
    const glm::vec2 l = points[earlier + 3];
    // The hold key goes one frame before the later key and must still fall after the earlier one.
    if (!(l.x - e.x > 1.0f)) {
        return;
    }
    // Keys (0, 3) and (10, 7) gain a key at (9, 3), so the curve stays at 3 until frame 9 and
    // makes its whole change in the last frame.
    addKey(l.x - 1.0f, e.y);
    makeSegmentLinear(earlier, false);
}

std::vector<glm::vec2>& bezierPathSplineInterpolator::getPoints()
{
    // Callers can edit the points in place. They must keep the key and handle layout and call
    // rebuildCurve() for the change to be played.
    return points;
}

const std::vector<glm::vec2>& bezierPathSplineInterpolator::getPoints() const
{
    return points;
}

glm::vec2& bezierPathSplineInterpolator::getPoint(int index)
{
    // An index out of range throws std::out_of_range.
    return points.at(index);
}

std::vector<glm::vec2>& bezierPathSplineInterpolator::getSamples()
{
    return samples;
}

const std::vector<glm::vec2>& bezierPathSplineInterpolator::getSamples() const
{
    return samples;
}

int bezierPathSplineInterpolator::getKeyCount() const
{
    const int n = int(points.size());
    if (n <= 1) {
        return n;
    }
    // Seven points are three keys: 7 / 3 + 1. Empty and single-point curves are answered above.
    return n / 3 + 1;
}

int bezierPathSplineInterpolator::keyToPointIndex(int keyNumber)
{
    return keyNumber * 3;
}

bool bezierPathSplineInterpolator::isKeyPointIndex(int index)
{
    // Tests the layout and not the bounds: -3 passes too, so callers check the range themselves.
    return index % 3 == 0;
}

std::vector<int> bezierPathSplineInterpolator::getKeyPointIndices() const
{
    std::vector<int> indices;
    for (int i = 0; i < int(points.size()); i += 3) {
        indices.push_back(i);
    }
    return indices;
}

int bezierPathSplineInterpolator::findKeyPointAtTime(float time) const
{
    for (int i = 0; i < int(points.size()); i += 3) {
        // Far tighter than setKey()'s tolerance. From frame 512 on, neighbouring floats are about
        // 6.1e-5 apart, so there the times must be equal.
        if (std::fabs(double(points[i].x) - double(time)) <= kKeyTimeMatch) {
            return i;
        }
    }
    return -1;
}

bool bezierPathSplineInterpolator::hasKeyAtTime(float time) const
{
    return findKeyPointAtTime(time) >= 0;
}

float bezierPathSplineInterpolator::getPointValueAtTime(float time) const
{
    // Handles are searched as well as keys, and the first match wins. A result of 0 can mean
    // either a value of 0 or no point at that time.
    for (const glm::vec2& p : points) {
        if (std::fabs(double(p.x) - double(time)) <= kKeyTimeMatch) {
            return p.y;
        }
    }
    return 0.0f;
}

std::pair<int, int> bezierPathSplineInterpolator::selectionKeyRange(std::vector<int> indices) const
{
    // Sorts the by-value copy, not the caller's list. Indices 5, 3, 7, 9 give 3 and 9, as 5 and 7
    // are handles. With no key among them the result is 0 and 0, the same as for the first key
    // alone.
    std::sort(indices.begin(), indices.end());
    int first = 0;
    int last = 0;
    bool found = false;
    for (int i : indices) {
        if (!isKeyPointIndex(i)) {
            continue;
        }
        if (!found) {
            first = i;
            found = true;
        }
        last = i;
    }
    return {first, last};
}

bool bezierPathSplineInterpolator::isTimeOrdered() const
{
    if (points.empty()) {
        return false;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        // Equal times pass, since the two handles of a straight segment share one.
        if (points[i].x < points[i - 1].x) {
            return false;
        }
    }
    return true;
}

std::tuple<bool, float, float> bezierPathSplineInterpolator::keyTimesAround(int rangeFirst,
                                                                            int rangeLast) const
{
    float before = 0.0f;
    float after = 0.0f;
    bool foundAfter = false;
    for (int i = 0; i < int(points.size()); i += 3) {
        const float time = points[i].x;
        if (time < float(rangeFirst)) {
            // Overwritten until the range starts, so the nearest earlier key remains. With keys at
            // 0, 10, 20 and 30, the range 12 to 18 gives 10 and 20. A side without a key stays at
            // 0.
            before = time;
        }
        if (!foundAfter && time > float(rangeLast)) {
            after = time;
            foundAfter = true;
        }
    }
    return {after - before >= 1.0f, before, after};
}

bool bezierPathSplineInterpolator::containsOnlyHandles(const std::vector<int>& indices)
{
    // An empty list also gives true.
    return std::none_of(indices.begin(), indices.end(), [](int i) { return isKeyPointIndex(i); });
}

void bezierPathSplineInterpolator::copyFrom(const bezierPathSplineInterpolator& other)
{
    points = other.points;
    // The samples and their frame bounds go together, because lookups subtract firstFrame to index
    // the table. The time, step and flags of this curve are kept.
    samples = other.samples;
    firstFrame = other.firstFrame;
    lastFrame = other.lastFrame;
}

void bezierPathSplineInterpolator::resetToSingleKey(float time, float value)
{
    // Clearing first makes addKey() store a lone key instead of joining it to the old ones.
    clear();
    addKey(time, value);
}

void bezierPathSplineInterpolator::clear()
{
    points.clear();
    samples.clear();
}

void bezierPathSplineInterpolator::rebuildCurve()
{
    samples.clear();
    const int n = int(points.size());
    // Fewer than four points make no segment. The table stays empty and view() falls back to the
    // first point.
    if (n < 4) {
        return;
    }
    firstFrame = int32_t(points[0].x);
    for (int i = 0; i < n - 3; i += 3) {
        const float xs[4] = {points[i].x, points[i + 1].x, points[i + 2].x, points[i + 3].x};
        const float ys[4] = {points[i].y, points[i + 1].y, points[i + 2].y, points[i + 3].y};
        const float span = xs[3] - xs[0];
        // A segment gives one sample per whole frame of its length, starting at its first key. Its
        // end key is left to the next segment, and a segment shorter than a frame adds none.
        const int frames = int(span);
        if (frames < 1) {
            continue;
        }
        Spline_Object spline(xs, ys, 4);
        const float ds = 1.0f / span;
        float s = 0.0f;
        for (int k = 0; k < frames; ++k) {
            glm::vec2 sample;
            spline.evaluate(sample.x, sample.y, s);
            samples.push_back(sample);
            s += ds;
        }
    }
    // The last key has no following segment to supply it. Keys at 0, 10 and 20 give 10 + 10 + 1 =
    // 21 samples.
    samples.push_back(points.back());
    // Taken from the number of samples and not from the last key's time, so the frame bounds
    // always match the table even when fractional key times were cut off.
    lastFrame = firstFrame + int32_t(samples.size()) - 1;
}
