#include "foundation/ear_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tvk {
namespace {

// Above this many points, ear tests look only at the points near the ear through a z-order
// (Morton) index instead of scanning the whole ring.
constexpr size_t kHashThreshold = 80;

struct Node {
    int index; // into the caller's points
    double x, y;
    int prev = -1, next = -1;
    std::uint32_t z = 0;
    int prevZ = -1, nextZ = -1;
};

class EarCutter {
public:
    explicit EarCutter(std::vector<std::array<int, 3>>& out) : out(out) {}

    bool run(const std::vector<std::vector<glm::vec2>>& rings)
    {
        size_t total = 0;
        for (const auto& r : rings)
            total += r.size();
        nodes.reserve(total + 4 * rings.size() + 16);

        int outer = linkRing(rings[0], 0, true);
        if (outer < 0 || nodes[outer].next == nodes[outer].prev) return false;
        int offset = static_cast<int>(rings[0].size());
        std::vector<int> holes;
        for (size_t h = 1; h < rings.size(); ++h) {
            const int start = linkRing(rings[h], offset, false);
            offset += static_cast<int>(rings[h].size());
            if (start < 0) continue;
            if (nodes[start].next == nodes[start].prev) {
                ok = false; // a hole of fewer than three distinct points
                continue;
            }
            holes.push_back(rightmost(start));
        }
        // Rightmost holes first, so the ray from each hole never meets a hole not yet joined.
        std::sort(holes.begin(), holes.end(), [&](int a, int b) { return nodes[a].x > nodes[b].x; });
        for (int h : holes) {
            const int bridge = findBridge(h, outer);
            if (bridge < 0) {
                ok = false;
                continue;
            }
            connect(bridge, h);
        }

        hashed = total > kHashThreshold;
        if (hashed) {
            minX = minY = std::numeric_limits<double>::max();
            double maxX = -minX, maxY = -minY;
            for (const Node& n : nodes) {
                minX = std::min(minX, n.x);
                minY = std::min(minY, n.y);
                maxX = std::max(maxX, n.x);
                maxY = std::max(maxY, n.y);
            }
            const double size = std::max(maxX - minX, maxY - minY);
            invSize = size > 0 ? 32767.0 / size : 0.0;
        }
        cutRing(outer, 0);
        return ok;
    }

private:
    std::vector<std::array<int, 3>>& out;
    std::vector<Node> nodes;
    bool ok = true;
    bool hashed = false;
    double minX = 0, minY = 0, invSize = 0;

    static double orient(const Node& a, const Node& b, const Node& c)
    {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }
    static bool same(const Node& a, const Node& b) { return a.x == b.x && a.y == b.y; }

    int addNode(int index, double x, double y)
    {
        Node n;
        n.index = index;
        n.x = x;
        n.y = y;
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }

    // Links a ring into a circular list, counter-clockwise or clockwise as asked. Repeated
    // neighbours are dropped. Returns a node of the ring, or -1 when it holds no point.
    int linkRing(const std::vector<glm::vec2>& pts, int offset, bool counterClockwise)
    {
        const int n = static_cast<int>(pts.size());
        double twiceArea = 0;
        for (int i = 0, j = n - 1; i < n; j = i++)
            twiceArea += static_cast<double>(pts[j].x) * pts[i].y - static_cast<double>(pts[i].x) * pts[j].y;
        const bool forward = (twiceArea > 0) == counterClockwise;
        int first = -1, last = -1;
        for (int k = 0; k < n; ++k) {
            const int i = forward ? k : n - 1 - k;
            const int node = addNode(offset + i, pts[i].x, pts[i].y);
            if (last >= 0 && same(nodes[last], nodes[node])) {
                nodes.pop_back();
                continue;
            }
            if (first < 0) {
                first = node;
            } else {
                nodes[last].next = node;
                nodes[node].prev = last;
            }
            last = node;
        }
        if (first < 0) return -1;
        if (last != first && same(nodes[last], nodes[first])) {
            const int before = nodes[last].prev;
            nodes.pop_back();
            last = before;
        }
        nodes[last].next = first;
        nodes[first].prev = last;
        return first;
    }

    void unlink(int i)
    {
        Node& n = nodes[i];
        nodes[n.prev].next = n.next;
        nodes[n.next].prev = n.prev;
        if (n.prevZ >= 0) nodes[n.prevZ].nextZ = n.nextZ;
        if (n.nextZ >= 0) nodes[n.nextZ].prevZ = n.prevZ;
    }

    int rightmost(int start) const
    {
        int best = start;
        for (int p = nodes[start].next; p != start; p = nodes[p].next)
            if (nodes[p].x > nodes[best].x || (nodes[p].x == nodes[best].x && nodes[p].y < nodes[best].y))
                best = p;
        return best;
    }

    bool pointInTriangle(const Node& a, const Node& b, const Node& c, const Node& p) const
    {
        return orient(a, b, p) >= 0 && orient(b, c, p) >= 0 && orient(c, a, p) >= 0;
    }

    // Whether the diagonal from a towards b leaves a into the polygon's interior.
    bool locallyInside(int a, int b) const
    {
        const Node& p = nodes[nodes[a].prev];
        const Node& n = nodes[nodes[a].next];
        const Node& v = nodes[a];
        const Node& t = nodes[b];
        if (orient(p, v, n) >= 0) return orient(v, n, t) > 0 && orient(p, v, t) > 0;
        return orient(v, n, t) > 0 || orient(p, v, t) > 0;
    }

    static bool onSegment(const Node& a, const Node& p, const Node& b)
    {
        return p.x <= std::max(a.x, b.x) && p.x >= std::min(a.x, b.x) && p.y <= std::max(a.y, b.y) &&
               p.y >= std::min(a.y, b.y);
    }

    static bool segmentsMeet(const Node& p1, const Node& q1, const Node& p2, const Node& q2)
    {
        const double o1 = orient(p1, q1, p2), o2 = orient(p1, q1, q2);
        const double o3 = orient(p2, q2, p1), o4 = orient(p2, q2, q1);
        if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
            return true;
        return (o1 == 0 && onSegment(p1, p2, q1)) || (o2 == 0 && onSegment(p1, q2, q1)) ||
               (o3 == 0 && onSegment(p2, p1, q2)) || (o4 == 0 && onSegment(p2, q1, q2));
    }

    // Whether the segment a-b meets an edge of a's ring that has neither a nor b at an end.
    bool crossesRing(int a, int b) const
    {
        int p = a;
        do {
            const int q = nodes[p].next;
            if (!same(nodes[p], nodes[a]) && !same(nodes[q], nodes[a]) && !same(nodes[p], nodes[b]) &&
                !same(nodes[q], nodes[b]) && segmentsMeet(nodes[p], nodes[q], nodes[a], nodes[b]))
                return true;
            p = q;
        } while (p != a);
        return false;
    }

    // The outline point that the hole point h can be joined to (D. Eberly's ray method): cast a
    // ray towards +x, take the nearest edge hit, and its end with the larger x unless a reflex
    // point inside the triangle hole point - hit - end blocks the view.
    int findBridge(int h, int outer) const
    {
        const Node& m = nodes[h];
        double hitX = std::numeric_limits<double>::infinity();
        int candidate = -1;
        int p = outer;
        do {
            const Node& a = nodes[p];
            const Node& b = nodes[a.next];
            if (a.y == m.y && b.y == m.y) {
                const int nearer = a.x < b.x ? p : a.next;
                if (nodes[nearer].x >= m.x && nodes[nearer].x < hitX) {
                    hitX = nodes[nearer].x;
                    candidate = nearer;
                }
            } else if ((a.y <= m.y && m.y <= b.y) || (b.y <= m.y && m.y <= a.y)) {
                const double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x >= m.x && x < hitX) {
                    hitX = x;
                    if (x == a.x && m.y == a.y)
                        candidate = p;
                    else if (x == b.x && m.y == b.y)
                        candidate = a.next;
                    else
                        candidate = a.x > b.x ? p : a.next;
                }
            }
            p = a.next;
        } while (p != outer);
        if (candidate < 0) return -1;

        if (!(nodes[candidate].x == hitX && nodes[candidate].y == m.y)) {
            Node hit = m;
            hit.x = hitX;
            const Node& c = nodes[candidate];
            // Orient the triangle counter-clockwise for the inside test.
            const bool ccw = orient(m, hit, c) > 0;
            const Node& t1 = ccw ? hit : c;
            const Node& t2 = ccw ? c : hit;
            double bestCos = -2, bestDist = 0;
            int blocker = -1;
            p = outer;
            do {
                const Node& r = nodes[p];
                if (p != candidate && !same(r, c) && r.x >= m.x &&
                    orient(nodes[r.prev], r, nodes[r.next]) < 0 && pointInTriangle(m, t1, t2, r)) {
                    const double dx = r.x - m.x, dy = r.y - m.y;
                    const double dist = std::sqrt(dx * dx + dy * dy);
                    const double cosine = dist > 0 ? dx / dist : -2;
                    if (cosine > bestCos || (cosine == bestCos && dist < bestDist)) {
                        bestCos = cosine;
                        bestDist = dist;
                        blocker = p;
                    }
                }
                p = r.next;
            } while (p != outer);
            if (blocker >= 0) candidate = blocker;
        }

        // A point used by an earlier bridge appears twice: take the copy whose corner faces the hole.
        int chosen = -1;
        p = outer;
        do {
            if (same(nodes[p], nodes[candidate]) && locallyInside(p, h)) {
                chosen = p;
                break;
            }
            p = nodes[p].next;
        } while (p != outer);
        if (chosen >= 0 && !crossesRing(chosen, h)) return chosen;
        return fallbackBridge(h, outer);
    }

    // The nearest outline point that sees the hole point; for input the ray method misjudges.
    int fallbackBridge(int h, int outer) const
    {
        int best = -1;
        double bestDist = std::numeric_limits<double>::infinity();
        int p = outer;
        do {
            const double dx = nodes[p].x - nodes[h].x, dy = nodes[p].y - nodes[h].y;
            const double dist = dx * dx + dy * dy;
            if (dist < bestDist && locallyInside(p, h) && !crossesRing(p, h) && !crossesRing(h, p)) {
                best = p;
                bestDist = dist;
            }
            p = nodes[p].next;
        } while (p != outer);
        return best;
    }

    // Links a to b with copies of both, so the two ways round stay apart: a, b, ... and
    // bCopy, aCopy, .... With a and b in one ring this splits it along the diagonal a-b; with b
    // on a hole it joins the hole in along the bridge a-b. Returns bCopy.
    int connect(int a, int b)
    {
        const int aCopy = addNode(nodes[a].index, nodes[a].x, nodes[a].y);
        const int bCopy = addNode(nodes[b].index, nodes[b].x, nodes[b].y);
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

    std::uint32_t zOrder(double x, double y) const
    {
        auto spread = [](std::uint32_t v) {
            v = (v | (v << 8)) & 0x00FF00FFu;
            v = (v | (v << 4)) & 0x0F0F0F0Fu;
            v = (v | (v << 2)) & 0x33333333u;
            v = (v | (v << 1)) & 0x55555555u;
            return v;
        };
        const auto ix = static_cast<std::uint32_t>((x - minX) * invSize);
        const auto iy = static_cast<std::uint32_t>((y - minY) * invSize);
        return spread(ix) | (spread(iy) << 1);
    }

    void indexRing(int start)
    {
        std::vector<int> ring;
        int p = start;
        do {
            nodes[p].z = zOrder(nodes[p].x, nodes[p].y);
            ring.push_back(p);
            p = nodes[p].next;
        } while (p != start);
        std::stable_sort(ring.begin(), ring.end(), [&](int a, int b) { return nodes[a].z < nodes[b].z; });
        for (size_t i = 0; i < ring.size(); ++i) {
            nodes[ring[i]].prevZ = i > 0 ? ring[i - 1] : -1;
            nodes[ring[i]].nextZ = i + 1 < ring.size() ? ring[i + 1] : -1;
        }
    }

    bool blocksEar(int p, int ear) const
    {
        const Node& a = nodes[nodes[ear].prev];
        const Node& b = nodes[ear];
        const Node& c = nodes[nodes[ear].next];
        const Node& q = nodes[p];
        return p != ear && p != b.prev && p != b.next && !same(q, a) && !same(q, b) && !same(q, c) &&
               pointInTriangle(a, b, c, q);
    }

    bool isEar(int ear) const
    {
        const Node& a = nodes[nodes[ear].prev];
        const Node& b = nodes[ear];
        const Node& c = nodes[nodes[ear].next];
        if (orient(a, b, c) <= 0) return false;
        if (!hashed) {
            for (int p = c.next; p != b.prev; p = nodes[p].next)
                if (blocksEar(p, ear)) return false;
            return true;
        }
        const std::uint32_t lo = zOrder(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}));
        const std::uint32_t hi = zOrder(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}));
        for (int p = b.nextZ; p >= 0 && nodes[p].z <= hi; p = nodes[p].nextZ)
            if (blocksEar(p, ear)) return false;
        for (int p = b.prevZ; p >= 0 && nodes[p].z >= lo; p = nodes[p].prevZ)
            if (blocksEar(p, ear)) return false;
        return true;
    }

    // Drops repeated and straight-run points; returns a node still in the ring.
    int filterPoints(int start)
    {
        int p = start, end = start;
        bool again;
        do {
            again = false;
            const int prev = nodes[p].prev, next = nodes[p].next;
            if (same(nodes[p], nodes[next]) || orient(nodes[prev], nodes[p], nodes[next]) == 0) {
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

    // Clips ears from the ring at ear. Stuck rings are cleaned of straight runs (pass 1), then
    // split along a diagonal (pass 2); a ring that still resists is given up.
    void cutRing(int ear, int pass)
    {
        if (hashed && pass == 0) indexRing(ear);
        int stop = ear;
        while (nodes[ear].prev != nodes[ear].next) {
            const int prev = nodes[ear].prev, next = nodes[ear].next;
            if (isEar(ear)) {
                out.push_back({nodes[prev].index, nodes[ear].index, nodes[next].index});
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
                else if (pass == 1)
                    splitRing(ear);
                return;
            }
        }
    }

    bool isDiagonal(int a, int b) const
    {
        const Node& na = nodes[a];
        const Node& nb = nodes[b];
        if (same(nodes[na.next], nb) || same(nodes[na.prev], nb) || same(na, nb)) return false;
        if (!locallyInside(a, b) || !locallyInside(b, a) || crossesRing(a, b)) return false;
        // The midpoint must be inside, or the diagonal runs outside between two inside corners.
        const double mx = (na.x + nb.x) / 2, my = (na.y + nb.y) / 2;
        bool inside = false;
        int p = a;
        do {
            const Node& u = nodes[p];
            const Node& v = nodes[u.next];
            if ((u.y > my) != (v.y > my) && mx < (v.x - u.x) * (my - u.y) / (v.y - u.y) + u.x)
                inside = !inside;
            p = u.next;
        } while (p != a);
        return inside;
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
        ok = false;
    }
};

} // namespace

bool earCut(const std::vector<std::vector<glm::vec2>>& rings, std::vector<std::array<int, 3>>& tris)
{
    tris.clear();
    if (rings.empty() || rings[0].size() < 3) return false;
    EarCutter cutter(tris);
    return cutter.run(rings);
}

} // namespace tvk
