/*
 * Checks the validation of an outline with optional holes, where borderProblem returns an empty
 * string for an accepted shape and otherwise a message naming the fault. Rings close implicitly
 * from the last point to the first. Two tables fix the messages for hand-made shapes. A slow
 * reference that compares all pairs of edges then judges thousands of random rings, and both must
 * agree on what is accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/border_check.h"

namespace {

using Ring = std::vector<glm::vec2>;

const Ring kSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}};

TEST(BorderCheck, Outlines)
{
    struct Case {
        const char* name;
        Ring ring;
        std::string problem; // empty: accepted
    };
    // The near-repeat cases put the tolerance between gaps of about 0.000005, refused, and
    // 0.00002, accepted. The sliver has distinct corners and no crossing, yet its area is only
    // 5e-13.
    const Case cases[] = {
        {"square", kSquare, ""},
        {"clockwise square", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, ""},
        {"points just over the tolerance apart", {{0, 0}, {1, 0}, {1, 1}, {1, 1.00002f}, {0, 1}}, ""},
        {"concave", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, ""},
        {"two points", {{0, 0}, {1, 0}}, "outline has fewer than 3 points"},
        {"closed by repeating the first point",
         {{0, 0}, {4, 0}, {4, 4}, {0, 0}},
         "outline repeats point 0 at point 3"},
        {"points within the tolerance",
         {{0, 0}, {1, 0}, {1, 1}, {1, 1.000005f}, {0, 1}},
         "outline repeats point 2 at point 3"},
        {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, "outline crosses itself at edges 0 and 2"},
        {"corner touching an edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, "outline crosses itself"},
        {"folding back on itself", {{0, 0}, {4, 0}, {4, 4}, {4, 2}, {0, 4}}, "outline crosses itself"},
        {"all in a line", {{0, 0}, {1, 0}, {2, 0}}, "outline crosses itself"},
        {"sliver", {{0, 0}, {1, 0}, {0.5f, 1e-12f}}, "outline encloses no area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = tvk::borderProblem(c.ring);
        // Searching backwards from position 0 can match only at the start, so a table entry may
        // leave out the edge numbers. Every string starts with the empty one, so acceptance needs
        // its own exact comparison.
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

TEST(BorderCheck, Holes)
{
    const Ring inner{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    struct Case {
        const char* name;
        std::vector<Ring> holes;
        std::string problem;
    };
    // Holes are numbered from 0 without counting the outline. A fault within a hole is reported
    // under that hole's number.
    const Case cases[] = {
        {"two holes", {inner, {{3, 3}, {3.5f, 3}, {3.5f, 3.5f}}}, ""},
        {"hole across the outline", {{{3, 1}, {5, 1}, {5, 2}}}, "hole 0 crosses outline"},
        {"hole sharing an outline point", {{{0, 0}, {1, 1}, {1, 2}}}, "hole 0 touches outline"},
        {"hole outside", {{{5, 5}, {6, 5}, {6, 6}}}, "hole 0 lies outside outline"},
        {"hole inside a hole",
         {inner, {{1.2f, 1.2f}, {1.5f, 1.2f}, {1.5f, 1.5f}}},
         "hole 1 lies inside hole 0"},
        {"holes crossing", {inner, {{1.5f, 1.5f}, {3, 1.5f}, {3, 3}}}, "hole 1 crosses hole 0"},
        {"broken hole", {inner, {{3, 3}, {3.5f, 3.5f}, {3.5f, 3}, {3, 3.5f}}}, "hole 1 crosses itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = tvk::borderProblem(kSquare, c.holes);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

// Every pair of edges and points measured against each other.
bool acceptedByEveryPair(const std::vector<Ring>& rings)
{
    // Twice the signed area of triangle abc: positive with c to the left of ab, zero when the
    // three are in line. On the small integer grid used below doubles hold this exactly, so
    // comparing with zero is reliable.
    auto cross = [](glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    // This is only a bounding box test, so it says that p lies on the segment only once cross has
    // shown the points to be in line.
    auto within = [](glm::dvec2 a, glm::dvec2 b, glm::dvec2 p) {
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    };
    auto touch = [&](glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d) {
        const double o1 = cross(a, b, c), o2 = cross(a, b, d), o3 = cross(c, d, a), o4 = cross(c, d, b);
        // Strictly opposite signs on both sides mean a true crossing; contact at an end point or
        // along a shared line gives a zero and is left to the next test.
        if (o1 * o2 < 0 && o3 * o4 < 0) return true;
        return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
               (o4 == 0 && within(c, d, b));
    };
    auto area = [&](const Ring& r) {
        double twice = 0;
        for (size_t i = 0; i < r.size(); ++i)
            twice += cross({0, 0}, r[i], r[(i + 1) % r.size()]);
        return twice / 2;
    };
    auto inside = [](const Ring& r, glm::dvec2 p) {
        bool in = false;
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const glm::dvec2 a = r[i], b = r[j];
            // Comparing with > at both ends counts a corner at the height of p once rather than
            // twice, and skips level edges, so the division never meets a zero height.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    // On integer points an area is either 0 or at least one half, so the threshold separates flat
    // rings from real ones.
    for (const Ring& r : rings)
        if (r.size() < 3 || std::abs(area(r)) <= 1e-10) return false;
    for (size_t r = 0; r < rings.size(); ++r) {
        for (size_t q = r; q < rings.size(); ++q) {
            const Ring &R = rings[r], &Q = rings[q];
            for (size_t i = 0; i < R.size(); ++i) {
                // Within one ring each pair of edges is taken once, and no edge is compared with
                // itself.
                for (size_t j = q == r ? i + 1 : 0; j < Q.size(); ++j) {
                    const glm::dvec2 a = R[i], b = R[(i + 1) % R.size()], c = Q[j], d = Q[(j + 1) % Q.size()];
                    // Each point starts exactly one edge, so comparing start points finds all
                    // repeated or shared points.
                    if (a == c) return false;
                    const bool follows = q == r && (i + 1) % R.size() == j;
                    const bool precedes = q == r && (j + 1) % Q.size() == i;
                    // Neighbouring edges always meet at a corner, so touch would refuse every
                    // ring. They are refused only when they double back: for (0,0), (4,0), (2,0)
                    // both edges leave the shared corner to the left, and the dot product is 8.
                    if (follows && cross(a, b, d) == 0 && glm::dot(a - b, d - c) > 0) return false;
                    if (precedes && cross(c, d, b) == 0 && glm::dot(c - d, b - a) > 0) return false;
                    if (!follows && !precedes && touch(a, b, c, d)) return false;
                }
            }
        }
    }
    for (size_t h = 1; h < rings.size(); ++h) {
        // By now no two rings touch, so a hole is entirely inside or entirely outside another ring
        // and its first point decides for all of it.
        if (!inside(rings[0], rings[h][0])) return false;
        for (size_t g = 1; g < rings.size(); ++g)
            if (g != h && inside(rings[g], rings[h][0])) return false;
    }
    return true;
}

TEST(BorderCheck, AgreesWithMeasuringEveryPair)
{
    // Small rings on a coarse grid meet each other in every way: shared points, points on edges,
    // edges along edges, crossings, nesting.
    std::mt19937 rng(26);
    std::uniform_int_distribution<int> coord(0, 6), size(3, 7), holeCount(0, 3);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<Ring> rings(1 + holeCount(rng));
        for (size_t r = 0; r < rings.size(); ++r) {
            const int n = r == 0 ? size(rng) : 3;
            for (int i = 0; i < n; ++i)
                rings[r].emplace_back(coord(rng), coord(rng));
        }
        const bool expected = acceptedByEveryPair(rings);
        accepted += expected;
        const std::vector<Ring> holes(rings.begin() + 1, rings.end());
        const std::string problem = tvk::borderProblem(rings[0], holes);
        // Only acceptance is compared, since the reference does not say which fault it found.
        ASSERT_EQ(problem.empty(), expected) << "round " << round << ": " << problem;
    }
    // Guards against a run in which nearly all rings are refused and agreement would prove little
    // about accepted shapes.
    EXPECT_GT(accepted, 100);
}

} // namespace
