#pragma once

#include <array>
#include <memory_resource>
#include <set>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// A line sweeping the plane from left to right meets points by rising x, then rising y: as if
// the plane were turned a little, so that no two points are met at once and a vertical segment
// is met from its lower end.
inline bool sweepsBefore(glm::dvec2 a, glm::dvec2 b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

// A segment between two points, lo being the one the sweep meets first.
struct SweepSegment {
    int lo, hi, id;
};

// A point, to place among the segments on the sweep line.
struct SweepPoint {
    int index;
};

// Orders the segments on the sweep line from bottom to top, by exact predicates on the points.
// A point compares equal to the segments that pass through it. The order holds while no two of
// the segments compared cross left of the sweep line; segments lying on one line keep id order.
class SweepOrder {
public:
    using is_transparent = void;

    explicit SweepOrder(const std::vector<glm::dvec2>& points) : pts(&points) {}

    bool operator()(const SweepSegment& s, const SweepSegment& t) const;
    bool operator()(const SweepSegment& s, SweepPoint p) const;
    bool operator()(SweepPoint p, const SweepSegment& s) const;

private:
    // Which side of s the point q lies on: 1 above (left of lo->hi), -1 below.
    int side(const SweepSegment& s, int q) const;

    const std::vector<glm::dvec2>* pts;
};

// Segments join and leave the line once each: their nodes come from a pool.
using SweepLine = std::pmr::set<SweepSegment, SweepOrder>;

// Sweeps over segments between distinct points and finds where they meet other than at shared
// ends: points that lie inside a segment, and the first two segments found crossing (their
// insides meeting at one point). The sweep stops at a crossing, as the order of the segments
// is lost beyond it. O((n + k) log n) for n segments with k points inside them.
class SegmentContacts {
public:
    // Segments with both ends at one point are left out.
    SegmentContacts(const std::vector<glm::dvec2>& points, const std::vector<std::array<int, 2>>& segments);

    // Moves to the next end point in sweep order. False at the end, or when two segments
    // were found to cross (crossing() then names them).
    bool advance();

    // The point reached, the segments whose insides hold it, and the segment directly below it
    // (-1 when none), not counting the segments that end or start at it.
    int point() const { return current; }
    const std::vector<int>& inside() const { return insideNow; }
    int below() const { return belowNow; }

    bool crossed() const { return crossingPair[0] >= 0; }
    std::array<int, 2> crossing() const { return crossingPair; }

private:
    bool crosses(const SweepSegment& s, const SweepSegment& t) const;
    bool meetNeighbours(SweepLine::iterator it);

    const std::vector<glm::dvec2>& pts;
    std::vector<SweepSegment> segs;
    std::vector<int> events;                                 // points in sweep order
    std::vector<int> startFirst, starting, endFirst, ending; // per point: segments by lo, by hi
    std::vector<SweepLine::iterator> where;                  // per segment, while on the line
    std::pmr::unsynchronized_pool_resource pool;
    SweepLine line;
    size_t next = 0;
    int current = -1, belowNow = -1;
    std::vector<int> insideNow;
    std::array<int, 2> crossingPair{-1, -1};
};

} // namespace tvk
