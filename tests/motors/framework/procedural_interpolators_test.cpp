/*
 * Steps procedural curves one update at a time and compares the values with sequences worked out
 * by hand. These curves carry state between updates, so the tests also check what reset()
 * restores: most start over, while the gravity curve keeps its velocity. Where targets are drawn
 * at random, the checks cover a fixed stretch before the first draw and then just the bounds.
 */
#include "motors/framework/procedural_interpolators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Values are recorded after each update, so the first entry is the result of one step and not the
// start value. The curve is changed in place: a second run without a reset carries on from the
// first.
std::vector<float> run(basicInterpolator& curve, int updates)
{
    std::vector<float> values;
    for (int i = 0; i < updates; ++i) {
        curve.update();
        values.push_back(curve.value);
    }
    return values;
}

void expectValues(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Stops this helper before the loop could index past the shorter list. The calling test itself
    // goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "update " << i + 1;
    }
}

} // namespace

TEST(ProceduralInterpolators, RulesAndResets)
{
    // Each update covers half of the remaining distance to 10: 0 to 5, then 7.5, then 8.75.
    gradualInterpolator gradual(0.0f, 10.0f, 0.5f);
    expectValues(run(gradual, 3), {5.0f, 7.5f, 8.75f});
    gradual.reset();
    expectValues(run(gradual, 1), {5.0f});

    deltaInterpolator delta(2.0f);
    expectValues(run(delta, 3), {2.0f, 4.0f, 6.0f});
    delta.reset();
    expectValues(run(delta, 1), {2.0f});

    // A step that would pass a limit lands on it and turns round: 0.8 + 0.4 is cut to 1.0, then
    // 0.6 and 0.2 follow, and 0.2 - 0.4 is cut to 0.0 before the climb starts again.
    bounceInterpolator bounce(0.0f, 1.0f, 0.4f);
    expectValues(run(bounce, 7), {0.4f, 0.8f, 1.0f, 0.6f, 0.2f, 0.0f, 0.4f});
    bounce.reset();
    expectValues(run(bounce, 1), {0.4f});

    // The numbers fit a time step of 0.01: a pull of 100 * (1 - 0) adds 1.0 to the velocity,
    // damping by 0.9 leaves 0.9, and the value moves by 0.9 * 0.01 = 0.009.
    springInterpolator spring(0.0f, 1.0f, 100.0f, 0.9f);
    expectValues(run(spring, 1), {0.009f});
    EXPECT_FLOAT_EQ(spring.velocity, 0.9f);
    spring.reset();
    EXPECT_EQ(spring.velocity, 0.0f);
    expectValues(run(spring, 1), {0.009f});
}

TEST(ProceduralInterpolators, GravityBouncesOffTheFloor)
{
    gravityCollideInterpolator fall(0.0f, 0.0f, 0.0f, 10.0f, 0.5f);
    expectValues(run(fall, 1), {0.0f});
    // With the same 0.01 step, 10 * 0.01 gives a speed of 0.1, and the bounce factor 0.5 leaves
    // 0.05.
    EXPECT_FLOAT_EQ(fall.velocity, 0.05f);
    // Reset keeps the motion state.
    fall.reset();
    EXPECT_FLOAT_EQ(fall.velocity, 0.05f);
    EXPECT_EQ(fall.t, 0.0f);
}

TEST(ProceduralInterpolators, SineDecays)
{
    sinInterpolator steady(1.0f, 3.0f, 0.5f, 1.0f, 2.0f);
    EXPECT_FALSE(steady.clampEnd);
    for (int i = 1; i <= 300; ++i) {
        steady.update();
        ASSERT_NEAR(steady.value, std::sin(3.0f * steady.t + 0.5f) + 2.0f, 1e-5f);
    }
    EXPECT_GT(steady.t, 2.9f) << "t runs on without bound";

    sinInterpolator decaying(1.0f, 3.0f, 1.0f, 0.5f, 0.0f);
    for (int i = 1; i <= 4; ++i) {
        decaying.update();
        // The factor starts at 0.5 and is multiplied before the value is computed, so the first
        // update already uses 0.25. That is why the exponent is i + 1.
        EXPECT_FLOAT_EQ(decaying.factor, std::pow(0.5f, float(i + 1)));
        EXPECT_NEAR(decaying.value, std::sin(3.0f * decaying.t + 1.0f) * decaying.factor, 1e-6f);
    }
    decaying.reset();
    EXPECT_EQ(decaying.factor, 0.5f);
}

TEST(ProceduralInterpolators, RandomWandersTowardItsTargets)
{
    // A range of one value never offers a target 20 % away: the tenth draw stays.
    randomInterpolator stuck(3.0f, 3.0f, 0.5f);
    expectValues(run(stuck, 2), {3.0f, 3.0f});

    // A negative speed is stored as its magnitude.
    randomInterpolator curve(0.0f, 10.0f, -0.25f);
    EXPECT_EQ(curve.speed, 0.25f);
    EXPECT_FALSE(curve.isStateless());
    // Value and target are set by hand so that three steps of 0.25 stay short of 3.0. No new
    // target is drawn on the way, which keeps the sequence exact.
    curve.setCurrent(2.0f);
    curve.target = 3.0f;
    expectValues(run(curve, 3), {2.25f, 2.5f, 2.75f});
    for (int i = 0; i < 500; ++i) {
        curve.update();
        ASSERT_GE(curve.value, 0.0f);
        ASSERT_LE(curve.value, 10.0f);
    }
}
