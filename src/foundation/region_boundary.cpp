#include "foundation/region_boundary.h"

#include <algorithm>
#include <cmath>

#include "foundation/exact_orient.h"
#include "foundation/segment_sweep.h"

namespace tvk {
namespace {

std::string ringName(int ring)
{
    return ring == 0 ? "the outline" : "hole " + std::to_string(ring - 1);
}

class Tracer {
public:
    // The later of two rings found crossing, or -1.
    int faultRing = -1;

    Tracer(const std::vector<glm::dvec2>& points, const std::vector<int>& ringEnds, RegionBoundary& out)
        : in(points), ringEnds(ringEnds), out(out)
    {
    }

    std::string run()
    {
        out = RegionBoundary();
        for (glm::dvec2 p : in)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a point is not a finite number";
        mergePositions();
        // A lone outline that meets itself nowhere is its own boundary: no edge to split or
        // cancel, no wedges to pair, nothing to nest.
        bool simple = false;
        std::string problem = ringEdges();
        if (problem.empty()) problem = splitAndCancel(simple);
        if (problem.empty()) problem = simple ? linkRing() : linkCorners();
        if (problem.empty()) problem = findHoles();
        if (problem.empty() && out.parts.empty()) problem = "the outline encloses no area";
        if (problem.empty() && !simple) problem = sweep();
        if (!problem.empty()) out = RegionBoundary();
        return problem;
    }

private:
    const std::vector<glm::dvec2>& in;
    const std::vector<int>& ringEnds;
    RegionBoundary& out;

    std::vector<glm::dvec2> P;           // per vertex
    std::vector<int> vertexOf;           // per input point
    std::vector<std::array<int, 2>> raw; // ring edges between vertices, the outline turning left
    std::vector<int> rawRing;
    std::vector<std::array<int, 2>> edge; // boundary edges (from, to), the region on the left
    std::vector<int> aroundFirst, around; // per vertex: its edges, counter-clockwise from below
    std::vector<int> nextOut;             // per edge: the edge leaving its end point after it
    std::vector<int> holeCorner;          // per vertex: the lowest corner of a hole walk, or -1

    bool rightward(int e) const { return edge[e][0] < edge[e][1]; }
    int other(int e, int v) const { return edge[e][0] == v ? edge[e][1] : edge[e][0]; }

    // Numbers the distinct positions in sweep order.
    void mergePositions()
    {
        struct Point {
            glm::dvec2 p;
            int index;
        };
        std::vector<Point> order(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            order[i] = {in[i], static_cast<int>(i)};
        std::sort(order.begin(), order.end(), [](const Point& a, const Point& b) {
            if (a.p != b.p) return sweepsBefore(a.p, b.p);
            return a.index < b.index;
        });
        vertexOf.resize(in.size());
        for (size_t k = 0; k < order.size(); ++k) {
            if (k == 0 || order[k].p != order[k - 1].p) {
                P.push_back(order[k].p);
                out.vertexSource.push_back(order[k].index);
            }
            vertexOf[order[k].index] = static_cast<int>(P.size()) - 1;
        }
    }

    // The rings' edges, the outline turned counter-clockwise and the holes clockwise.
    std::string ringEdges()
    {
        int first = 0;
        for (size_t r = 0; r < ringEnds.size(); ++r) {
            const int end = ringEnds[r];
            if (r == 0 && end - first < 3) return "the outline has fewer than 3 points";
            double twiceArea = 0;
            for (int i = first, j = end - 1; i < end; j = i++)
                twiceArea += in[j].x * in[i].y - in[i].x * in[j].y;
            // Edges in walking order, so that each starts where the one before ends.
            const bool reverse = (r == 0) == (twiceArea < 0);
            const int count = end - first;
            for (int k = 0; k < count; ++k) {
                const int i = reverse ? end - 1 - k : first + k;
                const int j = reverse ? (i > first ? i - 1 : end - 1) : (i + 1 < end ? i + 1 : first);
                if (vertexOf[i] == vertexOf[j]) continue;
                raw.push_back({vertexOf[i], vertexOf[j]});
                rawRing.push_back(static_cast<int>(r));
            }
            first = end;
        }
        return {};
    }

    // Splits the edges at the points lying on them, then lets edges running both ways along
    // one stretch cancel out.
    std::string splitAndCancel(bool& simple)
    {
        std::vector<std::array<int, 2>> onEdge; // (raw edge, vertex inside it)
        SegmentContacts contacts(P, raw);
        while (contacts.advance())
            for (int s : contacts.inside())
                onEdge.push_back({s, contacts.point()});
        if (contacts.crossed()) {
            const auto [s, t] = contacts.crossing();
            const int a = std::min(rawRing[s], rawRing[t]), b = std::max(rawRing[s], rawRing[t]);
            faultRing = b;
            if (a == b) return ringName(a) + " crosses itself";
            return ringName(b) + " crosses " + ringName(a);
        }
        simple = onEdge.empty() && ringEnds.size() == 1 && P.size() == in.size();
        if (simple) {
            edge = raw;
            return {};
        }
        std::sort(onEdge.begin(), onEdge.end());

        struct Piece {
            int lo, hi, count; // count: +1 running lo to hi, -1 the other way
            bool operator<(const Piece& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
        };
        std::vector<Piece> pieces;
        pieces.reserve(raw.size() + onEdge.size());
        auto add = [&](int a, int b) { pieces.push_back(a < b ? Piece{a, b, 1} : Piece{b, a, -1}); };
        size_t k = 0;
        std::vector<int> stops;
        for (size_t s = 0; s < raw.size(); ++s) {
            stops.clear();
            for (; k < onEdge.size() && onEdge[k][0] == static_cast<int>(s); ++k)
                stops.push_back(onEdge[k][1]);
            // Points on a segment lie in sweep order along it, and vertices are numbered so.
            if (raw[s][0] > raw[s][1]) std::reverse(stops.begin(), stops.end());
            int from = raw[s][0];
            for (int v : stops) {
                add(from, v);
                from = v;
            }
            add(from, raw[s][1]);
        }
        std::sort(pieces.begin(), pieces.end());
        for (size_t i = 0; i < pieces.size();) {
            int count = 0;
            size_t j = i;
            for (; j < pieces.size() && pieces[j].lo == pieces[i].lo && pieces[j].hi == pieces[i].hi; ++j)
                count += pieces[j].count;
            if (count > 1 || count < -1) return "rings overlap along an edge";
            if (count == 1) edge.push_back({pieces[i].lo, pieces[i].hi});
            if (count == -1) edge.push_back({pieces[i].hi, pieces[i].lo});
            i = j;
        }
        if (edge.empty()) return "the outline encloses no area";
        return {};
    }

    // The corners of a lone outline that meets itself nowhere, in its order.
    std::string linkRing()
    {
        const int E = static_cast<int>(edge.size());
        nextOut.resize(E);
        out.cornerVertex.resize(E);
        out.cornerNext.resize(E);
        for (int e = 0; e < E; ++e) {
            nextOut[e] = e + 1 < E ? e + 1 : 0;
            out.cornerVertex[e] = edge[e][0];
            out.cornerNext[e] = nextOut[e];
        }
        return {};
    }

    // Sorts the edges around each vertex counter-clockwise, starting just after straight down,
    // and pairs each arriving edge with the leaving edge next to it clockwise: the two bound
    // one wedge of region.
    std::string linkCorners()
    {
        const int V = static_cast<int>(P.size());
        const int E = static_cast<int>(edge.size());
        aroundFirst.assign(V + 1, 0);
        for (const auto& e : edge) {
            ++aroundFirst[e[0] + 1];
            ++aroundFirst[e[1] + 1];
        }
        for (int v = 0; v < V; ++v)
            aroundFirst[v + 1] += aroundFirst[v];
        around.resize(2 * static_cast<size_t>(E));
        std::vector<int> fill(aroundFirst.begin(), aroundFirst.end() - 1);
        for (int e = 0; e < E; ++e) {
            around[fill[edge[e][0]]++] = e;
            around[fill[edge[e][1]]++] = e;
        }
        nextOut.assign(E, -1);
        for (int v = 0; v < V; ++v) {
            const auto begin = around.begin() + aroundFirst[v], end = around.begin() + aroundFirst[v + 1];
            std::sort(begin, end, [&](int a, int b) {
                const int oa = other(a, v), ob = other(b, v);
                const bool aRight = oa > v, bRight = ob > v;
                if (aRight != bRight) return aRight;
                return orientation(P[v], P[oa], P[ob]) > 0;
            });
            const int n = static_cast<int>(end - begin);
            for (int k = 0; k < n; ++k) {
                const int e = begin[k];
                if (edge[e][1] != v) continue;
                const int leaving = begin[(k + n - 1) % n];
                if (edge[leaving][0] != v) return "edges cross at a shared point";
                nextOut[e] = leaving;
            }
        }
        out.cornerVertex.resize(E);
        out.cornerNext.resize(E);
        for (int e = 0; e < E; ++e) {
            out.cornerVertex[e] = edge[e][0];
            out.cornerNext[e] = nextOut[e];
        }
        return {};
    }

    // A walk is a hole's when the region wraps around its lowest vertex: one of its corners
    // there turns right.
    std::string findHoles()
    {
        const int E = static_cast<int>(edge.size());
        std::vector<int> prev(E);
        for (int e = 0; e < E; ++e)
            prev[nextOut[e]] = e;
        holeCorner.assign(P.size(), -1);
        std::vector<bool> seen(E, false);
        for (int start = 0; start < E; ++start) {
            if (seen[start]) continue;
            // A part's walk is given from the corner at its first input point.
            int lowest = edge[start][0], first = start;
            int c = start;
            do {
                seen[c] = true;
                lowest = std::min(lowest, edge[c][0]);
                if (out.vertexSource[edge[c][0]] < out.vertexSource[edge[first][0]]) first = c;
                c = nextOut[c];
            } while (c != start);
            int hole = -1;
            c = start;
            do {
                if (edge[c][0] == lowest && orientation(P[edge[prev[c]][0]], P[lowest], P[edge[c][1]]) < 0)
                    hole = c;
                c = nextOut[c];
            } while (c != start && hole < 0);
            if (hole < 0) {
                out.parts.push_back(first);
            } else {
                if (holeCorner[lowest] >= 0) return "rings overlap or a hole lies outside the outline";
                holeCorner[lowest] = hole;
            }
        }
        return {};
    }

    // Sweeps the boundary edges left to right. Between two neighbouring edges on the sweep line
    // the region must be on one side only: inside when the lower edge runs rightward (the region
    // on its left, above it) and the upper one leftward. Each rightward edge keeps a helper,
    // the corner last met that sees the strip above the edge; a hole's lowest corner is bridged
    // to the helper of the edge below it, which sees it across an empty strip.
    std::string sweep()
    {
        const int V = static_cast<int>(P.size());
        const int E = static_cast<int>(edge.size());
        std::pmr::unsynchronized_pool_resource pool;
        SweepLine line{SweepOrder(P), &pool};
        std::vector<SweepLine::iterator> where(E, line.end());
        std::vector<int> helper(E, -1);
        const char* overlap = "rings overlap or a hole lies outside the outline";
        for (int v = 0; v < V; ++v) {
            const int first = aroundFirst[v], last = aroundFirst[v + 1];
            if (first == last) continue;
            int rightEnd = first;
            while (rightEnd < last && other(around[rightEnd], v) > v)
                ++rightEnd;
            for (int k = rightEnd; k < last; ++k)
                line.erase(where[around[k]]);
            const auto above = line.lower_bound(SweepPoint{v});
            const int below = above == line.begin() ? -1 : std::prev(above)->id;

            // No edge below counts as a leftward edge, none above as a rightward one.
            bool lowerRightward = below >= 0 && rightward(below);
            for (int k = first; k < rightEnd; ++k) {
                if (rightward(around[k]) == lowerRightward) return overlap;
                lowerRightward = rightward(around[k]);
            }
            if ((above == line.end() || rightward(above->id)) == lowerRightward) return overlap;

            if (holeCorner[v] >= 0) {
                if (below < 0 || !rightward(below)) return overlap;
                out.bridges.push_back({helper[below], holeCorner[v]});
            }
            for (int k = first; k < rightEnd; ++k) {
                const int e = around[k];
                where[e] = line.insert(above, SweepSegment{v, other(e, v), e});
                if (rightward(e)) helper[e] = e;
            }
            if (below >= 0 && rightward(below)) {
                // The region reaches v from below: the corner whose wedge holds it sees the strip.
                const int arriving = around[first];
                if (edge[arriving][1] != v) return overlap;
                helper[below] = nextOut[arriving];
            }
        }
        return {};
    }
};

} // namespace

std::string traceRegionBoundary(const std::vector<glm::dvec2>& points, const std::vector<int>& ringEnds,
                                RegionBoundary& boundary)
{
    int ringAtFault = -1;
    return traceRegionBoundary(points, ringEnds, boundary, ringAtFault);
}

std::string traceRegionBoundary(const std::vector<glm::dvec2>& points, const std::vector<int>& ringEnds,
                                RegionBoundary& boundary, int& ringAtFault)
{
    Tracer tracer(points, ringEnds, boundary);
    std::string problem = tracer.run();
    ringAtFault = tracer.faultRing;
    return problem;
}

} // namespace tvk
