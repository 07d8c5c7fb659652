/*
 * Checks the tools that make a clip loop, repeat part of a curve, key a captured pose and thin out
 * dense curves. Most tests put motors on a small rig, bake the motion into a cache, run a tool,
 * then read the curves or bake again and compare bone positions. The bake has to come before the
 * tool where the cache is the source of the motion, since the tool replaces the motors that
 * produced it. Bone positions are compared with tolerances because refitted curves follow the
 * baked samples closely but not exactly.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "baked_clip_fixture.h"
#include "motors/bone/bone_rig_fixture.h"
#include "motors/loop_tools.h"

using bonetest::describeMotors;
using bonetest::ramp;
using glm::vec2;
using glm::vec4;
using testing::ElementsAre;

namespace {

// Adds to the baked clip fixture a root that slides one unit per frame, so that a blended x
// coordinate shows directly which frames were mixed, and a collector for key curves.
class loopToolsTest : public bakedclip::bakedClipTest {
protected:
    // Bone r stands at (f, 0) -> (f, 1) in frame f of the cache, 0..last.
    void cacheSlidingRoot(int last)
    {
        // The frame range is set up before frames are stored. The same bone is moved and stored
        // again for each frame, so the cache has to take the pose at the moment of storeFrame.
        cache.initFrameRange(0, last);
        for (int f = 0; f <= last; ++f) {
            r->setWorldStartPt(vec4(float(f), 0, 0, 1));
            r->setWorldEndPt(vec4(float(f), 1, 0, 1));
            cache.storeFrame(f, posed.getBonesMap());
        }
    }

    // Every key curve of every motor.
    std::vector<bezierPathSplineInterpolator*> allKeyCurves()
    {
        // Curves of other kinds fail the cast and are skipped. The pointers belong to the motors
        // and are of no use once those are deleted.
        std::vector<bezierPathSplineInterpolator*> out;
        for (meshBonesMotor* motor : manager.getMotors())
            for (auto& [name, curve] : motor->interpolators)
                if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) out.push_back(keyed);
        return out;
    }
};

TEST_F(loopToolsTest, TheLoopCacheFadesTheLastFramesIntoTheFirst)
{
    cacheSlidingRoot(100);
    int32_t loopStart = -1, loopEnd = -1;
    bool ok = false;
    // The last three arguments are results. Blending from 80 to 100 spans 20 frames, which fade
    // into source frames 0 to 20. Playback jumps from frame 100, by then equal to source frame 20,
    // to frame 21, so the loop starts at 100 - 80 + 1 = 21.
    loopBoneCacheManager loop(posed.getBonesMap(), cache, 0, 100, 80, loopStart, loopEnd, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(loopStart, 21);
    EXPECT_EQ(loopEnd, 100);
    EXPECT_TRUE(meshBoneUtil::isCacheBakedOver(loop, 21, 100));
    const auto xAt = [&](int f) { return loop.interpolateBoneAtTime("r", float(f)).first.x; };
    EXPECT_FLOAT_EQ(xAt(21), 21.0f);
    EXPECT_FLOAT_EQ(xAt(79), 79.0f);
    EXPECT_FLOAT_EQ(xAt(80), 80.0f);
    // Frame 90 is halfway through the blend, and its partner is 90 - 80 = 10: 0.5 * 90 + 0.5 * 10
    // = 50.
    EXPECT_FLOAT_EQ(xAt(90), 50.0f) << "the even mix of frames 90 and 10";
    EXPECT_FLOAT_EQ(xAt(100), 20.0f) << "one frame before the loop's start";
    EXPECT_FLOAT_EQ(loop.interpolateBoneAtTime("r", 100.0f).second.y, 1.0f);

    // The blend must span more than 10 frames and leave some frames.
    struct row {
        int blendStart;
        bool fits;
    };
    // A start of 90 spans exactly 10 frames and is refused, while 89 spans 11 and passes. A start
    // of 1 would put the loop's start at frame 100, leaving no length. The last two rows lie
    // before the range or give no span at all.
    for (const row c : {row{90, false}, row{89, true}, row{1, false}, row{-20, false}, row{100, false}}) {
        loopBoneCacheManager other(posed.getBonesMap(), cache, 0, 100, c.blendStart, loopStart, loopEnd, ok);
        EXPECT_EQ(ok, c.fits) << c.blendStart;
        // A refusal reports the full source range. The variables are shared by the rows, so after
        // the accepted row this also shows that they are written afresh.
        if (!ok) EXPECT_EQ(std::make_pair(loopStart, loopEnd), std::make_pair(0, 100)) << c.blendStart;
    }
}

TEST_F(loopToolsTest, ABlendedLoopBecomesFKMotorsOverTheLoopRangeEndingWhereItStarts)
{
    fk(r, ramp(41, 2.0f));
    bend({a, b}, ramp(41, 3.0f));
    fk(c, ramp(41, 0.0f));
    fk(s, ramp(41, 0.0f));
    // Baked while the original motors are still in place; this cache is what the result is
    // compared with at frame 15.
    bake(cache, 0, 40);

    auto clip = target(0, 40);
    // The third argument of the call aside, the range follows from the blend: 15 frames back from
    // 40 the blend starts at 25, so the loop starts at 40 - 25 + 1 = 16.
    ASSERT_TRUE(meshBoneUtil::makeAnimationLoop(clip, 15, 100.0f));
    EXPECT_EQ(std::make_pair(clip.startFrame, clip.endFrame), std::make_pair(16, 40));
    for (meshBonesMotor* motor : manager.getMotors()) EXPECT_EQ(motor->getTypeName(), "meshFKMotor");
    // The bend motor on a and b has been split into one FK motor per bone, giving one for each of
    // r, a, b, c and s.
    EXPECT_EQ(manager.getMotors().size(), 5u);

    // The last frame of the loop poses the rig as the source did at the frame before the
    // loop's start, so playing on from the end makes no jump.
    meshBoneCacheManager looped;
    bake(looped, 16, 40);
    for (const auto& [name, bone] : posed.getBonesMap()) {
        const auto [s0, e0] = cache.interpolateBoneAtTime(name, 15.0f);
        const auto [s1, e1] = looped.interpolateBoneAtTime(name, 40.0f);
        EXPECT_LT(glm::distance(s0, s1), 0.05f) << name;
        EXPECT_LT(glm::distance(e0, e1), 0.05f) << name;
    }
}

TEST_F(loopToolsTest, WithoutABlendEveryMotorBecomesFKWithEqualEnds)
{
    // Zero and a negative blend take the same path: no frames are blended and the curves are
    // adjusted so that both ends meet.
    for (int blend : {0, -5}) {
        SCOPED_TRACE(blend);
        // The previous pass left FK motors behind. They have to go so that the bend motor is
        // converted again in this pass.
        manager.deleteAllMotors();
        fk(r, ramp(21, 2.0f));
        bend({a, b}, ramp(21, 3.0f));
        bake(cache, 0, 20);
        auto clip = target(0, 20);
        ASSERT_TRUE(meshBoneUtil::makeAnimationLoop(clip, blend, 50.0f));
        EXPECT_EQ(std::make_pair(clip.startFrame, clip.endFrame), std::make_pair(0, 20)) << "range untouched";
        // Bones c and s had no motor before and get none: the conversion covers just the bones
        // that were driven.
        EXPECT_THAT(describeMotors(manager), ElementsAre("meshFKMotor: r", "meshFKMotor: a", "meshFKMotor: b"));
        for (bezierPathSplineInterpolator* curve : allKeyCurves())
            EXPECT_NEAR(curve->valueAtStep(0.0f), curve->valueAtStep(20.0f), 1e-4f);
    }
}

TEST_F(loopToolsTest, AShortBlendChangesNothingAndAnFKClipOnlyGetsEqualEnds)
{
    fk(r, ramp(21, 2.0f));
    bend({a, b}, ramp(21, 3.0f));
    bake(cache, 0, 20);
    // Both lengths are too short, as a blend must span more than 10 frames. The call fails before
    // it touches the motors or the range.
    for (int blend : {1, 10}) {
        auto clip = target(0, 20);
        EXPECT_FALSE(meshBoneUtil::makeAnimationLoop(clip, blend, 50.0f)) << blend;
        EXPECT_EQ(std::make_pair(clip.startFrame, clip.endFrame), std::make_pair(0, 20));
    }
    EXPECT_THAT(describeMotors(manager), ElementsAre("meshFKMotor: r", "testBendMotor: a b"));

    // All FK: whatever the blend, the ends of each curve meet and the range stays.
    manager.deleteAllMotors();
    meshFKMotor* root = fk(r, ramp(21, 2.0f));
    auto clip = target(0, 20);
    // A blend of 5 is accepted here although it is too short for the mixed clip above: with
    // nothing but FK motors no blend is made, so its length does not matter.
    EXPECT_TRUE(meshBoneUtil::makeAnimationLoop(clip, 5, 50.0f));
    EXPECT_EQ(clip.endFrame, 20);
    // The ramp runs from 0 to 20 * 2 = 40, and both ends take the middle value, 20.
    EXPECT_FLOAT_EQ(curveOf(root, "angle")->valueAtStep(0.0f), 20.0f);
    EXPECT_FLOAT_EQ(curveOf(root, "angle")->valueAtStep(20.0f), 20.0f);
}

TEST_F(loopToolsTest, ARepeatedStretchIsWrittenAfterItselfWithinTheRange)
{
    meshFKMotor* motor = fk(a, {0.0f});
    auto* angle = bonerig::keys({{10, 0}, {15, 5}, {20, 2}});
    motor->setInterpolator("angle", angle);
    // Keyed past the stretch: left out.
    auto* posX = bonerig::keys({{10, 1}, {25, 7}});
    motor->setInterpolator("posX", posX);
    const std::vector<vec2> posXBefore = posX->getPoints();

    // Collected before the call, because repeating rewrites the curve's points. Frame 20 is left
    // out: it belongs to the next copy, whose start value replaces the 2 keyed there.
    std::vector<vec2> firstPass;
    for (const vec2& p : angle->getPoints())
        if (p.x >= 10.0f && p.x < 20.0f) firstPass.emplace_back(std::floor(p.x), p.y);
    ASSERT_TRUE(meshBoneUtil::repeatMotorCurveRange(3, 10.0f, 20.0f, {motor}, 0, 45));

    // Every point of the stretch (handles too) becomes a key on its whole frame, copied every
    // 10 frames; each seam takes the stretch's start value; nothing lands past the range.
    const auto keyAt = [&](float t) {
        // NAN stands for "no key at this time". It equals nothing, so a comparison with it fails
        // instead of passing by chance.
        const int i = angle->findKeyPointAtTime(t);
        return i >= 0 ? angle->getPoints()[size_t(i)].y : NAN;
    };
    for (const vec2& p : firstPass) {
        // Pass 0 is the stretch itself and passes 1 to 3 are its copies. The third copy would
        // cover 40 to 50, so times past 45 are skipped.
        for (int pass = 0; pass <= 3; ++pass) {
            const float t = p.x + 10.0f * float(pass);
            if (t > 45.0f) continue;
            EXPECT_FLOAT_EQ(keyAt(t), p.y) << t;
        }
    }
    for (float seam : {20.0f, 30.0f, 40.0f}) EXPECT_FLOAT_EQ(keyAt(seam), 0.0f) << seam;
    // The key (15, 5) moved by 30 lands exactly on the last frame, which still counts as inside
    // the range.
    EXPECT_FLOAT_EQ(keyAt(45.0f), 5.0f);
    EXPECT_LE(angle->getPoints().back().x, 45.0f);
    EXPECT_EQ(posX->getPoints(), posXBefore);

    // Refused, changing nothing: an empty stretch, one outside the range, no copies, no motors.
    const std::vector<vec2> after = angle->getPoints();
    EXPECT_FALSE(meshBoneUtil::repeatMotorCurveRange(3, 20.0f, 20.0f, {motor}, 0, 45));
    EXPECT_FALSE(meshBoneUtil::repeatMotorCurveRange(3, 10.0f, 50.0f, {motor}, 0, 45));
    EXPECT_FALSE(meshBoneUtil::repeatMotorCurveRange(3, -1.0f, 20.0f, {motor}, 0, 45));
    EXPECT_FALSE(meshBoneUtil::repeatMotorCurveRange(0, 10.0f, 20.0f, {motor}, 0, 45));
    EXPECT_FALSE(meshBoneUtil::repeatMotorCurveRange(3, 10.0f, 20.0f, {}, 0, 45));
    EXPECT_EQ(angle->getPoints(), after);
}

// A pose taken from one clip, keyed into fresh FK motors at another frame, poses the rig the
// same way there; the root keeps its place and turn.
TEST_F(loopToolsTest, ACapturedPoseKeyedIntoFKMotorsPosesTheRigAsCaptured)
{
    fk(r, ramp(6, 8.0f));
    bend({a, b, c}, ramp(6, 12.0f));
    fk(s, ramp(6, -10.0f));
    bake(cache, 0, 5);
    // The pose maps a bone's tag id to its 2D start and end points, so it does not depend on the
    // motors that made it.
    meshBoneUtil::capturedPose pose;
    for (const auto& [name, bone] : posed.getBonesMap()) {
        const auto [start, end] = cache.interpolateBoneAtTime(name, 5.0f);
        pose[bone->getTagId()] = {vec2(start), vec2(end)};
    }

    // Fresh FK motors with a single zero key replace the sources, so the pose at frame 3 can come
    // from the captured points alone.
    manager.deleteAllMotors();
    for (meshBone* bone : {r, a, b, c, s}) fk(bone, {0.0f});
    meshBoneUtil::applyCapturedPoseToFK(pose, 3.0f, r, manager);
    meshBoneCacheManager replay;
    bake(replay, 0, 3);
    for (const auto& [name, bone] : posed.getBonesMap()) {
        const auto [start, end] = replay.interpolateBoneAtTime(name, 3.0f);
        EXPECT_LT(glm::distance(vec2(start), pose[bone->getTagId()].first), 1e-3f) << name;
        EXPECT_LT(glm::distance(vec2(end), pose[bone->getTagId()].second), 1e-3f) << name;
    }

    // A root driven by another motor stops the keying at once.
    manager.deleteAllMotors();
    bend({r}, {0.0f});
    meshFKMotor* child = fk(a, {0.0f});
    meshBoneUtil::applyCapturedPoseToFK(pose, 3.0f, r, manager);
    // The child still has just the key it was made with, so nothing was keyed before the root was
    // found unsuitable.
    EXPECT_EQ(curveOf(child, "angle")->getKeyCount(), 1);
}

TEST_F(loopToolsTest, ADenseCurveRefitsWithFewerKeys)
{
    std::vector<float> wave;
    for (int f = 0; f <= 48; ++f) wave.push_back(10.0f * std::sin(float(f) * 0.13f));
    std::unique_ptr<bezierPathSplineInterpolator> curve(bonetest::keyedCurve(wave));
    curve->rebuildCurve();
    meshBoneUtil::refitCurveFromSamples(0, 48, *curve, false, 50.0f, 0.0f, 0.0f);
    // The 49 samples need fewer than 20 keys, and the loop below holds the error to 0.5 on a wave
    // of height 10.
    EXPECT_LT(curve->getKeyCount(), 20);
    for (int f = 0; f <= 48; ++f) EXPECT_NEAR(curve->valueAtStep(float(f)), wave[size_t(f)], 0.5f) << f;

    // Smoothing first takes the jitter out of a line.
    std::vector<float> jitter;
    // Even frames lie 1 below the line and odd frames 1 above it, so passing the 0.5 tolerance
    // takes real smoothing and not just a close fit.
    for (int f = 0; f <= 48; ++f) jitter.push_back(float(f) + (f % 2 ? 1.0f : -1.0f));
    std::unique_ptr<bezierPathSplineInterpolator> noisy(bonetest::keyedCurve(jitter));
    noisy->rebuildCurve();
    meshBoneUtil::refitCurveFromSamples(0, 48, *noisy, true, 50.0f, 3.0f, 0.8f);
    // The first and last five frames are not held to the tolerance.
    for (int f = 5; f <= 43; ++f) EXPECT_NEAR(noisy->valueAtStep(float(f)), float(f), 0.5f) << f;
}

} // namespace
