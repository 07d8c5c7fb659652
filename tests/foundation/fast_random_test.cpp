/*
 * Pins the exact behaviour of the program-wide generator and its grid helpers, the bouncing value
 * and the piecewise curve. Several random tests seed with 1000 and expect 3304, the first draw
 * after that seed, which also reveals whether a call in between consumed a draw. The bouncing
 * value is stepped through its turns at the limits. The curve needs buildSegments() after its
 * points change and before it is evaluated on 0 to 1.
 */
#include <climits>

#include <gtest/gtest.h>

#include "foundation/fast_random.h"
#include "foundation/piecewise_vec3_curve.h"
#include "foundation/single_bounce_value.h"

namespace {

// The generator is program-wide: every test that draws sets its own seed.
TEST(FastRandom, SequenceFollowsTheLinearCongruence)
{
    setFastRandomSeed(1000);
    EXPECT_EQ(fastRandom(), 3304);
    // The reference starts one step ahead, because the draw above already used 1000 * 214013 +
    // 2531011 = 216544011, whose bits 16 to 30 give 3304.
    std::uint32_t seed = 1000u * 214013u + 2531011u;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 214013u + 2531011u;
        ASSERT_EQ(fastRandom(), static_cast<int>((seed >> 16) & 0x7fff)) << i;
    }
}

TEST(FastRandom, RangesStayInsideAndEmptyRangesDoNotDraw)
{
    setFastRandomSeed(7);
    for (int i = 0; i < 500; ++i) {
        const int v = fastRandomRange(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        const int c = randomIntRange(10, 13);
        ASSERT_GE(c, 10);
        ASSERT_LT(c, 13);
    }
    setFastRandomSeed(1000);
    // An empty or reversed range gives its first argument back.
    EXPECT_EQ(fastRandomRange(5, 5), 5);
    EXPECT_EQ(fastRandomRange(9, 2), 9);
    EXPECT_EQ(fastRandom(), 3304); // the seed did not move
    EXPECT_EQ(randomIntRange(7, 3), 7);
    // A span wider than int still lands inside.
    const int wide = fastRandomRange(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
}

TEST(FastRandom, GridPointsUseTwoDrawsXFirst)
{
    setFastRandomSeed(1000);
    const int r1 = fastRandom();
    const int r2 = fastRandom();
    setFastRandomSeed(1000);
    // Four steps over 10 x 20 make cells of 2.5 x 5. The point is a cell's lower corner, so x is
    // at most 3 * 2.5 = 7.5.
    const glm::vec2 p = fastRandomGridPoint({10.0f, 20.0f}, {0.0f, 0.0f}, 4);
    EXPECT_FLOAT_EQ(p.x, static_cast<float>(r1 % 4) * 2.5f);
    EXPECT_FLOAT_EQ(p.y, static_cast<float>(r2 % 4) * 5.0f);
}

TEST(FastRandom, GridCellPointsAreRowMajorAndClamped)
{
    // Cells are 1 x 2 here: index 5 is column 5 % 4 = 1 and row 5 / 4 = 1, hence (1, 2).
    const glm::vec2 corner{4.0f, 8.0f}, origin{0.0f, 0.0f};
    struct Case { int index; glm::vec2 expected; };
    const Case cases[] = {
        {0, {0.0f, 0.0f}}, {1, {1.0f, 0.0f}}, {5, {1.0f, 2.0f}}, {15, {3.0f, 6.0f}},
        {17, {1.0f, 8.0f}},  // row 4 is clamped onto the top edge
        {-1, {0.0f, 0.0f}},  // negative index clamps onto origin
    };
    for (const Case& c : cases) {
        const glm::vec2 p = gridCellPoint(corner, origin, 4, c.index);
        EXPECT_EQ(p, c.expected) << c.index;
    }
}

TEST(FastRandom, NoGridGivesOriginWithoutDrawing)
{
    setFastRandomSeed(1000);
    for (int n : {0, -3}) {
        EXPECT_EQ(fastRandomGridPoint({5.0f, 5.0f}, {1.0f, 2.0f}, n), glm::vec2(1.0f, 2.0f));
        EXPECT_EQ(gridCellPoint({5.0f, 5.0f}, {1.0f, 2.0f}, n, 7), glm::vec2(1.0f, 2.0f));
    }
    EXPECT_EQ(fastRandom(), 3304);
}

TEST(SingleBounceValue, BouncesBetweenLimits)
{
    singleBounceValue v(0.0f, 1.0f, 0.4f);
    // A step past a limit lands on the limit and turns: 0.8 + 0.4 = 1.2 becomes 1.0, and later 0.2
    // - 0.4 becomes 0.0.
    const float expected[] = {0.4f, 0.8f, 1.0f, 0.6f, 0.2f, 0.0f, 0.4f};
    for (float e : expected) {
        v.step();
        EXPECT_NEAR(v.getValue(), e, 1e-6f);
    }
    EXPECT_TRUE(v.forward);
}

TEST(SingleBounceValue, MirroredLimitsBounceToo)
{
    // start > end: the step moves the value down towards end first when stepSize is negative.
    singleBounceValue v(1.0f, 0.0f, -0.4f);
    const float expected[] = {0.6f, 0.2f, 0.0f, 0.4f, 0.8f, 1.0f, 0.6f};
    for (float e : expected) {
        v.step();
        EXPECT_NEAR(v.getValue(), e, 1e-6f);
    }
}

TEST(SingleBounceValue, NoBounceStopsAtTheLimit)
{
    singleBounceValue v(0.0f, 1.0f, 0.4f);
    v.noBounce = true;
    // Three steps reach the limit; the other three must leave value and direction alone.
    for (int i = 0; i < 6; ++i)
        v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 1.0f);
    EXPECT_TRUE(v.forward);
}

TEST(SingleBounceValue, ResetsAndRangeChange)
{
    singleBounceValue v(2.0f, 5.0f, 1.0f);
    v.resetToEnd();
    EXPECT_FLOAT_EQ(v.getValue(), 5.0f);
    EXPECT_FALSE(v.forward);
    // A new range keeps the current value and the backward direction, so the next step gives 5 - 2
    // = 3.
    v.setRange(0.0f, 10.0f, 2.0f);
    EXPECT_FLOAT_EQ(v.getValue(), 5.0f);
    v.step();
    EXPECT_FLOAT_EQ(v.getValue(), 3.0f);
    EXPECT_FLOAT_EQ(v.resetToStart(), 0.0f);
    EXPECT_TRUE(v.forward);
}

TEST(PiecewiseVec3Curve, EvaluatesBetweenNeighbouringPoints)
{
    piecewiseVec3Curve curve;
    curve.points = {{0, 0, 0}, {1, 2, 3}, {3, 2, 1}};
    curve.buildSegments();
    ASSERT_EQ(curve.segments.size(), 2u);
    EXPECT_EQ(curve.segments.back().second, 1.0f);
    // Each of the two segments covers half the range; 0.75 is the middle of the second, between
    // (1, 2, 3) and (3, 2, 1).
    EXPECT_EQ(curve.evaluateAt(0.75f), glm::vec3(2, 2, 2));
    EXPECT_EQ(curve.evaluateAt(0.0f), glm::vec3(0, 0, 0));
    EXPECT_EQ(curve.evaluateAt(1.0f), glm::vec3(3, 2, 1));
    EXPECT_EQ(curve.evaluateAt(1.5f), glm::vec3(0));
    EXPECT_EQ(curve.evaluateAt(-0.1f), glm::vec3(0));
}

TEST(PiecewiseVec3Curve, LastSegmentEndsAtOneDespiteRounding)
{
    piecewiseVec3Curve curve;
    curve.points.assign(11, glm::vec3(1.0f));
    curve.buildSegments();
    ASSERT_EQ(curve.segments.size(), 10u);
    // Neighbours must share the very same float, or a parameter could fall into a gap between two
    // segments.
    for (std::size_t i = 1; i < curve.segments.size(); ++i)
        EXPECT_EQ(curve.segments[i].first, curve.segments[i - 1].second);
    EXPECT_EQ(curve.segments.back().second, 1.0f);
    EXPECT_EQ(curve.evaluateAt(1.0f), glm::vec3(1.0f));

    // One point makes no segment, and evaluation then gives zero rather than that point.
    curve.points.resize(1);
    curve.buildSegments();
    EXPECT_TRUE(curve.segments.empty());
    EXPECT_EQ(curve.evaluateAt(0.0f), glm::vec3(0));
}

} // namespace
