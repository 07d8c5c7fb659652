#include "motors/path_keying.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "model/mesh_cache_managers.h"
#include "motors/bone/bone_rig_fixture.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/framework/keyed_curve.h"
#include "motors/scene/mesh_path_motor.h"

using bonerig::keys;
using bonerig::near;

namespace {

std::unique_ptr<meshPathMotor> pathThrough(const std::vector<std::pair<int, glm::vec2>>& knots)
{
    auto path = std::make_unique<meshPathMotor>();
    for (const auto& [t, p] : knots) EXPECT_TRUE(path->addKnot(t, p));
    return path;
}

float at(meshBonesMotor* motor, const char* curve, float frame)
{
    return motor->getInterpolator(curve)->valueAtStep(frame);
}

// r, k and g of the bone rig, each with an FK motor of key curves, and a cache baked from them.
class pathKeyingTest : public bonerig::boneRigTest {
protected:
    void SetUp() override
    {
        bonerig::boneRigTest::SetUp();
        rootMotor = fk(r, "motor_1");
        childMotor = fk(k, "motor_2");
    }

    meshFKMotor* fk(meshBone* bone, const std::string& name)
    {
        auto* motor = add<meshFKMotor>(bone, name);
        for (const char* curve : {"angle", "posX", "posY"}) motor->setInterpolator(curve, keys({{0, 0}}));
        return motor;
    }

    // Stores the pose of every frame 0..last.
    void bake(int last)
    {
        const std::unordered_map<std::string, meshBone*> bones{{"r", r}, {"k", k}, {"g", g}};
        cache.initFrameRange(0, last);
        for (int f = 0; f <= last; ++f) {
            playTo(f);
            cache.storeFrame(f, bones);
        }
    }

    meshFKMotor* rootMotor = nullptr;
    meshFKMotor* childMotor = nullptr;
    meshBoneCacheManager cache;
};

TEST_F(pathKeyingTest, AStraightPathKeysTheAngleOfItsDirectionInTheParentsFrame)
{
    bake(12);
    const auto rightwards = pathThrough({{0, {0, 0}}, {12, {12, 0}}});
    const auto leftwards = pathThrough({{0, {12, 5}}, {12, {0, 5}}});
    const struct {
        const meshPathMotor& path;
        bool child;
        float offset;
        float expected;
    } cases[] = {
        {*rightwards, false, 0, 0},
        {*rightwards, false, 15, 15},
        {*leftwards, false, 0, 180},
        // k's parent r stands upright, so rightwards reads as a quarter turn clockwise.
        {*rightwards, true, 0, -90},
        {*leftwards, true, 0, 90},
    };
    for (const auto& c : cases) {
        meshFKMotor* motor = c.child ? childMotor : rootMotor;
        meshBoneUtil::transferPathToFKMotor(0, c.offset, c.path, true, false, {0, 0}, *motor, cache,
                                            c.child ? r : nullptr);
        for (int f = 0; f <= 12; ++f) EXPECT_NEAR(at(motor, "angle", f), c.expected, 1e-3f) << f;
    }
}

TEST_F(pathKeyingTest, APathThatCirclesOnceEndsAFullTurnOn)
{
    // Ten corners of an octagon around the origin, counter-clockwise from (10, 0): the last
    // side runs as the first one does.
    std::vector<std::pair<int, glm::vec2>> knots;
    for (int i = 0; i < 10; ++i) {
        const float a = float(i) * float(M_PI) / 4.0f;
        knots.push_back({6 * i, {10 * std::cos(a), 10 * std::sin(a)}});
    }
    const auto circle = pathThrough(knots);
    bake(0);
    meshBoneUtil::transferPathToFKMotor(0, 0, *circle, true, false, {0, 0}, *rootMotor, cache, nullptr);
    EXPECT_NEAR(at(rootMotor, "angle", 0), 112.5f, 0.5f);
    EXPECT_NEAR(at(rootMotor, "angle", 54), 112.5f + 360.0f, 0.5f);
    for (int f = 1; f <= 54; ++f) EXPECT_GE(at(rootMotor, "angle", f), at(rootMotor, "angle", f - 1) - 0.5f) << f;
}

TEST_F(pathKeyingTest, PositionsPutTheBoneOnThePathAndLeaveTheAngleAlone)
{
    // r turns a quarter counter-clockwise over 12 frames; k is keyed in r's baked frame.
    rootMotor->setInterpolator("angle", keys({{0, 0}, {12, 90}}));
    bake(12);
    const auto pathOwner = pathThrough({{0, {-2, 3}}, {12, {4, 0}}});
    const meshPathMotor& path = *pathOwner;
    const std::vector<int> times = path.getTimes();
    const basicInterpolator* angle = childMotor->getInterpolator("angle");

    // The path is read 3 frames later than the curve (the canvas passes the typed offset negated).
    // Each frame's sample, keyed as it is, puts k's start on the path.
    const std::vector<glm::vec2> offsets =
        meshBoneUtil::samplePathForFKMotor(path, {1, 1}, *childMotor, cache, r, 0, 12, -3);
    ASSERT_EQ(offsets.size(), 13u);
    std::vector<float> xs, ys;
    for (const glm::vec2& o : offsets) {
        xs.push_back(o.x);
        ys.push_back(o.y);
    }
    childMotor->setInterpolator("posX", bonetest::keyedCurve(xs));
    childMotor->setInterpolator("posY", bonetest::keyedCurve(ys));
    for (int f = 0; f <= 12; ++f) {
        playTo(f);
        EXPECT_TRUE(near(k->getWorldStartPt(), path.getPosAtTime(f + 3, times) + glm::vec2(1, 1), 1e-3f)) << f;
    }

    // The transfer fits the samples, within the fit's error (its square root, as it bounds
    // squared distances).
    meshBoneUtil::transferPathToFKMotor(-3, 0, path, false, true, {1, 1}, *childMotor, cache, r);
    EXPECT_EQ(childMotor->getInterpolator("angle"), angle);
    EXPECT_EQ(static_cast<const bezierPathSplineInterpolator*>(angle)->getPoints(),
              (std::vector<glm::vec2>{{0, 0}}));
    for (int f = 0; f <= 12; ++f) {
        playTo(f);
        EXPECT_TRUE(near(k->getWorldStartPt(), path.getPosAtTime(f + 3, times) + glm::vec2(1, 1), 0.45f)) << f;
    }

    // The root bone has no parent frame: its offsets are read against the rest.
    meshBoneUtil::transferPathToFKMotor(0, 0, path, false, true, {0, 0}, *rootMotor, cache, nullptr);
    playTo(6);
    EXPECT_TRUE(near(r->getWorldStartPt(), path.getPosAtTime(6, times), 0.45f));
}

TEST_F(pathKeyingTest, PathAnglesAddTheTurnFromTheBakedBoneToEachPathPoint)
{
    bake(0);
    rootMotor->setInterpolator("angle", keys({{0, 10}, {12, 10}}));
    const auto pathOwner = pathThrough({{0, {2, 0}}, {12, {0, -2}}});
    const meshPathMotor& path = *pathOwner;
    meshBoneUtil::addPathAnglesToFKMotor(5, path, *rootMotor, cache);
    // r stands from (0, 0) to (0, 2), pointing at 90 degrees.
    const auto& points = static_cast<bezierPathSplineInterpolator*>(rootMotor->getInterpolator("angle"))->getPoints();
    ASSERT_EQ(points.size(), path.getPoints().size());
    size_t i = 0;
    for (const auto& [t, p] : path.getPoints()) {
        const float turn = std::atan2(p.y, p.x) * 180.0f / float(M_PI) - 90.0f;
        EXPECT_EQ(points[i].x, float(t + 5)) << i;
        EXPECT_NEAR(std::remainder(points[i].y - 10.0f - turn, 360.0f), 0.0f, 1e-3f) << i;
        ++i;
    }
    EXPECT_EQ(points[0], glm::vec2(5, -80));
}

TEST_F(pathKeyingTest, PathPointsBecomeIKTargetPointsCurveByCurve)
{
    const auto pathOwner = pathThrough({{0, {1, 2}}, {9, {4, 8}}});
    const meshPathMotor& path = *pathOwner;
    auto* ik = new meshIKMotor();
    ik->setName("ik");
    ik->setBoneChain({k, g});
    ik->setupMotor();
    manager.addMotor(ik);
    ik->setInterpolator("targetY", keys({{0, 0}}));

    // Without "targetX", only "targetY" takes the path.
    meshBoneUtil::copyPathToIKTarget(2, path, {10, 20}, *ik);
    EXPECT_EQ(ik->getInterpolator("targetX"), nullptr);
    const auto& y = static_cast<bezierPathSplineInterpolator*>(ik->getInterpolator("targetY"))->getPoints();
    ASSERT_EQ(y.size(), 4u);
    EXPECT_EQ(y[0], glm::vec2(2, 22));
    EXPECT_EQ(y[3], glm::vec2(11, 28));
    EXPECT_FLOAT_EQ(at(ik, "targetY", 11), 28.0f);

    ik->setInterpolator("targetX", keys({{0, 0}}));
    meshBoneUtil::copyPathToIKTarget(0, path, {0, 0}, *ik);
    EXPECT_FLOAT_EQ(at(ik, "targetX", 9), 4.0f);
    EXPECT_FLOAT_EQ(at(ik, "targetY", 0), 2.0f);

    // An FK motor has no target.
    meshBoneUtil::copyPathToIKTarget(0, path, {0, 0}, *rootMotor);
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(rootMotor->getInterpolator("posX"))->getPoints().size(), 1u);
}

TEST_F(pathKeyingTest, PathPointsBecomeThePinOfAPinRopeOnly)
{
    const auto pathOwner = pathThrough({{0, {1, 2}}, {9, {4, 8}}});
    meshPinRopePhysicsMotor rope;
    for (const char* curve : {"pinX", "pinY", "targetX"}) rope.setInterpolator(curve, keys({{0, 0}}));
    meshBoneUtil::copyPathToIKTarget(0, *pathOwner, {0, 0}, rope);
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(rope.getInterpolator("targetX"))->getPoints().size(), 1u);

    meshBoneUtil::copyPathToPin(-1, *pathOwner, {1, 0}, rope);
    const auto& x = static_cast<bezierPathSplineInterpolator*>(rope.getInterpolator("pinX"))->getPoints();
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(x.front(), glm::vec2(-1, 2));
    EXPECT_EQ(x.back(), glm::vec2(8, 5));
    EXPECT_FLOAT_EQ(at(&rope, "pinY", 8), 8.0f);

    // An IK motor has no pin.
    auto* ik = new meshIKMotor();
    manager.addMotor(ik);
    ik->setInterpolator("pinX", keys({{0, 0}}));
    meshBoneUtil::copyPathToPin(0, *pathOwner, {0, 0}, *ik);
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(ik->getInterpolator("pinX"))->getPoints().size(), 1u);
}

} // namespace
