#include "foundation/border_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/vec2.hpp>

namespace tvk {
namespace {

// Double precision keeps the predicates exact for most float input.
double orient(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// p is known to lie on the line through a and b.
bool withinBox(glm::dvec2 a, glm::dvec2 b, glm::dvec2 p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// True when the closed segments a-b and c-d share a point.
bool segmentsTouch(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d)
{
    const double o1 = orient(a, b, c), o2 = orient(a, b, d);
    const double o3 = orient(c, d, a), o4 = orient(c, d, b);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return (o1 == 0 && withinBox(a, b, c)) || (o2 == 0 && withinBox(a, b, d)) ||
           (o3 == 0 && withinBox(c, d, a)) || (o4 == 0 && withinBox(c, d, b));
}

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
};

std::string tooSmall(const RingSet& s)
{
    for (int r = 0; r < s.rings(); ++r)
        if (s.size(r) < 3) return s.names[r] + " has fewer than 3 points";
    return {};
}

std::string repeatedPoint(const RingSet& s, double tolerance)
{
    std::vector<int> byX(s.pts.size());
    for (size_t i = 0; i < byX.size(); ++i)
        byX[i] = static_cast<int>(i);
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return s.pts[a].x < s.pts[b].x; });
    const double tol2 = tolerance * tolerance;
    for (size_t i = 0; i < byX.size(); ++i) {
        for (size_t j = i + 1; j < byX.size() && s.pts[byX[j]].x - s.pts[byX[i]].x <= tolerance; ++j) {
            const glm::dvec2 d = s.pts[byX[j]] - s.pts[byX[i]];
            if (d.x * d.x + d.y * d.y > tol2) continue;
            const int a = std::min(byX[i], byX[j]), b = std::max(byX[i], byX[j]);
            const int ra = s.ringOf(a), rb = s.ringOf(b);
            if (ra != rb) return s.names[rb] + " touches " + s.names[ra];
            return s.names[ra] + " repeats point " + std::to_string(a - s.start[ra]) + " at point " +
                   std::to_string(b - s.start[ra]);
        }
    }
    return {};
}

struct Edge {
    int ring, index; // edge `index` runs from point index to point index + 1 of its ring
    glm::dvec2 a, b;
    double minX, maxX, minY, maxY;
};

std::string crossing(const RingSet& s)
{
    std::vector<Edge> edges;
    edges.reserve(s.pts.size());
    for (int r = 0; r < s.rings(); ++r) {
        const int n = s.size(r);
        for (int i = 0; i < n; ++i) {
            const glm::dvec2 a = s.at(r, i), b = s.at(r, (i + 1) % n);
            edges.push_back(
                {r, i, a, b, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.minX < f.minX; });

    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size() && edges[j].minX <= edges[i].maxX; ++j) {
            const Edge& e = edges[i];
            const Edge& f = edges[j];
            if (e.maxY < f.minY || f.maxY < e.minY) continue;
            bool hit;
            if (e.ring != f.ring) {
                hit = segmentsTouch(e.a, e.b, f.a, f.b);
                if (hit)
                    return s.names[std::max(e.ring, f.ring)] + " crosses " +
                           s.names[std::min(e.ring, f.ring)];
                continue;
            }
            const int n = s.size(e.ring);
            const bool fFollows = (e.index + 1) % n == f.index, eFollows = (f.index + 1) % n == e.index;
            if (fFollows || eFollows) {
                // Neighbouring edges share a point; they only overlap when the outline folds back.
                const Edge& first = fFollows ? e : f;
                const Edge& second = fFollows ? f : e;
                const glm::dvec2 back = first.a - first.b, on = second.b - second.a;
                hit = orient(first.a, first.b, second.b) == 0 && back.x * on.x + back.y * on.y > 0;
            } else {
                hit = segmentsTouch(e.a, e.b, f.a, f.b);
            }
            if (hit)
                return s.names[e.ring] + " crosses itself at edges " +
                       std::to_string(std::min(e.index, f.index)) + " and " +
                       std::to_string(std::max(e.index, f.index));
        }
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

bool insideRing(const RingSet& s, int r, glm::dvec2 p)
{
    bool inside = false;
    const int n = s.size(r);
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const glm::dvec2 a = s.at(r, i), b = s.at(r, j);
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

std::string check(const RingSet& s, double tolerance)
{
    std::string problem = tooSmall(s);
    if (problem.empty()) problem = repeatedPoint(s, tolerance);
    if (problem.empty()) problem = crossing(s);
    if (!problem.empty()) return problem;
    for (int r = 0; r < s.rings(); ++r)
        if (std::abs(ringArea(s, r)) <= tolerance * tolerance) return s.names[r] + " encloses no area";
    // No two rings touch, so one point tells on which side of another ring a hole lies.
    for (int h = 1; h < s.rings(); ++h) {
        const glm::dvec2 p = s.at(h, 0);
        if (!insideRing(s, 0, p)) return s.names[h] + " lies outside " + s.names[0];
        for (int g = 1; g < s.rings(); ++g)
            if (g != h && insideRing(s, g, p)) return s.names[h] + " lies inside " + s.names[g];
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
