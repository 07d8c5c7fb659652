#pragma once

#include <utility>
#include <vector>

#include <glm/vec2.hpp>

// Polygon and polyline helpers of VectorUtil (conventions in vector_util.h). A polygon is
// closed implicitly: edge j runs from point j to point (j + 1) mod n.
namespace VectorUtil {

// Inside by the even-odd rule, or within 0.001 of one of the polygon's points.
// Orientation does not matter; an empty polygon holds nothing.
bool ptInPolygon(const glm::vec2& p, const std::vector<glm::vec2>& poly);
// p when inside, else the closest point on the two edges next to the nearest polygon point.
// An empty polygon gives p.
glm::vec2 clampPtToPolygon(const glm::vec2& p, const std::vector<glm::vec2>& poly);
// Clips a + t·(b − a) to a convex counter-clockwise polygon, narrowing [tEnter, tExit] in
// place; false when nothing of the range is left or the polygon is empty.
bool clipSegmentToConvexPolygon(const std::vector<glm::vec2>& poly, const glm::vec2& a, const glm::vec2& b,
                                float& tEnter, float& tExit);
// An end of a–b lies in the polygon, or a–b crosses it (convex counter-clockwise polygons).
bool segmentIntersectsPolygon(const std::vector<glm::vec2>& poly, const glm::vec2& a, const glm::vec2& b);

// Where the cut line crosses a polygon edge.
struct sliceCrossing {
    int edge;
    int segment;
    glm::vec2 point;
};
// Closes a piece whose own points end at polygon index lastIndex with the cut path (which
// runs from the crossing on edge e0 to the one on edge e1): forward when lastIndex is
// nearer e0, else backward.
std::vector<glm::vec2> assembleSlicePiece(std::vector<glm::vec2> piece, int lastIndex, int e0, int e1,
                                          const std::vector<glm::vec2>& cutPath);
// The two pieces of poly cut along the polyline cutLine, or two empty lists when the cut
// does not cross the outline exactly twice or runs along an edge.
std::pair<std::vector<glm::vec2>, std::vector<glm::vec2>> slicePolygon(const std::vector<glm::vec2>& cutLine,
                                                                       const std::vector<glm::vec2>& poly);

// Gift wrapping from the first leftmost point; keeps the farthest of collinear points.
// Each step takes the most clockwise candidate, so the hull runs counter-clockwise with
// y up. Empty for no points.
std::vector<glm::vec2> convexHull(const std::vector<glm::vec2>& pts);
// False only when the outline turns both ways; straight runs and degenerate input count
// as convex.
bool isConvexPolygon(const std::vector<glm::vec2>& poly);
// Two non-adjacent segments of the open polyline intersect.
bool polylineSelfIntersects(const std::vector<glm::vec2>& pts);
// Whether two triangles share any point (touching counts), in either orientation.
bool trianglesOverlap(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& r1, const glm::vec2& p2,
                      const glm::vec2& q2, const glm::vec2& r2);
// The same for two triangles already counter-clockwise.
bool trianglesOverlapCCW(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& r1, const glm::vec2& p2,
                         const glm::vec2& q2, const glm::vec2& r2);
// Sum of the segment lengths; 0 for fewer than two points.
float polylineLength(const std::vector<glm::vec2>& pts);

} // namespace VectorUtil

// The two points of line_pts (ordered by x) that bracket pt.x and the fraction between
// them. At or below the smallest x: fraction 0, indices 0 and 1; at or above the largest:
// fraction 1, indices n − 2 and n − 1 (list positions). Refuses (false, fraction 0 and
// indices −1) an empty list or one of more than 1024 points.
bool fractionFromLineSegments(const glm::vec2& pt, const std::vector<glm::vec2>& line_pts, float& fraction,
                              int& indexA, int& indexB);
