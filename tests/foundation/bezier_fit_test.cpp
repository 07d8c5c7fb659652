/*
 * Exercises polyline simplification, cubic Bezier fitting and two small geometry helpers. A fitted
 * curve is a flat list of key, handle, handle, key, where neighbouring segments share a key, so
 * its size is one more than a multiple of three. Samples that go through fitBezierToSamples come
 * back with keys on whole x values, while fitBezierCurve keeps input points as keys. Closeness is
 * judged by sampling the returned curve densely and comparing with the square root of the error
 * bound.
 */
#include "foundation/bezier_fit.h"
#include "support/point_checks.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace {

using Points = std::vector<glm::vec2>;

glm::vec2 cubicAt(const glm::vec2* c, float t)
{
    const float s = 1 - t;
    return c[0] * (s * s * s) + c[1] * (3 * t * s * s) + c[2] * (3 * t * t * s) + c[3] * (t * t * t);
}

// Distance from p to a key/handle/handle/key curve, by dense sampling.
float distanceToCurve(const Points& curve, const glm::vec2& p)
{
    float best = std::numeric_limits<float>::max();
    // Stepping by three starts each segment on the key that ended the last one. Adding to k
    // instead of subtracting from the size keeps the unsigned comparison right for short lists,
    // which have no segment and leave the result at the float maximum.
    for (size_t k = 0; k + 3 < curve.size(); k += 3)
        for (int i = 0; i <= 400; ++i)
            best = std::min(best, glm::length(cubicAt(&curve[k], i / 400.0f) - p));
    return best;
}

} // namespace

TEST(SimplifyPolyline, KeepsOnlyPointsFartherThanEpsilonFromTheChords)
{
    // In the corner case (2, 3) lies 3 from the chord and is kept; (1, 1.4) is then only about
    // 0.06 from the new chord, under the 0.5 epsilon, and goes.
    const struct {
        const char* name;
        Points in;
        float epsilon;
        Points out;
    } cases[] = {
        {"straight line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.01f, {{0, 0}, {3, 3}}},
        {"corner", {{0, 0}, {1, 1.4f}, {2, 3}, {3, 1.6f}, {4, 0}}, 0.5f, {{0, 0}, {2, 3}, {4, 0}}},
        {"small wobble", {{0, 0}, {1, 0.1f}, {2, 0}}, 0.5f, {{0, 0}, {2, 0}}},
        // Splitting at (2, 1) instead would drop (1, 1).
        {"first of equal maxima", {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 0.5f, {{0, 0}, {1, 1}, {3, 0}}},
        {"one point", {{5, 5}}, 0.1f, {{5, 5}, {5, 5}}},
        {"two points", {{0, 0}, {1, 9}}, 0.1f, {{0, 0}, {1, 9}}},
        // A closed loop has no chord: points are measured from its start instead.
        {"closed loop", {{0, 0}, {1, 0}, {2, 2}, {1, 1}, {0, 0}}, 0.1f, {{0, 0}, {1, 0}, {2, 2}, {0, 0}}},
        {"repeated point", {{1, 1}, {1, 1}, {1, 1}}, 0.0f, {{1, 1}, {1, 1}}},
        {"repeats around a bump",
         {{0, 0}, {0, 0}, {1, 5}, {1, 5}, {2, 0}, {2, 0}},
         0.1f,
         {{0, 0}, {1, 5}, {2, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(simplifyPolyline(c.in, c.epsilon), c.out) << c.name;
    EXPECT_TRUE(simplifyPolyline({}, 0.1f).empty());
}

TEST(FitBezierToSamples, StraightSamplesGiveOneSegmentWithSixthChordHandles)
{
    Points samples;
    for (int f = 0; f <= 30; ++f)
        samples.emplace_back(float(f), 2.0f + 0.5f * f);
    const Points curve = fitBezierToSamples(samples, 0.01f, 0.2);
    ASSERT_EQ(curve.size(), 4u);
    // The chord is (30, 15) and a sixth of it (5, 2.5), so the handles belong at (5, 4.5) and (25,
    // 14.5).
    const glm::vec2 a(0, 2), b(30, 17);
    EXPECT_EQ(curve[0], a);
    EXPECT_EQ(curve[3], b);
    EXPECT_NEAR(glm::length(curve[1] - (a + (b - a) / 6.0f)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(curve[2] - (b - (b - a) / 6.0f)), 0, 1e-4f);
}

TEST(FitBezierToSamples, KeysLandOnWholeFramesAndHandlesStayBetweenThem)
{
    // Two samples: one segment by the two-point rule, keys floored to 10 and 11. The steep
    // chord puts the incoming handle at 11.7, past its key, so it moves to the midpoint 10.5;
    // the outgoing handle (about 10.9) is already between the keys.
    const glm::vec2 a(10.7f, 0), b(11.9f, 100);
    const Points curve = fitBezierToSamples({a, b}, 0.01f, 0.2);
    ASSERT_EQ(curve.size(), 4u);
    const float sixth = glm::length(b - a) / 6.0f;
    const glm::vec2 t = glm::normalize(b - a);
    EXPECT_EQ(curve[0], glm::vec2(10, 0));
    EXPECT_EQ(curve[3], glm::vec2(11, 100));
    // The handle is measured from the unfloored 10.7, giving about 10.9; measured from the floored
    // key it would be 10.2.
    EXPECT_NEAR(curve[1].x, a.x + t.x * sixth, 1e-4f);
    EXPECT_NEAR(curve[1].y, t.y * sixth, 1e-3f);
    EXPECT_EQ(curve[2].x, 10.5f);
    EXPECT_NEAR(curve[2].y, 100 - t.y * sixth, 1e-3f); // values are left alone
}

TEST(FitBezierToSamples, FitsSmoothMotionWithinTheBound)
{
    Points samples;
    for (int f = 0; f <= 96; ++f)
        samples.emplace_back(float(f), 30.0f * std::sin(f * 0.11f) + 0.02f * f * f);
    // The bound is a squared distance: 0.2 allows a gap of about 0.45.
    const double error = 0.2;
    const Points curve = fitBezierToSamples(samples, 0.01f, error);
    // Seven points are two segments, so this motion must have been split at least once.
    ASSERT_GE(curve.size(), 7u);
    ASSERT_EQ(curve.size() % 3, 1u);
    // Keys must strictly increase, and each handle must lie on the inner side of its own key, so
    // that the curve sets out and arrives moving forward in x.
    for (size_t k = 0; k + 3 < curve.size(); k += 3) {
        EXPECT_EQ(curve[k].x, std::floor(curve[k].x));
        EXPECT_LT(curve[k].x, curve[k + 3].x);
        EXPECT_GT(curve[k + 1].x, curve[k].x);
        EXPECT_LT(curve[k + 2].x, curve[k + 3].x);
    }
    // Keys shift by under a frame when floored; that and the bound cover every sample.
    for (const auto& s : samples)
        EXPECT_LT(distanceToCurve(curve, s), std::sqrt(error) + 1.0f) << s.x;
    // Even with two handles per segment the result has to be smaller than the 97 samples it
    // replaces.
    EXPECT_LT(curve.size(), samples.size());
}

TEST(FitBezierCurve, InteriorPointsLieWithinTheSquaredBound)
{
    Points pts;
    for (int i = 0; i <= 40; ++i)
        pts.emplace_back(i * 0.5f, 8.0f * std::sin(i * 0.2f));
    for (double error : {0.2, 0.05, 4.0}) {
        const Points curve = fitBezierCurve(pts, 0, int(pts.size()), error);
        ASSERT_EQ(curve.size() % 3, 1u);
        EXPECT_EQ(curve.front(), pts.front());
        EXPECT_EQ(curve.back(), pts.back());
        // The measured distance is to the nearest of 401 points on each segment, which can only
        // overstate the true distance to the curve; the one percent of slack absorbs that and
        // float rounding.
        for (const auto& p : pts)
            EXPECT_LT(distanceToCurve(curve, p), std::sqrt(error) * 1.01) << error;
    }
    // A sub-range fits just those points.
    const Points part = fitBezierCurve(pts, 10, 21, 0.2);
    // The end index is exclusive: the range 10 to 21 makes pts[20] the last key.
    EXPECT_EQ(part.front(), pts[10]);
    EXPECT_EQ(part.back(), pts[20]);
}

TEST(FitBezierCurve, NewtonRefinementCanSaveASplitAboveABoundOfOne)
{
    // Unevenly spaced samples fit badly on their chord-length parameters; with a bound of 4
    // the refined parameters bring the one cubic within it.
    Points pts;
    // Squaring crowds the samples towards the start: t advances by 1/144 in the first step and by
    // 23/144 in the last.
    for (int i = 0; i <= 12; ++i) {
        const double t = std::pow(i / 12.0, 2.0);
        pts.emplace_back(float(30 * t), float(30 * std::sin(t * 2.5)));
    }
    // A bound of a million accepts the very first fit, so this is the cubic on the unrefined
    // parameters. As both results are one segment, differing handles can come only from refinement
    // and not from a split.
    const Points unrefined = fitBezierCurve(pts, 0, int(pts.size()), 1e6);
    const Points refined = fitBezierCurve(pts, 0, int(pts.size()), 4.0);
    ASSERT_EQ(unrefined.size(), 4u);
    ASSERT_EQ(refined.size(), 4u);
    EXPECT_NE(refined[1], unrefined[1]);
    EXPECT_NE(refined[2], unrefined[2]);
}

TEST(FitBezierCurve, RepeatedPointsFinishWithFiniteKeysInRange)
{
    const Points cases[] = {
        {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {5, 5}, {10, 0}},
        {{3, 3}, {3, 3}, {3, 3}, {3, 3}},
        {{0, 0}, {4, 4}, {4, 4}, {4, 4}, {8, 0}, {8, 0}},
    };
    for (const auto& pts : cases) {
        const Points curve = fitBezierCurve(pts, 0, int(pts.size()), 0.01);
        ASSERT_EQ(curve.size() % 3, 1u);
        EXPECT_TRUE(tvk::test::allFinite(curve));
        EXPECT_EQ(curve.front(), pts.front());
        EXPECT_EQ(curve.back(), pts.back());
        // Only keys are looked up among the input points; handles may lie elsewhere.
        for (size_t k = 0; k < curve.size(); k += 3)
            EXPECT_NE(std::find(pts.begin(), pts.end(), curve[k]), pts.end());
    }
    // No points give no curve, and one point gives a lone key without handles, which still fits
    // the size rule.
    EXPECT_TRUE(fitBezierCurve({}, 0, 0, 0.2).empty());
    EXPECT_EQ(fitBezierCurve({{1, 2}}, 0, 1, 0.2), (Points{{1, 2}}));
}

TEST(FitBezierCurve, RefusesABoundThatIsNotPositive)
{
    const Points samples{{0, 0}, {1, 1}, {2, 0}};
    // NaN compares false with everything, so a check written as error <= 0 would let it through.
    for (double error : {0.0, -1.0, std::nan("")}) {
        try {
            fitBezierToSamples(samples, 0.01f, error);
            ADD_FAILURE() << "accepted " << error;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "error value must be greater than 0.0");
        }
    }
    // An end index of 4 runs past the three samples and must throw rather than be clamped.
    EXPECT_THROW(fitBezierCurve(samples, 0, 4, 0.2), std::out_of_range);
}

TEST(CurveHelpers, SmoothControlPointsAndDistanceToLine)
{
    // With all three points equal both distances are zero, so sharing the tension by distance
    // would divide zero by zero; the point itself is expected instead.
    const auto same = smoothControlPoints({2, 3}, {2, 3}, {2, 3}, 0.5f);
    EXPECT_EQ(same.first, glm::vec2(2, 3));
    EXPECT_EQ(same.second, glm::vec2(2, 3));

    // Distances 1 and 3 split the tension a quarter before, three quarters after.
    const auto cps = smoothControlPoints({0, 0}, {1, 0}, {4, 0}, 0.4f);
    // The tension 0.4 splits into 0.1 and 0.3, each applied to the span of 4 between the outer
    // points, which puts the handles at 0.6 and 2.2.
    EXPECT_NEAR(cps.first.x, 1 - 0.1f * 4, 1e-6f);
    EXPECT_NEAR(cps.second.x, 1 + 0.3f * 4, 1e-6f);

    EXPECT_FLOAT_EQ(distanceToLine({5, 3}, {0, 0}, {10, 0}), 3);
    EXPECT_FLOAT_EQ(distanceToLine({-5, -3}, {0, 0}, {10, 0}), 3); // the line, not the segment
    EXPECT_NEAR(distanceToLine({0, 2}, {0, 0}, {1, 1}), std::sqrt(2.0f), 1e-6f);
}
