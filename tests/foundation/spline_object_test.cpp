/*
 * Checks a curve evaluated by blending its control points, along with its unit normal and its
 * resampling into evenly spaced parameters. The spline object reads the caller's coordinate arrays
 * at evaluation time, so those arrays have to outlive it and keep their storage. Too many points
 * are reported by the constructor, after which evaluation returns false.
 */
#include "foundation/spline_object.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SplineCase {
    std::vector<float> xs, ys;
    float t;
    float x, y;
};

} // namespace

TEST(SplineObject, EvaluatesByRepeatedBlending)
{
    // For the cubic at 0.5 the weights are 1, 3, 3, 1 over 8: x = (0 + 0 + 3 + 1) / 8 = 0.5 and y
    // = (0 + 3 + 3 + 0) / 8 = 0.75.
    const SplineCase cases[] = {
        {{0, 4}, {0, 8}, 0.25f, 1, 2},                   // a line: a quarter of the way
        {{3}, {-2}, 0.7f, 3, -2},                        // one point is constant
        {{0, 1, 2}, {0, 2, 0}, 0.5f, 1, 1},              // quadratic
        {{0, 0, 1, 1}, {0, 1, 1, 0}, 0.5f, 0.5f, 0.75f}, // cubic
        {{0, 0, 1, 1}, {0, 1, 1, 0}, 0.0f, 0, 0},
        {{0, 0, 1, 1}, {0, 1, 1, 0}, 1.0f, 1, 0},
    };
    for (const auto& c : cases) {
        Spline_Object spline(c.xs.data(), c.ys.data(), int(c.xs.size()));
        // Values that no case expects, so an output left unwritten shows up.
        float x = -9, y = -9;
        EXPECT_TRUE(spline.evaluate(x, y, c.t));
        EXPECT_NEAR(x, c.x, 1e-6f) << c.xs.size() << " points at " << c.t;
        EXPECT_NEAR(y, c.y, 1e-6f) << c.xs.size() << " points at " << c.t;
    }
}

TEST(SplineObject, ReadsCallerArraysAtEachEvaluation)
{
    std::vector<float> xs{0, 2}, ys{0, 0};
    Spline_Object spline(xs.data(), ys.data(), 2);
    float x, y;
    spline.evaluate(x, y, 0.5f);
    EXPECT_FLOAT_EQ(x, 1);
    // Writes in place, so the pointer held by the spline stays valid; the midpoint moves from (0 +
    // 2) / 2 = 1 to (0 + 4) / 2 = 2.
    xs[1] = 4;
    spline.evaluate(x, y, 0.5f);
    EXPECT_FLOAT_EQ(x, 2);
}

TEST(SplineObject, NormalIsUnitAndLeftOfTravel)
{
    std::vector<float> xs{0, 1}, ys{0, 0};
    Spline_Object line(xs.data(), ys.data(), 2);
    // Travel is along +x, so left is +y.
    glm::vec2 n = getSplineNormal(line, 0.3f);
    EXPECT_NEAR(n.x, 0, 1e-6f);
    EXPECT_NEAR(n.y, 1, 1e-6f);

    // A degenerate curve has no direction: the normal stays zero instead of dividing by 0.
    std::vector<float> px{2, 2}, py{5, 5};
    Spline_Object point(px.data(), py.data(), 2);
    n = getSplineNormal(point, 0.3f);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);
}

TEST(SplineObject, RefusesMoreControlPointsThanItsWorkingCopyHolds)
{
    std::vector<float> xs(601), ys(601);
    for (int i = 0; i < 601; ++i) {
        xs[i] = float(i);
        ys[i] = 1.0f;
    }

    // Capturing has to start before construction, because the constructor is what reports. 600
    // points are the most accepted without a report.
    tvk::test::captureReports();
    Spline_Object atLimit(xs.data(), ys.data(), 600);
    EXPECT_EQ(tvk::test::takeReports(), "");
    float x, y;
    EXPECT_TRUE(atLimit.evaluate(x, y, 1.0f));
    EXPECT_NEAR(x, 599, 1e-3f);

    tvk::test::captureReports();
    Spline_Object over(xs.data(), ys.data(), 601);
    EXPECT_EQ(tvk::test::takeReports(),
              "Spline_Object::Spline_Object() - Exceeded MAX_SPLINE_COPY_POINTS! You are sending "
              "in: 601 points!\n");
    // Set to something other than 0 to show that a refused evaluation zeroes both outputs.
    x = y = -1;
    EXPECT_FALSE(over.evaluate(x, y, 0.5f));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    Spline_Object empty(nullptr, nullptr, 0);
    EXPECT_FALSE(empty.evaluate(x, y, 0.5f));
}

TEST(SplineObject, ResamplesEvenlyInTheParameterIncludingBothEnds)
{
    const std::vector<glm::vec2> cubic = {{0, 0}, {0, 3}, {3, 3}, {3, 0}};
    std::vector<glm::vec2> out;
    resampleSpline(out, cubic, 3);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], glm::vec2(0, 0));
    // (p0 + 3h0 + 3h1 + p1) / 8 at the middle.
    EXPECT_NEAR(out[1].x, 1.5f, 1e-6f);
    EXPECT_NEAR(out[1].y, 2.25f, 1e-6f);
    EXPECT_NEAR(out[2].x, 3, 1e-6f);

    // A single sample leaves no interval to divide the parameter range by; it is taken at the
    // start of the curve.
    resampleSpline(out, cubic, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], glm::vec2(0, 0));
    resampleSpline(out, cubic, 0);
    EXPECT_TRUE(out.empty());
}
