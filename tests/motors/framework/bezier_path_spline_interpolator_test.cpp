/*
 * Exercises the keyed bezier curve, whose flat point list runs key, handle, handle, key, so that
 * keys sit at indices divisible by three. rebuildCurve turns the points into one sample per frame,
 * and valueAtStep and update read their values from those samples. A test that writes points
 * directly therefore has to rebuild before it reads values, while after the editing methods the
 * values are read straight away. Edits that can't apply are expected to leave the points as they
 * were, and a straight segment is one with both handles on the midpoint between its keys.
 */
#include "motors/framework/bezier_path_spline_interpolator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Points = std::vector<glm::vec2>;

bezierPathSplineInterpolator curveOf(const Points& points)
{
    bezierPathSplineInterpolator curve(0.0f, 0.0f);
    // Replaces the constructor's single key; the samples don't follow until the rebuild.
    curve.getPoints() = points;
    curve.rebuildCurve();
    return curve;
}

void expectPoints(const Points& actual, const Points& expected)
{
    // A size mismatch ends this helper before the loop can index past the shorter list; the
    // calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "point " << i;
    }
}

// An ease-in-out from 0 to 9 over 30 frames. The handles sit at a third and two thirds of
// the time, so time runs evenly with the parameter s = frame / 30 and the value is
// 9 (3s^2 - 2s^3).
const Points kEased = {{0, 0}, {10, 0}, {20, 9}, {30, 9}};

float easedAt(float frame)
{
    const float s = frame / 30.0f;
    // At frame 6, s is 0.2 and the value is 9 * (0.12 - 0.016) = 0.936, the first number pinned
    // below.
    return 9.0f * (3.0f * s * s - 2.0f * s * s * s);
}

} // namespace

TEST(BezierPathSplineInterpolator, SingleKeyHoldsEverywhere)
{
    bezierPathSplineInterpolator curve(12.0f, 4.0f);
    EXPECT_FALSE(curve.clampEnd);
    EXPECT_EQ(curve.getKeyCount(), 1);
    curve.rebuildCurve();
    // One key spans no frames, so there is nothing to sample and the value comes from the key
    // itself.
    EXPECT_TRUE(curve.getSamples().empty());
    for (float frame : {-50.0f, 0.0f, 12.0f, 500.0f}) {
        EXPECT_EQ(curve.valueAtStep(frame), 4.0f);
    }
}

TEST(BezierPathSplineInterpolator, PinnedValuesOfAnEasedCurve)
{
    bezierPathSplineInterpolator curve = curveOf(kEased);
    EXPECT_EQ(curve.firstFrame, 0);
    EXPECT_EQ(curve.lastFrame, 30);
    // One sample per frame with both ends included: 0 to 30 gives 31.
    EXPECT_EQ(curve.getSamples().size(), 31u);

    struct Case {
        float frame;
        float expected;
    };
    // A time short of the first whole frame reads the first key without blending: at 0.99 a blend
    // would give about 0.029 instead of 0. Times beyond either end hold the nearest key's value.
    for (Case c : {Case{6, 0.936f}, Case{10, 2.333333f}, Case{15, 4.5f}, Case{24, 8.064f},
                   // Between frames the value blends the two frame samples linearly.
                   Case{7.5f, 0.5f * (easedAt(7) + easedAt(8))}, Case{0.99f, 0.0f}, Case{30, 9.0f},
                   Case{31.5f, 9.0f}, Case{-3, 0.0f}}) {
        EXPECT_NEAR(curve.valueAtStep(c.frame), c.expected, 1e-4f) << "frame " << c.frame;
    }
}

TEST(BezierPathSplineInterpolator, SteppingFrameByFrameFollowsTheKeys)
{
    bezierPathSplineInterpolator curve = curveOf(kEased);
    curve.setTime(4.0f);
    // setTime takes a frame and stores it as hundredths, so frame 4 is t = 0.04.
    EXPECT_FLOAT_EQ(curve.t, 0.04f);
    for (int frame = 4; frame <= 40; ++frame) {
        curve.update();
        // The update for a frame reports that frame before stepping on, and from the last key at
        // 30 the value holds at 9.
        const float expected = frame >= 30 ? 9.0f : easedAt(float(frame));
        ASSERT_NEAR(curve.value, expected, 1e-3f) << "frame " << frame;
    }
    EXPECT_GT(curve.t, 0.4f) << "key curves run on past t = 1";
}

TEST(BezierPathSplineInterpolator, StraightSegmentIsLinearBetweenFrames)
{
    bezierPathSplineInterpolator curve = curveOf({{0, 0}, {5, 5}, {5, 5}, {10, 10}});
    EXPECT_NEAR(curve.valueAtStep(5.0f), 5.0f, 1e-5f);
    EXPECT_NEAR(curve.valueAtStep(1.5f), 1.5f, 1e-5f);
    // Even on a straight line the part before frame 1 stays at the first key, while 1.5 above does
    // blend.
    for (float frame : {0.0f, 0.5f, 0.999f}) {
        EXPECT_EQ(curve.valueAtStep(frame), 0.0f);
    }
    for (float frame : {10.0f, 10.5f, 64.0f}) {
        EXPECT_NEAR(curve.valueAtStep(frame), 10.0f, 1e-5f);
    }
}

TEST(BezierPathSplineInterpolator, AddKeyBuildsStraightSegments)
{
    bezierPathSplineInterpolator curve(10.0f, 2.0f);
    curve.addKey(0.0f, 0.0f);
    // Both new handles land on the midpoint of the keys: (0 + 10) / 2 = 5 and (0 + 2) / 2 = 1.
    expectPoints(curve.getPoints(), {{0, 0}, {5, 1}, {5, 1}, {10, 2}});
    curve.addKey(20.0f, 6.0f);
    expectPoints(curve.getPoints(), {{0, 0}, {5, 1}, {5, 1}, {10, 2}, {15, 4}, {15, 4}, {20, 6}});

    // A key inside a curved segment leaves both halves straight.
    bezierPathSplineInterpolator eased = curveOf(kEased);
    eased.addKey(12.0f, 7.0f);
    // The old handles at 10 and 20 are gone; the new ones are the midpoints (6, 3.5) and (21, 8).
    expectPoints(eased.getPoints(), {{0, 0}, {6, 3.5f}, {6, 3.5f}, {12, 7}, {21, 8}, {21, 8}, {30, 9}});
    EXPECT_NEAR(eased.valueAtStep(6.0f), 3.5f, 1e-4f);
    EXPECT_EQ(eased.lastFrame, 30);

    // A key at the time of one already there keys that one instead of adding a twin.
    eased.addKey(12.0f, 1.0f);
    EXPECT_EQ(eased.getKeyCount(), 3);
    EXPECT_EQ(eased.getPoint(3).y, 1.0f);
    // So does one at the time of a curve's only key.
    bezierPathSplineInterpolator single(4.0f, 2.0f);
    single.addKey(4.0f, 5.0f);
    expectPoints(single.getPoints(), {{4, 5}});
}

TEST(BezierPathSplineInterpolator, SetKeyMatchesWithinAThousandth)
{
    bezierPathSplineInterpolator curve = curveOf({{0, 0}, {5, 0}, {5, 0}, {10, 0}});
    // Off by 0.0005, so the existing key takes the value but keeps its time of 10. The 10.002
    // below is too far off and becomes a key of its own.
    curve.setKey(10.0005f, 4.0f);
    EXPECT_EQ(curve.getKeyCount(), 2);
    EXPECT_EQ(curve.getPoint(3), glm::vec2(10, 4));
    // The straight segment stays straight around the changed key.
    EXPECT_EQ(curve.getPoint(1), glm::vec2(5, 2));
    EXPECT_EQ(curve.getPoint(2), glm::vec2(5, 2));
    EXPECT_NEAR(curve.valueAtStep(5.0f), 2.0f, 1e-4f);

    curve.setKey(10.002f, 4.0f);
    EXPECT_EQ(curve.getKeyCount(), 3);

    // A curved segment keeps its handles.
    bezierPathSplineInterpolator eased = curveOf(kEased);
    eased.setKey(30.0f, 12.0f);
    // The handle at 20 keeps its 9 although the key beside it moved to 12.
    expectPoints(eased.getPoints(), {{0, 0}, {10, 0}, {20, 9}, {30, 12}});
}

TEST(BezierPathSplineInterpolator, KeyCurrentValueAtFrame)
{
    bezierPathSplineInterpolator curve = curveOf(kEased);
    curve.keyCurrentValueAtFrame(15.0f);
    // The new key takes the value the curve already had at frame 15, the middle of the ease, which
    // is 4.5.
    EXPECT_EQ(curve.getKeyCount(), 3);
    EXPECT_NEAR(curve.getPoint(3).y, 4.5f, 1e-4f);
}

TEST(BezierPathSplineInterpolator, RemoveKey)
{
    bezierPathSplineInterpolator single(0.0f, 1.0f);
    // The last remaining key can't be removed, so this call never empties the curve.
    EXPECT_FALSE(single.removeKey(0, true));

    bezierPathSplineInterpolator two = curveOf(kEased);
    // The flag tells what the index counts: keys when true, points when false. Point 3 is the
    // second key, and its segment's two handles go with it.
    EXPECT_TRUE(two.removeKey(3, false));
    expectPoints(two.getPoints(), {{0, 0}});
    EXPECT_TRUE(two.getSamples().empty());
    EXPECT_EQ(two.valueAtStep(20.0f), 0.0f);

    const Points three = {{0, 0}, {2, 8}, {4, 8}, {10, 4}, {14, 0}, {16, 0}, {20, 2}};
    bezierPathSplineInterpolator inner = curveOf(three);
    EXPECT_FALSE(inner.removeKey(2, false)) << "a handle is not a key";
    // Counted in keys, the three keys are 0 to 2, so 3 is out of range although point 3 exists.
    EXPECT_FALSE(inner.removeKey(3, true));
    EXPECT_FALSE(inner.removeKey(-1, true));
    EXPECT_TRUE(inner.removeKey(1, true));
    // The neighbours of the removed key are joined by a straight segment with its handles at (10,
    // 1).
    expectPoints(inner.getPoints(), {{0, 0}, {10, 1}, {10, 1}, {20, 2}});
    EXPECT_NEAR(inner.valueAtStep(15.0f), 1.5f, 1e-4f);

    bezierPathSplineInterpolator ends = curveOf(three);
    EXPECT_TRUE(ends.removeKey(0, true));
    // Indices shift after the first removal: point 3 is now the key at 20, not the one at 10.
    EXPECT_TRUE(ends.removeKey(3, false));
    expectPoints(ends.getPoints(), {{10, 4}});
}

TEST(BezierPathSplineInterpolator, SegmentShapes)
{
    bezierPathSplineInterpolator curve =
        curveOf({{0, 0}, {2, 8}, {4, 8}, {10, 4}, {14, 0}, {16, 0}, {20, 2}});
    // The second argument picks the side of the key: 1 is the segment before it and -1 the one
    // after. The makeSegment calls use a flag for the same choice, with true for the segment
    // before.
    EXPECT_FALSE(curve.isSegmentLinear(3, 1));
    curve.makeSegmentLinear(3, true);
    EXPECT_EQ(curve.getPoint(1), glm::vec2(5, 2));
    EXPECT_EQ(curve.getPoint(2), glm::vec2(5, 2));
    EXPECT_TRUE(curve.isSegmentLinear(3, 1));
    EXPECT_FALSE(curve.isSegmentLinear(3, -1));

    curve.makeSegmentEased(3, false);
    // Eased handles share the middle time 15, but each keeps the value of its own key, 4 and 2,
    // which flattens the curve at both ends.
    EXPECT_EQ(curve.getPoint(4), glm::vec2(15, 4));
    EXPECT_EQ(curve.getPoint(5), glm::vec2(15, 2));

    // Out of range, on a handle, or with no neighbour there: nothing.
    const Points before = curve.getPoints();
    curve.makeSegmentLinear(0, true);
    curve.makeSegmentLinear(6, false);
    curve.makeSegmentEased(4, false);
    curve.makeSegmentEased(9, true);
    // Point 0 has no segment before it, so there is nothing to straighten.
    curve.straightenSegment(0, 1);
    EXPECT_EQ(curve.getPoints(), before);
}

TEST(BezierPathSplineInterpolator, MovePointKeepsHandlesBetweenNeighbours)
{
    bezierPathSplineInterpolator curve = curveOf({{0, 0}, {3, 1}, {6, 2}, {9, 3}});
    // The time stops at the next point, 6, while the value still takes the full step from 1 to 2.
    curve.movePointBy(1, 10.0f, 1.0f);
    EXPECT_EQ(curve.getPoint(1), glm::vec2(6, 2));
    curve.movePointBy(2, -10.0f, 0.0f);
    EXPECT_EQ(curve.getPoint(2), glm::vec2(6, 2)) << "held at the previous point";
    curve.movePointBy(3, 5.0f, -1.0f);
    EXPECT_EQ(curve.getPoint(3), glm::vec2(9, 2)) << "a key moves in value only";
    // Index 4 is one past the last point and is ignored.
    curve.movePointBy(4, 1.0f, 1.0f);
    EXPECT_EQ(curve.getPoints().size(), 4u);
}

TEST(BezierPathSplineInterpolator, FixHandleTimes)
{
    bezierPathSplineInterpolator curve =
        curveOf({{0, 0}, {-2, 1}, {12, 2}, {10, 3}, {16, 3}, {13, 3}, {20, 3}});
    curve.fixHandleTimes();
    // The handle times -2 and 12 lie outside their keys at 0 and 10, so both go to the middle.
    EXPECT_EQ(curve.getPoint(1).x, 5.0f);
    EXPECT_EQ(curve.getPoint(2).x, 5.0f);
    // Crossed handles: the first goes to the middle, then the second, now below it, too.
    EXPECT_EQ(curve.getPoint(4).x, 15.0f);
    EXPECT_EQ(curve.getPoint(5).x, 15.0f);
    EXPECT_EQ(curve.getPoint(1).y, 1.0f) << "values stay";
    EXPECT_FALSE(curve.getSamples().empty());
}

TEST(BezierPathSplineInterpolator, CropToRangeKeepsTheCurveValues)
{
    bezierPathSplineInterpolator curve = curveOf(kEased);
    // A range of a single frame is refused.
    EXPECT_FALSE(curve.cropToRange(5.0f, 6.0f, false));
    bezierPathSplineInterpolator empty(0.0f, 0.0f);
    empty.clear();
    EXPECT_FALSE(empty.cropToRange(0.0f, 10.0f, false));

    // Read before the crop, which replaces the samples these values come from.
    const float at6 = curve.valueAtStep(6.0f);
    const float at24 = curve.valueAtStep(24.0f);
    ASSERT_TRUE(curve.cropToRange(6.0f, 24.0f, true));
    // With the flag set the cropped piece is moved to start at 0, so frames 6 to 24 become 0 to
    // 18.
    EXPECT_EQ(curve.getPoint(0), glm::vec2(0, at6));
    EXPECT_NEAR(curve.getPoints().back().x, 18.0f, 1e-5f);
    EXPECT_NEAR(curve.getPoints().back().y, at24, 1e-5f);
    EXPECT_EQ(curve.getKeyCount(), 2);
    EXPECT_EQ(curve.firstFrame, 0);
}

TEST(BezierPathSplineInterpolator, BlendLoopEnds)
{
    bezierPathSplineInterpolator single(0.0f, 1.0f);
    EXPECT_FALSE(single.blendLoopEnds(0.0f, 10.0f));

    bezierPathSplineInterpolator curve =
        curveOf({{0, 0}, {4, 6}, {8, 6}, {12, 4}, {16, 2}, {20, 2}, {24, 10}});
    ASSERT_TRUE(curve.blendLoopEnds(0.0f, 24.0f));
    // Both ends meet at the mean of their values, (0 + 10) / 2 = 5, so the loop closes without a
    // jump.
    EXPECT_EQ(curve.getPoint(0).y, 5.0f);
    EXPECT_EQ(curve.getPoints().back().y, 5.0f);
    // The two end segments are straightened around the changed keys, which drops their old
    // handles.
    EXPECT_TRUE(curve.isSegmentLinear(0, -1));
    EXPECT_TRUE(curve.isSegmentLinear(6, 1));
    EXPECT_NEAR(curve.valueAtStep(24.0f), 5.0f, 1e-5f);
}

TEST(BezierPathSplineInterpolator, InsertCurvePastesAndHolds)
{
    bezierPathSplineInterpolator target =
        curveOf({{0, 0}, {3, 1}, {7, 1}, {10, 1}, {13, 1}, {17, 1}, {20, 5}});
    const bezierPathSplineInterpolator source = curveOf({{0, 2}, {1, 3}, {3, 3}, {4, 4}});
    // Pastes at time 8 a block 6 frames long. The source covers 8 to 12, and its last value 4 is
    // held up to 14. The target's key at 10 falls inside the block and is dropped, and straight
    // segments join the block to the keys at 0 and 20.
    ASSERT_TRUE(target.insertCurve(source, 6, 8.0f));
    expectPoints(target.getPoints(), {{0, 0},
                                      {4, 1},
                                      {4, 1},
                                      {8, 2},
                                      {9, 3},
                                      {11, 3},
                                      {12, 4},
                                      {13, 4},
                                      {13, 4},
                                      {14, 4},
                                      {17, 4.5f},
                                      {17, 4.5f},
                                      {20, 5}});
    EXPECT_FALSE(target.hasKeyAtTime(10.0f));
    EXPECT_NEAR(target.valueAtStep(14.0f), 4.0f, 1e-4f);

    // Without a hold the pasted block ends with the source; an empty source changes nothing.
    bezierPathSplineInterpolator plain = curveOf({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    ASSERT_TRUE(plain.insertCurve(source, 0, 0.0f));
    // The pasted start replaces the key at 0, and the straight join from (4, 4) to (30, 0) has its
    // handles at (17, 2).
    expectPoints(plain.getPoints(), {{0, 2}, {1, 3}, {3, 3}, {4, 4}, {17, 2}, {17, 2}, {30, 0}});
    bezierPathSplineInterpolator emptied(0.0f, 0.0f);
    emptied.clear();
    EXPECT_FALSE(plain.insertCurve(emptied, 3, 2.0f));
}

TEST(BezierPathSplineInterpolator, ValueEdits)
{
    const Points points = {{0, 2}, {5, 4}, {10, 6}, {20, 8}};
    bezierPathSplineInterpolator curve = curveOf(points);
    // Handles count as much as keys: (2 + 4 + 6 + 8) / 4 = 5.
    EXPECT_FLOAT_EQ(curve.averageValue(0, 3), 5.0f);
    // An index outside the list gives 0, not an average over the part that exists.
    EXPECT_EQ(curve.averageValue(-1, 2), 0.0f);
    EXPECT_EQ(curve.averageValue(0, 4), 0.0f);

    // Scales by 2 about the value 4: the 4 stays and 6 becomes 4 + 2 * (6 - 4) = 8.
    curve.scaleValues(1, 2, 2.0f, 4.0f);
    EXPECT_EQ(curve.getPoint(1).y, 4.0f);
    EXPECT_EQ(curve.getPoint(2).y, 8.0f);

    // Ramped in time: nothing at the first point, the full scaling at the last.
    bezierPathSplineInterpolator ramp = curveOf(points);
    ramp.rampScaleValues(0, 3, false, 0.0f, 0.0f);
    EXPECT_EQ(ramp.getPoint(0).y, 2.0f);
    // Time 10 is halfway through 0 to 20, so half of the scaling to 0 applies and 6 becomes 3.
    EXPECT_FLOAT_EQ(ramp.getPoint(2).y, 3.0f);
    EXPECT_EQ(ramp.getPoint(3).y, 0.0f);
    bezierPathSplineInterpolator fromEnd = curveOf(points);
    fromEnd.rampScaleValues(0, 3, true, 0.0f, 0.0f);
    EXPECT_EQ(fromEnd.getPoint(0).y, 0.0f);
    EXPECT_EQ(fromEnd.getPoint(3).y, 8.0f);

    // A range with no duration has no ramp.
    bezierPathSplineInterpolator flat = curveOf({{0, 2}, {0, 4}, {10, 6}, {20, 8}});
    // Both points lie at time 0, so a ramp would have to divide by a zero duration; the values
    // stay instead.
    flat.rampScaleValues(0, 1, false, 0.0f, 0.0f);
    EXPECT_EQ(flat.getPoint(1).y, 4.0f);
}

TEST(BezierPathSplineInterpolator, HoldBeforeKey)
{
    bezierPathSplineInterpolator curve = curveOf({{0, 0}, {3, 5}, {7, 5}, {10, 8}});
    curve.addHoldBeforeKey(3, true);
    // The new key sits one frame before the key at 10 and repeats the previous key's value 0, so
    // the whole change to 8 happens in the last frame.
    expectPoints(curve.getPoints(), {{0, 0}, {4.5f, 0}, {4.5f, 0}, {9, 0}, {9.5f, 4}, {9.5f, 4}, {10, 8}});
    EXPECT_NEAR(curve.valueAtStep(6.0f), 0.0f, 1e-5f);

    bezierPathSplineInterpolator close = curveOf({{0, 0}, {0.3f, 0}, {0.6f, 1}, {1, 1}});
    // The keys are one frame apart, so a hold key would land on the earlier one; the count stays
    // at two.
    close.addHoldBeforeKey(0, false);
    EXPECT_EQ(close.getKeyCount(), 2);
}

TEST(BezierPathSplineInterpolator, KeyQueries)
{
    bezierPathSplineInterpolator curve =
        curveOf({{0, 0}, {3, 1}, {7, 1}, {10, 2}, {13, 1}, {17, 1}, {20, 3}});
    EXPECT_EQ(curve.getKeyCount(), 3);
    EXPECT_EQ(curve.getKeyPointIndices(), (std::vector<int>{0, 3, 6}));
    // This match is much tighter than the thousandth that setKey allows.
    EXPECT_EQ(curve.findKeyPointAtTime(10.00004f), 3);
    EXPECT_EQ(curve.findKeyPointAtTime(10.0001f), -1);
    EXPECT_EQ(curve.findKeyPointAtTime(7.0f), -1) << "handles are no keys";
    // Unlike the key search, this one finds handles too. It gives 0 where no point lies, which
    // can't be told from a point whose value is 0.
    EXPECT_EQ(curve.getPointValueAtTime(7.0f), 1.0f);
    EXPECT_EQ(curve.getPointValueAtTime(8.0f), 0.0f);
    // The selection may be unsorted; just the key indices in it, 3 and 6, set the range. With
    // handles alone the result is (0, 0).
    EXPECT_EQ(curve.selectionKeyRange({5, 6, 1, 3}), std::make_pair(3, 6));
    EXPECT_EQ(curve.selectionKeyRange({1, 2}), std::make_pair(0, 0));
    EXPECT_TRUE(bezierPathSplineInterpolator::containsOnlyHandles({1, 4}));
    EXPECT_FALSE(bezierPathSplineInterpolator::containsOnlyHandles({1, 6}));
    EXPECT_TRUE(curve.isTimeOrdered());

    // Looks outward from the range for the keys that enclose it. From 12 to 15 these are 10 and
    // 20; 25 has no key after it, so the search fails with zeros.
    EXPECT_EQ(curve.keyTimesAround(5, 15), std::make_tuple(true, 0.0f, 20.0f));
    EXPECT_EQ(curve.keyTimesAround(12, 15), std::make_tuple(true, 10.0f, 20.0f));
    EXPECT_EQ(curve.keyTimesAround(5, 25), std::make_tuple(false, 0.0f, 0.0f));

    // Puts a handle before its key at 10: the order check covers handles as well as keys.
    curve.getPoint(4).x = 2.0f;
    EXPECT_FALSE(curve.isTimeOrdered());
}

TEST(BezierPathSplineInterpolator, CopyAndReset)
{
    bezierPathSplineInterpolator source = curveOf(kEased);
    bezierPathSplineInterpolator copy(5.0f, 5.0f);
    copy.copyFrom(source);
    EXPECT_EQ(copy.getPoints(), source.getPoints());
    // No rebuild was called on the copy, so its frame range and samples must come along with the
    // points.
    EXPECT_EQ(copy.lastFrame, 30);
    EXPECT_EQ(copy.valueAtStep(15.0f), source.valueAtStep(15.0f));

    copy.resetToSingleKey(3.0f, 7.0f);
    expectPoints(copy.getPoints(), {{3, 7}});
    EXPECT_TRUE(copy.getSamples().empty());
    EXPECT_EQ(copy.valueAtStep(20.0f), 7.0f);
}

TEST(BezierPathSplineInterpolator, EmptiedCurveIsStillSafe)
{
    bezierPathSplineInterpolator curve = curveOf(kEased);
    curve.clear();
    EXPECT_EQ(curve.getKeyCount(), 0);
    EXPECT_FALSE(curve.isTimeOrdered());
    EXPECT_EQ(curve.valueAtStep(12.0f), 0.0f);
    // Updating without points must write 0 and not read a missing sample.
    curve.update();
    EXPECT_EQ(curve.value, 0.0f);
    EXPECT_FALSE(curve.removeKey(0, true));
    // Setting a key on an emptied curve makes it a single-key curve again, which holds its value
    // at every frame.
    curve.setKey(4.0f, 2.0f);
    EXPECT_EQ(curve.valueAtStep(40.0f), 2.0f);
}
