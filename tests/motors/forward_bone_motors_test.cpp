/*
 * Runs the forward bone motors on keyed FK curves and compares the curves' points before and
 * after. A case keys its bones, hands the cache, manager, bones and frame range to setup, calls
 * run, and then reads the points back from the same curve objects. The two amplifying motors
 * rescale point values in place, while the physics one reads a baked source cache, fills a cache
 * of its own and keys the bones from the result. The source therefore has to be baked over the
 * whole range before a physics run, and a run that can't work must return false with the curves
 * untouched.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "baked_clip_fixture.h"
#include "motors/forward_bone_motors.h"

using bonetest::ramp;
using glm::vec2;
using testing::ElementsAre;

namespace {

// Drops the times and keeps the point order, so handles appear in the result between their keys.
std::vector<float> valuesOf(const std::vector<vec2>& points)
{
    std::vector<float> out;
    for (const vec2& p : points) out.push_back(p.y);
    return out;
}

class forwardMotorTest : public bakedclip::bakedClipTest {
protected:
    // A curve of exactly these points (key, handle, handle, key, ...).
    bezierPathSplineInterpolator* pointsCurve(meshBonesMotor* motor, const char* name, std::vector<vec2> points)
    {
        // The list must not be empty, since its first point seeds the curve before the whole list
        // replaces it. The rebuild is needed because assigning the points directly leaves the
        // sampled values stale.
        auto* curve = new bezierPathSplineInterpolator(points[0].x, points[0].y);
        curve->points = std::move(points);
        curve->rebuildCurve();
        motor->setInterpolator(name, curve);
        return curve;
    }

    void runOn(forwardBoneMotor& motor, const std::vector<meshBone*>& bones, float start, float end)
    {
        motor.setup(&cache, &manager, bones, start, end, 0.0f, 50.0f);
        // A refused run fails here, so an unchanged curve isn't mistaken for a wrong calculation
        // further on.
        EXPECT_TRUE(motor.run());
    }
};

TEST(forwardBoneMotors, TheListHoldsOneOfEachKindWithItsSettings)
{
    // Taken before the extra motor is added below, which would raise the count to four.
    const auto motors = meshBoneUtil::getForwardBoneMotors();
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(motors.size(), 3u);
    struct row {
        const char* name;
        const char* description;
        std::vector<std::string> settings;
        bool bakes;
        int minBones;
    };
    const std::vector<row> want{
        {"Physics Motion", "Enhances motion using Physics-based simulation",
         {"0 Stable End 1", "2 Stiffness 100", "2 Stretch Stiffness 100", "2 Damping 10"}, true, 2},
        {"Amplify Delta Motion", "Amplify or Shrink motion based on velocity",
         {"2 Factor 2", "0 Affect Angle 1", "0 Affect Position 1"}, false, 1},
        {"Amplify Average Motion", "Amplify or Shrink motion based on the average energy state",
         {"2 Factor 2", "2 Blend In 0.1", "0 Affect Angle 1", "0 Affect Position 1"}, false, 1}};
    for (size_t i = 0; i < want.size(); ++i) {
        const forwardBoneMotor& motor = *motors[i];
        EXPECT_EQ(motor.getDisplayName(), want[i].name);
        EXPECT_EQ(motor.getDescription(), want[i].description);
        EXPECT_EQ(motor.bakesCache(), want[i].bakes);
        EXPECT_EQ(motor.getMinBoneCount(), want[i].minBones);
        std::vector<std::string> settings;
        for (const dataExchangeConstant& c : motor.constants) {
            std::ostringstream text;
            // A setting becomes its kind, name and value: kind 0 prints its flag as 0 or 1, other
            // kinds print their number. A Damping of 10 with kind 2 reads "2 Damping 10".
            text << c.kind << " " << c.name << " " << (c.kind == 0 ? float(c.flag) : c.number);
            settings.push_back(text.str());
        }
        EXPECT_EQ(settings, want[i].settings) << want[i].name;
    }

    auto extra = std::make_shared<deltaAmpForwardBoneMotor>();
    meshBoneUtil::addForwardBoneMotor(extra);
    EXPECT_EQ(meshBoneUtil::getForwardBoneMotors().back(), extra);
    // Compares pointers: the list still holds the same motor objects as before and doesn't build
    // new ones for a later call.
    EXPECT_EQ(meshBoneUtil::getForwardBoneMotors().front(), motors.front());
}

TEST_F(forwardMotorTest, DeltaAmplificationScalesTheStepsBetweenPointsInTheRange)
{
    struct row {
        float factor;
        std::vector<float> values;
    };
    // The first value stays and the later ones are summed up again from scaled steps. The steps
    // from 10, 12, 11 are +2 and -1; factor 2 makes them +4 and -2, giving 10, 14, 12, and factor
    // 0 flattens them to 10. The 13 at time 15 lies outside the range and stays.
    for (const row& c : {row{2, {10, 14, 12, 13}}, row{1, {10, 12, 11, 13}}, row{0, {10, 10, 10, 13}}}) {
        manager.deleteAllMotors();
        meshFKMotor* motor = fk(a, {0.0f});
        // A key, two handles and a key; the range holds the first three.
        bezierPathSplineInterpolator* angle = pointsCurve(motor, "angle", {{0, 10}, {5, 12}, {10, 11}, {15, 13}});
        deltaAmpForwardBoneMotor delta;
        // Settings are reached by position, in the order the list test pins: 0 is Factor and 1 is
        // Affect Angle.
        delta.constants[0].number = c.factor;
        runOn(delta, {a}, 0, 10);
        EXPECT_EQ(valuesOf(angle->getPoints()), c.values) << c.factor;
    }

    // Twice in a row compounds; switched off, a curve is left alone.
    meshFKMotor* motor = fk(b, {0.0f});
    bezierPathSplineInterpolator* posX = pointsCurve(motor, "posX", {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    bezierPathSplineInterpolator* angle = pointsCurve(motor, "angle", {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    deltaAmpForwardBoneMotor delta;
    delta.constants[1].flag = false;
    runOn(delta, {b}, 0, 3);
    runOn(delta, {b}, 0, 3);
    // The first run turns 0, 1, 2, 3 into 0, 2, 4, 6 and the second doubles those steps again.
    EXPECT_THAT(valuesOf(posX->getPoints()), ElementsAre(0, 4, 8, 12));
    EXPECT_THAT(valuesOf(angle->getPoints()), ElementsAre(0, 1, 2, 3));
}

TEST_F(forwardMotorTest, AverageAmplificationPushesValuesFromTheirMeanFadingInFromTheStart)
{
    struct row {
        float start;
        float blendIn;
        std::vector<float> values;
    };
    // The values in the range are 0, 10 and 20 with mean 10, so the default factor 2 gives 10 + 2
    // * (0 - 10) = -10, then 10 and 30. The 9 is outside the range and counts neither for the mean
    // nor for the change. With the fade showing, the first point has no weight yet and keeps its
    // 0.
    for (const row& c : {row{0, 0.1f, {-10, 10, 30, 9}},
                         // From a later start the fade-in shows; Blend In is held to 0.1 .. 1.
                         row{10, -3.0f, {0, 10, 30, 9}},
                         row{10, 7.0f, {-10, 10, 30, 9}}}) {
        manager.deleteAllMotors();
        meshFKMotor* motor = fk(a, {0.0f});
        bezierPathSplineInterpolator* angle = pointsCurve(
            motor, "angle", {{c.start, 0}, {c.start + 5, 10}, {c.start + 10, 20}, {c.start + 15, 9}});
        averageAmpForwardBoneMotor average;
        average.constants[1].number = c.blendIn;
        runOn(average, {a}, c.start, c.start + 10);
        const std::vector<float> got = valuesOf(angle->getPoints());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.values[i], 1e-4f) << c.start << " " << i;
    }

    // A single point in the range has no span to fade over: it stays, with no NaN.
    manager.deleteAllMotors();
    meshFKMotor* motor = fk(a, {0.0f});
    bezierPathSplineInterpolator* angle = pointsCurve(motor, "angle", {{0, 4}, {5, 6}, {10, 8}, {15, 9}});
    averageAmpForwardBoneMotor average;
    // Just the handle at time 5 falls within 4 to 6, so the mean is its own value 6.
    runOn(average, {a}, 4, 6);
    EXPECT_THAT(valuesOf(angle->getPoints()), ElementsAre(4, 6, 8, 9));
}

TEST_F(forwardMotorTest, PhysicsMotionSimulatesTheChainAndKeysAllButItsFirstBone)
{
    fk(r, ramp(31, 2.0f));
    meshFKMotor* first = fk(a, ramp(31, 4.0f));
    meshFKMotor* second = fk(b, ramp(31, 0.0f));
    meshFKMotor* third = fk(c, ramp(31, 0.0f));
    fk(s, ramp(31, 0.0f));
    // The simulation takes its source poses from this cache, so it has to be filled after the
    // curves are keyed and before the run.
    bake(cache, 0, 30);
    const std::vector<vec2> firstBefore = curveOf(first, "angle")->getPoints();

    physicsForwardBoneMotor physics;
    // The bones go in out of order on purpose; the run has to sort them from parent to child
    // before it can treat them as a chain.
    runOn(physics, {c, a, b}, 0, 30);
    EXPECT_THAT(physics.bones, ElementsAre(a, b, c)) << "hierarchy order";
    EXPECT_TRUE(meshBoneUtil::isCacheBakedOver(physics.cache, 0, 30));
    // Both ends of the range are stored, so 0 to 30 makes 31 frames.
    EXPECT_EQ(physics.cache.getFrameCaches().size(), 31u);

    // The first stored frame is the source pose; the pinned first joint then trails the
    // source by a frame, while the joints after it swing behind.
    for (int f : {0, 1, 10, 30}) {
        // Frames 0 and 1 both match source frame 0, frame 10 matches 9 and frame 30 matches 29.
        const int source = std::max(f - 1, 0);
        EXPECT_LT(glm::distance(physics.cache.interpolateBoneAtTime("a", float(f)).first,
                                cache.interpolateBoneAtTime("a", float(source)).first),
                  1e-4f)
            << f;
    }
    EXPECT_LT(glm::distance(physics.cache.interpolateBoneAtTime("c", 0.0f).second,
                            cache.interpolateBoneAtTime("c", 0.0f).second),
              1e-4f);
    // Compared with source frame 9 and not 10, so the one-frame lag is already taken out and the
    // difference left is the swing.
    EXPECT_GT(glm::distance(physics.cache.interpolateBoneAtTime("b", 10.0f).second,
                            cache.interpolateBoneAtTime("b", 9.0f).second),
              1e-3f);

    // The first bone is the pinned one, so its curve must come back exactly as it was.
    EXPECT_EQ(curveOf(first, "angle")->getPoints(), firstBefore);
    for (meshFKMotor* keyed : {second, third}) {
        EXPECT_GT(curveOf(keyed, "angle")->getKeyCount(), 1);
        // A simulation that blew up would leave infinities or NaN in the keys.
        for (const vec2& p : curveOf(keyed, "angle")->getPoints()) EXPECT_TRUE(std::isfinite(p.y));
    }
}

TEST_F(forwardMotorTest, RunsThatCannotWorkChangeNothing)
{
    meshFKMotor* motor = fk(a, ramp(11, 4.0f));
    fk(b, ramp(11, 0.0f));
    const std::vector<vec2> before = curveOf(motor, "angle")->getPoints();

    physicsForwardBoneMotor physics;
    // The physics motor asks for at least two bones.
    physics.setup(&cache, &manager, {a}, 0, 10, 0, 50);
    EXPECT_FALSE(physics.run()) << "one bone";

    // Unbaked source frames would be read as bones at the origin.
    bake(cache, 0, 5);
    physics.setup(&cache, &manager, {a, b}, 0, 10, 0, 50);
    EXPECT_FALSE(physics.run()) << "frames 6 to 10 unbaked";
    // One comparison covers both refused runs, since neither may touch the curve.
    EXPECT_EQ(curveOf(motor, "angle")->getPoints(), before);
}

} // namespace
