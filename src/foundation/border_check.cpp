#include "foundation/border_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <glm/vec2.hpp>

#include "foundation/segment_sweep.h"

namespace tvk {
namespace {

struct RingSet {
    std::vector<glm::dvec2> pts;
    std::vector<int> start; // first point of each ring; one extra entry closes the last ring
    std::vector<std::string> names;

    void add(const std::vector<glm::vec2>& ring, std::string name)
    {
        if (start.empty()) start.push_back(0);
        for (glm::vec2 p : ring)
            pts.emplace_back(p);
        start.push_back(static_cast<int>(pts.size()));
        names.push_back(std::move(name));
    }
    int rings() const { return static_cast<int>(names.size()); }
    int size(int r) const { return start[r + 1] - start[r]; }
    int ringOf(int point) const
    {
        return static_cast<int>(std::upper_bound(start.begin(), start.end(), point) - start.begin()) - 1;
    }
    glm::dvec2 at(int r, int i) const { return pts[start[r] + i]; }
    // The point after p around its ring.
    int following(int p) const
    {
        const int r = ringOf(p);
        return p + 1 < start[r + 1] ? p + 1 : start[r];
    }
};

std::string tooSmall(const RingSet& s)
{
    for (int r = 0; r < s.rings(); ++r)
        if (s.size(r) < 3) return s.names[r] + " has fewer than 3 points";
    return {};
}

std::string nearPair(const RingSet& s, int a, int b)
{
    if (a > b) std::swap(a, b);
    const int ra = s.ringOf(a), rb = s.ringOf(b);
    if (ra != rb) return s.names[rb] + " touches " + s.names[ra];
    return s.names[ra] + " repeats point " + std::to_string(a - s.start[ra]) + " at point " +
           std::to_string(b - s.start[ra]);
}

// Points closer than the tolerance, found through a grid of cells as wide as the tolerance:
// each point is compared with those in its own cell and the cells next to it.
std::string repeatedPoint(const RingSet& s, double tolerance)
{
    const double tol2 = tolerance * tolerance;
    // Without a tolerance only equal points count: each point is a cell of its own.
    const bool grid = tolerance > 0;
    auto cellOf = [&](double v) { return grid ? std::floor(v / tolerance) : v; };
    struct Cell {
        double x, y;
        int point;
        bool operator<(const Cell& o) const
        {
            return x != o.x ? x < o.x : (y != o.y ? y < o.y : point < o.point);
        }
    };
    std::vector<Cell> cells;
    cells.reserve(s.pts.size());
    for (size_t i = 0; i < s.pts.size(); ++i)
        cells.push_back({cellOf(s.pts[i].x), cellOf(s.pts[i].y), static_cast<int>(i)});
    std::sort(cells.begin(), cells.end());
    auto close = [&](int a, int b) {
        const glm::dvec2 d = s.pts[a] - s.pts[b];
        return !(d.x * d.x + d.y * d.y > tol2);
    };
    // Each cell is compared with the cells after it in sort order that touch it: its own, the
    // one above, and three in the next column, which a second index walks alongside.
    const size_t n = cells.size();
    size_t right = 0;
    for (size_t i = 0; i < n; ++i) {
        const Cell& c = cells[i];
        const double top = grid ? c.y + 1 : c.y;
        for (size_t j = i + 1; j < n && cells[j].x == c.x && cells[j].y <= top; ++j)
            if (close(c.point, cells[j].point)) return nearPair(s, c.point, cells[j].point);
        if (!grid) continue;
        right = std::max(right, i + 1);
        while (right < n &&
               (cells[right].x < c.x + 1 || (cells[right].x == c.x + 1 && cells[right].y < c.y - 1)))
            ++right;
        for (size_t k = right; k < n && cells[k].x == c.x + 1 && cells[k].y <= top; ++k)
            if (close(c.point, cells[k].point)) return nearPair(s, c.point, cells[k].point);
    }
    return {};
}

double ringArea(const RingSet& s, int r)
{
    double twice = 0;
    const int n = s.size(r);
    for (int i = 0; i < n; ++i) {
        const glm::dvec2 a = s.at(r, i), b = s.at(r, (i + 1) % n);
        twice += a.x * b.y - a.y * b.x;
    }
    return twice * 0.5;
}

// Sweeps the rings' edges for crossings and touches. Without those, the edge right below each
// ring's first point in sweep order tells which ring holds it: that edge's ring when its inside
// lies above the edge, else the ring holding that one. container gets -1 for none.
std::string crossingOrNesting(const RingSet& s, std::vector<int>& container)
{
    std::vector<std::array<int, 2>> edges;
    edges.reserve(s.pts.size());
    for (int p = 0; p < static_cast<int>(s.pts.size()); ++p)
        edges.push_back({p, s.following(p)});
    std::vector<bool> counterClockwise(s.rings());
    for (int r = 0; r < s.rings(); ++r)
        counterClockwise[r] = ringArea(s, r) > 0;

    auto edgeName = [&](int e) { return std::to_string(e - s.start[s.ringOf(e)]); };
    auto meeting = [&](int e, int f) {
        const int re = s.ringOf(e), rf = s.ringOf(f);
        if (re != rf) return s.names[std::max(re, rf)] + " crosses " + s.names[std::min(re, rf)];
        if (e > f) std::swap(e, f);
        return s.names[re] + " crosses itself at edges " + edgeName(e) + " and " + edgeName(f);
    };

    container.assign(s.rings(), -1);
    std::vector<bool> met(s.rings(), false);
    SegmentContacts contacts(s.pts, edges);
    while (contacts.advance()) {
        const int p = contacts.point();
        // The point's own edge and one it lies inside.
        if (!contacts.inside().empty()) return meeting(p, contacts.inside()[0]);
        const int r = s.ringOf(p);
        if (met[r]) continue;
        met[r] = true;
        const int below = contacts.below();
        if (below < 0) continue;
        const int q = s.ringOf(below);
        const bool runsRight = sweepsBefore(s.pts[below], s.pts[s.following(below)]);
        container[r] = runsRight == counterClockwise[q] ? q : container[q];
    }
    if (contacts.crossed()) return meeting(contacts.crossing()[0], contacts.crossing()[1]);
    return {};
}

std::string check(const RingSet& s, double tolerance)
{
    std::string problem = tooSmall(s);
    if (problem.empty()) problem = repeatedPoint(s, tolerance);
    std::vector<int> container;
    if (problem.empty()) problem = crossingOrNesting(s, container);
    if (!problem.empty()) return problem;
    for (int r = 0; r < s.rings(); ++r)
        if (std::abs(ringArea(s, r)) <= tolerance * tolerance) return s.names[r] + " encloses no area";
    for (int h = 1; h < s.rings(); ++h) {
        if (container[h] < 0) return s.names[h] + " lies outside " + s.names[0];
        if (container[h] > 0) return s.names[h] + " lies inside " + s.names[container[h]];
    }
    return {};
}

} // namespace

std::string borderProblem(const std::vector<glm::vec2>& ring, float tolerance)
{
    RingSet s;
    s.add(ring, "outline");
    return check(s, tolerance);
}

std::string borderProblem(const std::vector<glm::vec2>& outline,
                          const std::vector<std::vector<glm::vec2>>& holes, float tolerance)
{
    RingSet s;
    s.add(outline, "outline");
    for (size_t h = 0; h < holes.size(); ++h)
        s.add(holes[h], "hole " + std::to_string(h));
    return check(s, tolerance);
}

} // namespace tvk
