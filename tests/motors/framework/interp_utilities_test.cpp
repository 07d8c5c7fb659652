/*
 * Checks the easing shapes against worked values, then the code that fits them to Bezier keys,
 * splices them into a curve and unwraps angle keys. Curves are point lists of the form key,
 * handle, handle, key, so n keys take 3(n - 1) + 1 points, key k sits at index 3k and a valid size
 * leaves 1 when divided by 3. The tests edit points through getPoints() and then call
 * rebuildCurve() before sampling with valueAtStep().
 */
#include "motors/framework/interp_utilities.h"

#include "motors/framework/bezier_path_spline_interpolator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace InterpUtilities;

namespace {

// The arguments after kind are elapsed time, start value, change and duration. Any kind other than
// EASE_IN and EASE_OUT ends up in easeInOut here, whereas buildEasedKeys() samples zeros for a
// kind it does not know.
float ease(const EaseFunction& f, int kind, float t, float b, float c, float d)
{
    switch (kind) {
    case EASE_IN:
        return f.easeIn(t, b, c, d);
    case EASE_OUT:
        return f.easeOut(t, b, c, d);
    default:
        return f.easeInOut(t, b, c, d);
    }
}

// The keys are (0,0), (10,2), (20,8) and (30,1), at indices 0, 3, 6 and 9; the points between them
// are handles.
bezierPathSplineInterpolator fourKeyCurve()
{
    bezierPathSplineInterpolator curve(0.0f, 0.0f);
    curve.getPoints() = {{0, 0},  {3, 2},  {7, 2},  {10, 2}, {13, 2},
                         {17, 8}, {20, 8}, {23, 8}, {27, 1}, {30, 1}};
    curve.rebuildCurve();
    return curve;
}

} // namespace

TEST(EaseFunctions, Shapes)
{
    const EaseCubic cubic;
    const EaseBack back;
    const EaseElastic elastic;
    const EaseBounce bounce;
    struct Case {
        const EaseFunction* f;
        int kind;
        float t, b, c, d;
        float expected;
    };
    // At half time the in and out values of a shape add up to the whole change, as 1.25 + 8.75 =
    // 10 for cubic. Cubic in is 10 * 0.5^3 = 1.25; cubic in-out at 2.5 is halfway through its
    // first half, so 5 * 0.5^3 = 0.625. Back and elastic leave the range between start and end,
    // hence the negative values and those above the change.
    const Case cases[] = {
        {&cubic, EASE_IN, 5, 0, 10, 10, 1.25f},         {&cubic, EASE_OUT, 5, 0, 10, 10, 8.75f},
        {&cubic, EASE_IN_OUT, 5, 0, 10, 10, 5.0f},      {&cubic, EASE_IN_OUT, 2.5f, 0, 10, 10, 0.625f},
        {&back, EASE_IN, 5, 0, 10, 10, -0.876975f},     {&back, EASE_OUT, 5, 0, 10, 10, 10.876975f},
        {&back, EASE_IN_OUT, 5, 0, 10, 10, 5.0f},       {&back, EASE_IN_OUT, 2.5f, 0, 10, 10, -0.996818f},
        {&elastic, EASE_IN, 0.5f, 0, 1, 1, -0.015625f}, {&elastic, EASE_OUT, 0.5f, 0, 1, 1, 1.015625f},
        {&bounce, EASE_OUT, 0.5f, 0, 1, 1, 0.765625f},  {&bounce, EASE_IN, 0.5f, 0, 1, 1, 0.234375f},
        {&bounce, EASE_IN_OUT, 2.0f, 1, 2, 4, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ease(*c.f, c.kind, c.t, c.b, c.c, c.d), c.expected, 1e-5f)
            << c.f->getName() << " kind " << c.kind << " t " << c.t;
    }
}

TEST(EaseFunctions, EveryShapeRunsFromStartToEnd)
{
    std::vector<std::unique_ptr<EaseFunction>> list;
    buildEaseFunctionList(list);
    // Stops here on a wrong count, because list[2] is indexed below.
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> names;
    for (const auto& f : list) {
        names.push_back(f->getName());
        for (int kind : {EASE_IN, EASE_OUT, EASE_IN_OUT}) {
            EXPECT_NEAR(ease(*f, kind, 0.0f, 2.0f, 3.0f, 4.0f), 2.0f, 1e-5f) << f->getName();
            // The third argument is a change, not an end value: 2 + 3 = 5.
            EXPECT_NEAR(ease(*f, kind, 4.0f, 2.0f, 3.0f, 4.0f), 5.0f, 1e-5f) << f->getName();
        }
    }
    // The order matters too, since the exact checks below take index 2 to be the elastic shape.
    EXPECT_EQ(names, (std::vector<std::string>{"Cubic", "Back", "Elastic", "Bounce"}));
    // The elastic ends are exact, not merely close.
    EXPECT_EQ(list[2]->easeIn(4.0f, 2.0f, 3.0f, 4.0f), 5.0f);
    EXPECT_EQ(list[2]->easeOut(4.0f, 2.0f, 3.0f, 4.0f), 5.0f);
}

TEST(EasedKeys, FitTheShapeOnWholeFrames)
{
    const EaseElastic elastic;
    // The shape runs from value 2 to 8 over frames 10 to 40, so the easing function sees a change
    // of 6 and a duration of 30.
    const std::vector<glm::vec2> keys =
        buildEasedKeys(elastic, EASE_OUT, {10.0f, 2.0f}, {40.0f, 8.0f}, 100.0f);
    ASSERT_GE(keys.size(), 4u);
    ASSERT_EQ(keys.size() % 3, 1u);
    EXPECT_EQ(keys.front(), glm::vec2(10, 2));
    EXPECT_EQ(keys.back(), glm::vec2(40, 8));
    // Steps by three to visit keys only; handles may lie between frames.
    for (size_t i = 0; i < keys.size(); i += 3) {
        EXPECT_EQ(keys[i].x, std::floor(keys[i].x));
    }

    bezierPathSplineInterpolator fitted(0.0f, 0.0f);
    fitted.getPoints() = keys;
    fitted.rebuildCurve();
    for (int f = 10; f <= 40; ++f) {
        // Within 5 % of the change: the fit floors key times to whole frames.
        EXPECT_NEAR(fitted.valueAtStep(float(f)), elastic.easeOut(float(f - 10), 2.0f, 6.0f, 30.0f), 0.3f)
            << "frame " << f;
    }

    // Less smoothing keeps more keys.
    const auto rough = buildEasedKeys(elastic, EASE_OUT, {10.0f, 2.0f}, {40.0f, 8.0f}, 0.0f);
    // The last argument at 0 gives fewer points than at 100.
    EXPECT_LT(rough.size(), keys.size());

    // An unknown kind samples zeros.
    const auto zeros = buildEasedKeys(elastic, 7, {0.0f, 2.0f}, {10.0f, 8.0f}, 50.0f);
    // The first and last points are checked as well, so the given values 2 and 8 must not show
    // through.
    for (const glm::vec2& p : zeros) {
        EXPECT_EQ(p.y, 0.0f);
    }

    // A stretch that ends before it starts, or that is shorter than one frame (10 to 10.5), yields
    // no keys at all.
    EXPECT_TRUE(buildEasedKeys(elastic, EASE_IN, {10.0f, 0.0f}, {4.0f, 1.0f}, 50.0f).empty());
    EXPECT_TRUE(buildEasedKeys(elastic, EASE_IN, {10.0f, 0.0f}, {10.5f, 1.0f}, 50.0f).empty());
}

TEST(EasedKeys, SpliceKeepsTheCurveAroundTheStretch)
{
    const EaseCubic cubic;
    bezierPathSplineInterpolator curve = fourKeyCurve();
    // A copy, because applyEaseToCurve() changes the curve's own points.
    const std::vector<glm::vec2> before = curve.getPoints();
    // Replaces the middle segment, from the key (10,2) to the key (20,8).
    applyEaseToCurve(cubic, curve, EASE_IN_OUT, before[3], before[6], 50.0f);

    const std::vector<glm::vec2>& after = curve.getPoints();
    ASSERT_EQ(after.size() % 3, 1u);
    ASSERT_GE(after.size(), before.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i], before[i]) << "point " << i;
    }
    EXPECT_EQ(after[3], before[3]);
    // The last three points are the handles and end key of the final segment. Counting from the
    // back finds them however many keys the fit inserted; with the original 10 points, tail is 7
    // and the key at frame 20 is at 6.
    const size_t tail = after.size() - 3;
    EXPECT_EQ(after[tail - 1], before[6]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after[tail + i], before[7 + i]) << "point " << 7 + i;
    }
    // Sampled without a rebuildCurve() here, so the splice itself has to leave the curve ready to
    // read. Frame 15 is halfway: 2 + 6 / 2 = 5.
    EXPECT_NEAR(curve.valueAtStep(15.0f), 5.0f, 0.3f);
    EXPECT_NEAR(curve.valueAtStep(12.0f), cubic.easeInOut(2.0f, 2.0f, 6.0f, 10.0f), 0.3f);
}

TEST(EasedKeys, BackwardStretchChangesNothing)
{
    const EaseBounce bounce;
    bezierPathSplineInterpolator curve = fourKeyCurve();
    const std::vector<glm::vec2> before = curve.getPoints();
    // End and start are swapped, from frame 20 back to 10; the second call below has zero length.
    applyEaseToCurve(bounce, curve, EASE_OUT, before[6], before[3], 50.0f);
    EXPECT_EQ(curve.getPoints(), before);
    applyEaseToCurve(bounce, curve, EASE_OUT, before[3], before[3], 50.0f);
    EXPECT_EQ(curve.getPoints(), before);
}

TEST(AngleUnwrap, EachKeyTakesTheShortestTurnFromTheOneBefore)
{
    struct Case {
        const char* what;
        std::vector<float> keys;
        std::vector<float> expected;
    };
    // Each key moves by whole turns until it is within half a turn of the key before it. In the
    // spin, 340 to 150 is -190, which becomes +170 and gives 510. In the dropped turns, 1090
    // becomes 10 and -700 becomes 20.
    const Case cases[] = {
        {"wrap up", {350, 10}, {350, 370}},
        {"wrap down", {10, 350}, {10, -10}},
        {"a spin over several turns keeps turning",
         {0, 170, 340, 150, 320, 130},
         {0, 170, 340, 510, 680, 850}},
        {"whole turns between keys are dropped", {0, 1090, -700}, {0, 10, 20}},
        {"a half turn is kept", {0, 180}, {0, 180}},
        {"already continuous", {-30, 90, 200}, {-30, 90, 200}},
    };
    for (const Case& c : cases) {
        // Keys 10 frames apart with handles away from the segments' midpoints.
        bezierPathSplineInterpolator curve(0.0f, c.keys[0]);
        // A reference into the curve, so the checks after unwrapAngleKeys() read the changed
        // points.
        std::vector<glm::vec2>& points = curve.getPoints();
        for (size_t k = 1; k < c.keys.size(); ++k) {
            const float t = 10.0f * float(k);
            points.insert(points.end(),
                          {{t - 8, c.keys[k - 1] + 40}, {t - 1, c.keys[k] - 40}, {t, c.keys[k]}});
        }
        curve.rebuildCurve();

        unwrapAngleKeys(curve);
        ASSERT_EQ(points.size(), 3 * (c.expected.size() - 1) + 1) << c.what;
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(points[3 * k], glm::vec2(10.0f * float(k), c.expected[k])) << c.what << ", key " << k;
            // The first key has no segment before it, and 3 * k - 2 would wrap around for an
            // unsigned 0.
            if (k == 0) continue;
            // Both handles land on the midpoint of their segment: between (0,350) and (10,370)
            // that is (5,360).
            const glm::vec2 middle(10.0f * float(k) - 5.0f, (c.expected[k - 1] + c.expected[k]) / 2.0f);
            EXPECT_EQ(points[3 * k - 2], middle) << c.what << ", segment " << k;
            EXPECT_EQ(points[3 * k - 1], middle) << c.what << ", segment " << k;
            // The sampled curve follows the new keys in a straight line.
            EXPECT_NEAR(curve.valueAtStep(10.0f * float(k) - 5.0f), middle.y, 0.01f) << c.what;
        }
    }
}

TEST(AngleUnwrap, ACurveWithoutTwoKeysIsLeftAlone)
{
    // One key at frame 4. Its 725 degrees stay as they are, since there is no earlier key to
    // measure from.
    bezierPathSplineInterpolator single(4.0f, 725.0f);
    unwrapAngleKeys(single);
    EXPECT_EQ(single.getPoints(), std::vector<glm::vec2>{glm::vec2(4.0f, 725.0f)});
    EXPECT_NEAR(single.valueAtStep(4.0f), 725.0f, 1e-4f);

    bezierPathSplineInterpolator empty(0.0f, 0.0f);
    empty.clear();
    unwrapAngleKeys(empty);
    EXPECT_TRUE(empty.getPoints().empty());
}
