#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// The edge of a polygon given as rings that may touch. Ring 0 is the outline and the other
// rings are holes, each in either winding. Rings may share points, pass through a point more
// than once, end a point on another ring's edge and run along each other's edges. The region is
// what lies inside the outline and outside every hole; an edge with the region on neither side
// drops out (a hole edge lying on the outline, a cut that goes in and comes back).
//
// The edge is made of corners: a point where it turns, with the edge arriving there and the
// edge leaving, the region on their left. Where the edge passes through one point several
// times each passage is a corner of its own, and a walk from corner to corner keeps to the
// region beside it, so no two walks cross. A counter-clockwise walk goes around a part of the
// region (parts touch at most at points); a clockwise walk goes around a hole in a part and is
// bridged to the part's outer walk, directly or through other holes, by a segment that runs
// inside the region and meets no edge and no other bridge.
struct RegionBoundary {
    // Per vertex (a distinct position, numbered in sweep order): its first input point.
    std::vector<int> vertexSource;
    // Per corner: its vertex, and the next corner along its walk.
    std::vector<int> cornerVertex;
    std::vector<int> cornerNext;
    // A corner of each counter-clockwise walk: the one at the walk's first input point.
    std::vector<int> parts;
    // Pairs (the corner a bridge leaves from, the lowest corner of a hole walk). A corner may
    // have several bridges leaving it, in different directions.
    std::vector<std::array<int, 2>> bridges;
};

// Traces the boundary of the rings whose points are given one ring after another, ringEnds
// holding one past each ring's last point. Returns an empty string, or why the rings do not
// make a polygon: edges that cross, places that lie inside the outline twice or inside a hole
// and outside the outline, no area. O(n log n) for n points with few points on other edges.
std::string traceRegionBoundary(const std::vector<glm::dvec2>& points, const std::vector<int>& ringEnds,
                                RegionBoundary& boundary);
// As above; ringAtFault then names the ring whose edge crosses an edge of its own or of an
// earlier ring (the later of the two), or is -1.
std::string traceRegionBoundary(const std::vector<glm::dvec2>& points, const std::vector<int>& ringEnds,
                                RegionBoundary& boundary, int& ringAtFault);

} // namespace tvk
