#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"

using namespace VectorUtil;
using glm::vec2;
using Poly = std::vector<vec2>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Poly unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}}; // counter-clockwise

TEST(VectorUtilPolygon, PtInPolygon)
{
    // A U shape: the notch between the arms is inside the box but outside the polygon.
    const Poly u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    const Poly triangle{{0, 0}, {4, 0}, {2, 4}};
    struct Case {
        const Poly* poly;
        vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {&u, {0.5f, 2}, true},
        {&u, {2.5f, 0.5f}, true},
        {&u, {1.5f, 2}, false},         // in the notch
        {&u, {-0.5f, 1}, false},        // outside the box
        {&u, {1.0005f, 1.0005f}, true}, // in the notch but within 0.001 of a point
        {&u, {1.0009f, 1.0009f}, false},
        {&triangle, {2.0007f, 3.9995f}, true}, // just outside the apex, within 0.001 of it
        {&triangle, {2.0012f, 3.9995f}, false},
        {&triangle, {2.0f, 4.0005f}, false}, // near the apex but above the box
    };
    for (const Case& c : cases) {
        const Poly reversed(c.poly->rbegin(), c.poly->rend());
        EXPECT_EQ(ptInPolygon(c.p, *c.poly), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(ptInPolygon(c.p, reversed), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_FALSE(ptInPolygon({0, 0}, {}));
}

// Star-shaped polygons around the origin are fans of triangles: a point is inside when it
// lies in one of them, an independent test to hold the crossing rule against.
TEST(VectorUtilPolygon, PtInPolygonMatchesFanReference)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int checked = 0;
    for (int shape = 0; shape < 200; ++shape) {
        // Jittered even angles keep every gap below pi, so the origin sees the whole outline.
        const int n = 4 + static_cast<int>(unit(rng) * 12);
        Poly poly;
        for (int i = 0; i < n; ++i) {
            const float a = (static_cast<float>(i) + unit(rng) * 0.4f) / static_cast<float>(n) * 2.0f *
                            std::numbers::pi_v<float>;
            poly.push_back(angleToVec2(a) * (0.5f + unit(rng) * 4.5f));
        }
        if (shape % 2) std::reverse(poly.begin(), poly.end());

        const auto orient = [](vec2 a, vec2 b, vec2 c) {
            return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        };
        for (int q = 0; q < 100; ++q) {
            const vec2 p((unit(rng) - 0.5f) * 11.0f, (unit(rng) - 0.5f) * 11.0f);
            // Points too close to the outline are ambiguous in single precision.
            bool nearOutline = false;
            bool inFan = false;
            for (int i = 0; i < n; ++i) {
                const vec2 a = poly[i], b = poly[(i + 1) % n];
                vec2 foot;
                nearOutline = nearOutline || closestPtOnSegment(p, a, b, foot) < 1e-3f;
                const double s0 = orient({0, 0}, a, p), s1 = orient(a, b, p), s2 = orient(b, {0, 0}, p);
                inFan = inFan || (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
            }
            if (nearOutline) continue;
            ASSERT_EQ(ptInPolygon(p, poly), inFan) << "shape " << shape << " point " << p.x << "," << p.y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 15000);
}

TEST(VectorUtilPolygon, ClampPtToPolygon)
{
    EXPECT_EQ(clampPtToPolygon({0.5f, 0.5f}, unitSquare), vec2(0.5f, 0.5f));
    EXPECT_EQ(clampPtToPolygon({0.3f, -2}, unitSquare), vec2(0.3f, 0)); // foot on the edge next to (0, 0)
    EXPECT_EQ(clampPtToPolygon({-1, 0.9f}, unitSquare), vec2(0, 0.9f)); // nearest is the last point
    EXPECT_EQ(clampPtToPolygon({3, 3}, unitSquare), vec2(1, 1));
    EXPECT_EQ(clampPtToPolygon({5, -7}, {{2, 2}}), vec2(2, 2));
    EXPECT_EQ(clampPtToPolygon({5, -7}, {}), vec2(5, -7));
}

TEST(VectorUtilPolygon, ClipSegmentToConvexPolygon)
{
    float tEnter = 0, tExit = 1;
    ASSERT_TRUE(clipSegmentToConvexPolygon(unitSquare, {-1, 0.5f}, {3, 0.5f}, tEnter, tExit));
    EXPECT_FLOAT_EQ(tEnter, 0.25f);
    EXPECT_FLOAT_EQ(tExit, 0.5f);

    tEnter = 0, tExit = 1;
    EXPECT_FALSE(clipSegmentToConvexPolygon(unitSquare, {-1, 2}, {3, 2}, tEnter, tExit)); // parallel, outside
    tEnter = 0, tExit = 1;
    EXPECT_FALSE(
        clipSegmentToConvexPolygon(unitSquare, {-3, 0.5f}, {-2, 0.5f}, tEnter, tExit)); // stops short
    tEnter = 0, tExit = 1;
    EXPECT_FALSE(clipSegmentToConvexPolygon({}, {0, 0}, {1, 1}, tEnter, tExit));

    const Poly triangle{{0, 0}, {4, 0}, {2, 4}};
    EXPECT_TRUE(segmentIntersectsPolygon(triangle, {-1, 1}, {5, 1})); // both ends outside
    EXPECT_TRUE(segmentIntersectsPolygon(triangle, {2, 1}, {9, 9}));  // one end inside
    EXPECT_FALSE(segmentIntersectsPolygon(triangle, {-1, 3}, {0, 5}));
}

TEST(VectorUtilPolygon, SliceSquareAcrossOppositeEdges)
{
    const auto [first, second] = slicePolygon({{0.5f, -1}, {0.5f, 2}}, unitSquare);
    EXPECT_THAT(first, ElementsAre(vec2(1, 0), vec2(1, 1), vec2(0.5f, 1), vec2(0.5f, 0)));
    EXPECT_THAT(second, ElementsAre(vec2(0, 1), vec2(0, 0), vec2(0.5f, 0), vec2(0.5f, 1)));
}

TEST(VectorUtilPolygon, SliceAlongABentCutKeepsItsInnerPoints)
{
    // Enters through the bottom edge, turns at (0.5, 0.5), leaves through the right edge.
    const auto [first, second] = slicePolygon({{0.5f, -1}, {0.5f, 0.5f}, {2, 0.5f}}, unitSquare);
    EXPECT_THAT(first, ElementsAre(vec2(1, 0), vec2(1, 0.5f), vec2(0.5f, 0.5f), vec2(0.5f, 0)));
    EXPECT_THAT(second, ElementsAre(vec2(1, 1), vec2(0, 1), vec2(0, 0), vec2(0.5f, 0), vec2(0.5f, 0.5f),
                                    vec2(1, 0.5f)));
    // Drawn the other way round, the cut path is walked backwards into the same pieces.
    const auto [rFirst, rSecond] = slicePolygon({{2, 0.5f}, {0.5f, 0.5f}, {0.5f, -1}}, unitSquare);
    EXPECT_EQ(rFirst, first);
    EXPECT_EQ(rSecond, second);
}

TEST(VectorUtilPolygon, SliceThroughACornerCountsItOnce)
{
    // The cut meets the corner (1, 1) on two edges; counted twice it would be three crossings.
    const auto [first, second] = slicePolygon({{0.25f, -0.5f}, {1.25f, 1.5f}}, unitSquare);
    const auto near = [](const Poly& actual, const Poly& expected) {
        return actual.size() == expected.size() &&
               std::equal(actual.begin(), actual.end(), expected.begin(), nearlyEqualVec2);
    };
    EXPECT_TRUE(near(first, {{1, 0}, {1, 1}, {0.5f, 0}}));
    EXPECT_TRUE(near(second, {{1, 1}, {0, 1}, {0, 0}, {0.5f, 0}, {1, 1}}));
    // End points count only where the crossing's denominator is positive: a diagonal through
    // two opposite corners finds only one of them, and the cut fails.
    const auto [a, b] = slicePolygon({{-1, -1}, {2, 2}}, unitSquare);
    EXPECT_THAT(a, IsEmpty());
    EXPECT_THAT(b, IsEmpty());
}

TEST(VectorUtilPolygon, SliceFailures)
{
    const std::vector<Poly> cuts{
        {{0.5f, -1}, {0.5f, 0.5f}},                         // enters, never leaves
        {{0.25f, -1}, {0.25f, 2}, {0.75f, 2}, {0.75f, -1}}, // crosses four times
        {{-1, 0}, {2, 0}},                                  // runs along an edge
        {{0.5f, -1}, {0.5f, 1}, {-1, 1}},                   // crosses, then runs along the top edge
        {{3, 3}, {4, 4}},                                   // misses
        {{0.5f, 0.5f}},                                     // not a line
    };
    for (const Poly& cut : cuts) {
        const auto [first, second] = slicePolygon(cut, unitSquare);
        EXPECT_THAT(first, IsEmpty()) << cut.front().x << "," << cut.front().y;
        EXPECT_THAT(second, IsEmpty());
    }
}

TEST(VectorUtilPolygon, ConvexHullOrderAndTies)
{
    EXPECT_THAT(convexHull({{2, 3}, {2, 3}, {2, 3}}), ElementsAre(vec2(2, 3)));
    EXPECT_THAT(convexHull({{1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 1}, {1, 0}}),
                ElementsAre(vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)));
    // Collinear points on an edge: the farthest is kept.
    EXPECT_THAT(convexHull({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}),
                ElementsAre(vec2(0, 0), vec2(2, 0), vec2(2, 2), vec2(0, 2)));
    EXPECT_THAT(convexHull({}), IsEmpty());
}

TEST(VectorUtilPolygon, ConvexHullEndsOnInputThatWouldCycle)
{
    // The first leftmost point lies inside the left edge: the wrap returns to (0, 0), not to it.
    EXPECT_THAT(convexHull({{0, 0.5f}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                ElementsAre(vec2(0, 0.5f), vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)));
    EXPECT_THAT(convexHull({{0, 1}, {0, 0}, {0, 2}}), ElementsAre(vec2(0, 1), vec2(0, 0), vec2(0, 2)));
    const Poly withNan{{0, 0}, {1, 0}, {NAN, 1}, {1, 1}, {0, NAN}};
    EXPECT_LE(convexHull(withNan).size(), withNan.size());
}

// Integer points give exact orientation tests; the reference keeps every directed pair
// (a, b) that has all points on its left or on the segment between them.
TEST(VectorUtilPolygon, ConvexHullMatchesBruteForce)
{
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> coord(0, 12);
    int compared = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Poly pts(3 + trial % 25);
        for (vec2& p : pts)
            p = vec2(coord(rng), coord(rng));
        const Poly hull = convexHull(pts);

        std::vector<std::pair<vec2, vec2>> edges;
        for (const vec2& a : pts)
            for (const vec2& b : pts) {
                if (a == b) continue;
                const bool ok = std::all_of(pts.begin(), pts.end(), [&](const vec2& q) {
                    const float z = crossVec2(b - a, q - a);
                    const float t = dotVec2(q - a, b - a);
                    return z > 0 || (z == 0 && t >= 0 && t <= dotVec2(b - a, b - a));
                });
                if (ok && std::find(edges.begin(), edges.end(), std::make_pair(a, b)) == edges.end())
                    edges.emplace_back(a, b);
            }

        // Start at the first leftmost point; each step of the result is a reference edge,
        // the last one closing the loop, and every reference corner is visited.
        const vec2 start =
            *std::min_element(pts.begin(), pts.end(), [](vec2 a, vec2 b) { return a.x < b.x; });
        ASSERT_FALSE(hull.empty());
        EXPECT_EQ(hull.front(), start);
        const bool startIsCorner =
            std::any_of(edges.begin(), edges.end(), [&](auto& e) { return e.first == start; });
        if (!startIsCorner || edges.empty())
            continue; // the first point lies inside the left edge or all points coincide
        ASSERT_EQ(hull.size(), edges.size()) << "trial " << trial;
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const auto edge = std::make_pair(hull[i], hull[(i + 1) % hull.size()]);
            EXPECT_NE(std::find(edges.begin(), edges.end(), edge), edges.end())
                << "trial " << trial << " step " << i;
        }
        ++compared;
    }
    EXPECT_GT(compared, 250);
}

TEST(VectorUtilPolygon, IsConvexPolygon)
{
    struct Case {
        Poly poly;
        bool convex;
    };
    const Case cases[] = {
        {unitSquare, true},
        {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},          // clockwise
        {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true},  // collinear points
        {{{0, 0}, {4, 0}, {2, 1}, {4, 4}, {0, 4}}, false}, // notch
        {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},         // bow tie
        {{}, true},
        {{{1, 1}, {2, 2}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isConvexPolygon(c.poly), c.convex) << c.poly.size();
}

TEST(VectorUtilPolygon, PolylineSelfIntersects)
{
    struct Case {
        Poly pts;
        bool crosses;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 1}, {2, 0}, {3, 1}}, false}, // zigzag
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true},  // crosses itself
        {{{0, 0}, {2, 0}, {2, 2}, {1, 0}}, true},  // comes back to touch the first segment
        {{{0, 0}, {1, 0}, {0, 0}}, false},         // folds back on the adjacent segment only
        {{{0, 0}, {1, 0}}, false},
        {{{0, 0}}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(polylineSelfIntersects(c.pts), c.crosses) << c.pts.size();
}

TEST(VectorUtilPolygon, TrianglesOverlapCases)
{
    const vec2 a{0, 0}, b{4, 0}, c{0, 4};
    struct Case {
        vec2 p, q, r;
        bool overlap;
    };
    const Case cases[] = {
        {{1, 1}, {2, 1}, {1, 2}, true},       // inside
        {{-1, -1}, {10, -1}, {-1, 10}, true}, // contains
        {{4, 0}, {6, 0}, {5, 2}, true},       // shares a corner
        {{2, 2}, {4, 4}, {0, 4}, true},       // corner on the hypotenuse
        {{0, -1}, {4, -1}, {2, -3}, false},   // below
        {{3, 3}, {5, 3}, {3, 5}, false},      // beyond the hypotenuse
        {{-1, 1}, {5, 1}, {-1, 2}, true},     // edges cross, no corner inside
    };
    for (const Case& k : cases) {
        EXPECT_EQ(trianglesOverlap(a, b, c, k.p, k.q, k.r), k.overlap) << k.p.x << "," << k.p.y;
        EXPECT_EQ(trianglesOverlap(a, c, b, k.r, k.q, k.p), k.overlap);
        EXPECT_EQ(trianglesOverlap(k.p, k.q, k.r, a, b, c), k.overlap);
    }
    EXPECT_TRUE(trianglesOverlapCCW(a, b, c, {1, 1}, {2, 1}, {1, 2}));
}

// Reference in exact integer arithmetic: two triangles share a point when an edge of one
// meets an edge of the other or a corner of one lies in the other.
TEST(VectorUtilPolygon, TrianglesOverlapMatchesBruteForce)
{
    using I = long long;
    const auto orient = [](vec2 a, vec2 b, vec2 c) {
        const I v = (I(b.x) - I(a.x)) * (I(c.y) - I(a.y)) - (I(b.y) - I(a.y)) * (I(c.x) - I(a.x));
        return (v > 0) - (v < 0);
    };
    const auto onSeg = [](vec2 a, vec2 b, vec2 p) {
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    };
    const auto segsMeet = [&](vec2 a, vec2 b, vec2 c, vec2 d) {
        const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
        if (o1 * o2 < 0 && o3 * o4 < 0) return true;
        return (o1 == 0 && onSeg(a, b, c)) || (o2 == 0 && onSeg(a, b, d)) || (o3 == 0 && onSeg(c, d, a)) ||
               (o4 == 0 && onSeg(c, d, b));
    };
    const auto inTri = [&](const vec2* t, vec2 p) {
        const int s0 = orient(t[0], t[1], p), s1 = orient(t[1], t[2], p), s2 = orient(t[2], t[0], p);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };

    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> coord(-6, 6);
    int overlapping = 0, checked = 0;
    while (checked < 20000) {
        vec2 t1[3], t2[3];
        for (vec2& p : t1)
            p = vec2(coord(rng), coord(rng));
        for (vec2& p : t2)
            p = vec2(coord(rng), coord(rng));
        if (orient(t1[0], t1[1], t1[2]) == 0 || orient(t2[0], t2[1], t2[2]) == 0)
            continue; // degenerate triangles are outside the test's contract
        bool expected = inTri(t1, t2[0]) || inTri(t2, t1[0]);
        for (int i = 0; i < 3 && !expected; ++i)
            for (int j = 0; j < 3 && !expected; ++j)
                expected = segsMeet(t1[i], t1[(i + 1) % 3], t2[j], t2[(j + 1) % 3]);
        ASSERT_EQ(trianglesOverlap(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]), expected)
            << t1[0].x << "," << t1[0].y << " " << t1[1].x << "," << t1[1].y << " " << t1[2].x << ","
            << t1[2].y << " | " << t2[0].x << "," << t2[0].y << " " << t2[1].x << "," << t2[1].y << " "
            << t2[2].x << "," << t2[2].y;
        overlapping += expected;
        ++checked;
    }
    EXPECT_GT(overlapping, 2000);
    EXPECT_LT(overlapping, 18000);
}

TEST(VectorUtilPolygon, PolylineLength)
{
    EXPECT_EQ(polylineLength({}), 0.0f);
    EXPECT_EQ(polylineLength({{1, 1}}), 0.0f);
    EXPECT_EQ(polylineLength({{0, 0}, {3, 4}, {3, 0}}), 9.0f);
}

TEST(FractionFromLineSegments, BracketsByX)
{
    const Poly rising{{0, 5}, {1, 6}, {3, 7}, {4, 8}};
    struct Case {
        float x;
        float fraction;
        int a, b;
    };
    const Case cases[] = {
        {-2, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0, 1}, {2, 0.5f, 1, 2},
        {3, 1, 1, 2},  {4, 1, 2, 3}, {9, 1, 2, 3},
    };
    for (const Case& c : cases) {
        float fraction = -1;
        int a = 99, b = 99;
        EXPECT_TRUE(fractionFromLineSegments({c.x, 123}, rising, fraction, a, b));
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.x;
        EXPECT_EQ(a, c.a) << c.x;
        EXPECT_EQ(b, c.b) << c.x;
    }

    // Unordered points are taken in x order; the ends still report list positions.
    const Poly shuffled{{3, 0}, {0, 0}, {4, 0}, {1, 0}};
    float fraction;
    int a, b;
    fractionFromLineSegments({2, 0}, shuffled, fraction, a, b);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
    fractionFromLineSegments({-1, 0}, shuffled, fraction, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(FractionFromLineSegments, RefusesListsItCannotIndex)
{
    Poly line(1024);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = vec2(static_cast<float>(i), 0);
    float fraction;
    int a, b;
    EXPECT_TRUE(fractionFromLineSegments({1022.5f, 0}, line, fraction, a, b));
    EXPECT_EQ(a, 1022);
    EXPECT_EQ(b, 1023);

    line.emplace_back(1024, 0);
    for (const Poly& refused : {line, Poly{}}) {
        fraction = 7;
        a = b = 7;
        EXPECT_FALSE(fractionFromLineSegments({3, 0}, refused, fraction, a, b));
        EXPECT_EQ(fraction, 0.0f);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
    }
}

} // namespace
