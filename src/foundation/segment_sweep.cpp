/*
 * Sweeps a vertical line over the segments to find points inside segments and the first crossing
 * pair. The constructor turns each segment of nonzero length into sweep order, groups the segments
 * by start and end point and sorts the points in use. Each advance() handles one point: it takes
 * out the segments ending there, looks up those passing through, then inserts those starting
 * there. Pairs that become neighbours are tested for crossing, and a hit ends the sweep because
 * the set's order relies on nothing having crossed.
 */
#include "foundation/segment_sweep.h"

#include <algorithm>

#include "foundation/exact_orient.h"

namespace tvk {

int SweepOrder::side(const SweepSegment& s, int q) const
{
    const std::vector<glm::dvec2>& p = *pts;
    return orientation(p[s.lo], p[s.hi], p[q]);
}

bool SweepOrder::operator()(const SweepSegment& s, const SweepSegment& t) const
{
    if (s.id == t.id) return false;
    const std::vector<glm::dvec2>& p = *pts;
    int o;
    // With a shared start only the directions differ: for s from (0,0) to (2,0) and t from (0,0)
    // to (2,1), t.hi is above s, so o is 1 and s sorts first.
    if (s.lo == t.lo) {
        o = side(s, t.hi);
    } else if (sweepsBefore(p[t.lo], p[s.lo])) {
        // s joined the line later: place its start, or its direction when it starts on t.
        o = side(t, s.lo);
        if (o == 0) o = side(t, s.hi);
        // side(t, ...) tells where s lies from t; the flipped sign tells where t lies from s, as
        // in the other branches.
        o = -o;
    } else {
        o = side(s, t.lo);
        if (o == 0) o = side(s, t.hi);
    }
    if (o != 0) return o > 0;
    // Collinear segments need a tie-break, or the set would take them as equal and refuse the
    // second.
    return s.id < t.id;
}

bool SweepOrder::operator()(const SweepSegment& s, SweepPoint q) const
{
    return side(s, q.index) > 0;
}

bool SweepOrder::operator()(SweepPoint q, const SweepSegment& s) const
{
    return side(s, q.index) < 0;
}

SegmentContacts::SegmentContacts(const std::vector<glm::dvec2>& points,
                                 const std::vector<std::array<int, 2>>& segments)
    : pts(points), line(SweepOrder(points), &pool)
{
    const int n = static_cast<int>(points.size());
    startFirst.assign(n + 1, 0);
    endFirst.assign(n + 1, 0);
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto [a, b] = segments[i];
        if (points[a] == points[b]) continue;
        const bool forward = sweepsBefore(points[a], points[b]);
        segs.push_back({forward ? a : b, forward ? b : a, static_cast<int>(i)});
        // Counting one slot up makes the running sum give offsets: for 3 points with two starts at
        // point 0 and one at point 2, 0,2,0,1 becomes 0,2,2,3, and point i owns the slots from
        // startFirst[i] up to startFirst[i + 1].
        ++startFirst[segs.back().lo + 1];
        ++endFirst[segs.back().hi + 1];
    }
    for (int i = 0; i < n; ++i) {
        startFirst[i + 1] += startFirst[i];
        endFirst[i + 1] += endFirst[i];
    }
    starting.resize(segs.size());
    ending.resize(segs.size());
    std::vector<int> startFill(startFirst.begin(), startFirst.end() - 1);
    std::vector<int> endFill(endFirst.begin(), endFirst.end() - 1);
    for (size_t k = 0; k < segs.size(); ++k) {
        starting[startFill[segs[k].lo]++] = static_cast<int>(k);
        ending[endFill[segs[k].hi]++] = static_cast<int>(k);
    }
    for (int i = 0; i < n; ++i)
        if (startFirst[i + 1] > startFirst[i] || endFirst[i + 1] > endFirst[i]) events.push_back(i);
    // Points often come numbered in sweep order already.
    const auto before = [&](int a, int b) { return sweepsBefore(points[a], points[b]); };
    if (!std::is_sorted(events.begin(), events.end(), before))
        std::sort(events.begin(), events.end(), before);
    where.resize(segs.size(), line.end());
}

bool SegmentContacts::crosses(const SweepSegment& s, const SweepSegment& t) const
{
    const int o1 = orientation(pts[s.lo], pts[s.hi], pts[t.lo]);
    const int o2 = orientation(pts[s.lo], pts[s.hi], pts[t.hi]);
    // A zero means an end lies on the line of the other segment, which is not a crossing.
    if (o1 * o2 >= 0) return false;
    const int o3 = orientation(pts[t.lo], pts[t.hi], pts[s.lo]);
    const int o4 = orientation(pts[t.lo], pts[t.hi], pts[s.hi]);
    return o3 * o4 < 0;
}

bool SegmentContacts::meetNeighbours(SweepLine::iterator it)
{
    if (it != line.begin()) {
        const auto below = std::prev(it);
        if (crosses(*below, *it)) crossingPair = {below->id, it->id};
    }
    const auto above = std::next(it);
    if (!crossed() && above != line.end() && crosses(*it, *above)) crossingPair = {it->id, above->id};
    return crossed();
}

bool SegmentContacts::advance()
{
    if (crossed() || next >= events.size()) return false;
    current = events[next++];
    for (int k = endFirst[current]; k < endFirst[current + 1]; ++k) {
        const auto it = where[ending[k]];
        // Both neighbours are taken before the erase, which invalidates only it.
        const auto above = std::next(it);
        const bool atBottom = it == line.begin();
        const auto below = atBottom ? line.end() : std::prev(it);
        line.erase(it);
        if (!atBottom && above != line.end() && crosses(*below, *above)) {
            crossingPair = {below->id, above->id};
            return false;
        }
    }
    // With the ending segments gone and the starting ones not yet in, what compares equal to the
    // point holds it inside.
    const auto [first, last] = line.equal_range(SweepPoint{current});
    insideNow.clear();
    for (auto it = first; it != last; ++it)
        insideNow.push_back(it->id);
    belowNow = first == line.begin() ? -1 : std::prev(first)->id;
    for (int k = startFirst[current]; k < startFirst[current + 1]; ++k) {
        const int s = starting[k];
        where[s] = line.insert(segs[s]).first;
        if (meetNeighbours(where[s])) return false;
    }
    return true;
}

} // namespace tvk
