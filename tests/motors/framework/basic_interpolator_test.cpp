/*
 * Steps and samples the simple value curves: linear, constant, random constant, blended spline and
 * stepped integer values. An update first sets value from the time t it stands on and then moves t
 * by 0.01, so a change of t shows in value one call later. The linear curve stops or wraps at t =
 * 1, while the stepped one runs on beyond it.
 */
#include "motors/framework/basic_interpolator.h"

#include <gtest/gtest.h>

TEST(BasicInterpolator, LinearHoldsItsEndOrLoops)
{
    // A hundred float steps of 0.01 fall just short of 1: the 101st passes it.
    linearInterpolator held(0.0f, 10.0f);
    for (int i = 0; i < 101; ++i) {
        held.update();
    }
    EXPECT_FLOAT_EQ(held.t, 1.0f);
    // The call that reached t = 1 still reported the time before it, so the end value needs this
    // further update.
    held.update();
    EXPECT_FLOAT_EQ(held.value, 10.0f);
    held.update();
    EXPECT_FLOAT_EQ(held.value, 10.0f);

    linearInterpolator looped(0.0f, 10.0f);
    looped.loop = true;
    for (int i = 0; i < 101; ++i) {
        looped.update();
    }
    // Looping restarts at exactly 0 and doesn't carry the overshoot over.
    EXPECT_FLOAT_EQ(looped.t, 0.0f);
    looped.update();
    EXPECT_FLOAT_EQ(looped.value, 0.0f);
}

TEST(BasicInterpolator, UpdateReportsTheFrameItStoodOn)
{
    linearInterpolator curve(0.0f, 10.0f);
    curve.setTime(0.5f);
    curve.update();
    EXPECT_FLOAT_EQ(curve.value, 5.0f);
    EXPECT_FLOAT_EQ(curve.t, 0.51f);
    curve.reset();
    EXPECT_EQ(curve.t, 0.0f);
    EXPECT_EQ(curve.value, 0.0f);
}

TEST(BasicInterpolator, ConstantKinds)
{
    constantInterpolator constant(3.5f);
    constant.update();
    EXPECT_FLOAT_EQ(constant.value, 3.5f);
    constant.setValue(-1.0f);
    EXPECT_FLOAT_EQ(constant.valueAt(0.7f), -1.0f);

    // Equal bounds leave one possible value, which makes the random draw predictable.
    randomConstantInterpolator fixedRange(2.0f, 2.0f);
    EXPECT_FLOAT_EQ(fixedRange.getValue(), 2.0f);
    randomConstantInterpolator range(0.0f, 1.0f);
    EXPECT_GE(range.getValue(), 0.0f);
    EXPECT_LE(range.getValue(), 1.0f);
    // valueAt returns the number already drawn and doesn't draw again.
    EXPECT_FLOAT_EQ(range.valueAt(0.3f), range.getValue());
}

TEST(SplineInterpolator, BlendsItsValuesOverUnitTime)
{
    splineInterpolator curve;
    EXPECT_EQ(curve.valueAt(0.5f), 0.0f);
    // The points share time 0, yet they are spread evenly over 0 to 1 in the order added.
    curve.addPoint(0.0f, 2.0f);
    EXPECT_TRUE(curve.samples.empty()) << "one point is no curve yet";
    curve.addPoint(0.0f, 4.0f);
    curve.addPoint(0.0f, 8.0f);
    curve.addPoint(0.0f, 6.0f);
    // Four samples: t = 0.375 is 1.5 samples in.
    EXPECT_FLOAT_EQ(curve.valueAt(-1.0f), 2.0f);
    // Halfway between the second and third values: (4 + 8) / 2 = 6.
    EXPECT_FLOAT_EQ(curve.valueAt(0.375f), 6.0f);
    EXPECT_FLOAT_EQ(curve.valueAt(0.9f), 6.0f);
    EXPECT_FLOAT_EQ(curve.valueAt(1.0f), 6.0f);
    // No rebuild call follows: setPoint has to refresh the samples itself.
    curve.setPoint(3, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(curve.valueAt(1.0f), 0.0f);
}

TEST(FixedValueInterpolator, SteppedLookup)
{
    fixedValueInterpolator curve;
    EXPECT_FALSE(curve.clampEnd);
    EXPECT_EQ(curve.valueAtStep(4.0f), 0.0f) << "empty";
    curve.setValue(0, 5);
    curve.setValue(10, 7);
    struct Case {
        float frame;
        float expected;
    };
    // The frame is rounded before the lookup: 9.6 finds the value at 10, -0.4 goes to 0, and -0.6
    // goes to -1, where no value has begun and the result is 0.
    for (Case c : {Case{3.0f, 5.0f}, Case{9.6f, 7.0f}, Case{-0.4f, 5.0f}, Case{-0.6f, 0.0f},
                   Case{10.4f, 7.0f}, Case{250.0f, 7.0f}}) {
        EXPECT_FLOAT_EQ(curve.valueAtStep(c.frame), c.expected) << "frame " << c.frame;
    }

    // setTime takes a frame, and the curve runs on past t = 1.
    curve.setTime(99.0f);
    curve.update();
    curve.update();
    EXPECT_FLOAT_EQ(curve.value, 7.0f);
    EXPECT_GT(curve.t, 1.0f);
}

TEST(FixedValueInterpolator, EditsAndShifts)
{
    fixedValueInterpolator curve;
    curve.setValue(2, 1);
    curve.setValue(4, 2);
    curve.setValue(6, 3);
    curve.setValue(4, 9);
    EXPECT_TRUE(curve.hasValue(4));
    EXPECT_EQ(curve.getValues().at(4), 9);
    EXPECT_FALSE(curve.removeValue(5));
    EXPECT_TRUE(curve.removeValue(6));

    curve.setValue(6, 3);
    // 2 and 4 move onto 4 and 6; where two land on one frame the later old frame wins,
    // whichever of them moved.
    curve.shiftFramesInRange(2, 4, 2);
    EXPECT_EQ(curve.getValues(), (std::map<int, int>{{4, 1}, {6, 3}}));

    fixedValueInterpolator back;
    back.setValue(1, 10);
    back.setValue(3, 30);
    // Here the moved value wins: 30 comes from old frame 3, later than old frame 1.
    back.shiftFramesInRange(3, 3, -2);
    EXPECT_EQ(back.getValues(), (std::map<int, int>{{1, 30}}));
}
