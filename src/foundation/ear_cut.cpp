#include "foundation/ear_cut.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <string>

#include <glm/common.hpp>

#include "foundation/exact_orient.h"
#include "foundation/morton_index.h"
#include "foundation/region_boundary.h"
#include "platform/report.h"

namespace tvk {
namespace {

// Above this many points, ear tests look only at the points near the ear through a z-order
// index instead of scanning the whole ring.
constexpr size_t kHashThreshold = 80;
// Holes crossing other rings left out before the rest is cut as drawn.
constexpr int kMostHolesLeftOut = 64;
// Of rings that cross, the share of their region the triangles may miss or cover twice; a cut
// that does worse does not cover the outline and is refused.
constexpr double kMostCoverError = 0.003;

struct Node {
    int vertex; // position in the boundary; copies made by bridges share it
    int index;  // into the caller's points
    glm::dvec2 p;
    int prev = -1, next = -1;
    int sibling = -1; // next node in the circle of copies of one corner
    bool unlinked = false;
};

class EarCutter {
public:
    // A lenient cutter takes rings that cross: it cuts crossings off as triangles where no
    // ear is left, and leaves what resists even splitting uncovered instead of failing.
    EarCutter(std::vector<std::array<int, 3>>& out, const std::vector<glm::dvec2>& pts,
              const RegionBoundary& boundary, bool lenient = false)
        : out(out), pts(pts), boundary(boundary), lenient(lenient)
    {
    }

    // Parts a lenient cut left uncovered.
    int uncoveredParts() const { return uncovered; }

    bool run()
    {
        const int corners = static_cast<int>(boundary.cornerVertex.size());
        nodes.resize(corners);
        nodes.reserve(corners + 2 * boundary.bridges.size());
        live.assign(boundary.vertexSource.size(), 0);
        for (int c = 0; c < corners; ++c) {
            Node& n = nodes[c];
            n.vertex = boundary.cornerVertex[c];
            n.index = boundary.vertexSource[n.vertex];
            n.p = pts[n.index];
            n.next = boundary.cornerNext[c];
            n.sibling = c;
            nodes[n.next].prev = c;
            ++live[n.vertex];
        }
        for (const auto& [from, hole] : boundary.bridges) {
            // Earlier bridges split the corners they left from: take the copy facing the hole.
            int a = facing(from, hole), h = facing(hole, from);
            if ((a < 0 || h < 0) && !lenient) return false;
            connect(a < 0 ? from : a, h < 0 ? hole : h);
        }

        hashed = nodes.size() > kHashThreshold;
        if (hashed) {
            glm::dvec2 lo = nodes[0].p, hi = nodes[0].p;
            for (const Node& n : nodes) {
                lo = glm::min(lo, n.p);
                hi = glm::max(hi, n.p);
            }
            index.reset(lo, hi);
        }
        for (int part : boundary.parts)
            cutRing(part, 0);
        return ok;
    }

private:
    std::vector<std::array<int, 3>>& out;
    const std::vector<glm::dvec2>& pts;
    const RegionBoundary& boundary;
    std::vector<Node> nodes;
    std::vector<int> live; // per vertex: nodes still in a ring there
    bool lenient;
    int uncovered = 0;
    bool ok = true;
    bool hashed = false;
    MortonIndex index;

    // Rings with holes are clipped shortest ear first (the ear closing the shortest diagonal),
    // so that the cut stays local: walking such a ring clips ears everywhere at once, and the
    // ears grow until they span several holes, each tested against many points and found
    // blocked pass after pass. An ear found blocked waits on the point that blocked it and is
    // tested again when that point or its edges change, or when its own neighbours do.
    struct QueuedEar {
        double diagonal; // squared length
        int node;
        unsigned stamp;
        bool operator>(const QueuedEar& o) const
        {
            return diagonal != o.diagonal ? diagonal > o.diagonal : node > o.node;
        }
    };
    std::priority_queue<QueuedEar, std::vector<QueuedEar>, std::greater<>> queue;
    std::vector<unsigned> stamp;           // per node: only its entry with this stamp counts
    std::vector<int> waitingFor;           // per node: the point it waits on, or -1
    std::vector<std::vector<int>> waiters; // per node: ears that may wait on it

    int orient(int a, int b, int c) const { return orientation(nodes[a].p, nodes[b].p, nodes[c].p); }
    bool same(int a, int b) const { return nodes[a].p == nodes[b].p; }

    int addCopy(int of)
    {
        nodes.push_back(nodes[of]);
        const int copy = static_cast<int>(nodes.size()) - 1;
        nodes[of].sibling = copy;
        ++live[nodes[copy].vertex];
        return copy;
    }

    void unlink(int i)
    {
        Node& n = nodes[i];
        n.unlinked = true;
        nodes[n.prev].next = n.next;
        nodes[n.next].prev = n.prev;
        if (hashed) index.remove(i);
        --live[n.vertex];
    }

    // Whether the segment from a towards b leaves a into the region (strictly inside a's wedge).
    bool locallyInside(int a, int b) const
    {
        const int p = nodes[a].prev, n = nodes[a].next;
        if (orient(p, a, n) >= 0) return orient(a, n, b) > 0 && orient(p, a, b) > 0;
        return orient(a, n, b) > 0 || orient(p, a, b) > 0;
    }

    // Of the copies of corner c, the one whose wedge holds the direction to target.
    int facing(int c, int target) const
    {
        int k = c;
        do {
            if (locallyInside(k, target)) return k;
            k = nodes[k].sibling;
        } while (k != c);
        return -1;
    }

    // Links a to b with copies of both, so the two ways round stay apart: a, b, ... and
    // bCopy, aCopy, .... With a and b in one ring this splits it along the diagonal a-b; with b
    // on a hole it joins the hole in along the bridge a-b. Returns bCopy.
    int connect(int a, int b)
    {
        const int aCopy = addCopy(a);
        const int bCopy = addCopy(b);
        const int afterA = nodes[a].next, beforeB = nodes[b].prev;
        nodes[a].next = b;
        nodes[b].prev = a;
        nodes[aCopy].next = afterA;
        nodes[afterA].prev = aCopy;
        nodes[bCopy].next = aCopy;
        nodes[aCopy].prev = bCopy;
        nodes[beforeB].next = bCopy;
        nodes[bCopy].prev = beforeB;
        return bCopy;
    }

    void indexRing(int start)
    {
        std::vector<int> ring;
        std::vector<glm::dvec2> at;
        int p = start;
        do {
            ring.push_back(p);
            at.push_back(nodes[p].p);
            p = nodes[p].next;
        } while (p != start);
        index.assign(ring, at);
    }

    // Whether point q lies strictly on the left of both lines, u1 -> u2 and w1 -> w2.
    static bool leftOfBoth(glm::dvec2 u1, glm::dvec2 u2, glm::dvec2 w1, glm::dvec2 w2, glm::dvec2 q)
    {
        return orientation(u1, u2, q) > 0 && orientation(w1, w2, q) > 0;
    }

    // A candidate ear: the triangle a, b, c (counter-clockwise, b the ear) and its box.
    struct Ear {
        int a, b, c;
        glm::dvec2 A, B, C, lo, hi;
    };

    // Whether node p keeps the ear from being cut. A point inside or on the triangle does. A
    // node at one of the corners' positions is another passage of the edge through that point:
    // it does when one of its edges enters the triangle.
    bool blocksEar(int p, const Ear& e) const
    {
        const glm::dvec2 q = nodes[p].p;
        if (q.x < e.lo.x || q.x > e.hi.x || q.y < e.lo.y || q.y > e.hi.y) return false;
        if (p == e.a || p == e.b || p == e.c) return false;
        if (q == e.A || q == e.B || q == e.C) {
            for (int n : {nodes[p].prev, nodes[p].next}) {
                const glm::dvec2 t = nodes[n].p;
                if ((q == e.A && leftOfBoth(e.A, e.B, e.C, e.A, t)) ||
                    (q == e.B && leftOfBoth(e.A, e.B, e.B, e.C, t)) ||
                    (q == e.C && leftOfBoth(e.B, e.C, e.C, e.A, t)))
                    return true;
            }
            return false;
        }
        return orientation(e.A, e.B, q) >= 0 && orientation(e.B, e.C, q) >= 0 &&
               orientation(e.C, e.A, q) >= 0;
    }

    bool isEar(int ear) const { return earBlocker(ear) == kIsEar; }

    static constexpr int kIsEar = -1, kNoEar = -2;
    // kIsEar when ear can be cut, else a node inside its triangle (one found first), or kNoEar
    // when it turns the wrong way or is flat.
    int earBlocker(int ear) const
    {
        Ear e;
        e.a = nodes[ear].prev;
        e.b = ear;
        e.c = nodes[ear].next;
        e.A = nodes[e.a].p;
        e.B = nodes[ear].p;
        e.C = nodes[e.c].p;
        if (orientation(e.A, e.B, e.C) <= 0) return kNoEar;
        e.lo = glm::dvec2(std::min({e.A.x, e.B.x, e.C.x}), std::min({e.A.y, e.B.y, e.C.y}));
        e.hi = glm::dvec2(std::max({e.A.x, e.B.x, e.C.x}), std::max({e.A.y, e.B.y, e.C.y}));
        if (!hashed) {
            for (int p = nodes[e.c].next; p != e.a; p = nodes[p].next)
                if (blocksEar(p, e)) return p;
            return kIsEar;
        }
        int blocker = kIsEar;
        index.find(e.A, e.B, e.C, ear, [&](int p) {
            if (!blocksEar(p, e)) return false;
            blocker = p;
            return true;
        });
        return blocker;
    }

    void enqueue(int i)
    {
        if (nodes[i].unlinked) return;
        ++stamp[i];
        waitingFor[i] = -1;
        const Node &a = nodes[nodes[i].prev], &b = nodes[i], &c = nodes[nodes[i].next];
        // Ears turning the wrong way wait for their neighbours to change.
        if (orientation(a.p, b.p, c.p) <= 0) return;
        const glm::dvec2 d = c.p - a.p;
        queue.push({d.x * d.x + d.y * d.y, i, stamp[i]});
    }

    void wake(int i)
    {
        for (int w : waiters[i])
            if (waitingFor[w] == i) enqueue(w);
        waiters[i].clear();
    }

    // Clips the ring at start shortest ear first while ears are found; returns a node still in
    // the ring, or -1 when it is down to two nodes.
    int cutQueued(int start)
    {
        // Splitting a stuck ring adds nodes. What was queued or waited for in another ring
        // is forgotten.
        stamp.resize(nodes.size(), 0);
        waitingFor.resize(nodes.size(), -1);
        waiters.resize(nodes.size());
        queue = {};
        int p = start;
        do {
            waiters[p].clear();
            enqueue(p);
            p = nodes[p].next;
        } while (p != start);
        int left = start;
        while (!queue.empty()) {
            const QueuedEar top = queue.top();
            queue.pop();
            const int ear = top.node;
            if (nodes[ear].unlinked || top.stamp != stamp[ear]) continue;
            const int blocker = earBlocker(ear);
            if (blocker >= 0) {
                waitingFor[ear] = blocker;
                waiters[blocker].push_back(ear);
                continue;
            }
            if (blocker != kIsEar) continue;
            const int prev = nodes[ear].prev, next = nodes[ear].next;
            emit(prev, ear, next);
            unlink(ear);
            left = prev;
            if (nodes[prev].prev == nodes[prev].next) return -1;
            // The neighbours' edges changed: what they blocked may be an ear now.
            for (int n : {ear, prev, next})
                wake(n);
            enqueue(prev);
            enqueue(next);
        }
        return left;
    }

    // Drops nodes that enclose no area: repeated neighbours, spikes, and points on a straight
    // run where no other passage of the edge goes through them. Returns a node still in the ring.
    int filterPoints(int start)
    {
        int p = start, end = start;
        bool again;
        do {
            again = false;
            const int prev = nodes[p].prev, next = nodes[p].next;
            bool drop = same(p, next);
            if (!drop && orient(prev, p, next) == 0) {
                const glm::dvec2 toPrev = nodes[prev].p - nodes[p].p, toNext = nodes[next].p - nodes[p].p;
                const bool spike = toPrev.x * toNext.x + toPrev.y * toNext.y > 0;
                drop = spike || live[nodes[p].vertex] == 1;
            }
            if (drop) {
                unlink(p);
                p = end = prev;
                if (nodes[p].next == nodes[p].prev) break;
                again = true;
            } else {
                p = next;
            }
        } while (again || p != end);
        return end;
    }

    void emit(int a, int b, int c) { out.push_back({nodes[a].index, nodes[b].index, nodes[c].index}); }

    // Clips ears from the ring at ear. Stuck rings are cleaned of what encloses no area (pass 1),
    // then, when lenient, rid of the crossings of neighbouring edges (pass 2), and split along
    // a diagonal (last); a ring that still resists is given up.
    void cutRing(int ear, int pass)
    {
        if (hashed && pass == 0) {
            indexRing(ear);
            if (!boundary.bridges.empty()) {
                ear = cutQueued(ear);
                if (ear < 0) return;
            }
        }
        int stop = ear;
        while (nodes[ear].prev != nodes[ear].next) {
            const int prev = nodes[ear].prev, next = nodes[ear].next;
            if (isEar(ear)) {
                emit(prev, ear, next);
                unlink(ear);
                // Skipping a point keeps the cut from fanning out of one corner.
                ear = nodes[next].next;
                stop = ear;
                continue;
            }
            ear = next;
            if (ear == stop) {
                if (pass == 0)
                    cutRing(filterPoints(ear), 1);
                else if (pass == 1 && lenient)
                    cutRing(cutCrossings(ear), 2);
                else
                    splitRing(ear);
                return;
            }
        }
    }

    // Whether the open segment a-b and the closed segment p-q share a point.
    bool meets(int a, int b, int p, int q) const
    {
        const glm::dvec2 A = nodes[a].p, B = nodes[b].p, Pp = nodes[p].p, Q = nodes[q].p;
        const int o1 = orientation(A, B, Pp), o2 = orientation(A, B, Q);
        const int o3 = orientation(Pp, Q, A), o4 = orientation(Pp, Q, B);
        if (o1 * o2 < 0 && o3 * o4 < 0) return true;
        // dot < 0: x lies strictly between the ends u and w of a segment it is in line with.
        auto between = [](glm::dvec2 u, glm::dvec2 x, glm::dvec2 w) {
            return (u.x - x.x) * (w.x - x.x) + (u.y - x.y) * (w.y - x.y) < 0;
        };
        if ((o1 == 0 && between(A, Pp, B)) || (o2 == 0 && between(A, Q, B))) return true;
        if ((o3 == 0 && between(Pp, A, Q)) || (o4 == 0 && between(Pp, B, Q))) return true;
        return false;
    }

    bool isDiagonal(int a, int b) const
    {
        if (same(a, b) || !locallyInside(a, b) || !locallyInside(b, a)) return false;
        int p = a;
        do {
            const int q = nodes[p].next;
            if (meets(a, b, p, q)) return false;
            p = q;
        } while (p != a);
        return true;
    }

    void splitRing(int start)
    {
        int a = start;
        do {
            for (int b = nodes[nodes[a].next].next; b != nodes[a].prev; b = nodes[b].next) {
                if (!isDiagonal(a, b)) continue;
                const int other = connect(a, b);
                cutRing(filterPoints(a), 0);
                cutRing(filterPoints(other), 0);
                return;
            }
            a = nodes[a].next;
        } while (a != start);
        if (lenient)
            ++uncovered;
        else
            ok = false;
    }

    // Whether the open segments a-b and c-d cross at a point inside both.
    bool cross(int a, int b, int c, int d) const
    {
        return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
    }

    // Where the edge before p crosses the edge after its next (a, p, n, b with a-p crossing
    // n-b), cuts off the triangle a, p, b and takes p and n out. Returns a node still in the
    // ring.
    int cutCrossings(int start)
    {
        int p = start;
        do {
            if (nodes[nodes[p].next].next == nodes[p].prev) break; // three nodes left
            const int a = nodes[p].prev, n = nodes[p].next, b = nodes[n].next;
            if (!same(a, b) && cross(a, p, n, b) && locallyInside(a, b) && locallyInside(b, a)) {
                const int turn = orient(a, p, b);
                if (turn > 0)
                    emit(a, p, b);
                else if (turn < 0)
                    emit(a, b, p);
                unlink(p);
                unlink(n);
                p = start = b;
                continue;
            }
            p = nodes[p].next;
        } while (p != start);
        return filterPoints(p);
    }
};

// The boundary of rings taken as they are, for rings that cross and so trace no region: the
// outline walked counter-clockwise and each hole clockwise, each hole bridged from its
// leftmost point to a point of the outline or of a hole bridged before it. Points at one
// position are one vertex.
RegionBoundary ringsAsGiven(const std::vector<glm::dvec2>& pts, const std::vector<int>& ringEnds)
{
    RegionBoundary b;
    const int count = static_cast<int>(pts.size());
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
        return pts[i].x < pts[j].x || (pts[i].x == pts[j].x && pts[i].y < pts[j].y);
    });
    b.cornerVertex.assign(count, 0);
    for (int k = 0; k < count; ++k) {
        if (k == 0 || pts[order[k]] != pts[order[k - 1]]) b.vertexSource.push_back(order[k]);
        b.cornerVertex[order[k]] = static_cast<int>(b.vertexSource.size()) - 1;
    }

    // Ring by ring: its corners linked in the wanted winding, and its leftmost corner.
    b.cornerNext.assign(count, 0);
    std::vector<int> leftmost;
    int first = 0;
    for (size_t r = 0; r < ringEnds.size(); ++r) {
        const int end = ringEnds[r], n = end - first;
        double area = 0;
        int left = first;
        for (int i = first; i < end; ++i) {
            const glm::dvec2 u = pts[i], w = pts[i + 1 < end ? i + 1 : first];
            area += u.x * w.y - w.x * u.y;
            if (pts[i].x < pts[left].x || (pts[i].x == pts[left].x && pts[i].y < pts[left].y)) left = i;
        }
        const bool reverse = (area > 0) != (r == 0);
        for (int i = first; i < end; ++i)
            b.cornerNext[i] = reverse ? (i == first ? end - 1 : i - 1) : (i + 1 < end ? i + 1 : first);
        if (r > 0 && n >= 3) leftmost.push_back(left);
        first = end;
    }
    b.parts.push_back(0);

    // Holes from the left, each bridged to what is joined already: to the point it sees first
    // looking left (the end of the edge it meets that lies further right, or a point inside the
    // triangle so made that is closer to the line of sight), or, when looking left meets
    // nothing, to the nearest point.
    std::sort(leftmost.begin(), leftmost.end(),
              [&](int i, int j) { return pts[i].x < pts[j].x || (pts[i].x == pts[j].x && pts[i].y < pts[j].y); });
    std::vector<int> joined(ringEnds.empty() ? 0 : ringEnds[0]);
    std::iota(joined.begin(), joined.end(), 0);
    for (int hole : leftmost) {
        const glm::dvec2 h = pts[hole];
        double hitX = -INFINITY;
        int best = -1;
        for (int c : joined) {
            const glm::dvec2 u = pts[c], w = pts[b.cornerNext[c]];
            if (u.y == w.y || std::min(u.y, w.y) > h.y || std::max(u.y, w.y) < h.y) continue;
            const double x = u.x + (h.y - u.y) * (w.x - u.x) / (w.y - u.y);
            if (x <= h.x && x > hitX) {
                hitX = x;
                best = u.x > w.x ? c : b.cornerNext[c];
            }
        }
        if (best >= 0 && pts[best] != h) {
            const glm::dvec2 hit(hitX, h.y), m = pts[best];
            const int turn = orientation(h, hit, m);
            double bestSlope = INFINITY;
            for (int c : joined) {
                const glm::dvec2 q = pts[c];
                if (c == best || q.x >= h.x || turn == 0) continue;
                if (orientation(h, hit, q) * turn < 0 || orientation(hit, m, q) * turn < 0 ||
                    orientation(m, h, q) * turn < 0)
                    continue;
                const double slope = std::abs(q.y - h.y) / (h.x - q.x);
                if (slope < bestSlope || (slope == bestSlope && q.x > pts[best].x)) {
                    best = c;
                    bestSlope = slope;
                }
            }
        }
        if (best < 0) {
            double bestDistance = INFINITY;
            for (int c : joined) {
                const glm::dvec2 d = pts[c] - h;
                if (d.x * d.x + d.y * d.y < bestDistance) {
                    best = c;
                    bestDistance = d.x * d.x + d.y * d.y;
                }
            }
        }
        b.bridges.push_back({best, hole});
        for (int c = hole;;) {
            joined.push_back(c);
            c = b.cornerNext[c];
            if (c == hole) break;
        }
    }
    return b;
}


// Swaps the two middle points of every run a, p, n, b along a ring where a-p crosses n-b: a
// twist of two neighbouring points, as tracing a picture or simplifying a border makes.
// Returns how many twists were undone; source follows the points to their input positions.
int untwist(std::vector<glm::dvec2>& pts, std::vector<int>& source, const std::vector<int>& ringEnds)
{
    int undone = 0;
    int first = 0;
    for (int end : ringEnds) {
        const int n = end - first;
        for (int i = 0; n >= 4 && i < n; ++i) {
            const int a = first + i, p = first + (i + 1) % n, q = first + (i + 2) % n, b = first + (i + 3) % n;
            const glm::dvec2 A = pts[a], P = pts[p], Q = pts[q], B = pts[b];
            if (orientation(A, P, Q) * orientation(A, P, B) < 0 && orientation(Q, B, A) * orientation(Q, B, P) < 0) {
                std::swap(pts[p], pts[q]);
                std::swap(source[p], source[q]);
                ++undone;
            }
        }
        first = end;
    }
    return undone;
}

// How well triangles cover the region of rings that may cross: the region's area and the area
// where the number of triangles over a place differs from the region's one (inside the outline,
// however often it winds around the place, and inside no hole) or zero. Exact up to rounding: the
// plane is cut into vertical slabs at every point and every crossing of two edges, and in a slab
// the edges keep their order, so the cover is measured on its middle line.
struct CoverError {
    double region = 0;
    double wrong = 0;
};

CoverError coverError(const std::vector<glm::dvec2>& pts, const std::vector<int>& ringEnds,
                      const std::vector<std::array<int, 3>>& tris)
{
    struct Edge {
        glm::dvec2 left, right;
        int ring;  // -1 for a triangle's edge
        int delta; // +1 running right (below what it winds around), -1 running left
    };
    std::vector<Edge> edges;
    auto add = [&](glm::dvec2 u, glm::dvec2 w, int ring) {
        if (u.x == w.x) return;
        edges.push_back(u.x < w.x ? Edge{u, w, ring, 1} : Edge{w, u, ring, -1});
    };
    int first = 0;
    for (size_t r = 0; r < ringEnds.size(); ++r) {
        for (int i = first; i < ringEnds[r]; ++i)
            add(pts[i], pts[i + 1 < ringEnds[r] ? i + 1 : first], static_cast<int>(r));
        first = ringEnds[r];
    }
    for (const auto& t : tris)
        for (int e = 0; e < 3; ++e)
            add(pts[t[e]], pts[t[(e + 1) % 3]], -1);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.left.x < b.left.x; });
    std::vector<double> xs;
    for (const Edge& e : edges) {
        xs.push_back(e.left.x);
        xs.push_back(e.right.x);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

    auto yAt = [](const Edge& e, double x) {
        return e.left.y + (e.right.y - e.left.y) * ((x - e.left.x) / (e.right.x - e.left.x));
    };
    CoverError error;
    std::vector<int> active, order;
    std::vector<double> cuts;
    std::vector<std::pair<double, int>> across;
    std::vector<int> winding(ringEnds.size(), 0);
    size_t next = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        const double x0 = xs[k], x1 = xs[k + 1];
        std::erase_if(active, [&](int e) { return edges[e].right.x <= x0; });
        for (; next < edges.size() && edges[next].left.x <= x0; ++next)
            active.push_back(static_cast<int>(next));
        if (active.empty()) continue;

        // Edges in their order on the slab's left side; each swap putting them in their order on
        // the right side is a crossing inside the slab.
        order = active;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const double ya = yAt(edges[a], x0), yb = yAt(edges[b], x0);
            return ya != yb ? ya < yb : yAt(edges[a], x1) < yAt(edges[b], x1);
        });
        cuts.assign({x0, x1});
        for (size_t i = 1; i < order.size(); ++i) {
            for (size_t j = i; j > 0 && yAt(edges[order[j - 1]], x1) > yAt(edges[order[j]], x1); --j) {
                const Edge &a = edges[order[j - 1]], &b = edges[order[j]];
                const double da = yAt(a, x1) - yAt(a, x0), db = yAt(b, x1) - yAt(b, x0);
                const double t = (yAt(b, x0) - yAt(a, x0)) / (da - db);
                if (t > 0 && t < 1) cuts.push_back(x0 + t * (x1 - x0));
                std::swap(order[j - 1], order[j]);
            }
        }
        std::sort(cuts.begin(), cuts.end());

        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            const double width = cuts[c + 1] - cuts[c];
            if (width <= 0) continue;
            const double x = (cuts[c] + cuts[c + 1]) / 2;
            across.clear();
            for (int e : active)
                across.emplace_back(yAt(edges[e], x), e);
            std::sort(across.begin(), across.end());
            // Going up the line: the outline's winding, the holes around, the triangles over.
            int holesAround = 0, cover = 0;
            for (size_t i = 0; i + 1 < across.size(); ++i) {
                const Edge& e = edges[across[i].second];
                if (e.ring < 0) {
                    cover += e.delta;
                } else {
                    int& w = winding[e.ring];
                    const bool was = w != 0;
                    w += e.delta;
                    if (e.ring > 0 && was != (w != 0)) holesAround += was ? -1 : 1;
                }
                const int inside = winding[0] != 0 && holesAround == 0;
                const double area = (across[i + 1].first - across[i].first) * width;
                error.region += inside * area;
                error.wrong += std::abs(cover - inside) * area;
            }
            // The last edge closes every ring the line crossed.
            const Edge& last = edges[across.back().second];
            if (last.ring >= 0) winding[last.ring] = 0;
        }
    }
    return error;
}

} // namespace

bool earCut(const std::vector<std::vector<glm::vec2>>& rings, std::vector<std::array<int, 3>>& tris)
{
    tris.clear();
    if (rings.empty() || rings[0].size() < 3) return false;
    std::vector<glm::dvec2> pts;
    std::vector<int> ringEnds;
    for (const auto& r : rings) {
        for (glm::vec2 p : r)
            pts.emplace_back(p);
        ringEnds.push_back(static_cast<int>(pts.size()));
    }
    RegionBoundary boundary;
    const std::string problem = traceRegionBoundary(pts, ringEnds, boundary);
    if (problem.empty()) {
        EarCutter cutter(tris, pts, boundary);
        if (!cutter.run()) {
            tris.clear();
            return false;
        }
        return true;
    }
    if (problem.find("not a finite number") != std::string::npos || problem.find("no area") != std::string::npos ||
        problem.find("fewer than") != std::string::npos)
        return false;

    // Rings that cross or overlap. Twists of neighbouring points are undone first, then holes
    // that cross a ring are left out one by one; what still crosses is cut as it runs,
    // covering about the area the rings wind around. A cut that then misses or doubles more
    // than a little of that area is refused.
    const std::vector<glm::dvec2> given = pts;
    const std::vector<int> givenEnds = ringEnds;
    std::vector<int> source(pts.size());
    std::iota(source.begin(), source.end(), 0);
    const int twists = untwist(pts, source, ringEnds);
    int dropped = 0, ringAtFault = -1;
    std::string now = traceRegionBoundary(pts, ringEnds, boundary, ringAtFault);
    while (!now.empty() && ringAtFault > 0 && dropped < kMostHolesLeftOut) {
        const int from = ringEnds[ringAtFault - 1], to = ringEnds[ringAtFault];
        pts.erase(pts.begin() + from, pts.begin() + to);
        source.erase(source.begin() + from, source.begin() + to);
        ringEnds.erase(ringEnds.begin() + ringAtFault);
        for (size_t r = ringAtFault; r < ringEnds.size(); ++r)
            ringEnds[r] -= to - from;
        ++dropped;
        now = traceRegionBoundary(pts, ringEnds, boundary, ringAtFault);
    }
    std::string how;
    if (twists > 0) how = std::to_string(twists) + " twist(s) of neighbouring points were undone";
    if (dropped > 0) how += (how.empty() ? "" : " and ") + std::to_string(dropped) + " crossing hole(s) left out";
    int uncovered = 0;
    if (now.empty()) {
        EarCutter cutter(tris, pts, boundary);
        if (!cutter.run()) tris.clear();
    } else {
        how += (how.empty() ? "" : "; ") + std::string("it was cut as drawn");
        const RegionBoundary given = ringsAsGiven(pts, ringEnds);
        EarCutter cutter(tris, pts, given, true);
        cutter.run();
        uncovered = cutter.uncoveredParts();
    }
    for (auto& t : tris)
        for (int& i : t)
            i = source[i];
    const CoverError error = coverError(given, givenEnds, tris);
    if (tris.empty() || !(error.wrong <= kMostCoverError * error.region)) {
        report() << "earCut() - ERROR! The outline is no simple polygon (" << problem << "): " << how
                 << ", but the triangles would miss or cover twice "
                 << std::round(1000 * error.wrong / std::max(error.region, 1e-300)) / 10
                 << "% of its area, so it is not cut.";
        tris.clear();
        return false;
    }
    report() << "earCut() - The outline is no simple polygon (" << problem << "): " << how
             << ", so the triangles may cover a little more or less than it"
             << (uncovered > 0 ? ", and " + std::to_string(uncovered) + " part(s) could not be cut at all"
                               : std::string())
             << ".";
    return true;
}

} // namespace tvk
