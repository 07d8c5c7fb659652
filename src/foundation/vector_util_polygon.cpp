/*
 * Tests points, segments and triangles against polygons held as point lists, cuts a polygon in two
 * and builds convex hulls. No state is kept, and polygon outlines close by index, so the first
 * point need not be repeated at the end. slicePolygon collects the points where the cut meets the
 * outline and has assembleSlicePiece close both halves; trianglesOverlap fixes the winding before
 * trianglesOverlapCCW picks a region test. fractionFromLineSegments sits outside the namespace and
 * looks only at x.
 */
#include "foundation/vector_util_polygon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "foundation/vector_util.h"

namespace VectorUtil {

bool ptInPolygon(const glm::vec2& p, const std::vector<glm::vec2>& poly)
{
    if (poly.empty()) return false;
    const auto [mn, mx] = getMinMaxPts(poly);
    // This runs before the vertex check, so the 0.001 tolerance below does not reach points
    // outside the bounding box.
    if (!ptInBox(p, mn, mx)) return false;
    for (const glm::vec2& v : poly) {
        const float dx = v.x - p.x;
        const float dy = v.y - p.y;
        if (dx * dx + dy * dy <= 1.0000001e-06f) return true;
    }
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::vec2& vi = poly[i];
        const glm::vec2& vj = poly[j];
        // Follows a ray towards +x and flips inside at crossings, so an odd count means inside. An
        // edge counts only when its ends differ in p.y < y; that skips horizontal edges and keeps
        // the divisor from being zero. In the square (0, 0)–(4, 4), the point (1, 1) crosses only
        // the edge at x = 4.
        if ((p.y < vi.y) != (p.y < vj.y) && p.x < (p.y - vi.y) * (vj.x - vi.x) / (vj.y - vi.y) + vi.x)
            inside = !inside;
    }
    return inside;
}

glm::vec2 clampPtToPolygon(const glm::vec2& p, const std::vector<glm::vec2>& poly)
{
    if (poly.empty() || ptInPolygon(p, poly)) return p;
    const int n = static_cast<int>(poly.size());
    int nearest = 0;
    float nearestDist = 3.4028235e+38f;
    for (int i = 0; i < n; ++i) {
        const glm::vec2 d = poly[i] - p;
        const float dist = d.x * d.x + d.y * d.y;
        if (dist <= nearestDist) { // the later of equally near points wins
            nearestDist = dist;
            nearest = i;
        }
    }
    // Only the two edges meeting at the nearest vertex are measured. For the square (0, 0)–(4, 4)
    // and p = (6, 1) that vertex is (4, 0); the edge up to (4, 4) gives (4, 1) at distance 2,
    // which beats (4, 0).
    const int next = (nearest + 1 == n) ? 0 : nearest + 1;
    const int prev = (nearest == 0) ? n - 1 : nearest - 1;
    glm::vec2 best;
    const float bestDist = closestPtOnSegment(p, poly[nearest], poly[next], best);
    glm::vec2 other;
    if (closestPtOnSegment(p, poly[nearest], poly[prev], other) < bestDist) best = other;
    return best;
}

// Narrows the range tEnter to tExit to the part of a–b inside poly. Both are read as well as
// written, so the caller must set them first, as segmentIntersectsPolygon does with 0 and 1. A
// false return may leave them partly narrowed.
bool clipSegmentToConvexPolygon(const std::vector<glm::vec2>& poly, const glm::vec2& a, const glm::vec2& b,
                                float& tEnter, float& tExit)
{
    if (poly.empty()) return false;
    const std::size_t n = poly.size();
    const glm::vec2 dir = b - a;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::vec2& vi = poly[i];
        const glm::vec2& vj = poly[j];
        // The edge direction turned clockwise, which points outwards only when poly is convex and
        // listed counter-clockwise.
        const glm::vec2 normal(vi.y - vj.y, -(vi.x - vj.x));
        const float num = dotVec2(normal, vj - a);
        const float den = dotVec2(normal, dir);
        if (std::abs(den) < 1e-8f) {
            // Parallel to the edge with a on its outer side: the segment can never get in.
            if (num < 0.0f) return false;
            continue;
        }
        const float t = num / den;
        // A positive den means leaving through this edge, which can only lower tExit; a negative
        // one means entering, which can only raise tEnter. From (-2, 2) to (6, 2) across the
        // square (0, 0)–(4, 4) the range becomes 0.25 to 0.75.
        if (den >= 0.0f) {
            if (t < tEnter) return false;
            if (t < tExit) tExit = t;
        } else {
            if (t > tExit) return false;
            if (t > tEnter) tEnter = t;
        }
    }
    return true;
}

bool segmentIntersectsPolygon(const std::vector<glm::vec2>& poly, const glm::vec2& a, const glm::vec2& b)
{
    if (ptInPolygon(a, poly) || ptInPolygon(b, poly)) return true;
    float tEnter = 0.0f;
    float tExit = 1.0f;
    return clipSegmentToConvexPolygon(poly, a, b, tEnter, tExit);
}

std::vector<glm::vec2> assembleSlicePiece(std::vector<glm::vec2> piece, int lastIndex, int e0, int e1,
                                          const std::vector<glm::vec2>& cutPath)
{
    // cutPath runs from the crossing on e0 to the one on e1. A piece whose last point is nearer e0
    // by index takes it forwards, otherwise backwards, so the outline stays connected.
    if (std::abs(lastIndex - e0) < std::abs(lastIndex - e1))
        piece.insert(piece.end(), cutPath.begin(), cutPath.end());
    else
        piece.insert(piece.end(), cutPath.rbegin(), cutPath.rend());
    return piece;
}

std::pair<std::vector<glm::vec2>, std::vector<glm::vec2>> slicePolygon(const std::vector<glm::vec2>& cutLine,
                                                                       const std::vector<glm::vec2>& poly)
{
    const std::pair<std::vector<glm::vec2>, std::vector<glm::vec2>> failed;
    if (cutLine.size() < 2) return failed;
    const int n = static_cast<int>(poly.size());
    const int m = static_cast<int>(cutLine.size());

    std::vector<sliceCrossing> crossings;
    for (int i = 0; i + 1 < m; ++i) {
        for (int j = 0; j < n; ++j) {
            const glm::vec2& start = poly[j];
            const glm::vec2& end = poly[(j + 1) % n];
            if (segmentsCollinearOverlap(cutLine[i], cutLine[i + 1], start, end)) return failed;
            const std::pair<bool, glm::vec2> hit = segmentIntersection(cutLine[i], cutLine[i + 1], start, end);
            if (!hit.first) continue;
            const glm::vec2 point = hit.second;
            // A cut through a polygon point meets both of its edges: count it once.
            const bool known =
                std::any_of(crossings.begin(), crossings.end(), [p = point](const sliceCrossing& c) {
                    return lengthVec2(c.point - p) <= 0.0001f;
                });
            if (!known) crossings.push_back({j, i, point});
        }
    }
    // Two pieces need exactly two crossings; otherwise the caller gets two empty lists.
    if (crossings.size() != 2) return failed;
    // Crossings were found in cut line order, not outline order. Sorting by edge makes the walk
    // from c0.edge to c1.edge below run upwards.
    if (crossings[1].edge < crossings[0].edge) std::swap(crossings[0], crossings[1]);
    const sliceCrossing& c0 = crossings[0];
    const sliceCrossing& c1 = crossings[1];

    std::vector<glm::vec2> cutPath{c0.point};
    // Adds the cut line's inner points in the order from c0 to c1. With c0 on segment 0 and c1 on
    // segment 2 these are points 1 and 2; the other way round, 2 and 1.
    if (c0.segment > c1.segment) {
        for (int k = c0.segment; k > c1.segment; --k)
            cutPath.push_back(cutLine[k]);
    } else {
        for (int k = c0.segment + 1; k <= c1.segment; ++k)
            cutPath.push_back(cutLine[k]);
    }
    cutPath.push_back(c1.point);

    // First piece: from the point after edge e0 up to edge e1's start (at least one point).
    const int firstIndex = (c0.edge + 1) % n;
    std::vector<glm::vec2> first{poly[firstIndex]};
    int lastFirst = firstIndex;
    for (int k = c0.edge + 2; k <= c1.edge; ++k) {
        first.push_back(poly[k]);
        lastFirst = k;
    }
    // Second piece: the rest of the outline, wrapping round.
    std::vector<glm::vec2> second;
    int lastSecond = lastFirst;
    for (int k = (lastFirst + 1) % n; k != firstIndex; k = (k + 1) % n) {
        second.push_back(poly[k]);
        lastSecond = k;
    }
    // For the square (0, 0), (4, 0), (4, 4), (0, 4) cut along y = 2, the crossings lie on edges 1
    // and 3. The first piece, (4, 4), (0, 4), takes the path backwards; the second, (0, 0), (4,
    // 0), takes it forwards.
    return {assembleSlicePiece(std::move(first), lastFirst, c0.edge, c1.edge, cutPath),
            assembleSlicePiece(std::move(second), lastSecond, c0.edge, c1.edge, cutPath)};
}

std::vector<glm::vec2> convexHull(const std::vector<glm::vec2>& pts)
{
    if (pts.empty()) return {};
    glm::vec2 start = pts.front();
    for (const glm::vec2& p : pts)
        if (p.x < start.x) start = p;

    std::vector<glm::vec2> hull{start};
    // Walks round the outside from the leftmost point. Each pass looks for the point that has no
    // other point clockwise of the line from c, which lists the hull counter-clockwise.
    for (;;) {
        const glm::vec2 c = hull.back();
        glm::vec2 k = c;
        float kDist = 0.0f;
        for (const glm::vec2& q : pts) {
            const float z = (k.x - c.x) * (q.y - c.y) - (k.y - c.y) * (q.x - c.x);
            const float qDist = (q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y);
            // k starts equal to c, so z is zero and the first point away from c replaces it by
            // distance. The same rule later prefers the farthest of several points in line,
            // leaving out those between.
            if (z < 0.0f || (z == 0.0f && qDist > kDist)) {
                k = q;
                kDist = qDist;
            }
        }
        if (std::abs(k.x - start.x) <= 0.001f && std::abs(k.y - start.y) <= 0.001f) break;
        // Coming back to a point already on the hull would repeat the same steps forever
        // (a first point inside a vertical left edge, near-duplicates); NaN input can keep
        // finding new candidates, so the hull is also capped at the number of points.
        if (hull.size() >= pts.size() || std::find(hull.begin(), hull.end(), k) != hull.end()) break;
        hull.push_back(k);
    }
    return hull;
}

bool isConvexPolygon(const std::vector<glm::vec2>& poly)
{
    const std::size_t n = poly.size();
    bool positive = false;
    bool negative = false;
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2& a = poly[i];
        const glm::vec2& b = poly[(i + 1) % n];
        const glm::vec2& c = poly[(i + 2) % n];
        const float z = (b.y - c.y) * (a.x - b.x) - (b.x - c.x) * (a.y - b.y);
        // Turns in both directions mean a dent. Points in line give zero and are ignored, either
        // winding passes, and so do lists of fewer than three points.
        positive = positive || z > 0.0f;
        negative = negative || z < 0.0f;
        if (positive && negative) return false;
    }
    return true;
}

bool polylineSelfIntersects(const std::vector<glm::vec2>& pts)
{
    if (pts.size() < 2) return false;
    const int segments = static_cast<int>(pts.size()) - 1;
    // Neighbouring segments share a point and would count as meeting, so j starts at i + 2. With
    // three or more segments, repeating the first point at the end makes the first and last
    // segments meet and gives true.
    for (int i = 0; i < segments; ++i)
        for (int j = i + 2; j < segments; ++j) // each non-adjacent pair once
            if (segmentsIntersect(pts[i], pts[i + 1], pts[j], pts[j + 1])) return true;
    return false;
}

namespace {

float orient2d(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    // Twice the signed area of the triangle a, b, c: positive when counter-clockwise, zero when in
    // line.
    return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
}

// p1 lies in the region cut off by the vertex r2 of the second triangle.
bool vertexTest(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& r1, const glm::vec2& p2,
                const glm::vec2& q2, const glm::vec2& r2)
{
    if (orient2d(r2, p2, q1) >= 0.0f) {
        if (orient2d(r2, q2, q1) <= 0.0f) {
            if (orient2d(p1, p2, q1) > 0.0f) return orient2d(p1, q2, q1) <= 0.0f;
            return orient2d(p1, p2, r1) >= 0.0f && orient2d(q1, r1, p2) >= 0.0f;
        }
        return orient2d(p1, q2, q1) <= 0.0f && orient2d(r2, q2, r1) <= 0.0f && orient2d(q1, r1, q2) >= 0.0f;
    }
    if (orient2d(r2, p2, r1) >= 0.0f) {
        if (orient2d(q1, r1, r2) >= 0.0f) return orient2d(p1, p2, r1) >= 0.0f;
        return orient2d(q1, r1, q2) >= 0.0f && orient2d(r2, r1, q2) >= 0.0f;
    }
    // q1 and r1 are both beyond the line r2–p2, as p1 is, so that line separates the triangles.
    return false;
}

// p1 lies in the region beyond the edge r2–p2 of the second triangle.
bool edgeTest(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& r1, const glm::vec2& p2,
              const glm::vec2& q2, const glm::vec2& r2)
{
    if (orient2d(r2, p2, q1) >= 0.0f) {
        if (orient2d(p1, p2, q1) >= 0.0f) return orient2d(p1, q1, r2) >= 0.0f;
        return orient2d(q1, r1, p2) >= 0.0f && orient2d(r1, p1, p2) >= 0.0f;
    }
    if (orient2d(r2, p2, r1) >= 0.0f) {
        if (orient2d(p1, p2, r1) >= 0.0f) return orient2d(p1, r1, r2) >= 0.0f || orient2d(q1, r1, r2) >= 0.0f;
        return false;
    }
    return false;
}

} // namespace

bool trianglesOverlapCCW(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& r1, const glm::vec2& p2,
                         const glm::vec2& q2, const glm::vec2& r2)
{
    // Places p1 against the edges of the second triangle; on the inner side of all three it lies
    // inside. Outside one edge leads to edgeTest, outside two to vertexTest, with the points
    // rotated so that the edge becomes r2–p2 or the shared corner comes last. For (0, 0), (4, 0),
    // (0, 4), p1 = (1, -1) is outside p2–q2 only, so edgeTest gets q2, r2, p2.
    if (orient2d(p2, q2, p1) >= 0.0f) {
        if (orient2d(q2, r2, p1) >= 0.0f) {
            if (orient2d(r2, p2, p1) >= 0.0f) return true;
            return edgeTest(p1, q1, r1, p2, q2, r2);
        }
        if (orient2d(r2, p2, p1) >= 0.0f) return edgeTest(p1, q1, r1, r2, p2, q2);
        return vertexTest(p1, q1, r1, p2, q2, r2);
    }
    if (orient2d(q2, r2, p1) >= 0.0f) {
        if (orient2d(r2, p2, p1) >= 0.0f) return edgeTest(p1, q1, r1, q2, r2, p2);
        return vertexTest(p1, q1, r1, q2, r2, p2);
    }
    return vertexTest(p1, q1, r1, r2, p2, q2);
}

bool trianglesOverlap(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& r1, const glm::vec2& p2,
                      const glm::vec2& q2, const glm::vec2& r2)
{
    const bool firstClockwise = orient2d(p1, q1, r1) < 0.0f;
    const bool secondClockwise = orient2d(p2, q2, r2) < 0.0f;
    // Swapping q and r reverses the winding. This is needed because the signs tested in
    // trianglesOverlapCCW mean inside only for counter-clockwise triangles.
    return trianglesOverlapCCW(p1, firstClockwise ? r1 : q1, firstClockwise ? q1 : r1, p2,
                               secondClockwise ? r2 : q2, secondClockwise ? q2 : r2);
}

float polylineLength(const std::vector<glm::vec2>& pts)
{
    float total = 0.0f;
    for (std::size_t i = 1; i < pts.size(); ++i)
        total += lengthVec2(pts[i] - pts[i - 1]);
    return total;
}

} // namespace VectorUtil

bool fractionFromLineSegments(const glm::vec2& pt, const std::vector<glm::vec2>& line_pts, float& fraction,
                              int& indexA, int& indexB)
{
    fraction = 0.0f;
    indexA = -1;
    indexB = -1;
    constexpr std::size_t maxPoints = 1024;
    const std::size_t n = line_pts.size();
    // The index array has a fixed size, so longer lists are refused, with fraction 0 and both
    // indices -1.
    if (n == 0 || n > maxPoints) return false;

    std::array<int, maxPoints> line_indices;
    std::iota(line_indices.begin(), line_indices.begin() + n, 0);
    // Sorting indices instead of points leaves line_pts untouched and lets the loop below report
    // positions in the caller's list.
    std::stable_sort(line_indices.begin(), line_indices.begin() + n,
                     [&](int a, int b) { return line_pts[a].x < line_pts[b].x; });

    const float x = pt.x;
    if (x <= line_pts[line_indices[0]].x) {
        indexA = 0;
        indexB = 1;
        return true;
    }
    if (line_pts[line_indices[n - 1]].x <= x) {
        fraction = 1.0f;
        indexA = static_cast<int>(n) - 2;
        indexB = static_cast<int>(n) - 1;
        return true;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const float x0 = line_pts[line_indices[k - 1]].x;
        const float x1 = line_pts[line_indices[k]].x;
        if (x0 <= x && x <= x1) {
            // The divisor cannot be zero: x is above the lowest x here, so the first pair whose x1
            // reaches x has x0 below it. With x values 0, 10 and 30, x = 15 gives (15 - 10) / 20 =
            // 0.25.
            fraction = (x - x0) / (x1 - x0);
            indexA = line_indices[k - 1];
            indexB = line_indices[k];
            break;
        }
    }
    return true;
}
