/*
 * Cuts flat polygons, with or without holes, into triangles or convex pieces by several methods
 * that trade speed against the number or length of the cuts. Ear clipping and Hertel-Mehlhorn
 * first bridge holes into an outer outline and then work on plain rings; the sweep behind the
 * monotone method takes holes as they are, and the two dynamic programs take a single ring. They
 * rest on the sign of one cross product, so outer rings must run counter-clockwise and holes
 * clockwise. Results are appended to the caller's list, and a return of 0 can leave there the
 * pieces finished before the failure.
 */
#include "model/polygon_partition.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <vector>

// ---- PartitionPolygon ----

PartitionPolygon::PartitionPolygon(const PartitionPolygon& other)
    : numPoints(other.numPoints), isHole(other.isHole)
{
    // An empty polygon keeps a null array, so there is nothing to allocate or copy.
    if (numPoints > 0) {
        points = std::make_unique<PartitionPoint[]>(numPoints);
        std::copy(other.points.get(), other.points.get() + numPoints, points.get());
    }
}

PartitionPolygon::PartitionPolygon(PartitionPolygon&& other) noexcept
    : points(std::move(other.points)), numPoints(other.numPoints), isHole(other.isHole)
{
    // The array has moved away, so the count must drop to zero with it, or the source would claim
    // points it no longer holds.
    other.numPoints = 0;
}

PartitionPolygon& PartitionPolygon::operator=(const PartitionPolygon& other)
{
    if (this != &other) {
        // Copying into a local first means that a failed allocation leaves this polygon unchanged;
        // the move that follows cannot throw.
        PartitionPolygon copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PartitionPolygon& PartitionPolygon::operator=(PartitionPolygon&& other) noexcept
{
    points = std::move(other.points);
    numPoints = other.numPoints;
    isHole = other.isHole;
    other.numPoints = 0;
    return *this;
}

void PartitionPolygon::init(long n)
{
    // Clearing also resets the hole flag, so isHole has to be set after init. A count of zero or
    // less leaves the polygon empty.
    clear();
    if (n > 0) {
        points = std::make_unique<PartitionPoint[]>(n);
        numPoints = n;
    }
}

void PartitionPolygon::clear()
{
    points.reset();
    numPoints = 0;
    isHole = false;
}

void PartitionPolygon::setTriangle(const PartitionPoint& p1, const PartitionPoint& p2,
                                   const PartitionPoint& p3)
{
    // The old array is freed here, before the three points are read, so they must not be
    // references into this polygon's own points.
    init(3);
    points[0] = p1;
    points[1] = p2;
    points[2] = p3;
}

// Sums the cross products of neighbouring points, which gives twice the signed area: 1 for
// counter-clockwise, -1 for clockwise, 0 for an empty or zero-area outline. The unit square (0,0),
// (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2 and returns 1.
int PartitionPolygon::getOrientation() const
{
    double area = 0;
    for (long i = 0; i < numPoints; ++i) {
        const long j = i + 1 == numPoints ? 0 : i + 1;
        area += points[i].x * points[j].y - points[i].y * points[j].x;
    }
    return area > 0 ? 1 : (area < 0 ? -1 : 0);
}

void PartitionPolygon::setOrientation(int o)
{
    const int current = getOrientation();
    // An outline of zero area has no direction to correct, and reversing it would not give it one.
    if (current != 0 && current != o) invert();
}

void PartitionPolygon::invert()
{
    std::reverse(points.get(), points.get() + numPoints);
}

// ---- predicates ----

bool PolygonPartition::isConvex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3)
{
    // Positive when p1, p2, p3 turn left. For (0,0), (1,0), (1,1) it is 1 * 1 - 1 * 0 = 1, so the
    // corner is convex in a counter-clockwise outline.
    return (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y) > 0;
}

bool PolygonPartition::isReflex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3)
{
    // The same product with the opposite sign. A straight corner gives zero and is neither convex
    // nor reflex, which convexPartitionOptimal uses to pick such corners out.
    return (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y) < 0;
}

bool PolygonPartition::isInside(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3,
                                const PartitionPoint& p)
{
    // For a counter-clockwise triangle, p must not lie to the right of an edge. Points exactly on
    // an edge count as inside, so a vertex touching a candidate ear blocks it.
    return !isConvex(p1, p, p2) && !isConvex(p2, p, p3) && !isConvex(p3, p, p1);
}

bool PolygonPartition::inCone(const PartitionPoint& prev, const PartitionPoint& v, const PartitionPoint& next,
                              const PartitionPoint& p)
{
    // At a convex corner p must lie left of both edges; at a reflex or straight one, left of
    // either is enough, because the interior spans at least half a turn. The tests are strict, so
    // a point along one of the edges of a convex corner is outside the cone.
    if (isConvex(prev, v, next)) return isConvex(prev, v, p) && isConvex(v, next, p);
    return isConvex(prev, v, p) || isConvex(v, next, p);
}

bool PolygonPartition::intersects(const PartitionPoint& a1, const PartitionPoint& a2,
                                  const PartitionPoint& b1, const PartitionPoint& b2)
{
    // Segments that share an end do not count as crossing. Without this a diagonal would be
    // blocked by the outline edges that meet at its own ends.
    if (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2) return false;
    // The normals of the two segments. The sign of a dot product with one tells on which side of
    // that segment's line a point lies.
    const PartitionPoint na{a2.y - a1.y, a1.x - a2.x};
    const PartitionPoint nb{b2.y - b1.y, b1.x - b2.x};
    auto dot = [](const PartitionPoint& p, const PartitionPoint& q) { return p.x * q.x + p.y * q.y; };
    const double a1Side = dot(a1 - b1, nb), a2Side = dot(a2 - b1, nb);
    // Both ends strictly on one side means no contact. A product of zero passes on, so an end that
    // merely touches the other segment counts as a crossing.
    if (a1Side * a2Side > 0) return false;
    if (dot(b1 - a1, na) * dot(b2 - a1, na) > 0) return false;
    // On one line, the sign tests pass for segments far apart: they meet only if they overlap.
    if (a1Side == 0 && a2Side == 0)
        return std::max(std::min(a1.x, a2.x), std::min(b1.x, b2.x)) <=
                   std::min(std::max(a1.x, a2.x), std::max(b1.x, b2.x)) &&
               std::max(std::min(a1.y, a2.y), std::min(b1.y, b2.y)) <=
                   std::min(std::max(a1.y, a2.y), std::max(b1.y, b2.y));
    return true;
}

PartitionPoint PolygonPartition::normalize(const PartitionPoint& p)
{
    const double n = std::sqrt(p.x * p.x + p.y * p.y);
    // A zero-length vector yields a default point instead of a division by zero.
    return n != 0 ? p / n : PartitionPoint{};
}

double PolygonPartition::distance(const PartitionPoint& p, const PartitionPoint& q)
{
    const PartitionPoint d = q - p;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// ---- holes ----

int PolygonPartition::removeHoles(const PartitionPolygonList& polygons, PartitionPolygonList& out) const
{
    // Without holes the polygons are passed on as they are, in their order.
    if (std::none_of(polygons.begin(), polygons.end(), [](const PartitionPolygon& p) { return p.isHole; })) {
        out.insert(out.end(), polygons.begin(), polygons.end());
        return 1;
    }

    PartitionPolygonList work(polygons);
    // Each round joins one hole to one outer outline through a bridge walked in both directions,
    // so the number of holes drops by one until none is found.
    for (;;) {
        // The hole point furthest to the right; the first one wins ties.
        auto hole = work.end();
        long holePoint = 0;
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (!it->isHole) continue;
            for (long i = 0; i < it->numPoints; ++i)
                if (hole == work.end() || (*it)[i].x > (*hole)[holePoint].x) {
                    hole = it;
                    holePoint = i;
                }
        }
        if (hole == work.end()) break;
        const PartitionPoint hp = (*hole)[holePoint];

        // The visible outer point to its right whose direction is closest to +x.
        auto outer = work.end();
        long outerPoint = 0;
        PartitionPoint best;
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (it->isHole) continue;
            const long n = it->numPoints;
            for (long i = 0; i < n; ++i) {
                const PartitionPoint& p = (*it)[i];
                // The bridge runs to the right, and the hole point must lie within the interior
                // angle at p. That angle also selects the right copy where an earlier bridge has
                // left the same position twice in an outline.
                if (p.x <= hp.x || !inCone((*it)[(i + n - 1) % n], p, (*it)[(i + 1) % n], hp)) continue;
                // The x of a unit vector is the cosine of its angle to +x, so larger means
                // flatter. Candidates worse than the best are dropped before the costlier walk
                // over the edges.
                if (outer != work.end() && normalize(p - hp).x < normalize(best - hp).x) continue;
                bool visible = true;
                for (auto e = work.begin(); e != work.end() && visible; ++e) {
                    // Other holes cannot block the bridge: hp is the rightmost point of all
                    // remaining holes, and the bridge lies to the right of it.
                    if (e->isHole) continue;
                    for (long k = 0; k < e->numPoints && visible; ++k)
                        visible = !intersects(hp, p, (*e)[k], (*e)[(k + 1) % e->numPoints]);
                }
                if (visible) {
                    outer = it;
                    outerPoint = i;
                    best = p;
                }
            }
        }
        // No outer point can be reached from this hole. Nothing has been appended to out yet, so
        // the caller's list is untouched.
        if (outer == work.end()) return 0;

        PartitionPolygon joined;
        // Both ends of the bridge appear twice, hence the two extra points: a square with a square
        // hole becomes one ring of 4 + 4 + 2 = 10 points. The fresh polygon is not a hole, so
        // later rounds can bridge to it.
        joined.init(outer->numPoints + hole->numPoints + 2);
        long k = 0;
        for (long i = 0; i <= outerPoint; ++i)
            joined[k++] = (*outer)[i];
        // Runs one step past a full turn so that the hole's starting point is repeated before the
        // ring goes back over the bridge. The hole's clockwise order keeps the interior on the
        // left.
        for (long i = 0; i <= hole->numPoints; ++i)
            joined[k++] = (*hole)[(i + holePoint) % hole->numPoints];
        for (long i = outerPoint; i < outer->numPoints; ++i)
            joined[k++] = (*outer)[i];
        // The points are copied by now, and erasing one list element leaves the iterator to the
        // other valid.
        work.erase(hole);
        work.erase(outer);
        work.push_back(std::move(joined));
    }
    out.insert(out.end(), work.begin(), work.end());
    return 1;
}

// ---- ear clipping ----

namespace {

// A corner of the outline still to be clipped. The corners form a ring through prev and next, so
// clipping relinks two neighbours and leaves the indices of the others unchanged.
struct EarVertex {
    bool isActive = true;
    bool isConvex = false;
    bool isEar = false;
    PartitionPoint p;
    // The cosine of the corner's angle, not the angle itself: near 1 for a sharp corner, 0 for a
    // right angle, -1 for a straight one.
    double angle = 0;
    long prev = 0, next = 0;
};

// Recomputes the convexity, angle and ear flag of v from its present neighbours, so it must run
// again whenever prev or next changes.
void updateEarVertex(std::vector<EarVertex>& vertices, long v)
{
    EarVertex& vx = vertices[v];
    const PartitionPoint& a = vertices[vx.prev].p;
    const PartitionPoint& c = vertices[vx.next].p;
    vx.isConvex = PolygonPartition::isConvex(a, vx.p, c);
    const PartitionPoint u = PolygonPartition::normalize(a - vx.p);
    const PartitionPoint w = PolygonPartition::normalize(c - vx.p);
    vx.angle = u.x * w.x + u.y * w.y;
    vx.isEar = vx.isConvex;
    if (!vx.isEar) return;
    for (const EarVertex& other : vertices) {
        // Points at the same position as a corner are skipped, not just the corners themselves.
        // Bridged holes leave duplicate points, and these would otherwise count as inside and
        // block usable ears.
        if (other.p == vx.p || other.p == a || other.p == c) continue;
        if (PolygonPartition::isInside(a, vx.p, c, other.p)) {
            vx.isEar = false;
            return;
        }
    }
}

} // namespace

// Cuts off one ear at a time and adds n - 2 triangles for n points: five points give two clipped
// ears and the triangle that is left. If no ear remains it returns 0, with the triangles cut so
// far already in the list.
int PolygonPartition::triangulateEarClipping(const PartitionPolygon& polygon,
                                             PartitionPolygonList& triangles) const
{
    const long n = polygon.numPoints;
    if (n < 3) return 0;
    if (n == 3) {
        triangles.push_back(polygon);
        return 1;
    }
    std::vector<EarVertex> vertices(n);
    for (long i = 0; i < n; ++i) {
        vertices[i].p = polygon[i];
        vertices[i].next = i + 1 == n ? 0 : i + 1;
        vertices[i].prev = i == 0 ? n - 1 : i - 1;
    }
    for (long i = 0; i < n; ++i)
        updateEarVertex(vertices, i);

    PartitionPolygon triangle;
    for (long round = 0; round < n - 3; ++round) {
        // The sharpest ear first: it keeps the remaining polygon round.
        long ear = -1;
        for (long j = 0; j < n; ++j)
            if (vertices[j].isActive && vertices[j].isEar &&
                (ear < 0 || vertices[j].angle > vertices[ear].angle))
                ear = j;
        if (ear < 0) return 0;
        EarVertex& e = vertices[ear];
        triangle.setTriangle(vertices[e.prev].p, e.p, vertices[e.next].p);
        triangles.push_back(triangle);
        e.isActive = false;
        // Takes the ear out of the ring. Its own links stay as they were but are not followed
        // again, since later steps use active vertices.
        vertices[e.prev].next = e.next;
        vertices[e.next].prev = e.prev;
        // Three vertices are left after the last clip and they are the final triangle, so their
        // ear flags no longer matter.
        if (round == n - 4) break;
        // Clipping changes the corners at just these two vertices, so the others keep their flags.
        updateEarVertex(vertices, e.prev);
        updateEarVertex(vertices, e.next);
    }
    for (const EarVertex& v : vertices)
        if (v.isActive) {
            triangle.setTriangle(vertices[v.prev].p, v.p, vertices[v.next].p);
            triangles.push_back(triangle);
            break;
        }
    return 1;
}

// Holes are bridged first, so the clipping sees plain rings. The first ring that fails ends the
// call, and triangles of the earlier rings stay in the list.
int PolygonPartition::triangulateEarClipping(const PartitionPolygonList& polygons,
                                             PartitionPolygonList& triangles) const
{
    PartitionPolygonList joined;
    if (!removeHoles(polygons, joined)) return 0;
    for (const PartitionPolygon& p : joined)
        if (!triangulateEarClipping(p, triangles)) return 0;
    return 1;
}

// ---- Hertel-Mehlhorn ----

int PolygonPartition::convexPartitionHM(const PartitionPolygon& polygon, PartitionPolygonList& parts) const
{
    const long n = polygon.numPoints;
    if (n < 3) return 0;
    bool anyReflex = false;
    for (long i = 0; i < n && !anyReflex; ++i)
        anyReflex = isReflex(polygon[i == 0 ? n - 1 : i - 1], polygon[i], polygon[i + 1 == n ? 0 : i + 1]);
    // An outline without a reflex corner is already one piece, and its straight corners are kept.
    if (!anyReflex) {
        parts.push_back(polygon);
        return 1;
    }

    PartitionPolygonList pieces;
    // Starts from triangles and removes each diagonal that is not needed to keep the pieces
    // convex. The result depends on the order tried and need not be the minimum;
    // convexPartitionOptimal searches for that.
    if (!triangulateEarClipping(polygon, pieces)) return 0;
    for (auto p1 = pieces.begin(); p1 != pieces.end(); ++p1) {
        for (long i11 = 0; i11 < p1->numPoints; ++i11) {
            const long n1 = p1->numPoints;
            const long i12 = (i11 + 1) % n1;
            const PartitionPoint d1 = (*p1)[i11], d2 = (*p1)[i12];

            // Another piece holding the same edge the other way round.
            auto p2 = pieces.end();
            long i21 = 0, i22 = 0;
            // Pieces share one winding, so a common edge runs d1 to d2 in this piece and d2 to d1
            // in its neighbour. An edge without such a partner belongs to the outline.
            for (auto it = pieces.begin(); it != pieces.end() && p2 == pieces.end(); ++it) {
                if (it == p1) continue;
                for (long k = 0; k < it->numPoints; ++k)
                    if ((*it)[k] == d2 && (*it)[(k + 1) % it->numPoints] == d1) {
                        p2 = it;
                        i21 = k;
                        i22 = (k + 1) % it->numPoints;
                        break;
                    }
            }
            if (p2 == pieces.end()) continue;
            const long n2 = p2->numPoints;
            // The two corners the merge would make must stay convex.
            if (!isConvex((*p1)[(i11 + n1 - 1) % n1], d1, (*p2)[(i22 + 1) % n2])) continue;
            // The test at the other end of the shared edge. Both are strict, so a merge that would
            // leave a straight corner is refused as well.
            if (!isConvex((*p2)[(i21 + n2 - 1) % n2], d2, (*p1)[(i12 + 1) % n1])) continue;

            PartitionPolygon merged;
            // The two ends of the shared edge are in both pieces but needed once: two triangles
            // give 3 + 3 - 2 = 4 points. Each of the loops below leaves out the last corner of its
            // piece, which the other loop supplies.
            merged.init(n1 + n2 - 2);
            long k = 0;
            for (long j = i12; j != i11; j = (j + 1) % n1)
                merged[k++] = (*p1)[j];
            for (long j = i22; j != i21; j = (j + 1) % n2)
                merged[k++] = (*p2)[j];
            // Erased after its points have been copied. The list keeps p1 valid even when the
            // erased piece came before it.
            pieces.erase(p2);
            *p1 = std::move(merged);
            // The merged piece has new edges and corners, so its search starts over; the loop's
            // increment turns this into 0.
            i11 = -1;
        }
    }
    parts.splice(parts.end(), pieces);
    return 1;
}

int PolygonPartition::convexPartitionHM(const PartitionPolygonList& polygons,
                                        PartitionPolygonList& parts) const
{
    PartitionPolygonList joined;
    if (!removeHoles(polygons, joined)) return 0;
    for (const PartitionPolygon& p : joined)
        if (!convexPartitionHM(p, parts)) return 0;
    return 1;
}

// ---- dynamic programming over diagonals ----

namespace {

// Which vertex pairs i < j see each other inside the polygon: neighbours always do.
std::vector<std::vector<char>> visibility(const PartitionPolygon& poly)
{
    const long n = poly.numPoints;
    std::vector<std::vector<char>> visible(n, std::vector<char>(n, 0));
    for (long i = 0; i < n - 1; ++i) {
        const PartitionPoint& p1 = poly[i];
        const PartitionPoint& prev1 = poly[i == 0 ? n - 1 : i - 1];
        const PartitionPoint& next1 = poly[i + 1];
        // Outline edges count as visible without a test, since the strict cone test would reject
        // them.
        visible[i][i + 1] = 1;
        for (long j = i + 2; j < n; ++j) {
            const PartitionPoint& p2 = poly[j];
            // The diagonal must leave both of its ends into the interior. The crossing test alone
            // would also accept diagonals that run wholly outside the outline.
            bool ok = PolygonPartition::inCone(prev1, p1, next1, p2) &&
                      PolygonPartition::inCone(poly[j - 1], p2, poly[j + 1 == n ? 0 : j + 1], p1);
            // A vertex lying on the diagonal blocks it too, because touching counts as crossing.
            for (long k = 0; k < n && ok; ++k)
                ok = !PolygonPartition::intersects(p1, p2, poly[k], poly[k + 1 == n ? 0 : k + 1]);
            visible[i][j] = ok;
        }
    }
    // The pair 0 and n - 1 is the closing edge. The loop has treated it as a diagonal and refused
    // it, so this must come after the loop.
    if (n > 1) visible[0][n - 1] = 1;
    return visible;
}

} // namespace

// Finds the triangulation with the smallest total diagonal length. The table is filled for ever
// wider vertex ranges i..j, and the triangles are then read back from the closing edge. The time
// grows with the cube of the number of points.
int PolygonPartition::triangulateOptimal(const PartitionPolygon& polygon,
                                         PartitionPolygonList& triangles) const
{
    const long n = polygon.numPoints;
    if (n < 3) return 0;
    const auto visible = visibility(polygon);
    // The least diagonal length inside the range i..j, not counting i-j itself. Neighbouring
    // vertices enclose nothing and stay at 0.
    std::vector<std::vector<double>> weight(n, std::vector<double>(n, 0.0));
    std::vector<std::vector<long>> bestVertex(n, std::vector<long>(n, -1));

    // Each range is built from narrower ones, so the gap must grow from the outside loop.
    for (long gap = 2; gap < n; ++gap) {
        for (long i = 0; i + gap < n; ++i) {
            const long j = i + gap;
            if (!visible[i][j]) continue;
            long best = -1;
            double bestWeight = 0;
            for (long k = i + 1; k < j; ++k) {
                if (!visible[i][k] || !visible[k][j]) continue;
                // The triangle i, k, j costs its two other sides unless they are outline edges. In
                // a quad, k = 1 for the range 0..3 costs the diagonal 1-3 and k = 2 the diagonal
                // 0-2; with lengths 6 and 4 the second wins.
                const double w = weight[i][k] + weight[k][j] +
                                 (k > i + 1 ? distance(polygon[i], polygon[k]) : 0.0) +
                                 (j > k + 1 ? distance(polygon[k], polygon[j]) : 0.0);
                if (best < 0 || w < bestWeight) {
                    best = k;
                    bestWeight = w;
                }
            }
            // A visible diagonal with no third vertex to form a triangle means the outline cannot
            // be handled. Nothing has been added to triangles at this point.
            if (best < 0) return 0;
            bestVertex[i][j] = best;
            weight[i][j] = bestWeight;
        }
    }

    std::deque<std::pair<long, long>> queue{{0, n - 1}};
    PartitionPolygon triangle;
    while (!queue.empty()) {
        const auto [i, j] = queue.front();
        queue.pop_front();
        const long k = bestVertex[i][j];
        if (k < 0) return 0;
        // With i < k < j the triangle keeps the winding of the outline.
        triangle.setTriangle(polygon[i], polygon[k], polygon[j]);
        triangles.push_back(triangle);
        if (k > i + 1) queue.push_back({i, k});
        if (j > k + 1) queue.push_back({k, j});
    }
    return 1;
}

namespace {

// One cell of the minimum convex partition table: the fewest diagonals inside the
// sub-polygon i..k, and the (first, second) vertex pairs that realise it, narrowest first.
struct ConvexCell {
    bool visible = false;
    // INT_MAX marks a cell that no split has filled yet, so the first one offered replaces it.
    long weight = INT_MAX;
    std::deque<std::pair<long, long>> pairs;
};

// The table for the minimum convex partition. In a stored pair, equal vertices mean that the
// diagonal to the split vertex is drawn or is an outline edge; different vertices mean that the
// piece continues through that diagonal into the narrower cell.
class ConvexTable {
public:
    // The polygon is held by reference and must outlive the table.
    ConvexTable(const PartitionPolygon& poly, std::vector<char> reflex)
        : poly(poly), reflex(std::move(reflex)),
          cells(poly.numPoints, std::vector<ConvexCell>(poly.numPoints))
    {
    }

    ConvexCell& at(long i, long j) { return cells[i][j]; }

    // Offers a way to cut sub-polygon i..k with w diagonals. Fewer diagonals replace what is
    // stored, and equal counts are collected, because wider cells need to choose among the corner
    // angles they offer.
    void update(long i, long k, long w, long a, long b)
    {
        ConvexCell& cell = cells[i][k];
        if (w > cell.weight) return;
        if (w < cell.weight) {
            cell.pairs.assign(1, {a, b});
            cell.weight = w;
            return;
        }
        // Splits arrive in ascending order, so a pair starting no later than the front one
        // encloses it. It leaves the piece no more room at its corners and is dropped.
        if (!cell.pairs.empty() && a <= cell.pairs.front().first) return;
        // Stored pairs that enclose the new one go for the same reason. From front to back both
        // vertices decrease: (3,6) is put before (2,5), while (3,4) replaces (2,5).
        while (!cell.pairs.empty() && cell.pairs.front().second >= b)
            cell.pairs.pop_front();
        cell.pairs.push_front({a, b});
    }

    // The piece on diagonal i-k grows out of sub-polygon i..j, with j-k a diagonal or an edge.
    void extendFromLeft(long i, long j, long k)
    {
        if (!cells[i][j].visible) return;
        long top = j;
        long w = cells[i][j].weight;
        // If j-k is not an outline edge it is drawn as a diagonal, which costs one more on top of
        // the cuts beyond it.
        if (k - j > 1) {
            if (!cells[j][k].visible) return;
            w += cells[j][k].weight + 1;
        }
        if (j - i > 1) {
            // Looks for a pair of i..j whose piece can be widened to k without drawing i-j. The
            // search runs from the back and stops at the first pair that would make the corner at
            // j reflex, leaving the last pair that fits.
            const auto& pairs = cells[i][j].pairs;
            auto last = pairs.end();
            for (auto it = pairs.end(); it != pairs.begin();) {
                --it;
                if (PolygonPartition::isReflex(poly[it->second], poly[j], poly[k])) break;
                last = it;
            }
            // If no pair fits at j, or the one found would make the corner at i reflex, i-j has to
            // be drawn and top stays at j.
            if (last == pairs.end())
                ++w;
            else if (PolygonPartition::isReflex(poly[k], poly[i], poly[last->first]))
                ++w;
            else
                top = last->first;
        }
        update(i, k, w, top, j);
    }

    // The piece on diagonal i-k grows out of sub-polygon j..k, with i-j a diagonal or an edge.
    void extendFromRight(long i, long j, long k)
    {
        if (!cells[j][k].visible) return;
        long top = j;
        long w = cells[j][k].weight;
        // The mirror of extendFromLeft: here i-j costs a diagonal when it is not an outline edge,
        // and j-k is the one that may be left out.
        if (j - i > 1) {
            if (!cells[i][j].visible) return;
            w += cells[i][j].weight + 1;
        }
        if (k - j > 1) {
            const auto& pairs = cells[j][k].pairs;
            if (pairs.empty() || PolygonPartition::isReflex(poly[i], poly[j], poly[pairs.front().first])) {
                ++w;
            } else {
                // The front pair has passed the test at j, so last starts valid. Moving towards
                // the back then gives the corner at k more room while the corner at j still holds.
                auto last = pairs.begin();
                for (auto it = pairs.begin();
                     it != pairs.end() && !PolygonPartition::isReflex(poly[i], poly[j], poly[it->first]);
                     ++it)
                    last = it;
                if (PolygonPartition::isReflex(poly[last->second], poly[k], poly[i]))
                    ++w;
                else
                    top = last->second;
            }
        }
        update(i, k, w, j, top);
    }

private:
    const PartitionPolygon& poly;
    std::vector<char> reflex;
    std::vector<std::vector<ConvexCell>> cells;
};

// The fewest convex pieces of a polygon without straight corners, each as its vertex indices
// in ascending (counter-clockwise) order.
bool optimalConvexPieces(const PartitionPolygon& polygon, std::vector<std::vector<long>>& pieces)
{
    const long n = polygon.numPoints;
    std::vector<char> reflex(n);
    reflex[0] = 1; // the closing diagonal 0..n-1 is built as if vertex 0 were reflex
    for (long i = 1; i < n; ++i)
        reflex[i] = PolygonPartition::isReflex(polygon[i - 1], polygon[i], polygon[i + 1 == n ? 0 : i + 1]);

    ConvexTable table(polygon, reflex);
    const auto visible = visibility(polygon);
    for (long i = 0; i < n; ++i)
        for (long j = i + 1; j < n; ++j) {
            // An outline edge encloses no area and needs no diagonals, so its weight is 0 from the
            // start.
            table.at(i, j).visible = visible[i][j];
            if (j == i + 1) table.at(i, j).weight = 0;
        }
    for (long i = 0; i + 2 < n; ++i)
        if (table.at(i, i + 2).visible) {
            // Three consecutive vertices form one triangle with nothing left to cut. The equal
            // pair says that both of its other sides are outline edges.
            table.at(i, i + 2).weight = 0;
            table.at(i, i + 2).pairs.assign(1, {i + 1, i + 1});
        }

    // Cells are filled by growing gap, since both extensions read narrower cells. Apart from the
    // ranges set above, a cell is filled when one of its ends is reflex: the first inner loop
    // takes reflex i, the second takes reflex k with i not reflex.
    for (long gap = 3; gap < n; ++gap) {
        for (long i = 0; i + gap < n; ++i) {
            const long k = i + gap;
            if (!reflex[i] || !table.at(i, k).visible) continue;
            if (reflex[k]) {
                for (long j = i + 1; j < k; ++j)
                    table.extendFromLeft(i, j, k);
            } else {
                // With k not reflex, cell j..k is filled just when j is reflex, so other vertices
                // cannot serve as the split. The last one, k - 1, is tried separately because its
                // side to k is an outline edge.
                for (long j = i + 1; j < k - 1; ++j)
                    if (reflex[j]) table.extendFromLeft(i, j, k);
                table.extendFromLeft(i, k - 1, k);
            }
        }
        for (long k = gap; k < n; ++k) {
            const long i = k - gap;
            if (!reflex[k] || reflex[i] || !table.at(i, k).visible) continue;
            // The mirrored case: i to i + 1 is an outline edge and needs no reflex vertex, while
            // the later splits do. The ascending order is what update relies on.
            table.extendFromRight(i, i + 1, k);
            for (long j = i + 2; j < k; ++j)
                if (reflex[j]) table.extendFromRight(i, j, k);
        }
    }

    // Follow the chosen pairs down from the closing diagonal. A piece that continues into a
    // sub-polygon relies on one pair of it: trim the sub-cell's list to that pair, so the
    // sub-cell reads it whichever end it takes.
    auto trimTo = [&](long i, long k, auto matches) {
        auto& sub = table.at(i, k).pairs;
        const auto it = std::find_if(sub.begin(), sub.end(), matches);
        if (it == sub.end()) return false;
        // Copied out first, because assign replaces the elements that the iterator points into.
        const auto keep = *it;
        sub.assign(1, keep);
        return true;
    };
    // The queue goes from wide cells to narrow ones, so a cell has been trimmed by the one that
    // contains it before it is read itself.
    std::deque<std::pair<long, long>> diagonals{{0, n - 1}};
    while (!diagonals.empty()) {
        const auto [i, k] = diagonals.front();
        diagonals.pop_front();
        if (k - i <= 1) continue;
        const auto& pairs = table.at(i, k).pairs;
        // An empty cell means that no valid partition was found for a range the result depends on,
        // and the whole call fails.
        if (pairs.empty()) return false;
        if (reflex[i]) {
            // A cell with reflex i was filled by extendFromLeft, which stores the split vertex
            // second; the other cells store it first. The same distinction is made when the pieces
            // are collected below.
            const auto chosen = pairs.back();
            const long j = chosen.second;
            if (j - i > 1 && chosen.first != chosen.second &&
                !trimTo(i, j, [&](const std::pair<long, long>& p) { return p.first == chosen.first; }))
                return false;
            diagonals.push_back({i, j});
            diagonals.push_back({j, k});
        } else {
            const auto chosen = pairs.front();
            const long j = chosen.first;
            if (k - j > 1 && chosen.first != chosen.second &&
                !trimTo(j, k, [&](const std::pair<long, long>& p) { return p.second == chosen.second; }))
                return false;
            diagonals.push_back({i, j});
            diagonals.push_back({j, k});
        }
    }

    // Each real diagonal starts a piece; a pair whose two vertices differ continues the piece
    // through a diagonal that is not drawn.
    std::deque<std::pair<long, long>> real{{0, n - 1}};
    while (!real.empty()) {
        const auto start = real.front();
        real.pop_front();
        if (start.second - start.first <= 1) continue;
        // A piece starts with the two ends of its diagonal and gains one vertex for each cell it
        // passes through. For a convex quad, 0-3 holds the pair (1,2): vertex 2 is added and the
        // piece continues into 0-2, whose pair (1,1) adds vertex 1 and ends it, giving 0, 1, 2, 3.
        std::vector<long> indices{start.first, start.second};
        std::deque<std::pair<long, long>> inside{start};
        while (!inside.empty()) {
            const auto [i, k] = inside.front();
            inside.pop_front();
            if (k - i <= 1) continue;
            const auto& pairs = table.at(i, k).pairs;
            long j;
            bool leftReal = true, rightReal = true;
            if (reflex[i]) {
                j = pairs.back().second;
                // Equal vertices mean that i-j is drawn, so the far side of it becomes a piece of
                // its own; otherwise its vertices belong to this one.
                leftReal = pairs.back().first == pairs.back().second;
            } else {
                j = pairs.front().first;
                rightReal = pairs.front().first == pairs.front().second;
            }
            (leftReal ? real : inside).push_back({i, j});
            (rightReal ? real : inside).push_back({j, k});
            indices.push_back(j);
        }
        // The vertices were collected from the outside in. In ascending order they follow the
        // outline again, so the piece keeps its winding.
        std::sort(indices.begin(), indices.end());
        pieces.push_back(std::move(indices));
    }
    return true;
}

} // namespace

int PolygonPartition::convexPartitionOptimal(const PartitionPolygon& polygon,
                                             PartitionPolygonList& parts) const
{
    const long n = polygon.numPoints;
    if (n < 3) return 0;
    // Straight corners shape no piece, but the table would need flat triangles to pass them:
    // partition without them and put each back on the edge it lies on. No cut then ends at a
    // straight corner, which on rare outlines costs a piece over the true minimum.
    std::vector<long> kept;
    for (long i = 0; i < n; ++i) {
        const PartitionPoint& prev = polygon[i == 0 ? n - 1 : i - 1];
        const PartitionPoint& next = polygon[i + 1 == n ? 0 : i + 1];
        if (isConvex(prev, polygon[i], next) || isReflex(prev, polygon[i], next)) kept.push_back(i);
    }
    const long m = static_cast<long>(kept.size());
    // Fewer than three true corners means the outline is flat and encloses nothing to partition.
    if (m < 3) return 0;
    PartitionPolygon corners;
    corners.init(m);
    for (long r = 0; r < m; ++r)
        corners[r] = polygon[kept[r]];

    std::vector<std::vector<long>> pieces;
    if (!optimalConvexPieces(corners, pieces)) return 0;
    for (const auto& indices : pieces) {
        std::vector<long> ring;
        for (size_t q = 0; q < indices.size(); ++q) {
            const long a = indices[q], b = indices[(q + 1) % indices.size()];
            ring.push_back(kept[a]);
            // Neighbouring corners are joined by an outline edge, so the straight points dropped
            // between them return here; a diagonal has none. For (0,0), (1,0), (2,0), (2,2),
            // (0,2), kept is 0, 2, 3, 4, and point 1 comes back between corners 0 and 1. The
            // modulo covers the edge that closes the ring.
            if (b == (a + 1) % m)
                for (long o = (kept[a] + 1) % n; o != kept[b]; o = (o + 1) % n)
                    ring.push_back(o);
        }
        PartitionPolygon piece;
        piece.init(static_cast<long>(ring.size()));
        for (size_t q = 0; q < ring.size(); ++q)
            piece[static_cast<long>(q)] = polygon[ring[q]];
        parts.push_back(std::move(piece));
    }
    return 1;
}

// ---- monotone pieces ----

namespace {

enum class VertexType { Regular, Start, End, Split, Merge };

// Orders points by height and, at equal height, by x, the smaller x being lower. Horizontal edges
// thus have a definite upper and lower end, and the sweep needs no special case for them.
bool below(const PartitionPoint& p, const PartitionPoint& q)
{
    return p.y < q.y || (p.y == q.y && p.x < q.x);
}

struct MonoVertex {
    PartitionPoint p;
    long prev = -1, next = -1;
};

} // namespace

// Sweeps from top to bottom and adds diagonals at split and merge vertices, so that each resulting
// face runs down on both sides. Holes need no bridges, because their vertices join the same sweep.
// The faces are then traced from the edges and the diagonals.
int PolygonPartition::monotonePartition(const PartitionPolygonList& polygons,
                                        PartitionPolygonList& pieces) const
{
    std::vector<MonoVertex> vertices;
    for (const PartitionPolygon& poly : polygons) {
        // All outlines share one vertex array, so the links of each are shifted by the index at
        // which it starts.
        const long first = static_cast<long>(vertices.size());
        const long n = poly.numPoints;
        for (long i = 0; i < n; ++i)
            vertices.push_back({poly[i], first + (i == 0 ? n - 1 : i - 1), first + (i + 1 == n ? 0 : i + 1)});
    }
    const long count = static_cast<long>(vertices.size());
    if (count == 0) return 1;

    std::vector<VertexType> type(count);
    for (long v = 0; v < count; ++v) {
        const PartitionPoint& p = vertices[v].p;
        const PartitionPoint& prev = vertices[vertices[v].prev].p;
        const PartitionPoint& next = vertices[vertices[v].next].p;
        // The same turn as prev, p, next, with the three points rotated. It tells a convex peak or
        // valley, where the interior begins or ends, from a reflex one, where it divides or joins.
        const bool convex = isConvex(next, prev, p);
        if (below(prev, p) && below(next, p))
            type[v] = convex ? VertexType::Start : VertexType::Split;
        else if (below(p, prev) && below(p, next))
            type[v] = convex ? VertexType::End : VertexType::Merge;
        else
            type[v] = VertexType::Regular;
    }

    // Top to bottom: decreasing y, then decreasing x.
    std::vector<long> order(count);
    for (long v = 0; v < count; ++v)
        order[v] = v;
    std::sort(order.begin(), order.end(),
              [&](long a, long b) { return below(vertices[b].p, vertices[a].p); });

    // Edges crossing the sweep line, each named by its start vertex (edge v -> next of v), with
    // their helper vertices.
    std::vector<long> active;
    std::vector<long> helper(count, -1);
    std::vector<std::pair<long, long>> diagonals;
    auto removeEdge = [&](long e) {
        const auto it = std::find(active.begin(), active.end(), e);
        // An edge that was never opened shows that the outlines do not wind or nest as the sweep
        // expects, and the caller gives up with 0.
        if (it == active.end()) return false;
        active.erase(it);
        return true;
    };
    // The edge directly left of p on the sweep line through it, or -1.
    auto edgeLeftOf = [&](const PartitionPoint& p) {
        long found = -1;
        double foundX = 0;
        for (long e : active) {
            const PartitionPoint& a = vertices[e].p;
            const PartitionPoint& b = vertices[vertices[e].next].p;
            // The x at which the edge crosses the height of p. From (0,4) to (2,0) at height 1 it
            // is 0 + (1 - 4) * 2 / -4 = 1.5. A level edge would divide by zero, so its left end is
            // used.
            const double x = a.y == b.y ? std::min(a.x, b.x) : a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < p.x && (found < 0 || x > foundX)) {
                found = e;
                foundX = x;
            }
        }
        return found;
    };
    // A merge vertex still lacks a diagonal downwards. It waits as the helper of the edge to its
    // left until a lower vertex reaches that edge and is joined to it.
    auto connectMergeHelper = [&](long v, long e) {
        if (helper[e] >= 0 && type[helper[e]] == VertexType::Merge) diagonals.push_back({v, helper[e]});
    };

    for (long v : order) {
        const long prevEdge = vertices[v].prev;
        switch (type[v]) {
        case VertexType::Start:
            // The edge from v runs down with the interior to its right. Just such edges are kept
            // active, since they are what a later vertex looks for on its left.
            active.push_back(v);
            helper[v] = v;
            break;
        case VertexType::End:
            connectMergeHelper(v, prevEdge);
            if (!removeEdge(prevEdge)) return 0;
            break;
        case VertexType::Split: {
            const long left = edgeLeftOf(vertices[v].p);
            if (left < 0) return 0;
            // Joins the split vertex to the latest vertex recorded for the edge on its left,
            // whatever its type, so that the interior is divided above v as well.
            diagonals.push_back({v, helper[left]});
            helper[left] = v;
            active.push_back(v);
            helper[v] = v;
            break;
        }
        case VertexType::Merge: {
            // A merge vertex closes the edge on its right part and becomes the helper on its left,
            // so a merge vertex may be waiting on either of the two edges.
            connectMergeHelper(v, prevEdge);
            if (!removeEdge(prevEdge)) return 0;
            const long left = edgeLeftOf(vertices[v].p);
            if (left < 0) return 0;
            connectMergeHelper(v, left);
            helper[left] = v;
            break;
        }
        case VertexType::Regular:
            if (below(vertices[v].p, vertices[vertices[v].prev].p)) {
                // Going down: the interior lies to the right.
                connectMergeHelper(v, prevEdge);
                if (!removeEdge(prevEdge)) return 0;
                active.push_back(v);
                helper[v] = v;
            } else {
                const long left = edgeLeftOf(vertices[v].p);
                if (left < 0) return 0;
                connectMergeHelper(v, left);
                // Replaces the helper after the connection above; the other way round, a waiting
                // merge vertex would be lost without its diagonal.
                helper[left] = v;
            }
            break;
        }
    }

    // Walk the faces of the polygon edges plus both directions of every diagonal, keeping the
    // interior on the left: from each vertex, leave by the first edge clockwise from the one
    // arrived by.
    struct Out {
        long to;
        double angle;
        bool used = false;
    };
    std::vector<std::vector<Out>> out(count);
    auto addEdge = [&](long a, long b) {
        const PartitionPoint d = vertices[b].p - vertices[a].p;
        out[a].push_back({b, std::atan2(d.y, d.x)});
    };
    for (long v = 0; v < count; ++v)
        addEdge(v, vertices[v].next);
    // A diagonal borders two faces and is entered in both directions. An outline edge has the
    // interior on its left side alone and is entered once.
    for (const auto& [a, b] : diagonals) {
        addEdge(a, b);
        addEdge(b, a);
    }
    auto nextEdge = [&](long from, long at) -> Out& {
        const PartitionPoint d = vertices[from].p - vertices[at].p;
        const double back = std::atan2(d.y, d.x);
        Out* best = nullptr;
        Out* highest = nullptr;
        for (Out& o : out[at]) {
            // The largest angle below that of the way back is the first edge clockwise. The strict
            // comparison passes over the diagonal just arrived by.
            if (o.angle < back && (!best || o.angle > best->angle)) best = &o;
            if (!highest || o.angle > highest->angle) highest = &o;
        }
        // With nothing below, the turn wraps past -180 degrees to the highest angle: coming back
        // at 90 degrees with exits at 120 and 150, the first one clockwise is 150.
        return best ? *best : *highest;
    };
    const size_t halfEdges = static_cast<size_t>(count) + 2 * diagonals.size();
    for (long v = 0; v < count; ++v) {
        for (Out& start : out[v]) {
            if (start.used) continue;
            std::vector<long> ring;
            Out* e = &start;
            long from = v;
            do {
                // Reaching a used edge before returning to the start means that the edges do not
                // form clean faces. The size check bounds the walk by the number of directed edges
                // there are.
                if (e->used || ring.size() > halfEdges) return 0;
                e->used = true;
                ring.push_back(from);
                const long at = e->to;
                e = &nextEdge(from, at);
                from = at;
            } while (e != &start);
            PartitionPolygon piece;
            piece.init(static_cast<long>(ring.size()));
            for (size_t m = 0; m < ring.size(); ++m)
                piece[static_cast<long>(m)] = vertices[ring[m]].p;
            pieces.push_back(std::move(piece));
        }
    }
    return 1;
}

int PolygonPartition::triangulateMonotonePiece(const PartitionPolygon& polygon,
                                               PartitionPolygonList& triangles) const
{
    const long n = polygon.numPoints;
    if (n < 3) return 0;
    if (n == 3) {
        triangles.push_back(polygon);
        return 1;
    }
    long top = 0, bottom = 0;
    for (long i = 1; i < n; ++i) {
        if (below(polygon[i], polygon[bottom])) bottom = i;
        if (below(polygon[top], polygon[i])) top = i;
    }
    // Forward from the top runs down the left chain, backward down the right one.
    for (long i = top; i != bottom; i = (i + 1) % n)
        if (!below(polygon[(i + 1) % n], polygon[i])) return 0;
    // Both chains must descend strictly from top to bottom; the stack method below gives wrong
    // triangles on an outline that turns back up. Two neighbouring points at the same position
    // fail here as well.
    for (long i = bottom; i != top; i = (i + 1) % n)
        if (!below(polygon[i], polygon[(i + 1) % n])) return 0;

    // Both chains merged from top to bottom; chain 1 left, -1 right, 0 top and bottom.
    std::vector<long> order(n);
    std::vector<int> chain(n, 0);
    order[0] = top;
    long left = (top + 1) % n, right = (top + n - 1) % n;
    for (long i = 1; i < n - 1; ++i) {
        // Takes the higher of the two next points, or the one from the chain that has not reached
        // the bottom yet. The loop runs n - 2 times, so the chains are not both used up before it
        // ends.
        if (left == bottom || (right != bottom && below(polygon[left], polygon[right]))) {
            order[i] = right;
            chain[right] = -1;
            right = (right + n - 1) % n;
        } else {
            order[i] = left;
            chain[left] = 1;
            left = (left + 1) % n;
        }
    }
    order[n - 1] = bottom;

    PartitionPolygon triangle;
    auto emit = [&](long a, long b, long c) {
        triangle.setTriangle(polygon[a], polygon[b], polygon[c]);
        triangles.push_back(triangle);
    };
    // Fans from v to every stack edge; v lies on `side` of the stacked chain.
    auto fan = [&](const std::vector<long>& stack, long v, int side) {
        for (size_t j = 0; j + 1 < stack.size(); ++j) {
            // The vertex order depends on the side of v, so that the triangles come out
            // counter-clockwise in both cases.
            if (side == 1)
                emit(stack[j + 1], stack[j], v);
            else
                emit(stack[j], stack[j + 1], v);
        }
    };

    // The stack holds vertices whose region below is not yet triangulated. Apart from its first
    // entry they lie on one chain, from top to bottom.
    std::vector<long> stack{order[0], order[1]};
    for (long i = 2; i < n - 1; ++i) {
        const long v = order[i];
        if (chain[v] != chain[stack.back()]) {
            fan(stack, v, chain[v]);
            // The fan has used up the stacked edges, so what remains open hangs below the line
            // from the previous vertex to v.
            stack = {order[i - 1], v};
            continue;
        }
        long u = stack.back();
        stack.pop_back();
        while (!stack.empty()) {
            const long w = stack.back();
            // The triangle over u lies inside when the chain bends outwards there. The test is
            // strict, so a straight or inward corner stays on the stack for a later vertex.
            const bool inside = chain[v] == 1 ? isConvex(polygon[w], polygon[u], polygon[v])
                                              : isConvex(polygon[w], polygon[v], polygon[u]);
            if (!inside) break;
            if (chain[v] == 1)
                emit(w, u, v);
            else
                emit(w, v, u);
            u = w;
            stack.pop_back();
        }
        // The last vertex reached still borders the open region, so it goes back on the stack
        // under v.
        stack.push_back(u);
        stack.push_back(v);
    }
    // The bottom closes against whichever chain is stacked.
    fan(stack, order[n - 1], -chain[stack.back()]);
    return 1;
}

// Cuts the polygons and their holes into monotone pieces together, then triangulates these one by
// one. A piece that fails ends the call, with the triangles of earlier pieces already in the list.
int PolygonPartition::triangulateMonotone(const PartitionPolygonList& polygons,
                                          PartitionPolygonList& triangles) const
{
    PartitionPolygonList pieces;
    if (!monotonePartition(polygons, pieces)) return 0;
    for (const PartitionPolygon& piece : pieces)
        if (!triangulateMonotonePiece(piece, triangles)) return 0;
    return 1;
}

int PolygonPartition::triangulateMonotone(const PartitionPolygon& polygon,
                                          PartitionPolygonList& triangles) const
{
    // Wraps a copy of the polygon in a list of one, so a lone outline goes through the same sweep.
    return triangulateMonotone(PartitionPolygonList{polygon}, triangles);
}
