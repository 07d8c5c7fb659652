/*
 * Checks the 2D chain solvers, the angle wrapping, the series filters and the bilinear lookup
 * against poses and values worked out by hand. The two-bone solver answers with angles, so a small
 * forward calculation turns them back into an end point, while the FABRIK solver answers with
 * joint positions that are checked directly. Degenerate input such as empty series, coincident
 * joints and zero-length bones must still give finite, defined results. Some calls pass one vector
 * as both input and output and must match the result written to a separate vector.
 */
#include "foundation/chain_solvers.h"
#include "support/point_checks.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

using namespace VectorUtil;

namespace {

using Chain = std::vector<glm::vec2>;
using Series = std::vector<float>;

// The second angle is relative to the first bone, so the second bone points along a1 + a2. Angles
// 0 and 90 degrees with lengths 1 and 1 give (1, 0) + (0, 1) = (1, 1).
glm::vec2 twoBoneEnd(float a1, float a2, float len1, float len2)
{
    return len1 * glm::vec2(std::cos(a1), std::sin(a1)) +
           len2 * glm::vec2(std::cos(a1 + a2), std::sin(a1 + a2));
}

void expectNear(const Series& got, const Series& want, float tol = 1e-5f)
{
    // A size mismatch leaves this helper at once, so the loop cannot index past the end of want;
    // the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

} // namespace

TEST(SimPoint, VelocityComesFromForceDampingAndTheSpeedLimit)
{
    simPoint p(glm::vec2(1, 1));
    p.force = {2, 0};
    p.update(0.5f);
    p.update(0.5f);
    // No damping: each step moves force * dt², never faster.
    EXPECT_EQ(p.pos, glm::vec2(2, 1));
    // Damping is the share of the old velocity that is carried over. At its default nothing is, so
    // the second step gives 2 * 0.5 = 1 again instead of adding up to 2.
    EXPECT_EQ(p.vel, glm::vec2(1, 0));

    p.damping = 0.5f;
    p.update(0.5f); // vel = 1 + 1 * 0.5
    EXPECT_EQ(p.vel, glm::vec2(1.5f, 0));

    simPoint fast;
    fast.force = {0, 300};
    fast.maxSpeed = 10;
    fast.update(0.1f); // force * dt = 30 is cut to 10
    EXPECT_FLOAT_EQ(fast.pos.y, 1.0f);
    EXPECT_EQ(simPoint().maxSpeed, 10000.0f);
}

TEST(SolveTwoBoneIK, ReachableTargetsAreHitWithEitherBend)
{
    const struct {
        float len1, len2;
        glm::vec2 target;
    } cases[] = {{1, 1, {1, 1}}, {2, 1, {-1.5f, 2}}, {3, 2, {0.5f, -4}}, {1, 1, {0, 2}}};
    for (const auto& c : cases) {
        float a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        EXPECT_TRUE(solveTwoBoneIK(a1, a2, true, c.len1, c.len2, c.target));
        EXPECT_TRUE(solveTwoBoneIK(b1, b2, false, c.len1, c.len2, c.target));
        // Passing true picks the non-negative bend. For lengths 1 and 1 and target (1, 1) that is
        // a1 = 0 and a2 = 90 degrees; the other bend is a1 = 90 and a2 = -90 degrees.
        EXPECT_GE(a2, 0);
        EXPECT_FLOAT_EQ(b2, -a2); // the mirror solution
        for (const glm::vec2& end : {twoBoneEnd(a1, a2, c.len1, c.len2), twoBoneEnd(b1, b2, c.len1, c.len2)})
            EXPECT_LT(glm::length(end - c.target), 1e-3f) << c.target.x << "," << c.target.y;
    }
}

TEST(SolveTwoBoneIK, UnreachableAndDegenerateChains)
{
    // The stale 9s show that both angles are written even when the call returns false.
    float a1 = 9, a2 = 9;
    // Too far: the chain straightens towards the target.
    EXPECT_FALSE(solveTwoBoneIK(a1, a2, true, 1, 1, {0, 5}));
    EXPECT_FLOAT_EQ(a2, 0);
    EXPECT_FLOAT_EQ(a1, std::atan2(5.0f, 0.0f));
    // Too close for unequal bones: folded fully back.
    EXPECT_FALSE(solveTwoBoneIK(a1, a2, true, 2, 1, {0.1f, 0}));
    // Bones of 2 and 1 cannot end nearer than 2 - 1 = 1 to the root, and the target is 0.1 away,
    // so the second bone turns back by pi.
    EXPECT_NEAR(a2, 3.14159265f, 1e-5f);

    // A bone of length 0: reachable only at the other bone's length.
    EXPECT_TRUE(solveTwoBoneIK(a1, a2, true, 0, 2, {0, 2}));
    EXPECT_FLOAT_EQ(a1, std::atan2(2.0f, 0.0f));
    EXPECT_EQ(a2, 0);
    // A miss of 0.00001 still counts as reached, while the miss of 0.1 on the next line does not.
    EXPECT_TRUE(solveTwoBoneIK(a1, a2, true, 0, 2, {2.00001f, 0}));
    EXPECT_FALSE(solveTwoBoneIK(a1, a2, true, 0, 2, {2.1f, 0}));
    EXPECT_FALSE(solveTwoBoneIK(a1, a2, true, 0, 0, {0, 0.5f}));
    EXPECT_TRUE(std::isfinite(a1));
}

TEST(SolveFabrik, RefusesChainsOutsideItsSizeLimits)
{
    for (size_t n : {0u, 2u, 101u}) {
        Chain chain(n);
        for (size_t i = 0; i < n; ++i)
            chain[i] = glm::vec2(float(i), 0);
        // The stale joint must go: a refused solve hands back the input chain unchanged.
        Chain out{{7, 7}};
        EXPECT_FALSE(solveFabrik(chain, out, {1, 1})) << n;
        EXPECT_EQ(out, chain);
    }
}

TEST(SolveFabrik, ReachesWhileKeepingRootAndBoneLengths)
{
    const Chain chain{{0, 0}, {1, 0}, {3, 0}, {4, 0}, {6, 0}}; // lengths 1, 2, 1, 2
    const glm::vec2 target(2, 3);
    Chain out;
    ASSERT_TRUE(solveFabrik(chain, out, target));
    ASSERT_EQ(out.size(), chain.size());
    EXPECT_EQ(out[0], chain[0]);
    for (size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_NEAR(glm::length(out[i + 1] - out[i]), glm::length(chain[i + 1] - chain[i]), 1e-4f);
    // FABRIK iterates towards the target, so the end may miss by a little, whereas bone lengths
    // are held to a much tighter 1e-4.
    EXPECT_LT(glm::length(out.back() - target), 0.05f);

    // Solving in place gives the same answer.
    Chain inPlace = chain;
    ASSERT_TRUE(solveFabrik(inPlace, inPlace, target));
    EXPECT_EQ(inPlace, out);
}

TEST(SolveFabrik, OutOfReachLaysTheChainStraightTowardsTheTarget)
{
    const Chain chain{{1, 1}, {1, 2}, {2, 2}, {2, 4}};
    Chain out;
    // The target is 10 from the root but the bones add up to 1 + 1 + 2 = 4, so the joints land 1,
    // 2 and 4 above the root. Unlike solveTwoBoneIK, this still returns true.
    ASSERT_TRUE(solveFabrik(chain, out, {1, 11}));
    const Chain want{{1, 1}, {1, 2}, {1, 3}, {1, 5}};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_LT(glm::length(out[i] - want[i]), 1e-5f) << i;
}

TEST(SolveFabrik, CoincidentJointsGiveFinitePoses)
{
    // A zero distance between joints, or between root and target, has no direction; dividing by it
    // would spread NaN through the pose.
    const struct {
        Chain chain;
        glm::vec2 target;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 0}, {2, 0}}, {1, 1}}, // two joints on top of each other
        {{{0, 0}, {0, 0}, {0, 0}}, {0, 0}},         // a chain of no length at its root
        {{{0, 0}, {0, 0}, {0, 0}}, {3, 0}},         // ... and reaching away
        {{{0, 0}, {1, 0}, {2, 0}}, {0, 0}},         // target on the root
    };
    for (const auto& c : cases) {
        Chain out;
        EXPECT_TRUE(solveFabrik(c.chain, out, c.target));
        EXPECT_TRUE(tvk::test::allFinite(out));
        EXPECT_EQ(out[0], c.chain[0]);
    }
}

TEST(WrapDegrees, WrapsIntoOneTurn)
{
    const std::pair<float, float> cases[] = {{-90, 270}, {720, 0}, {359.5f, 359.5f}, {360, 0},
                                             {-720, 0},  {45, 45}, {-1e-6f, 0},      {725, 5}};
    for (const auto& [in, want] : cases) {
        const float r = wrapDegrees(in);
        EXPECT_NEAR(r, want, 1e-3f) << in;
        EXPECT_GE(r, 0);
        // The upper bound is strict. For -1e-6f, adding 360 in float rounds to exactly 360, so
        // that result has to become 0.
        EXPECT_LT(r, 360);
    }
}

TEST(SeriesFilters, SmoothExponentialKeepsLinesAndCopesWithShortSeries)
{
    Series line(12);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = 3.0f - 0.5f * i;
    Series out;
    EXPECT_EQ(smoothExponential(0.5f, out, line, 3), line.size());
    expectNear(out, line); // symmetric weights, and the ends follow the slope

    const Series bump{0, 0, 0, 8, 0, 0, 0};
    // The last argument counts neighbours on each side, so 1 means a window of three values.
    smoothExponential(0.5f, out, bump, 1);
    EXPECT_NEAR(out[3], 8 * 1.0f / 2.0f, 1e-6f); // weights .5, 1, .5 over a sum of 2
    EXPECT_NEAR(out[2], 8 * 0.5f / 2.0f, 1e-6f);

    Series inPlace = bump;
    smoothExponential(0.5f, inPlace, inPlace, 1);
    EXPECT_EQ(inPlace, out);

    // Shorter than the window: the widest window that fits, never reads past the ends.
    const Series shortSeries{1, 4, 2, 8};
    EXPECT_EQ(smoothExponential(0.7f, out, shortSeries, 5), 4u);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(smoothExponential(0.7f, out, Series{5}, 2), 1u);
    EXPECT_EQ(out, Series{5});
    EXPECT_EQ(smoothExponential(0.7f, out, Series{}, 2), 0u);
}

TEST(SeriesFilters, LowPassBoxAndDecimation)
{
    Series out{1, 2, 3};
    EXPECT_EQ(lowPassFilter(2, 24, out, Series{}), 0u);
    EXPECT_TRUE(out.empty());
    const float dt = 1.0f / 24.0f;
    // The constant has to be 3.14: a fuller pi would move alpha (about 0.3435) by roughly 1e-4,
    // more than the 1e-5 tolerance of expectNear.
    const float alpha = dt / (1.0f / (2.0f * 2.0f * 3.14f) + dt);
    lowPassFilter(2, 24, out, Series{0, 1, 1});
    // The first output equals the first input, and each later one moves the previous output by
    // alpha towards the new value.
    expectNear(out, {0, alpha, alpha + (1 - alpha) * alpha});

    boxFilter(out, Series{7}, 2);
    EXPECT_EQ(out, Series{7});
    boxFilter(out, Series{0, 3, 6, 9}, 1);
    // At the ends only existing neighbours are averaged: (0 + 3) / 2 = 1.5 and (6 + 9) / 2 = 7.5.
    expectNear(out, {1.5f, 3, 6, 7.5f});

    const Series squares{0, 1, 4, 9, 16, 25};
    decimateInterpolate(out, squares, 2); // keys 0, 2, 4 and the last, 5
    // Values between keys lie on a straight line: index 1 is (0 + 4) / 2 = 2 and index 3 is (4 +
    // 16) / 2 = 10.
    expectNear(out, {0, 2, 4, 10, 16, 25});
    decimateInterpolate(out, squares, 4);
    expectNear(out, {0, 4, 8, 12, 16, 25});
    // Steps below 2 leave nothing to interpolate, so the series is copied.
    for (int step : {0, -3, 1}) {
        EXPECT_EQ(decimateInterpolate(out, squares, step), squares.size());
        EXPECT_EQ(out, squares);
    }
    EXPECT_EQ(decimateInterpolate(out, Series{}, 3), 0u);
}

TEST(BilinearInterpolate, CornersCentreAndEmptyCell)
{
    const float q11 = 1, q12 = 2, q21 = 3, q22 = 6;
    EXPECT_FLOAT_EQ(bilinearInterpolate(q11, q12, q21, q22, 0, 0, 2, 4, 0, 0), q11);
    EXPECT_FLOAT_EQ(bilinearInterpolate(q11, q12, q21, q22, 0, 0, 2, 4, 0, 4), q12);
    EXPECT_FLOAT_EQ(bilinearInterpolate(q11, q12, q21, q22, 0, 0, 2, 4, 2, 0), q21);
    EXPECT_FLOAT_EQ(bilinearInterpolate(q11, q12, q21, q22, 0, 0, 2, 4, 2, 4), q22);
    EXPECT_FLOAT_EQ(bilinearInterpolate(q11, q12, q21, q22, 0, 0, 2, 4, 1, 2), 3);
    // The cell has no width, which would mean dividing by x2 - x1 = 0; the first corner value is
    // returned instead.
    EXPECT_FLOAT_EQ(bilinearInterpolate(q11, q12, q21, q22, 1, 0, 1, 4, 1, 2), q11);
}
