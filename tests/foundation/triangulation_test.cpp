#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "foundation/constrained_delaunay.h"
#include "foundation/ear_cut.h"
#include "support/random_polygons.h"
#include "support/report_capture.h"

namespace {

using Tris = std::vector<std::array<int, 3>>;
using Rings = std::vector<std::vector<glm::vec2>>;
using tvk::test::signedArea;

double cross(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

std::vector<glm::vec2> flatten(const Rings& rings)
{
    std::vector<glm::vec2> pts;
    for (const auto& r : rings)
        pts.insert(pts.end(), r.begin(), r.end());
    return pts;
}

std::array<int, 2> key(int a, int b)
{
    return {std::min(a, b), std::max(a, b)};
}

std::set<std::array<int, 2>> ringEdges(const Rings& rings)
{
    std::set<std::array<int, 2>> edges;
    int first = 0;
    for (const auto& r : rings) {
        const int n = static_cast<int>(r.size());
        for (int i = 0; i < n; ++i)
            edges.insert(key(first + i, first + (i + 1) % n));
        first += n;
    }
    return edges;
}

// Checks that tris triangulate the polygon whose rings come first in pts: every triangle
// counter-clockwise, areas adding up to the polygon's, no edge shared by more than two
// triangles, and the edges on the mesh's border exactly the rings' edges.
void expectTriangulation(const std::vector<glm::vec2>& pts, const Tris& tris, const Rings& rings)
{
    double area = 0, expected = std::abs(signedArea(rings[0]));
    for (size_t h = 1; h < rings.size(); ++h)
        expected -= std::abs(signedArea(rings[h]));

    std::map<std::array<int, 2>, int> uses;
    for (const auto& t : tris) {
        for (int i : t)
            ASSERT_TRUE(i >= 0 && i < static_cast<int>(pts.size())) << "index " << i;
        const double twice = cross(pts[t[0]], pts[t[1]], pts[t[2]]);
        EXPECT_GT(twice, 0) << "triangle " << t[0] << " " << t[1] << " " << t[2];
        area += twice / 2;
        for (int e = 0; e < 3; ++e)
            ++uses[key(t[e], t[(e + 1) % 3])];
    }
    EXPECT_NEAR(area, expected, 1e-5 * expected);

    std::set<std::array<int, 2>> borderEdges;
    for (const auto& [edge, count] : uses) {
        EXPECT_LE(count, 2) << "edge " << edge[0] << "-" << edge[1];
        if (count == 1) borderEdges.insert(edge);
    }
    EXPECT_EQ(borderEdges, ringEdges(rings));
}

// No triangle's circumcircle holds the far point of a neighbour across an edge that is not an
// outline edge.
void expectDelaunay(const std::vector<glm::vec2>& pts, const Tris& tris, const Rings& rings)
{
    const auto outlineEdges = ringEdges(rings);
    std::map<std::array<int, 2>, std::vector<int>> opposite;
    for (const auto& t : tris)
        for (int e = 0; e < 3; ++e)
            opposite[key(t[e], t[(e + 1) % 3])].push_back(t[(e + 2) % 3]);
    for (const auto& t : tris) {
        const glm::dvec2 a = pts[t[0]], b = pts[t[1]], c = pts[t[2]];
        for (int e = 0; e < 3; ++e) {
            const auto edge = key(t[e], t[(e + 1) % 3]);
            if (outlineEdges.count(edge)) continue;
            for (int o : opposite[edge]) {
                if (o == t[(e + 2) % 3]) continue;
                const glm::dvec2 d = pts[o];
                const glm::dvec2 ad = a - d, bd = b - d, cd = c - d;
                const double det = (ad.x * ad.x + ad.y * ad.y) * (bd.x * cd.y - cd.x * bd.y) +
                                   (bd.x * bd.x + bd.y * bd.y) * (cd.x * ad.y - ad.x * cd.y) +
                                   (cd.x * cd.x + cd.y * cd.y) * (ad.x * bd.y - bd.x * ad.y);
                EXPECT_LE(det, 1e-9) << "edge " << edge[0] << "-" << edge[1] << " is not Delaunay";
            }
        }
    }
}

// The number of times ring winds around p, for p on none of its edges.
int winding(const std::vector<glm::vec2>& ring, glm::dvec2 p)
{
    int w = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const glm::dvec2 a = ring[j], b = ring[i];
        if (a.y <= p.y && p.y < b.y && cross(a, b, p) > 0) ++w;
        if (b.y <= p.y && p.y < a.y && cross(a, b, p) < 0) --w;
    }
    return w;
}

// 1 where p lies inside the outline and outside the holes, 0 elsewhere.
int regionDepth(const Rings& rings, glm::dvec2 p)
{
    int depth = 0;
    for (size_t r = 0; r < rings.size(); ++r) {
        const int w = winding(rings[r], p);
        depth += (r == 0) == (signedArea(rings[r]) > 0) ? w : -w;
    }
    return depth;
}

// Checks that tris cover exactly the region of rings, however the rings touch: no triangle
// flat or clockwise, their areas adding up to the region's, and random points covered once
// inside the region and not at all outside it.
void expectCovers(const std::vector<glm::vec2>& pts, const Tris& tris, const Rings& rings, double area)
{
    double sum = 0;
    for (const auto& t : tris) {
        for (int i : t)
            ASSERT_TRUE(i >= 0 && i < static_cast<int>(pts.size())) << "index " << i;
        const double twice = cross(pts[t[0]], pts[t[1]], pts[t[2]]);
        EXPECT_GT(twice, 0) << "triangle " << t[0] << " " << t[1] << " " << t[2];
        sum += twice / 2;
    }
    EXPECT_NEAR(sum, area, 1e-9 * area);

    glm::dvec2 lo(rings[0][0]), hi(rings[0][0]);
    for (const auto& r : rings)
        for (glm::dvec2 p : r) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < 200; ++k) {
        const glm::dvec2 p = lo + (hi - lo) * glm::dvec2(u(rng), u(rng));
        int covered = 0;
        for (const auto& t : tris) {
            const glm::dvec2 a = pts[t[0]], b = pts[t[1]], c = pts[t[2]];
            covered += cross(a, b, p) > 0 && cross(b, c, p) > 0 && cross(c, a, p) > 0;
        }
        ASSERT_EQ(covered, regionDepth(rings, p)) << "at " << p.x << ", " << p.y;
    }
}

const std::vector<glm::vec2> kSquare4{{0, 0}, {4, 0}, {4, 4}, {0, 4}};

struct RingsCase {
    const char* name;
    Rings rings;
    double area;
};

// Rings that touch in the ways traced outlines do; each case is a valid polygon.
const RingsCase kTouching[] = {
    {"hourglass", {{{0, 0}, {2, 1}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}}, 4},
    {"hourglass, clockwise", {{{0, 2}, {2, 1}, {4, 2}, {4, 0}, {2, 1}, {0, 0}}}, 4},
    {"outline touching itself around a hole",
     {{{0, 0}, {6, 0}, {6, 6}, {3, 6}, {4, 4}, {2, 4}, {3, 6}, {0, 6}}},
     34},
    {"repeated neighbour", {{{0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}}}, 16},
    {"spike out of the outline", {{{0, 0}, {1, 0}, {1, 1}, {1, 0}, {0, 1}}}, 0.5},
    {"cut into the outline and back", {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 1}, {2, 4}, {0, 4}}}, 16},
    {"outline folding back along its edge", {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 2}, {2, 3}, {0, 4}}}, 15},
    {"two holes touching at a point",
     {{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{1, 1}, {3, 3}, {1, 3}}, {{3, 3}, {5, 3}, {5, 5}}},
     32},
    {"hole touching an outline corner", {kSquare4, {{0, 0}, {2, 1}, {1, 2}}}, 14.5},
    {"hole touching inside an outline edge", {kSquare4, {{2, 0}, {3, 1}, {1, 1}}}, 15},
    {"hole sharing part of an outline edge", {kSquare4, {{1, 0}, {3, 0}, {2, 1}}}, 15},
    {"hole sharing a whole outline edge", {kSquare4, {{0, 0}, {4, 0}, {2, 1}}}, 14},
    {"hole whose rightmost point lies on another hole",
     {kSquare4, {{1, 1}, {2, 2}, {1, 3}}, {{2, 1}, {3, 2}, {2, 3}}},
     14},
    {"holes sharing an edge",
     {kSquare4, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {{2, 1}, {3, 1}, {3, 2}, {2, 2}}},
     14},
    {"hole from corner to corner, leaving two parts", {kSquare4, {{0, 0}, {2, 1}, {4, 4}, {1, 2}}}, 12},
};

// Rings that do not make a polygon.
const RingsCase kInvalid[] = {
    {"bow tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, 0},
    {"figure of eight crossing at its shared point", {{{0, 0}, {2, 2}, {4, 4}, {4, 0}, {2, 2}, {0, 4}}}, 0},
    {"outline winding twice", {{{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {1, 1}, {3, 1}, {1, 3}}}, 0},
    {"hole outside", {kSquare4, {{5, 5}, {6, 5}, {6, 6}}}, 0},
    {"hole across the outline", {kSquare4, {{3, 1}, {5, 1}, {5, 2}}}, 0},
    {"hole inside a hole", {kSquare4, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}}}, 0},
    {"all in a line", {{{0, 0}, {1, 0}, {2, 0}}}, 0},
};

std::unique_ptr<tvk::ConstrainedDelaunay> delaunayOf(const Rings& rings)
{
    auto cdt = std::make_unique<tvk::ConstrainedDelaunay>(rings[0]);
    for (size_t h = 1; h < rings.size(); ++h)
        cdt->addHole(rings[h]);
    return cdt;
}

TEST(Triangulators, CoverTouchingRings)
{
    for (const RingsCase& c : kTouching) {
        SCOPED_TRACE(c.name);
        Tris tris;
        EXPECT_TRUE(tvk::earCut(c.rings, tris));
        expectCovers(flatten(c.rings), tris, c.rings, c.area);

        const auto cdt = delaunayOf(c.rings);
        EXPECT_TRUE(cdt->triangulate()) << cdt->error();
        expectCovers(cdt->points(), cdt->triangles(), c.rings, c.area);
    }
}

TEST(ConstrainedDelaunay, RefusesRingsThatAreNoPolygon)
{
    for (const RingsCase& c : kInvalid) {
        SCOPED_TRACE(c.name);
        const auto cdt = delaunayOf(c.rings);
        EXPECT_FALSE(cdt->triangulate());
        EXPECT_FALSE(cdt->error().empty());
        EXPECT_TRUE(cdt->triangles().empty());
    }
}

// Whether p lies in the region of rings that may cross: inside the outline, however often it
// winds around p, and inside no hole.
bool insideRegion(const Rings& rings, glm::dvec2 p)
{
    if (winding(rings[0], p) == 0) return false;
    for (size_t h = 1; h < rings.size(); ++h)
        if (winding(rings[h], p) != 0) return false;
    return true;
}

// The share of the region of rings where tris do not lie exactly once, or lie where the region
// is not, estimated on a fine lattice over the rings' box.
double coverMismatch(const std::vector<glm::vec2>& pts, const Tris& tris, const Rings& rings)
{
    glm::dvec2 lo(rings[0][0]), hi(rings[0][0]);
    for (const auto& r : rings)
        for (glm::dvec2 p : r) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    constexpr int kSteps = 211; // prime, so the lattice avoids the rings' own points and edges
    int inside = 0, wrong = 0;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            const glm::dvec2 p = lo + (hi - lo) * glm::dvec2((i + 0.5) / kSteps, (j + 0.5) / kSteps);
            int covered = 0;
            for (const auto& t : tris) {
                const glm::dvec2 a = pts[t[0]], b = pts[t[1]], c = pts[t[2]];
                covered += cross(a, b, p) > 0 && cross(b, c, p) > 0 && cross(c, a, p) > 0;
            }
            const int in = insideRegion(rings, p);
            inside += in;
            wrong += covered != in;
        }
    return inside > 0 ? double(wrong) / inside : 1.0;
}

// A star outline of n points joining every step-th, crossing itself at every turn.
std::vector<glm::vec2> star(int n, int step, float radius)
{
    std::vector<glm::vec2> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i * step % n) / n;
        ring.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return ring;
}

// A border traced from a map: a wavy disc where tracing met itself, so points coincide with
// other points of the border and a spur of the coast runs back across it.
std::vector<glm::vec2> tracedCoast()
{
    std::vector<glm::vec2> ring;
    for (int i = 0; i < 120; ++i) {
        const double a = 2 * M_PI * i / 120, r = 50 + 4 * std::sin(7 * a);
        ring.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    // A bay traced twice: its mouth's points come back later in the ring.
    const glm::vec2 mouth = ring[30];
    ring.insert(ring.begin() + 60, {ring[59] * 0.7f, mouth, ring[59] * 0.8f});
    // A spur out of the coast that crosses the coast before it.
    ring.insert(ring.begin() + 95, {ring[94] * 1.15f, ring[90] * 1.1f, ring[91] * 0.9f});
    return ring;
}

// Rings that cross themselves or each other, as traced outlines may: each is either cut into
// triangles that cover its region (within a little) with a message saying how, or refused with
// a message; a cut that misses or doubles part of the outline is never reported as success.
// Undoing a twist of two neighbouring points on a fine outline keeps its area, and so is cut.
TEST(EarCut, CutsRingsThatAreNoPolygonOnlyWhenTheTrianglesCoverTheirRegion)
{
    struct Case {
        std::string name;
        Rings rings;
        bool mended = false;
    };
    std::vector<Case> cases;
    for (const RingsCase& c : kInvalid)
        cases.push_back({c.name, c.rings});
    cases.push_back({"figure of eight with a small lobe", {{{0, 0}, {4, 0}, {4, 3}, {6, 5}, {6, 3}, {4, 5}, {0, 5}}}});
    cases.push_back({"five-pointed star", {star(5, 2, 10)}});
    cases.push_back({"seven-pointed star winding three times", {star(7, 3, 10)}});
    cases.push_back({"traced coast", {tracedCoast()}});
    cases.push_back({"traced coast with a lake", {tracedCoast(), star(12, 1, 10)}});
    std::vector<glm::vec2> twisted = star(64, 1, 10);
    std::swap(twisted[10], twisted[11]);
    cases.push_back({"disc with two neighbouring points swapped", {twisted}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tris tris;
        tvk::test::captureReports();
        const bool ok = tvk::earCut(c.rings, tris);
        const std::string out = tvk::test::takeReports();
        if (c.name == "all in a line") {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(tris.empty());
            continue;
        }
        EXPECT_NE(out.find("is no simple polygon"), std::string::npos) << out;
        EXPECT_EQ(ok, c.mended) << out;
        if (!ok) {
            EXPECT_TRUE(tris.empty());
            EXPECT_NE(out.find("so it is not cut"), std::string::npos) << out;
            continue;
        }
        const auto pts = flatten(c.rings);
        for (const auto& t : tris)
            EXPECT_GT(cross(pts[t[0]], pts[t[1]], pts[t[2]]), 0);
        EXPECT_LT(coverMismatch(pts, tris, c.rings), 0.01);
    }
}

// A traced outline of a disc with holes, where tracing went astray the way it does on real
// pictures: two neighbouring points swapped (the outline crosses itself) and a hole pushed
// across the outline. The triangles cover the disc less the holes within a small deviation.
TEST(EarCut, CoversTracedOutlinesThatCrossThemselvesNearlyExactly)
{
    constexpr int kPoints = 400;
    Rings rings(1);
    for (int i = 0; i < kPoints; ++i) {
        const double a = 2 * M_PI * i / kPoints;
        rings[0].emplace_back(100 * std::cos(a), 100 * std::sin(a));
    }
    std::swap(rings[0][100], rings[0][101]);
    std::swap(rings[0][300], rings[0][301]);
    double expected = std::abs(signedArea(rings[0]));
    for (int h = 0; h < 25; ++h) {
        const glm::vec2 centre(-60 + 30 * (h % 5), -60 + 30 * (h / 5));
        rings.push_back({centre + glm::vec2(-4, -4), centre + glm::vec2(4, -4), centre + glm::vec2(4, 4),
                         centre + glm::vec2(-4, 4)});
        expected -= 64;
    }
    // Across the outline on the right: a square of 8 of which about half lies inside.
    rings.push_back({{96, -4}, {104, -4}, {104, 4}, {96, 4}});

    Tris tris;
    tvk::test::captureReports();
    ASSERT_TRUE(tvk::earCut(rings, tris));
    EXPECT_NE(tvk::test::takeReports().find("is no simple polygon"), std::string::npos);
    const auto pts = flatten(rings);
    double area = 0;
    for (const auto& t : tris) {
        const double twice = cross(pts[t[0]], pts[t[1]], pts[t[2]]);
        EXPECT_GT(twice, 0);
        area += twice / 2;
    }
    EXPECT_NEAR(area, expected, 0.005 * expected);
}

TEST(Triangulators, CoverRandomTouchingRings)
{
    std::mt19937 rng(62);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto poly = round % 3 == 0 ? tvk::test::randomFlower(rng, round % 2 == 0)
                                   : tvk::test::randomCellHoles(rng, 1 + round % 7);
        tvk::test::shuffleRings(rng, poly.rings);

        Tris tris;
        ASSERT_TRUE(tvk::earCut(poly.rings, tris));
        expectCovers(flatten(poly.rings), tris, poly.rings, poly.area);

        // Interior points on the half grid land on ring points, on edges, in holes and outside.
        const auto cdt = delaunayOf(poly.rings);
        std::uniform_int_distribution<int> half(-22, 22), count(0, 12);
        for (int k = count(rng); k > 0; --k)
            cdt->addPoint(glm::vec2(half(rng), half(rng)) * 0.5f);
        ASSERT_TRUE(cdt->triangulate()) << cdt->error();
        expectCovers(cdt->points(), cdt->triangles(), poly.rings, poly.area);
    }
}

// Squares of many cells left out as holes, whole or halved, touching each other and the outline
// along edges and at corners: enough points for the indexed ear search of rings with holes.
TEST(EarCut, CoversLatticesOfManyTouchingHoles)
{
    std::mt19937 rng(73);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto poly = tvk::test::randomCellHoles(rng, 8 + round % 9);
        tvk::test::shuffleRings(rng, poly.rings);
        Tris tris;
        ASSERT_TRUE(tvk::earCut(poly.rings, tris));
        expectCovers(flatten(poly.rings), tris, poly.rings, poly.area);
    }
}

TEST(EarCut, CutsRandomPolygonsWithHoles)
{
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> sides(3, 60), holes(0, 4);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every tenth polygon is large enough for the indexed ear search.
        const int n = round % 10 == 9 ? 600 : sides(rng);
        auto poly = tvk::test::randomPolygon(rng, n, n >= tvk::test::kPointsAroundDisc ? holes(rng) : 0);
        if (round % 2) std::reverse(poly.outline.begin(), poly.outline.end());
        if (round % 3 == 0)
            for (auto& h : poly.holes)
                std::reverse(h.begin(), h.end());
        Rings rings{poly.outline};
        rings.insert(rings.end(), poly.holes.begin(), poly.holes.end());

        Tris tris;
        ASSERT_TRUE(tvk::earCut(rings, tris));
        const auto pts = flatten(rings);
        EXPECT_EQ(tris.size(), pts.size() + 2 * poly.holes.size() - 2);
        expectTriangulation(pts, tris, rings);
    }
}

TEST(EarCut, SmallOutlines)
{
    const std::vector<glm::vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<glm::vec2> clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const std::vector<glm::vec2> hole{{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    struct Case {
        const char* name;
        Rings rings;
        size_t triangles;
    };
    const Case cases[] = {
        {"square", {square}, 2},
        {"clockwise square", {clockwise}, 2},
        {"square with a hole", {square, hole}, 8},
        {"L shape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tris tris;
        ASSERT_TRUE(tvk::earCut(c.rings, tris));
        EXPECT_EQ(tris.size(), c.triangles);
        expectTriangulation(flatten(c.rings), tris, c.rings);
    }
}

TEST(EarCut, StraightRunsMakeNoFlatTriangles)
{
    // Points 1 and 2 lie on the bottom edge, point 5 on the left one.
    const Rings rings{{{0, 0}, {0.25f, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5f}}};
    Tris tris;
    ASSERT_TRUE(tvk::earCut(rings, tris));
    double area = 0;
    for (const auto& t : tris) {
        const double twice = cross(rings[0][t[0]], rings[0][t[1]], rings[0][t[2]]);
        EXPECT_GT(twice, 0);
        area += twice / 2;
    }
    EXPECT_NEAR(area, 1.0, 1e-6);
}

TEST(EarCut, BadOutlinesEndWithoutHanging)
{
    const Rings twoPoints{{{0, 0}, {1, 0}}};
    const Rings collinear{{{0, 0}, {1, 0}, {2, 0}}};
    const Rings bowtie{{{0, 0}, {1, 1}, {1, 0}, {0, 1}}};
    const Rings holeOutside{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 3}, {4, 3}, {4, 4}}};
    Tris tris;
    EXPECT_FALSE(tvk::earCut(twoPoints, tris));
    EXPECT_TRUE(tris.empty());
    tvk::earCut(collinear, tris);
    EXPECT_TRUE(tris.empty());
    for (const Rings* rings : {&bowtie, &holeOutside}) {
        tvk::earCut(*rings, tris);
        const auto pts = flatten(*rings);
        for (const auto& t : tris)
            EXPECT_GT(cross(pts[t[0]], pts[t[1]], pts[t[2]]), 0);
    }
}

TEST(ConstrainedDelaunay, TriangulatesRandomPolygonsWithHolesAndPoints)
{
    std::mt19937 rng(126);
    std::uniform_int_distribution<int> sides(3, 80), holes(0, 4), extra(0, 60);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = sides(rng);
        const bool roomy = n >= tvk::test::kPointsAroundDisc;
        const int holeCount = roomy ? holes(rng) : 0;
        auto poly = tvk::test::randomPolygon(rng, n, holeCount);
        if (round % 2) std::reverse(poly.outline.begin(), poly.outline.end());
        const auto interior = tvk::test::randomInteriorPoints(rng, roomy ? extra(rng) : 0, holeCount);

        tvk::ConstrainedDelaunay cdt(poly.outline);
        Rings rings{poly.outline};
        for (const auto& h : poly.holes) {
            cdt.addHole(h);
            rings.push_back(h);
        }
        for (glm::vec2 p : interior)
            cdt.addPoint(p);
        ASSERT_TRUE(cdt.triangulate()) << cdt.error();

        const auto& pts = cdt.points();
        const auto& tris = cdt.triangles();
        // Every point is used: 2 triangles per interior point, one per ring point, 2 per hole, less 2.
        const size_t ringPoints = pts.size() - interior.size();
        EXPECT_EQ(tris.size(), 2 * interior.size() + ringPoints + 2 * holeCount - 2);
        expectTriangulation(pts, tris, rings);
        expectDelaunay(pts, tris, rings);
    }
}

TEST(ConstrainedDelaunay, LatticeInsideSquare)
{
    // A regular lattice puts four points on many circles: the exact tests must not flip forever.
    const std::vector<glm::vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    tvk::ConstrainedDelaunay cdt(square);
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j)
            cdt.addPoint({i * 0.1f, j * 0.1f});
    ASSERT_TRUE(cdt.triangulate()) << cdt.error();
    EXPECT_EQ(cdt.triangles().size(), 2u * 81 + 4 - 2);
    expectTriangulation(cdt.points(), cdt.triangles(), {square});
    expectDelaunay(cdt.points(), cdt.triangles(), {square});
}

TEST(ConstrainedDelaunay, PointsOnAnEdgeOrOutsideTheOutline)
{
    // Point 4 lies on the bottom edge and splits it; point 5 lies outside and is left out.
    const std::vector<glm::vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    tvk::ConstrainedDelaunay cdt(square);
    cdt.addPoint({0.5f, 0});
    cdt.addPoint({2, 0.5f});
    ASSERT_TRUE(cdt.triangulate()) << cdt.error();
    const auto& tris = cdt.triangles();
    ASSERT_EQ(tris.size(), 3u);
    double area = 0;
    bool usesSplit = false;
    for (const auto& t : tris) {
        area += cross(cdt.points()[t[0]], cdt.points()[t[1]], cdt.points()[t[2]]) / 2;
        usesSplit = usesSplit || std::count(t.begin(), t.end(), 4) > 0;
        EXPECT_EQ(std::count(t.begin(), t.end(), 5), 0);
    }
    EXPECT_NEAR(area, 1.0, 1e-6);
    EXPECT_TRUE(usesSplit);
}

TEST(ConstrainedDelaunay, RefusesBadInput)
{
    struct Case {
        const char* name;
        std::vector<glm::vec2> outline;
        std::vector<glm::vec2> hole;
        const char* error;
    };
    const Case cases[] = {
        {"two points", {{0, 0}, {1, 0}}, {}, "fewer than 3 points"},
        {"crossing edges", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, {}, "cross"},
        {"no area", {{0, 0}, {1, 0}, {2, 0}}, {}, "no area"},
        {"hole across the outline",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {{0.5f, 0.5f}, {2, 0.5f}, {2, 0.7f}},
         "cross"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tvk::ConstrainedDelaunay cdt(c.outline);
        if (!c.hole.empty()) cdt.addHole(c.hole);
        EXPECT_FALSE(cdt.triangulate());
        EXPECT_NE(cdt.error().find(c.error), std::string::npos) << cdt.error();
        EXPECT_TRUE(cdt.triangles().empty());
    }
}

} // namespace
