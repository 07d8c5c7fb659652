/*
 * Checks the conversion of bone motion, cached frame by frame, into FK or free FK motors with
 * simplified curves. Motors are first baked into a cache, or angles are stored in it directly; the
 * conversion then reads the cache, replaces motors and keys their curves. Playing the new motors
 * into a second cache and comparing the two shows whether the motion survived. The cache has to
 * hold each frame of the target range, since the conversion refuses a range with gaps.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "baked_clip_fixture.h"
#include "foundation/vector_util.h"
#include "motors/bone/mesh_free_fk_motor.h"

using bonetest::describeMotors;
using bonetest::ramp;
using testing::ElementsAre;

namespace {

class fkBakeTest : public bakedclip::bakedClipTest {
protected:
    // The curve's value at each frame first..last.
    std::vector<float> valuesOf(bezierPathSplineInterpolator* curve, int first, int last)
    {
        std::vector<float> out;
        for (int f = first; f <= last; ++f) out.push_back(curve->valueAtStep(float(f)));
        return out;
    }

    // Caches r alone at the given world angles (degrees from +x), one per frame from 0.
    void cacheRootAngles(const std::vector<float>& degrees)
    {
        // The range is set up before frames are stored into it.
        cache.initFrameRange(0, int(degrees.size()) - 1);
        for (size_t f = 0; f < degrees.size(); ++f) {
            const float a = VectorUtil::degToRad(degrees[f]);
            r->setWorldStartPt(glm::vec4(0, 0, 0, 1));
            // The bone has length 1 and starts at the origin, so only its direction changes from
            // frame to frame.
            r->setWorldEndPt(glm::vec4(std::cos(a), std::sin(a), 0, 1));
            cache.storeFrame(int(f), posed.getBonesMap());
        }
    }
};

TEST(detailToTolerances, DetailTurnsIntoTheSimplificationToleranceAndFitError)
{
    struct row {
        float detail, simplification, fitError;
    };
    // Below 50 the simplification falls in a line, 1.01 - 0.0198 * detail, so 25 gives 0.515. From
    // 50 on it is 0.01 * (100 - detail) / 50, so 75 gives 0.005. The fit error is 0.4 * (1 -
    // detail / 100) throughout. At 100 both would reach 0 and are held at 0.0001.
    for (const row& c : std::vector<row>{{0, 1.01f, 0.4f},
                                         {1, 0.9902f, 0.396f},
                                         {25, 0.515f, 0.3f},
                                         {49, 0.0398f, 0.204f},
                                         {50, 0.01f, 0.2f},
                                         {75, 0.005f, 0.1f},
                                         {100, 0.0001f, 0.0001f}}) {
        const auto t = meshBoneUtil::detailToTolerances(c.detail);
        EXPECT_NEAR(t.simplification, c.simplification, 1e-6f) << c.detail;
        EXPECT_NEAR(t.fitError, c.fitError, 1e-6f) << c.detail;
    }
    // The second argument replaces the lower limit of the fit error.
    EXPECT_FLOAT_EQ(meshBoneUtil::detailToTolerances(100, 1.1920929e-07f).fitError, 1.1920929e-07f);
}

// Whatever the motion, the FK or free FK keys play it back: the rebaked clip matches the source
// from the second frame on (the first is read one frame on).
TEST_F(fkBakeTest, ConvertedMotionPlaysBackAsTheSource)
{
    struct row {
        bool freeFK;
        bool rootChain;
    };
    for (const row tc : {row{false, false}, row{true, false}, row{false, true}, row{true, true}}) {
        SCOPED_TRACE(testing::Message() << "free " << tc.freeFK << " root chain " << tc.rootChain);
        // The manager is shared by the four rounds, so each one starts by emptying it.
        manager.deleteAllMotors();
        if (tc.rootChain) {
            bend({r}, ramp(25, 4.0f));
        } else {
            fk(r, ramp(25, 1.5f));
            bend({a, b, c}, ramp(25, -3.0f));
        }
        fk(s, ramp(25, 0.0f));
        // The bake comes before the conversion, which takes the bone positions from this cache.
        bake(cache, 0, 24);

        // The bend motor is first in the root case, but second after the FK motor of r otherwise.
        meshBonesMotor* source = manager.getMotors()[tc.rootChain ? 0 : 1];
        // The name is copied now because the conversion removes the source motor, and the pointer
        // must not be used after that.
        const std::string sourceName = source->getName();
        ASSERT_TRUE(meshBoneUtil::convertMotorToFK(target(0, 24), source, nullptr, tc.freeFK, 100.0f));
        EXPECT_EQ(manager.findMotorByName(sourceName), nullptr);
        for (meshBone* bone : tc.rootChain ? std::vector<meshBone*>{r} : std::vector<meshBone*>{a, b, c}) {
            const auto holding = manager.getMotorsWithBone(bone);
            // One motor per bone, holding just that bone: a chain of three is split into three
            // motors.
            ASSERT_EQ(holding.size(), 1u);
            EXPECT_EQ(holding[0]->getTypeName(), tc.freeFK ? "meshFreeFKMotor" : "meshFKMotor");
            EXPECT_EQ(holding[0]->getBones().size(), 1u);
        }
        // The rig stands at rest until the next bake.
        EXPECT_EQ(a->getWorldEndPt(), a->getWorldRestEndPt());

        meshBoneCacheManager replay;
        // Frame 0 is left out because its keys are taken from frame 1.
        bake(replay, 0, 24);
        // Within what the fitted keys and the curves' per-frame sampling give.
        EXPECT_LT(largestDifference(cache, replay, 1, 24), 0.05f);
    }
}

TEST_F(fkBakeTest, AnglesUnwrapPastAHalfTurnAndTheFirstFrameReadsTheNext)
{
    fk(r, {0.0f});
    cacheRootAngles({150, 160, 170, -170, -160});
    meshBoneUtil::bakeFKCurvesFromCache(0, 4, r, {r, r}, cache, manager, 100.0f, false);
    const std::vector<float> got = valuesOf(curveOf(manager.getMotors()[0], "angle"), 0, 4);
    // Frame 0 takes the 160 of frame 1. The step from 170 to -170 is read as 20 onward, so 360 is
    // added: -170 becomes 190 and -160 becomes 200.
    const std::vector<float> want{160, 160, 170, 190, 200};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.05f) << i;

    // A single frame is read where it stands.
    meshBoneUtil::bakeFKCurvesFromCache(2, 2, r, {r, r}, cache, manager, 50.0f, false);
    EXPECT_NEAR(curveOf(manager.getMotors()[0], "angle")->valueAtStep(2.0f), 170.0f, 1e-3f);
}

TEST_F(fkBakeTest, ASpikeLosesItsSampleAndBothNeighbours)
{
    fk(r, {0.0f});
    // Sample 4 jumps from 20 to 80 and back to 30. It is dropped together with samples 3 and 5,
    // leaving 10 at frame 2 and 40 at frame 6 as the nearest kept ones.
    cacheRootAngles({0, 0, 10, 20, 80, 30, 40, 50, 60});
    meshBoneUtil::bakeFKCurvesFromCache(0, 8, r, {r, r}, cache, manager, 100.0f, false);
    bezierPathSplineInterpolator* angle = curveOf(manager.getMotors()[0], "angle");
    // The key indices select the keys among the curve's points, whose x is the frame.
    for (int i : angle->getKeyPointIndices()) {
        const float t = angle->getPoints()[i].x;
        EXPECT_TRUE(t < 3.0f || t > 5.0f) << "kept a key at " << t;
    }
    // The curve runs from the kept sample before the spike to the one after it.
    EXPECT_NEAR(angle->valueAtStep(2.0f), 10.0f, 0.05f);
    // A straight line from 10 to 40 would give 25 here; the bounds allow for the curve's shape but
    // exclude the spike.
    EXPECT_GT(angle->valueAtStep(4.0f), 10.0f);
    EXPECT_LT(angle->valueAtStep(4.0f), 45.0f);
}

TEST_F(fkBakeTest, FreeFKKeysTheWorldStartAndTheTurnFromTheLocalRestDirection)
{
    std::string message;
    ASSERT_TRUE(meshBoneUtil::installBoneMotor(0.0f, &manager, "meshFreeFKMotor", {r}, message));
    cacheRootAngles({90, 90, 90});
    meshBoneUtil::bakeFKCurvesFromCache(0, 2, r, {r, r}, cache, manager, 50.0f, true);
    meshBonesMotor* motor = manager.getMotors()[0];
    EXPECT_NEAR(curveOf(motor, "angle")->valueAtStep(1.0f), 90.0f, 1e-3f);
    EXPECT_NEAR(curveOf(motor, "posX")->valueAtStep(1.0f), 0.0f, 1e-4f);
    // "scale" keeps what the install gave it.
    EXPECT_EQ(curveOf(motor, "scale")->getKeyCount(), 1);
}

TEST_F(fkBakeTest, ConvertingAllSkipsFKMotorsUnlessFreeFKIsAsked)
{
    fk(r, ramp(13, 2.0f));
    bend({a, b}, ramp(13, 5.0f));
    fk(c, ramp(13, 0.0f));
    fk(s, ramp(13, 0.0f));
    bake(cache, 0, 12);
    // The pointer is kept so that the check below can tell an untouched motor from a new one of
    // the same type and bone.
    meshBonesMotor* rootMotor = manager.getMotors()[0];

    ASSERT_TRUE(meshBoneUtil::convertAllMotorsToFK(target(0, 12), false, 50.0f));
    EXPECT_THAT(describeMotors(manager), ElementsAre("meshFKMotor: r", "meshFKMotor: s", "meshFKMotor: a",
                                                     "meshFKMotor: b", "meshFKMotor: c"));
    EXPECT_EQ(manager.getMotors()[0], rootMotor);

    // With free FK asked for, the plain FK motors are converted as well, still one for each of the
    // five bones.
    ASSERT_TRUE(meshBoneUtil::convertAllMotorsToFK(target(0, 12), true, 50.0f));
    for (meshBonesMotor* motor : manager.getMotors()) EXPECT_EQ(motor->getTypeName(), "meshFreeFKMotor");
    EXPECT_EQ(manager.getMotors().size(), 5u);
}

// Unbaked frames read as zeros: converting from them would key the bones onto the origin.
TEST_F(fkBakeTest, AnUnbakedFrameInTheRangeRefusesTheConversion)
{
    bend({a, b}, ramp(13, 5.0f));
    // Frames 11 and 12 of the target range are not baked.
    bake(cache, 0, 10);
    meshBonesMotor* motor = manager.getMotors()[0];
    EXPECT_FALSE(meshBoneUtil::convertMotorToFK(target(0, 12), motor, nullptr, false, 50.0f));
    EXPECT_FALSE(meshBoneUtil::convertAllMotorsToFK(target(0, 12), false, 50.0f));
    // Now the range covers 0 to 12 but no frame has been stored since; lying within the range does
    // not count as baked.
    cache.initFrameRange(0, 12);
    EXPECT_FALSE(meshBoneUtil::convertMotorToFK(target(0, 12), motor, nullptr, false, 50.0f));
    // The refusals come before anything is changed, so the bend motor still holds both bones.
    EXPECT_THAT(describeMotors(manager), ElementsAre("testBendMotor: a b"));
}

} // namespace
