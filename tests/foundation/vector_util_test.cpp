/*
 * Checks the 2D helpers of VectorUtil with GoogleTest: 3x3 transforms, angles, vector arithmetic,
 * random points, boxes, circles and segments. Many tests are tables of cases run in a loop, with
 * the inputs of a failing case often streamed into its message. Results that come out exactly are
 * compared with EXPECT_EQ, those that pass through sines, roots or rounding mostly with a
 * tolerance. The generator behind fastRandom is state shared by the tests, so the ones that draw
 * from it set the seed first and do not depend on the order they run in.
 */
#include <bit>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "foundation/fast_random.h"
#include "foundation/vector_util.h"

using namespace VectorUtil;
using glm::vec2;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// The tolerance holds per component, so a diagonal error may be slightly longer than tol. Both
// checks are non-fatal, so a failure in x still reports y.
void expectNear(vec2 actual, vec2 expected, float tol = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

TEST(VectorUtilMat3, PreMultipliedTransformsApplyFirst)
{
    float m[9];
    identityMat3(m);
    translateMat3(10.0f, 0.0f, m);
    rotateMat3(90.0f, m);  // turns before the translation
    scaleMat3(2.0f, 3.0f, m); // scales before both
    // (1, 0) is scaled to (2, 0), turned to (0, 2), then moved to (10, 2). Below, (0, 1) goes
    // through (0, 3) and (-3, 0) to (7, 0). The uneven scale and the offset make a wrong order
    // visible.
    expectNear(transformPtMat3({1.0f, 0.0f}, m), {10.0f, 2.0f});
    expectNear(transformPtMat3({0.0f, 1.0f}, m), {7.0f, 0.0f});

    float copy[9];
    copyMat3(copy, m);
    mulMat3(copy, copy, copy); // out may alias the inputs
    float expected[9];
    // The reference product is written to separate storage. A multiply that overwrote an input
    // before reading it would differ from this one, and as both do the same arithmetic they can be
    // compared exactly.
    mulMat3(expected, m, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(copy[i], expected[i]);
}

TEST(VectorUtilMat3, OnlyAnExactZeroAngleIsSkipped)
{
    // The first row is zero and the second is ones, so the smallest rotation shows as a non-zero
    // m[0]. With an identity matrix the change would be lost, because the cosine of such an angle
    // rounds to 1.
    const float start[9] = {0, 0, 0, 1, 1, 1, 0, 0, 1};
    float m[9];
    copyMat3(m, start);
    rotateMat3(0.0f, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], start[i]);
    rotateMat3(1e-20f, m);
    EXPECT_GT(m[0], 0.0f); // sin of the tiny angle times the second row
}

TEST(VectorUtil, SignedAngleBetween)
{
    struct Case { vec2 a, b; float expected; };
    // The angle runs from a to b and is positive counter-clockwise. Lengths do not matter, and
    // opposite vectors give +pi, not -pi.
    const Case cases[] = {
        {{1, 0}, {0, 1}, pi / 2},
        {{1, 0}, {0, -1}, -pi / 2},
        {{2, 0}, {-3, 0}, pi},
        {{1, 0}, {3, 0}, 0.0f},
        {{0, 0}, {1, 0}, pi / 2},     // a zero vector stays zero: dot 0
        {{1, 0}, {0, 0}, pi / 2},
        {{1e-8f, 0}, {1, 0}, pi / 2}, // below the tolerance: not normalised
    };
    for (const Case& c : cases)
        EXPECT_NEAR(signedAngleBetween(c.a, c.b), c.expected, 1e-6f) << c.a.x << "," << c.a.y;
}

TEST(VectorUtil, AnglesAndRotations)
{
    // The result is the second angle minus the first, wrapped to the short way round: -3 - 3 = -6
    // becomes 2 pi - 6, about 0.28. Swapping the arguments flips the sign.
    EXPECT_NEAR(angleDifference(3.0f, -3.0f), 2 * pi - 6.0f, 1e-5f);
    EXPECT_NEAR(angleDifference(-3.0f, 3.0f), 6.0f - 2 * pi, 1e-5f);
    EXPECT_NEAR(getVecAngle({-1, 0}), pi, 1e-6f);
    expectNear(angleToVec2(pi / 2), {0, 1});
    expectNear(rotateVec2({1, 0}, pi / 2), {0, 1}); // counter-clockwise
    // Cosine 0 and sine -1 are a clockwise quarter turn: x = 2 * 0 - 1 * -1 = 1, y = 2 * -1 + 1 *
    // 0 = -2.
    expectNear(rotateVec2CosSin({2, 1}, 0.0f, -1.0f), {1, -2});
    // Exact comparison pins the single-precision conversion factors, so a more precise constant or
    // a detour through double could fail here.
    EXPECT_EQ(degToRad(180.0f), 180.0f * 0.017453292f);
    EXPECT_EQ(radToDeg(1.0f), 57.29578f);

    const vec2 origin{3, 4}, p{5, 7};
    const float a = 0.7f;
    const vec2 local = toLocalFrame(origin, p, a);
    expectNear(fromLocalFrame(local, origin, a), p);
    // In a frame turned by a quarter, the world's y axis is the local x axis, so (0, 1) reads as
    // (1, 0). The round trip above would not notice if both functions turned the wrong way.
    expectNear(toLocalFrame({0, 0}, {0, 1}, pi / 2), {1, 0});

    // The draw is taken once to learn the angle, then the seed is set again so that
    // rotateVec2Random meets the same number. This holds as long as it makes the same
    // fastRandomRange call first.
    setFastRandomSeed(1000);
    const int deg = fastRandomRange(10, 20);
    setFastRandomSeed(1000);
    expectNear(rotateVec2Random({1, 0}, 10, 20), rotateVec2({1, 0}, deg * 0.017453292f));
}

TEST(VectorUtil, VectorArithmetic)
{
    EXPECT_EQ(perpVec2({1, 2}), vec2(-2, 1));
    EXPECT_EQ(mirrorX({1, 2}), vec2(-1, 2));
    EXPECT_EQ(scaleVec2({1, 2}, 3), vec2(3, 6));
    EXPECT_EQ(mulVec2({1, 2}, {3, 4}), vec2(3, 8));
    EXPECT_EQ(dotVec2({1, 2}, {3, 4}), 11.0f);
    EXPECT_EQ(crossVec2({1, 0}, {0, 1}), 1.0f);
    EXPECT_EQ(lengthVec2({3, 4}), 5.0f);
    // These two lines bracket the tolerance: 0.0009 off in both components still counts as equal,
    // 0.002 in one does not.
    EXPECT_TRUE(nearlyEqualVec2({1, 1}, {1.0009f, 0.9991f}));
    EXPECT_FALSE(nearlyEqualVec2({1, 1}, {1.002f, 1}));

    EXPECT_EQ(clampVec2Length({3, 4}, 10), vec2(3, 4));
    expectNear(clampVec2Length({3, 4}, 2.5f), {1.5f, 2});
    // With true the direction is normalised first, (0.6, 0.8) * 10. With false the vector is
    // multiplied as it is, and a zero vector stays zero instead of turning into NaN.
    expectNear(scaledDirection({3, 4}, true, 10), {6, 8});
    EXPECT_EQ(scaledDirection({3, 4}, false, 2), vec2(6, 8));
    EXPECT_EQ(scaledDirection({0, 0}, true, 2), vec2(0, 0));
    expectNear(projectVec2({2, 3}, {5, 0}), {2, 0});
    // The dot product -12 over the length 4 gives -3. The projection is signed, negative when the
    // vectors point apart.
    EXPECT_NEAR(scalarProjection({2, 3}, {0, -4}), -3.0f, 1e-6f);
    // The sign is the reverse of glm::reflect: 2(v·n)n − v = (0, -2) − (1, -1) = (-1, -1), where
    // glm::reflect gives (1, 1).
    expectNear(reflectVec2({1, -1}, {0, 1}), {-1, -1});
    EXPECT_EQ(normalizeVec2({1e-8f, 0}), vec2(1e-8f, 0));
}

TEST(VectorUtil, FastInvSqrtUsesItsOwnMagicConstant)
{
    // Exact single-precision results of the 0x5f3759d5 approximation with one Newton step.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fastInvSqrt(1.0f)), 0x3f7f910eu);
    // Four times the input halves the result exactly, so the mantissa bits match those for 1.0 and
    // the exponent is one lower.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fastInvSqrt(4.0f)), 0x3eff910eu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fastInvSqrt(0.01f)), 0x411fb869u);
    // A negative input has no meaning but must not overflow.
    (void)fastInvSqrt(-2.0f);
}

TEST(VectorUtil, RandomPtInDisc)
{
    const vec2 centre{5, -5};
    setFastRandomSeed(1000);
    for (int i = 0; i < 50; ++i)
        ASSERT_NEAR(lengthVec2(randomPtInDisc(centre, 1, 3.0f) - centre), 3.0f, 1e-5f);

    setFastRandomSeed(99);
    for (int i = 0; i < 200; ++i) {
        const float r = lengthVec2(randomPtInDisc(centre, 4, 2.0f) - centre);
        // Four rings in a radius of 2 lie 0.5 apart, so r / 0.5 has to be a whole number from 1 to
        // 4. Ring 0, the centre itself, is not a valid result.
        const float ring = r / 0.5f;
        ASSERT_NEAR(ring, std::round(ring), 1e-4f) << r;
        ASSERT_GE(std::round(ring), 1.0f);
        ASSERT_LE(std::round(ring), 4.0f);
    }

    // First draw is the direction, second the distance.
    setFastRandomSeed(1000);
    // Declarators are initialised from left to right, so first really is the earlier draw. As two
    // arguments of one call their order would be unspecified.
    const int first = fastRandom(), second = fastRandom();
    setFastRandomSeed(1000);
    // A remainder of 0 gives the innermost ring, 2/7, and a remainder of 6 the full radius, 2.
    const float r = static_cast<float>(second % 7 + 1) / 7.0f * 2.0f;
    const float angle = degToRad(static_cast<float>(first % 360));
    expectNear(randomPtInDisc({0, 0}, 7, 2.0f), rotateVec2({r, 0}, angle));

    setFastRandomSeed(1000);
    EXPECT_EQ(randomPtInDisc(centre, 0, 1.0f), centre);
    EXPECT_EQ(fastRandom(), 3304); // nothing drawn
}

TEST(VectorUtil, InterpolationAndClamping)
{
    EXPECT_EQ(lerpFloat(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ(lerpScalar(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ(lerpVec2({0, 0}, {4, 8}, 0.5f), vec2(2, 4));
    EXPECT_EQ(blendVec2({0, 0}, {4, 8}, 0.25f), vec2(1, 2));
    EXPECT_EQ(midPoint({0, 2}, {4, 8}), vec2(2, 5));
    EXPECT_EQ(averagePoint({{0, 0}, {3, 0}, {0, 6}}), vec2(1, 2));
    // An empty list yields NaN in both components, not the origin, so a caller has to check for it
    // before using the result.
    const vec2 none = averagePoint({});
    EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y));

    struct Case { float v, lo, hi, expected; };
    // In the last two cases the limits are reversed. 5 and -5 both lie below lo = 10 and come back
    // as 10, so here the lower limit wins, unlike in clampVec2 below.
    const Case cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 10, 0, 10}, {-5, 10, 0, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(clampFloat(c.v, c.lo, c.hi), c.expected) << c.v << " " << c.lo << " " << c.hi;
        EXPECT_EQ(clampInt(int(c.v), int(c.lo), int(c.hi)), int(c.expected));
    }
    EXPECT_EQ(clampVec2({-1, 5}, {0, 0}, {2, 2}), vec2(0, 2));
    EXPECT_EQ(clampVec2({5, 5}, {10, 10}, {0, 0}), vec2(0, 0)); // min above max: max applies last
}

TEST(VectorUtilBoxes, BoundsOfPointLists)
{
    const auto [mn, mx] = getMinMaxPts({{1, 5}, {-2, 3}, {4, -1}});
    EXPECT_EQ(mn, vec2(-2, -1));
    EXPECT_EQ(mx, vec2(4, 5));
    const auto [emn, emx] = getMinMaxPts({});
    EXPECT_EQ(emn, vec2(0, 0));
    EXPECT_EQ(emx, vec2(0, 0));

    // The nines show that the rectangle is replaced, not widened: a merge with the old values
    // would leave minX at 9 instead of 10.
    boundingRect rect{9, 9, 9, 9};
    getBoundingRect(rect, {{10, 20}, {12, 15}});
    EXPECT_EQ(rect.minX, 10);
    EXPECT_EQ(rect.minY, 15);
    EXPECT_EQ(rect.maxX, 12);
    EXPECT_EQ(rect.maxY, 20);
    getBoundingRect(rect, {});
    EXPECT_EQ(rect.minX + rect.minY + rect.maxX + rect.maxY, 0.0f);
}

TEST(VectorUtilBoxes, PointTestsIncludeEdges)
{
    EXPECT_TRUE(ptInBox({0, 1}, {0, 0}, {1, 1}));
    EXPECT_FALSE(ptInBox({1.0001f, 0.5f}, {0, 0}, {1, 1}));
    EXPECT_TRUE(ptInBounds({1, 0}, {0, 0}, {1, 1}));
    EXPECT_TRUE(ptInBox3({1, 0, 1}, {0, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(ptInBox3({0.5f, 0.5f, 1.5f}, {0, 0, 0}, {1, 1, 1}));
    // A 4 x 2 box centred on (10, 5) spans 8..12 and 4..6, so (12, 6) is its corner.
    EXPECT_TRUE(ptInCenteredBox(4, 2, {12, 6}, {10, 5}));
    EXPECT_FALSE(ptInCenteredBox(4, 2, {12, 6.1f}, {10, 5}));
}

TEST(VectorUtilBoxes, TouchOverlapAndInside)
{
    // touch counts shared edges and corners, while inside asks for a strictly within b on all four
    // sides. boxesTouch and boxesOverlap are held to the same answers.
    struct Case { vec2 aMin, aMax, bMin, bMax; bool touch, inside; };
    const Case cases[] = {
        {{0, 0}, {1, 1}, {1, 0}, {2, 1}, true, false},       // shared edge
        {{0, 0}, {1, 1}, {1, 1}, {2, 2}, true, false},       // shared corner
        {{0, 0}, {1, 1}, {1.1f, 0}, {2, 1}, false, false},   // apart
        {{1, 1}, {2, 2}, {0, 0}, {3, 3}, true, true},        // strictly inside
        {{0, 1}, {2, 2}, {0, 0}, {3, 3}, true, false},       // inside but on an edge
        {{0, 0}, {3, 3}, {1, 1}, {2, 2}, true, false},       // b inside a
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boxesTouch(c.aMin, c.aMax, c.bMin, c.bMax), c.touch);
        EXPECT_EQ(boxesOverlap(c.aMin, c.aMax, c.bMin, c.bMax), c.touch);
        EXPECT_EQ(boxInsideBox(c.aMin, c.aMax, c.bMin, c.bMax), c.inside);
    }
}

TEST(VectorUtilBoxes, StepBoxClear)
{
    const std::vector<boxRecord> blocker{{{0, 0}, {3, 3}}};
    EXPECT_EQ(stepBoxClear({5, 0}, {5, 10}, blocker, 1.0f), vec2(5, 0)); // hi.x <= lo.x
    EXPECT_EQ(stepBoxClear({0, 0}, {10, 10}, {}, 1.0f), vec2(0, 0));
    // step = hi * 0.2 - lo = (2, 2): blocked at (0,0) and (2,2), clear at (4,4).
    EXPECT_EQ(stepBoxClear({0, 0}, {10, 10}, blocker, 0.2f), vec2(4, 4));
    // Reaching hi.x ends the search even while blocked.
    EXPECT_EQ(stepBoxClear({0, 0}, {1, 10}, {{{-5, -5}, {50, 50}}}, 1.0f), vec2(1, 10));
    // A step that cannot move the box on stops where it is instead of looping.
    EXPECT_EQ(stepBoxClear({1, 1}, {10, 10}, blocker, 0.0f), vec2(1, 1));
    // NaN compares false with everything, so the test for progress must treat it as no movement,
    // and the start has to come back without NaN in it.
    EXPECT_EQ(stepBoxClear({1, 1}, {10, 10}, blocker, NAN), vec2(1, 1));
}

TEST(VectorUtilBoxes, Circles)
{
    EXPECT_TRUE(circlesOverlap({0, 0}, 1, {3, 0}, 2)); // touching
    EXPECT_FALSE(circlesOverlap({0, 0}, 1, {3.01f, 0}, 2));

    // 4 x 2 rectangle centred on the origin, 4 columns: cell 1, centres at x = -1.5..1.5, y = -0.5, 0.5.
    EXPECT_TRUE(circleHitsCellGrid({1.5f, 0.5f}, 0.0f, {0, 0}, 4, 2, 4));
    // A cell counts as a circle of half its size: 0.5 + 0.5 = 1 from the centre at 1.5 just
    // reaches 2.5, and 2.6 is out of reach.
    EXPECT_TRUE(circleHitsCellGrid({2.5f, 0.5f}, 0.5f, {0, 0}, 4, 2, 4));   // reach r + half cell
    EXPECT_FALSE(circleHitsCellGrid({2.6f, 0.5f}, 0.5f, {0, 0}, 4, 2, 4));
    EXPECT_FALSE(circleHitsCellGrid({0, 1.6f}, 0.5f, {0, 0}, 4, 2, 4));     // above the second row
    EXPECT_TRUE(circleHitsCellGrid({0.5f, 0.45f}, 0.0f, {0, 0}, 4, 0.1f, 4)); // at least one row
    EXPECT_FALSE(circleHitsCellGrid({0, 0}, 10.0f, {0, 0}, 4, 2, 0));
    EXPECT_FALSE(circleHitsCellGrid({0, 0}, 10.0f, {0, 0}, 4, 2, -1));
    EXPECT_TRUE(circleHitsCellGrid({0, -1}, 0.5f, {0, 0}, 0, 2, 3)); // zero width: one row at the bottom
}

TEST(VectorUtilSegments, SegmentIntersection)
{
    struct Case { vec2 p1, p2, p3, p4; bool hit; vec2 point; };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {}},  // parallel
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},  // collinear overlap
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}}, // short of the other
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, true, {1, 0}},  // positive denominator: ends count
        {{1, 0}, {1, 1}, {0, 0}, {1, 0}, false, {}},     // negative denominator: ends do not
    };
    for (const Case& c : cases) {
        const auto [hit, point] = segmentIntersection(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(hit, c.hit) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
        // The point has a meaning only with a hit, so it is not compared for a miss.
        if (c.hit)
            expectNear(point, c.point);
    }
}

TEST(VectorUtilSegments, SegmentsIntersect)
{
    struct Case { vec2 p1, q1, p2, q2; bool expected; };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, true},   // shared end
        {{0, 0}, {2, 0}, {1, 0}, {1, 5}, true},   // end on the other's interior
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true},   // collinear overlap
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false},  // collinear apart
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},  // parallel
        {{0, 0}, {1, 1}, {2, 0}, {1.5f, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentsIntersect(c.p1, c.q1, c.p2, c.q2), c.expected) << c.p2.x << "," << c.p2.y;
        // The answer must not depend on the order of the two segments. segmentIntersection above
        // gives no such promise for shared ends, nor does it report collinear overlap.
        EXPECT_EQ(segmentsIntersect(c.p2, c.q2, c.p1, c.q1), c.expected);
    }
}

TEST(VectorUtilSegments, CollinearOverlap)
{
    struct Case { vec2 p, q, a, b; bool expected; };
    const Case cases[] = {
        {{1, 0}, {3, 0}, {0, 0}, {2, 0}, true},
        {{-1, 0}, {3, 0}, {0, 0}, {2, 0}, true},      // covers the whole edge
        {{3, 0}, {4, 0}, {0, 0}, {2, 0}, false},      // on the line, past the edge
        {{2, 0}, {4, 0}, {0, 0}, {2, 0}, true},       // touching at the end
        {{0, 0.001f}, {2, 0.001f}, {0, 0}, {2, 0}, false},
        // Slanted edge where rounding makes |v|² − |projection|² negative for points on it.
        {{0.25f, 1}, {0.75f, 3}, {0, 0}, {1, 4}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsCollinearOverlap(c.p, c.q, c.a, c.b), c.expected) << c.p.x << "," << c.p.y;
}

TEST(VectorUtilSegments, SegmentHitsBounds)
{
    // The box is passed as a list of its minimum and maximum corners.
    const std::vector<vec2> box{{0, 0}, {2, 1}};
    struct Case { vec2 a, b; bool expected; };
    const Case cases[] = {
        {{-1, 0.5f}, {3, 0.5f}, true},
        {{-1, -1}, {3, 3}, true},
        {{-1, 2}, {0.5f, 3}, false},       // above the box where it overlaps in x
        {{3, 0}, {4, 1}, false},           // right of the box
        {{1, -5}, {1.00005f, 5}, true},    // almost vertical: end points' y range
        {{1, 2}, {1.00005f, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentHitsBounds(box, c.a, c.b), c.expected) << c.a.x << "," << c.a.y;
}

TEST(VectorUtilSegments, ClosestPointAndFraction)
{
    vec2 out;
    EXPECT_FLOAT_EQ(closestPtOnSegment({1, 2}, {0, 0}, {4, 0}, out), 2.0f);
    EXPECT_EQ(out, vec2(1, 0));
    EXPECT_FLOAT_EQ(closestPtOnSegment({6, 0}, {0, 0}, {4, 0}, out), 2.0f);
    EXPECT_EQ(out, vec2(4, 0));
    // A segment of zero length has no direction to project on, so its single point is the closest
    // one.
    EXPECT_FLOAT_EQ(closestPtOnSegment({2, 3}, {1, 1}, {1, 1}, out), std::sqrt(5.0f)); // a = b
    EXPECT_EQ(out, vec2(1, 1));
    EXPECT_FLOAT_EQ(closestPtOnSegment({-1, 0}, {0, 0}, {-2, 0}, out), 0.0f);
    EXPECT_EQ(out, vec2(-1, 0));
    EXPECT_FLOAT_EQ(closestPtOnSegment({-1, 1}, {0, 0}, {4, 0}, out), std::sqrt(2.0f));
    EXPECT_EQ(out, vec2(0, 0)); // before a

    // The first argument is the distance to beat. The point is 0.5 from the segment, under 1, and
    // a quarter of the way along it. -1 means no result and cannot be mistaken for a fraction from
    // 0 to 1.
    EXPECT_FLOAT_EQ(segmentFraction(1.0f, {1, 0.5f}, {0, 0}, {4, 0}), 0.25f);
    EXPECT_EQ(segmentFraction(0.5f, {1, 0.5f}, {0, 0}, {4, 0}), -1.0f); // not strictly closer
    EXPECT_EQ(segmentFraction(1.0f, {5, 0}, {0, 0}, {4, 0}), -1.0f);

    const segmentFrameResult f = segmentFrame({0, 0}, {2, 2});
    EXPECT_EQ(f.midPoint, vec2(1, 1));
    EXPECT_NEAR(f.angle, pi / 4, 1e-6f);
    EXPECT_NEAR(f.length, std::sqrt(8.0f), 1e-6f);
}

} // namespace
