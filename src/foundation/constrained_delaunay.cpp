#include "foundation/constrained_delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

#include "foundation/region_boundary.h"

namespace tvk {
namespace {

using i64 = std::int64_t;
__extension__ typedef __int128 i128;

// Points are snapped to integers: at most 2^26 steps across the larger side of the bounding
// box, with a margin of 0.3 * 2^26 on every side for the two points that start the front.
// Differences then stay below 2^27, so orientation fits 64 bits and the in-circle test 128
// bits exactly.
constexpr double kSteps = 67108864.0; // 2^26
constexpr i64 kMargin = 20132659;     // 0.3 * 2^26

struct IPt {
    i64 x, y;
    bool operator==(const IPt&) const = default;
};

i64 orient(const IPt& a, const IPt& b, const IPt& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Positive when d lies inside the circle through the counter-clockwise triangle a, b, c.
int inCircle(const IPt& a, const IPt& b, const IPt& c, const IPt& d)
{
    const i64 adx = a.x - d.x, ady = a.y - d.y;
    const i64 bdx = b.x - d.x, bdy = b.y - d.y;
    const i64 cdx = c.x - d.x, cdy = c.y - d.y;
    const i128 det = static_cast<i128>(adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                     static_cast<i128>(bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                     static_cast<i128>(cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

int next3(int i)
{
    return i == 2 ? 0 : i + 1;
}
int prev3(int i)
{
    return i == 0 ? 2 : i - 1;
}

struct Tri {
    std::array<int, 3> v;              // counter-clockwise
    std::array<int, 3> nb{-1, -1, -1}; // across the edge opposite v[i]; -1 at the open border
    std::array<bool, 3> fixed{};       // the edge opposite v[i] is an outline edge
};

int vertexIndex(const Tri& t, int p)
{
    return t.v[0] == p ? 0 : (t.v[1] == p ? 1 : (t.v[2] == p ? 2 : -1));
}

// Index of the vertex opposite the edge a-b, or -1 when the triangle has no such edge.
int edgeIndex(const Tri& t, int a, int b)
{
    for (int i = 0; i < 3; ++i) {
        const int u = t.v[next3(i)], w = t.v[prev3(i)];
        if ((u == a && w == b) || (u == b && w == a)) return i;
    }
    return -1;
}

// A node of the advancing front: the x-monotone chain of points above which nothing is
// triangulated yet. `tri` is the triangle under the edge to the next node.
struct FrontNode {
    int point;
    int prev = -1, next = -1;
    int tri = -1;
};

class Sweep {
public:
    Sweep(std::vector<IPt> points, int realCount, std::vector<std::vector<int>> lowerEnds)
        : P(std::move(points)), n(realCount), lowerEnds(std::move(lowerEnds)), frontOf(P.size(), -1),
          triOf(P.size(), -1)
    {
    }

    bool run(const std::vector<int>& order, std::vector<std::array<int, 3>>& out, std::string& err)
    {
        const int head = n, tail = n + 1, first = order[0];
        // Each point event and each fill adds a triangle; flips only rewrite two.
        T.reserve(2 * static_cast<size_t>(n) + 8);
        front.reserve(static_cast<size_t>(n) + 2);
        const int t0 = newTri(head, tail, first);
        front = {{head, -1, 1, t0}, {first, 0, 2, t0}, {tail, 1, -1, -1}};
        frontOf[head] = 0;
        frontOf[first] = 1;
        frontOf[tail] = 2;
        search = 1;
        for (size_t k = 1; k < order.size() && error.empty(); ++k) {
            const int p = order[k];
            pointEvent(p);
            for (int q : lowerEnds[p])
                if (error.empty()) edgeEvent(p, q);
        }
        if (error.empty()) collectInside(out);
        err = error;
        return error.empty();
    }

private:
    std::vector<IPt> P;
    int n;                                   // real points; n and n + 1 start the front
    std::vector<std::vector<int>> lowerEnds; // per point: the other ends of its edges swept earlier
    std::vector<Tri> T;
    std::vector<FrontNode> front;
    std::vector<int> frontOf;                // point -> its front node, or -1
    std::vector<int> triOf;                  // point -> a triangle that uses it
    int search = 0;                          // front node near the last point event
    std::vector<std::array<int, 2>> pending; // (triangle, edge) to check for flipping
    std::string error;

    i64 X(int node) const { return P[front[node].point].x; }
    i64 Y(int node) const { return P[front[node].point].y; }

    void fail(const char* why)
    {
        if (error.empty()) error = why;
    }

    int newTri(int a, int b, int c)
    {
        if (orient(P[a], P[b], P[c]) <= 0) fail("the triangulation turned over a triangle");
        Tri t;
        t.v = {a, b, c};
        T.push_back(t);
        const int id = static_cast<int>(T.size()) - 1;
        triOf[a] = triOf[b] = triOf[c] = id;
        return id;
    }

    // Makes o the neighbour of t across t's edge e, in both directions.
    void attach(int t, int e, int o)
    {
        T[t].nb[e] = o;
        if (o < 0) return;
        const int k = edgeIndex(T[o], T[t].v[next3(e)], T[t].v[prev3(e)]);
        T[o].nb[k] = t;
        T[t].fixed[e] = T[o].fixed[k];
    }

    // Front edges record the triangle under them; keep that current when triangles change.
    void mapToFront(int t)
    {
        for (int e = 0; e < 3; ++e) {
            const int a = T[t].v[next3(e)], b = T[t].v[prev3(e)];
            const int nb = frontOf[b];
            if (nb >= 0 && front[nb].next >= 0 && front[front[nb].next].point == a) front[nb].tri = t;
        }
    }

    void pushEdges(int t)
    {
        for (int e = 0; e < 3; ++e)
            pending.push_back({t, e});
    }

    void flip(int t, int e, int o, int f)
    {
        const int p = T[t].v[e], a = T[t].v[next3(e)], b = T[t].v[prev3(e)];
        const int q = T[o].v[f];
        const int nAQ = T[o].nb[next3(f)], nQB = T[o].nb[prev3(f)];
        const bool fAQ = T[o].fixed[next3(f)], fQB = T[o].fixed[prev3(f)];
        const int nPA = T[t].nb[prev3(e)], nBP = T[t].nb[next3(e)];
        const bool fPA = T[t].fixed[prev3(e)], fBP = T[t].fixed[next3(e)];
        T[t].v = {p, a, q};
        T[t].nb = {nAQ, o, nPA};
        T[t].fixed = {fAQ, false, fPA};
        T[o].v = {q, b, p};
        T[o].nb = {nBP, t, nQB};
        T[o].fixed = {fBP, false, fQB};
        if (nAQ >= 0) T[nAQ].nb[edgeIndex(T[nAQ], a, q)] = t;
        if (nBP >= 0) T[nBP].nb[edgeIndex(T[nBP], b, p)] = o;
        triOf[p] = triOf[a] = triOf[q] = t;
        triOf[b] = o;
        mapToFront(t);
        mapToFront(o);
        pushEdges(t);
        pushEdges(o);
    }

    // Flips pending edges until every one is locally Delaunay or an outline edge. With exact
    // predicates each flip lowers the mesh lifted onto a paraboloid, so this ends.
    void legalize()
    {
        // After a failure the mesh may be inconsistent: stop flipping rather than loop on it.
        while (!pending.empty() && error.empty()) {
            const auto [t, e] = pending.back();
            pending.pop_back();
            const int o = T[t].nb[e];
            if (o < 0 || T[t].fixed[e]) continue;
            const int f = edgeIndex(T[o], T[t].v[next3(e)], T[t].v[prev3(e)]);
            const Tri& tt = T[t];
            if (inCircle(P[tt.v[0]], P[tt.v[1]], P[tt.v[2]], P[T[o].v[f]]) > 0) flip(t, e, o, f);
        }
    }

    int locate(i64 x)
    {
        int nd = search;
        while (X(nd) > x)
            nd = front[nd].prev;
        while (X(front[nd].next) <= x)
            nd = front[nd].next;
        return nd;
    }

    void pointEvent(int p)
    {
        const int left = locate(P[p].x);
        const int right = front[left].next;
        const int t = newTri(front[left].point, front[right].point, p);
        attach(t, 2, front[left].tri);
        const int nn = static_cast<int>(front.size());
        front.push_back({p, left, right, t});
        front[left].next = nn;
        front[right].prev = nn;
        front[left].tri = t;
        frontOf[p] = nn;
        search = nn;
        pending.push_back({t, 2});
        legalize();
        // A point straight above a front point would make the front step back on itself.
        if (P[p].x == X(left)) fill(left);
        fillAdvancingFront(nn);
    }

    // Closes the dip at a front node with the triangle over its two front edges.
    void fill(int nd)
    {
        const int left = front[nd].prev, right = front[nd].next;
        const int t = newTri(front[left].point, front[nd].point, front[right].point);
        attach(t, 0, front[nd].tri);
        attach(t, 2, front[left].tri);
        front[left].next = right;
        front[right].prev = left;
        front[left].tri = t;
        frontOf[front[nd].point] = -1;
        front[nd].prev = front[nd].next = -1;
        if (search == nd) search = left;
        pending.push_back({t, 0});
        pending.push_back({t, 2});
        legalize();
    }

    // A dip whose angle is below 90 degrees is filled at once: it would only give thin
    // triangles later.
    bool sharpDip(int nd) const
    {
        const IPt& l = P[front[front[nd].prev].point];
        const IPt& v = P[front[nd].point];
        const IPt& r = P[front[front[nd].next].point];
        return orient(l, v, r) > 0 && (l.x - v.x) * (r.x - v.x) + (l.y - v.y) * (r.y - v.y) > 0;
    }

    void fillAdvancingFront(int nn)
    {
        for (int nd = front[nn].next; front[nd].next >= 0 && sharpDip(nd); nd = front[nn].next)
            fill(nd);
        for (int nd = front[nn].prev; front[nd].prev >= 0 && sharpDip(nd); nd = front[nn].prev)
            fill(nd);
        fillBasin(nn);
    }

    // Where the front falls away steeply to the right of a new point and rises again, the
    // valley (basin) is filled from its bottom up while it stays deeper than it is wide.
    void fillBasin(int nn)
    {
        const int a = front[nn].next;
        if (a < 0 || front[a].next < 0) return;
        const int b = front[a].next;
        if (Y(nn) - Y(b) <= X(b) - X(nn)) return;
        int bottom = a;
        while (front[bottom].next >= 0 && Y(front[bottom].next) <= Y(bottom))
            bottom = front[bottom].next;
        if (front[bottom].next < 0) return;
        int rim = bottom;
        while (front[rim].next >= 0 && Y(front[rim].next) > Y(rim))
            rim = front[rim].next;
        const i64 width = X(rim) - X(nn);
        const i64 top = std::min(Y(nn), Y(rim));
        while (bottom != nn && bottom != rim && width <= top - Y(bottom)) {
            const int l = front[bottom].prev, r = front[bottom].next;
            if (orient(P[front[l].point], P[front[bottom].point], P[front[r].point]) <= 0) break;
            fill(bottom);
            bottom = Y(l) < Y(r) ? l : r;
        }
    }

    // The triangles around point a, walking its neighbours both ways from triOf[a].
    void trianglesAround(int a, std::vector<int>& fan) const
    {
        fan.clear();
        const int start = triOf[a];
        int t = start;
        bool closed = false;
        for (size_t guard = 0; guard <= T.size(); ++guard) {
            fan.push_back(t);
            const int nx = T[t].nb[next3(vertexIndex(T[t], a))];
            if (nx < 0) break;
            if (nx == start) {
                closed = true;
                break;
            }
            t = nx;
        }
        if (closed) return;
        t = start;
        for (size_t guard = 0; guard <= T.size(); ++guard) {
            const int nx = T[t].nb[prev3(vertexIndex(T[t], a))];
            if (nx < 0) break;
            fan.push_back(nx);
            t = nx;
        }
    }

    // Marks the edge a-b as an outline edge when it exists; returns whether it does.
    bool markEdge(int a, int b)
    {
        std::vector<int> fan;
        trianglesAround(a, fan);
        for (int t : fan) {
            const int e = edgeIndex(T[t], a, b);
            if (e < 0) continue;
            T[t].fixed[e] = true;
            const int o = T[t].nb[e];
            if (o >= 0) T[o].fixed[edgeIndex(T[o], a, b)] = true;
            return true;
        }
        return false;
    }

    void edgeEvent(int p, int q)
    {
        if (markEdge(p, q)) return;
        fillUnderEdge(p, q);
        if (error.empty()) insertSegment(p, q);
    }

    // The new edge runs from the front point p down to q. Front points between them in x that
    // lie below the edge are filled, lowest first, until the edge lies in triangulated area.
    // The lowest such point always forms a dip, so each fill is a proper triangle.
    void fillUnderEdge(int p, int q)
    {
        if (P[q].x == P[p].x) return;
        const bool rightward = P[q].x > P[p].x;
        const IPt& l = rightward ? P[p] : P[q];
        const IPt& r = rightward ? P[q] : P[p];
        for (size_t guard = 0; guard <= P.size(); ++guard) {
            int lowest = -1;
            i64 lowestSide = 0;
            for (int nd = rightward ? front[frontOf[p]].next : front[frontOf[p]].prev;
                 nd >= 0 && front[nd].point != q && X(nd) > l.x && X(nd) < r.x;
                 nd = rightward ? front[nd].next : front[nd].prev) {
                const i64 side = orient(l, r, P[front[nd].point]);
                if (side < lowestSide) {
                    lowestSide = side;
                    lowest = nd;
                }
            }
            if (lowest < 0) return;
            fill(lowest);
            if (!error.empty()) return;
        }
        fail("the front did not clear below an edge");
    }

    bool onRay(int a, int b, int u) const
    {
        return orient(P[a], P[b], P[u]) == 0 &&
               (P[u].x - P[a].x) * (P[b].x - P[a].x) + (P[u].y - P[a].y) * (P[b].y - P[a].y) > 0;
    }

    // Whether the edge u-v crosses the open segment a-b.
    bool crossesSegment(int u, int v, int a, int b) const
    {
        const i64 su = orient(P[a], P[b], P[u]), sv = orient(P[a], P[b], P[v]);
        const i64 sa = orient(P[u], P[v], P[a]), sb = orient(P[u], P[v], P[b]);
        return ((su > 0 && sv < 0) || (su < 0 && sv > 0)) && ((sa > 0 && sb < 0) || (sa < 0 && sb > 0));
    }

    // Forces the edge a-b into the triangulation by flipping away the edges that cross it
    // (Sloan): a crossing edge whose two triangles form a convex quad is flipped, the others
    // wait their turn; one of them can always be flipped. A point lying on the edge splits it.
    // The flipped edges are made Delaunay again afterwards.
    void insertSegment(int a, int b)
    {
        std::vector<int> fan;
        std::deque<std::array<int, 2>> crossing;
        for (int guard = 0; a != b; ++guard) {
            if (guard > n) return fail("an edge could not be inserted");
            trianglesAround(a, fan);
            int start = -1, u = -1, w = -1, along = -1;
            for (int t : fan) {
                const int i = vertexIndex(T[t], a);
                const int tu = T[t].v[next3(i)], tw = T[t].v[prev3(i)];
                if (onRay(a, b, tu) || onRay(a, b, tw)) {
                    along = onRay(a, b, tu) ? tu : tw;
                    break;
                }
                if (orient(P[a], P[tu], P[b]) > 0 && orient(P[a], P[tw], P[b]) < 0) {
                    start = t;
                    u = tu;
                    w = tw;
                    break;
                }
            }
            if (along >= 0) {
                markEdge(a, along);
                a = along;
                continue;
            }
            if (start < 0) return fail("an edge leaves the triangulated area");

            // Walk along a-b to the first point on it, listing the edges crossed on the way.
            crossing.clear();
            int cur = start, r = u, l = w, end = -1;
            while (end < 0) {
                if (crossing.size() > T.size()) return fail("an edge could not be inserted");
                crossing.push_back({r, l});
                const int k = edgeIndex(T[cur], r, l);
                if (T[cur].fixed[k]) return fail("outline edges cross");
                const int nxt = T[cur].nb[k];
                if (nxt < 0) return fail("an edge leaves the triangulated area");
                const int v = T[nxt].v[edgeIndex(T[nxt], r, l)];
                const i64 side = orient(P[a], P[b], P[v]);
                if (v == b || side == 0)
                    end = v;
                else if (side > 0)
                    l = v;
                else
                    r = v;
                cur = nxt;
            }

            const size_t limit = 8 * crossing.size() * crossing.size() + 64;
            for (size_t tries = 0; !crossing.empty(); ++tries) {
                if (tries > limit) return fail("an edge could not be inserted");
                const auto [x, y] = crossing.front();
                crossing.pop_front();
                trianglesAround(x, fan);
                int t = -1, e = -1;
                for (int f : fan)
                    if ((e = edgeIndex(T[f], x, y)) >= 0) {
                        t = f;
                        break;
                    }
                const int o = t >= 0 ? T[t].nb[e] : -1;
                if (o < 0) return fail("an edge could not be inserted");
                const int f = edgeIndex(T[o], x, y);
                const int p = T[t].v[e], q = T[o].v[f];
                const int ea = T[t].v[next3(e)], eb = T[t].v[prev3(e)];
                if (orient(P[p], P[ea], P[q]) <= 0 || orient(P[q], P[eb], P[p]) <= 0) {
                    crossing.push_back({x, y});
                    continue;
                }
                flip(t, e, o, f);
                if (crossesSegment(p, q, a, end)) crossing.push_back({p, q});
            }
            markEdge(a, end);
            legalize();
            a = end;
        }
    }

    // Triangles inside the outline and outside the holes: those reached from the outside by
    // crossing an odd number of outline edges.
    void collectInside(std::vector<std::array<int, 3>>& out) const
    {
        std::vector<int> depth(T.size(), -1);
        std::deque<int> queue;
        const int seed = triOf[n];
        depth[seed] = 0;
        queue.push_back(seed);
        while (!queue.empty()) {
            const int t = queue.front();
            queue.pop_front();
            for (int e = 0; e < 3; ++e) {
                const int o = T[t].nb[e];
                if (o < 0) continue;
                const int d = depth[t] + (T[t].fixed[e] ? 1 : 0);
                if (depth[o] >= 0 && depth[o] <= d) continue;
                depth[o] = d;
                if (T[t].fixed[e])
                    queue.push_back(o);
                else
                    queue.push_front(o);
            }
        }
        // Outlines that overlap themselves could enclose a front-starting point: keep those out.
        for (size_t t = 0; t < T.size(); ++t)
            if (depth[t] % 2 == 1 && std::max({T[t].v[0], T[t].v[1], T[t].v[2]}) < n) out.push_back(T[t].v);
    }
};

} // namespace

ConstrainedDelaunay::ConstrainedDelaunay(const std::vector<glm::vec2>& outline)
{
    addRing(outline);
}

void ConstrainedDelaunay::addHole(const std::vector<glm::vec2>& hole)
{
    addRing(hole);
}

void ConstrainedDelaunay::addRing(const std::vector<glm::vec2>& ring)
{
    const int first = static_cast<int>(pts.size());
    if (ring.size() < 3 && err.empty()) err = "a ring has fewer than 3 points";
    pts.insert(pts.end(), ring.begin(), ring.end());
    rings.push_back({first, static_cast<int>(pts.size())});
}

void ConstrainedDelaunay::addPoint(glm::vec2 p)
{
    pts.push_back(p);
}

bool ConstrainedDelaunay::triangulate()
{
    tris.clear();
    if (!err.empty()) return false;
    const int n = static_cast<int>(pts.size());
    for (glm::vec2 p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            err = "a point is not a finite number";
            return false;
        }
    }
    double minX = pts[0].x, minY = pts[0].y, maxX = minX, maxY = minY;
    for (glm::vec2 p : pts) {
        minX = std::min(minX, static_cast<double>(p.x));
        minY = std::min(minY, static_cast<double>(p.y));
        maxX = std::max(maxX, static_cast<double>(p.x));
        maxY = std::max(maxY, static_cast<double>(p.y));
    }
    const double size = std::max(maxX - minX, maxY - minY);
    if (!(size > 0)) {
        err = "the points enclose no area";
        return false;
    }
    // A power of two, so snapping moves no point that already sits on the grid: points that are
    // exactly in line stay in line.
    const double scale = std::ldexp(1.0, static_cast<int>(std::floor(std::log2(kSteps / size))));
    std::vector<IPt> snapped(n + 2);
    for (int i = 0; i < n; ++i)
        snapped[i] = {std::llround((pts[i].x - minX) * scale) + kMargin,
                      std::llround((pts[i].y - minY) * scale) + kMargin};
    snapped[n] = {0, 0};
    snapped[n + 1] = {2 * kMargin + static_cast<i64>(kSteps), 0};

    // The sweep meets points by rising y, then rising x. Points at one position are one point,
    // the first standing for the others.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (snapped[a].y != snapped[b].y) return snapped[a].y < snapped[b].y;
        return snapped[a].x != snapped[b].x ? snapped[a].x < snapped[b].x : a < b;
    });
    std::vector<int> standIn(n), distinct, rank(n);
    distinct.reserve(n);
    for (int k = 0; k < n; ++k) {
        if (k == 0 || !(snapped[order[k]] == snapped[order[k - 1]])) {
            rank[order[k]] = static_cast<int>(distinct.size());
            distinct.push_back(order[k]);
        }
        standIn[order[k]] = distinct.back();
    }

    // The outline and holes may touch: their edge is traced into the edges that have the
    // region on one side.
    std::vector<glm::dvec2> ringPts;
    std::vector<int> ringEnds, ringSource;
    for (const auto& [first, end] : rings) {
        for (int i = first; i < end; ++i) {
            ringPts.emplace_back(static_cast<double>(snapped[i].x), static_cast<double>(snapped[i].y));
            ringSource.push_back(i);
        }
        ringEnds.push_back(static_cast<int>(ringPts.size()));
    }
    RegionBoundary boundary;
    err = traceRegionBoundary(ringPts, ringEnds, boundary);
    if (!err.empty()) return false;
    auto pointOf = [&](int corner) {
        return standIn[ringSource[boundary.vertexSource[boundary.cornerVertex[corner]]]];
    };
    std::vector<std::vector<int>> lowerEnds(n + 2);
    for (size_t c = 0; c < boundary.cornerVertex.size(); ++c) {
        const int a = pointOf(static_cast<int>(c)), b = pointOf(boundary.cornerNext[c]);
        const bool aUpper = rank[a] > rank[b];
        lowerEnds[aUpper ? a : b].push_back(aUpper ? b : a);
    }

    Sweep sweep(std::move(snapped), n, std::move(lowerEnds));
    if (!sweep.run(distinct, tris, err)) {
        tris.clear();
        return false;
    }
    if (tris.empty()) {
        err = "the outline encloses no area";
        return false;
    }
    return true;
}

} // namespace tvk
