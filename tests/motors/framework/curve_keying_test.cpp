/*
 * Checks the edits made to a motor's curves: formulas applied over a range of frames, keys added,
 * removed or made from samples, and a baked bone path handed to a motor as sample lists. The curve
 * tests mostly start from threeKeys(), apply an edit, then compare key frames through keyTimes()
 * and evaluated values through valueAtFrame(), so both the points and the samples derived from
 * them are covered. The bone tests read poses from a cache that their fixture fills, and use a
 * motor that records what it receives.
 */
#include "motors/framework/curve_keying.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/rig_fixture.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "support/report_capture.h"

namespace {

using rigtest::pt;

// Keys at frames 0, 10 and 20 (values 1, 2, 4): points 0..6, handles at frames 3.33, 6.67, ...
bezierPathSplineInterpolator* threeKeys()
{
    // The constructor arguments are the first key, (0, 1). The caller takes over the curve, either
    // in a unique_ptr or by passing it to a set.
    auto* curve = new bezierPathSplineInterpolator(0.0f, 1.0f);
    curve->addKey(10.0f, 2.0f);
    curve->addKey(20.0f, 4.0f);
    curve->rebuildCurve();
    return curve;
}

// Goes through the key indices and so leaves the handles out: for threeKeys() it picks points 0, 3
// and 6 and returns 0, 10 and 20.
std::vector<float> keyTimes(const bezierPathSplineInterpolator& curve)
{
    std::vector<float> times;
    for (int i : curve.getKeyPointIndices()) times.push_back(curve.getPoints()[i].x);
    return times;
}

// valueAt() takes a position scaled by the curve's step, not a frame number, so the frame is
// multiplied first.
float valueAtFrame(bezierPathSplineInterpolator& curve, float frame)
{
    return curve.valueAt(frame * curve.step);
}

TEST(applyExpressionToCurveTest, APlainFormulaRewritesThePointsInTheRangeHandlesIncluded)
{
    bezierPathSplineInterpolator curve(0.0f, 1.0f);
    // The temporary curve is freed at the end of this statement, so the copy has to stand by
    // itself from here on.
    curve.copyFrom(*std::unique_ptr<bezierPathSplineInterpolator>(threeKeys()));
    const std::vector<glm::vec2> before = curve.getPoints();
    std::string error;
    // With a range from frame 5 to 20, the key at 0 and the handle at 3.33 stay, and the first
    // point rewritten is the handle at 6.67.
    ASSERT_TRUE(meshBoneUtil::applyExpressionToCurve("x*2", &curve, 5, 20, false, error, 0.01f, 0.2f));
    EXPECT_EQ(error, "");
    ASSERT_EQ(curve.getPoints().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Only the lower end is tested, because the last point lies at frame 20, which still
        // belongs to the range.
        const bool inRange = before[i].x >= 5.0f;
        EXPECT_EQ(curve.getPoints()[i], glm::vec2(before[i].x, inRange ? before[i].y * 2 : before[i].y)) << i;
    }
    // Rebuilt: the samples follow the new points.
    EXPECT_FLOAT_EQ(valueAtFrame(curve, 20.0f), 8.0f);
    EXPECT_FLOAT_EQ(valueAtFrame(curve, 0.0f), 1.0f);
}

TEST(applyExpressionToCurveTest, ATimeAwareFormulaSamplesRewritesAndRefitsTheRange)
{
    std::unique_ptr<bezierPathSplineInterpolator> curve(threeKeys());
    std::vector<float> doubled;
    // Sampled before the call, which rewrites the curve these values come from.
    for (int f = 0; f <= 20; ++f) doubled.push_back(2.0f * valueAtFrame(*curve, float(f)));
    std::string error;
    ASSERT_TRUE(meshBoneUtil::applyExpressionToCurve("x*2", curve.get(), 0, 20, true, error, 0.01f, 0.2f));
    // The refit may stray by up to the square root of its fitting error.
    for (int f = 0; f <= 20; ++f) EXPECT_NEAR(valueAtFrame(*curve, float(f)), doubled[f], 0.45f) << f;
    EXPECT_FLOAT_EQ(valueAtFrame(*curve, 20.0f), 8.0f);

    // t is the frame: a ramp over frames 4 to 12, one straight segment after the fit.
    ASSERT_TRUE(meshBoneUtil::applyExpressionToCurve("t / 2 + x * 0", curve.get(), 4, 12, true, error, 0.01f, 0.2f));
    // The earlier keys at 0 and 20 are gone: a time-aware formula leaves a curve that spans just
    // the given range. The ramp runs from 2 at frame 4 to 6 at frame 12, so its two ends are
    // enough.
    EXPECT_EQ(keyTimes(*curve), (std::vector<float>{4.0f, 12.0f}));
    for (int f = 4; f <= 12; ++f) EXPECT_NEAR(valueAtFrame(*curve, float(f)), f / 2.0f, 0.05f) << f;

    // A single frame leaves one key.
    ASSERT_TRUE(meshBoneUtil::applyExpressionToCurve("7", curve.get(), 6, 6, true, error, 0.01f, 0.2f));
    EXPECT_EQ(curve->getPoints(), (std::vector<glm::vec2>{{6.0f, 7.0f}}));
}

TEST(applyExpressionToCurveTest, AFailedFormulaLeavesTheCurveAsItWas)
{
    // Plain formulas are evaluated for points and time-aware ones for frames, so an error may
    // first show up partway through. In the "y + 1" case the values below 4 give a number, and the
    // undefined y is reached only at the value 4. In the 'late' case the frames up to 15 give
    // numbers and frame 16 gives a string.
    const struct {
        const char* formula;
        int first, last;
        bool timeAware;
        float fitError;
        const char* message;
    } cases[] = {
        {"x >", 0, 20, false, 0.2f, "unexpected symbol near <eof>"},
        {"x >", 0, 20, true, 0.2f, "unexpected symbol near <eof>"},
        // The last point fails after earlier ones would have been rewritten.
        {"x < 4 and x * 2 or y + 1", 0, 20, false, 0.2f,
         "attempt to perform arithmetic on global 'y' (a nil value)"},
        {"t > 15 and 'late' or x", 0, 20, true, 0.2f, "not a number"},
        {"x / 0", 0, 20, false, 0.2f, "not a finite number"},
        {"t == 3 and nan or x", 0, 20, true, 0.2f, "not a finite number"},
        {"x * 2", 20, 0, true, 0.2f, "the last frame lies before the first, so there is no frame to rewrite"},
        {"x * 2", 0, 20, true, 0.0f, "the fitting error must be greater than 0"},
    };
    for (const auto& c : cases) {
        // Each case gets a new curve, so a change made by one cannot hide in the next.
        std::unique_ptr<bezierPathSplineInterpolator> curve(threeKeys());
        const std::vector<glm::vec2> before = curve->getPoints();
        std::string error;
        EXPECT_FALSE(meshBoneUtil::applyExpressionToCurve(c.formula, curve.get(), c.first, c.last, c.timeAware,
                                                          error, 0.01f, c.fitError))
            << c.formula;
        EXPECT_EQ(error, c.message) << c.formula;
        EXPECT_EQ(curve->getPoints(), before) << c.formula;
        // The points could be intact while the samples had been rebuilt from rejected values, so
        // an evaluated value is checked as well.
        EXPECT_FLOAT_EQ(valueAtFrame(*curve, 20.0f), 4.0f) << c.formula;
    }

    // A plain formula over a reversed range has no point to change, and a curve of another
    // kind is not touched at all.
    std::unique_ptr<bezierPathSplineInterpolator> curve(threeKeys());
    const std::vector<glm::vec2> before = curve->getPoints();
    std::string error;
    // The time-aware form reports a reversed range as an error, but the plain form succeeds with
    // nothing to do.
    EXPECT_TRUE(meshBoneUtil::applyExpressionToCurve("x * 2", curve.get(), 20, 0, false, error, 0.01f, 0.2f));
    EXPECT_EQ(curve->getPoints(), before);
    constantInterpolator constant(3.0f);
    // The formula does not even parse, yet the call returns true, so for this kind of curve it
    // plays no part in the result.
    EXPECT_TRUE(meshBoneUtil::applyExpressionToCurve("x >", &constant, 0, 20, true, error, 0.01f, 0.2f));
    EXPECT_EQ(constant.constant, 3.0f);
}

// A motor's curves: two key curves and a constant.
class motorCurvesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        motor.setInterpolator("a", threeKeys());
        auto* b = new bezierPathSplineInterpolator(0.0f, 5.0f);
        b->addKey(10.0f, 6.0f);
        b->rebuildCurve();
        motor.setInterpolator("b", b);
        motor.setInterpolator("c", new constantInterpolator(9.0f));
    }

    // The cast is unchecked, so this may be used for "a" and "b" only; "c" holds a
    // constantInterpolator.
    bezierPathSplineInterpolator& curve(const char* name)
    {
        return *static_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    }

    interpolatorManager motor;
};

TEST_F(motorCurvesTest, KeyingEverythingKeysEachKeyCurveWithItsOwnValue)
{
    // Both values are read before keying, since the new keys must keep the shape the curves had at
    // frame 5.
    const float a5 = valueAtFrame(curve("a"), 5.0f);
    const float b5 = valueAtFrame(curve("b"), 5.0f);
    meshBoneUtil::keyAllCurvesAtFrame(5.0f, motor);
    EXPECT_EQ(keyTimes(curve("a")), (std::vector<float>{0.0f, 5.0f, 10.0f, 20.0f}));
    EXPECT_EQ(keyTimes(curve("b")), (std::vector<float>{0.0f, 5.0f, 10.0f}));
    EXPECT_NEAR(valueAtFrame(curve("a"), 5.0f), a5, 1e-4f);
    EXPECT_NEAR(valueAtFrame(curve("b"), 5.0f), b5, 1e-4f);
    EXPECT_EQ(static_cast<constantInterpolator*>(motor.getInterpolator("c"))->constant, 9.0f);
}

TEST_F(motorCurvesTest, RemovingKeysTakesWholeFramesOfTheRangeAndLeavesALastKey)
{
    // 9.7 to 10.2 covers frame 10 once truncated.
    meshBoneUtil::removeKeysInRange(9.7f, 10.2f, motor);
    // Truncation gives frames 9 and 10, and both curves have a key at 10.
    EXPECT_EQ(keyTimes(curve("a")), (std::vector<float>{0.0f, 20.0f}));
    EXPECT_EQ(keyTimes(curve("b")), (std::vector<float>{0.0f}));
    EXPECT_FLOAT_EQ(valueAtFrame(curve("a"), 20.0f), 4.0f);

    meshBoneUtil::removeKeysInRange(0.0f, 20.0f, motor);
    // The range covers both remaining keys, but a curve must not become empty, so one stays. Which
    // of the two it is, is left open here.
    EXPECT_EQ(curve("a").getPoints().size(), 1u);
    EXPECT_EQ(curve("b").getPoints(), (std::vector<glm::vec2>{{0.0f, 5.0f}}));
}

TEST_F(motorCurvesTest, SamplesKeyTheNamedCurveOnly)
{
    // The first sample lies 0.0005 after the key at frame 10. It must change that key's value from
    // 6 to 8 and not put a second key beside it, while the sample at 15 adds a new key.
    meshBoneUtil::setCurveKeysFromSamples(motor, "b", {{10.0005f, 8.0f}, {15.0f, 7.0f}});
    EXPECT_EQ(keyTimes(curve("b")), (std::vector<float>{0.0f, 10.0f, 15.0f}));
    EXPECT_FLOAT_EQ(valueAtFrame(curve("b"), 10.0f), 8.0f);
    EXPECT_FLOAT_EQ(valueAtFrame(curve("b"), 15.0f), 7.0f);
    EXPECT_EQ(keyTimes(curve("a")), (std::vector<float>{0.0f, 10.0f, 20.0f}));

    tvk::test::captureReports();
    // A curve of another kind and a name that is not in the set are both reported and otherwise
    // ignored.
    meshBoneUtil::setCurveKeysFromSamples(motor, "c", {{1.0f, 1.0f}});
    meshBoneUtil::setCurveKeysFromSamples(motor, "missing", {{1.0f, 1.0f}});
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(out.find("c is no key curve"), std::string::npos) << out;
    EXPECT_NE(out.find("missing is no key curve"), std::string::npos) << out;
}

// Takes every sample list it is given.
class sampleTakingMotor : public meshBonesMotor {
public:
    explicit sampleTakingMotor(bool accepts) : accepts(accepts) {}
    bool acceptsKeySamples() const override { return accepts; }
    void setKeysFromSamples(const std::vector<glm::vec2>& x, const std::vector<glm::vec2>& y) override
    {
        // Copied, so the test can compare the lists after the call has returned.
        xSamples = x;
        ySamples = y;
        ++calls;
    }

    bool accepts;
    int calls = 0;
    std::vector<glm::vec2> xSamples, ySamples;
};

// The tracked bone, baked over frames 0 to 2: from (f, 0), pointing up, then left at frame 2.
class trackBoneTest : public ::testing::Test {
protected:
    // The same bone is moved for every frame and its pose stored, so the cache ends up with a
    // different pose for each of the three frames.
    void SetUp() override
    {
        cache.initFrameRange(0, 2);
        for (int f = 0; f <= 2; ++f) {
            bone->setWorldStartPt(pt(float(f), 0));
            // At frame 2 the end is at (-1, 0), three units left of the start at (2, 0); in the
            // earlier frames the bone is two units long.
            bone->setWorldEndPt(f < 2 ? pt(float(f), 2) : pt(float(f) - 3, 0));
            cache.storeFrame(f, {{"arm", bone}});
        }
    }

    // Declared before owner, whose initializer uses it: members are initialized in the order of
    // their declaration.
    meshBone* bone = new meshBone("arm", pt(0, 0), pt(0, 2), glm::mat4(1.0f));
    rigtest::boneTree owner{bone};
    meshBoneCacheManager cache;
};

TEST_F(trackBoneTest, SamplesFollowTheBoneStartPlusTheOffsetTurnedWithTheBoneOnRequest)
{
    sampleTakingMotor motor(true);
    // Each sample pairs a frame with a coordinate. At frame 1 the start (1, 0) plus (1, 0.5) gives
    // x 2 and y 0.5. The last argument is false, so the bone's turn at frame 2 does not affect the
    // offset.
    meshBoneUtil::trackBoneIntoMotor(1.0f, 0.5f, motor, *bone, cache, 0, 2, false);
    EXPECT_EQ(motor.xSamples, (std::vector<glm::vec2>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(motor.ySamples, (std::vector<glm::vec2>{{0, 0.5f}, {1, 0.5f}, {2, 0.5f}}));

    // In bone space, (1, 0) lies one unit along the bone from its start.
    meshBoneUtil::trackBoneIntoMotor(1.0f, 0.0f, motor, *bone, cache, 1, 2, true);
    // At frame 1 one unit up from (1, 0) is (1, 1), and at frame 2 one unit left from (2, 0) is
    // (1, 0). The bone's greater length at frame 2 does not stretch the offset.
    EXPECT_EQ(motor.xSamples, (std::vector<glm::vec2>{{1, 1}, {2, 1}}));
    EXPECT_EQ(motor.ySamples, (std::vector<glm::vec2>{{1, 1}, {2, 0}}));
    EXPECT_EQ(motor.calls, 2);
}

TEST_F(trackBoneTest, AReversedRangeHandsTheMotorTwoEmptyListsAndAMotorWithoutSamplesIsLeftAlone)
{
    sampleTakingMotor motor(true);
    // Filled beforehand, so that empty lists afterwards prove the motor was handed new ones.
    motor.xSamples = motor.ySamples = {{9, 9}};
    meshBoneUtil::trackBoneIntoMotor(0.0f, 0.0f, motor, *bone, cache, 2, 1, false);
    EXPECT_EQ(motor.calls, 1);
    EXPECT_TRUE(motor.xSamples.empty());
    EXPECT_TRUE(motor.ySamples.empty());

    sampleTakingMotor refusing(false);
    meshBoneUtil::trackBoneIntoMotor(0.0f, 0.0f, refusing, *bone, cache, 0, 2, false);
    EXPECT_EQ(refusing.calls, 0);
}

} // namespace
