/*
 * Checks how FK motors pose a bone and how edits turn back into keys. The plain motor takes angle
 * and offset in the parent's posed space, the free one in world space; the stretch is keyed in
 * both but does not lengthen the bone. The handle tests follow one path: playTo poses the bones,
 * syncGuiNodes places the handle, the test moves it, keyGuiNode writes curves and a further playTo
 * shows the result. At rest r runs from (0, 0) to (0, 2), k on to (1, 2) and g to (2, 2).
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bone_rig_fixture.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "support/report_capture.h"

using bonerig::keys;
using bonerig::near;

namespace {

class FKMotorTest : public bonerig::boneRigTest {
protected:
    // An FK motor with constant curves at the given values (scale 1).
    template <typename Motor>
    Motor* addPosed(meshBone* bone, const std::string& name, float angle, float x, float y)
    {
        // Constant curves give the same pose at any frame, so a parent posed this way stays put
        // whichever frame is played.
        Motor* motor = add<Motor>(bone, name);
        motor->setInterpolator("angle", new constantInterpolator(angle));
        motor->setInterpolator("scale", new constantInterpolator(1.0f));
        motor->setInterpolator("posX", new constantInterpolator(x));
        motor->setInterpolator("posY", new constantInterpolator(y));
        return motor;
    }

    // Gives a motor key curves of one key each, at frame 0.
    static void keyAll(meshBonesMotor* motor, float angle, float scale, float x, float y)
    {
        // One key holds its value at later frames too, so the pose stays the same until another
        // key is written.
        motor->setInterpolator("angle", keys({{0, angle}}));
        motor->setInterpolator("scale", keys({{0, scale}}));
        motor->setInterpolator("posX", keys({{0, x}}));
        motor->setInterpolator("posY", keys({{0, y}}));
    }

    static float at(meshBonesMotor* motor, const char* curve, float frame)
    {
        return motor->getInterpolator(curve)->valueAtStep(frame);
    }

    static meshBoneGuiTranslateAndMoveNode* handle(meshBonesMotor* motor)
    {
        return dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(motor->getGuiNodes().at(0));
    }
};

TEST_F(FKMotorTest, PosesAChainFromKeysInItsParentsSpace)
{
    meshFKMotor* root = add<meshFKMotor>(r, "motor_1");
    root->setInterpolator("angle", keys({{0, 0}, {4, 90}}));
    root->setInterpolator("posX", keys({{0, 0}, {4, 1}}));
    root->setInterpolator("posY", keys({{0, 0}}));
    // Keyed and stored, never applied: the bones keep their lengths.
    root->setInterpolator("scale", keys({{0, 2}, {4, 3}}));
    meshFKMotor* child = addPosed<meshFKMotor>(k, "motor_2", 90, 0, 0);

    // Frame 0: r at rest; k turned a quarter counter-clockwise from its rest (pointing right)
    // in r's frame, so it carries r on upwards. g, which has no motor, follows k.
    playTo(0);
    EXPECT_TRUE(near(r->getWorldStartPt(), {0, 0}));
    EXPECT_TRUE(near(r->getWorldEndPt(), {0, 2}));
    EXPECT_TRUE(near(k->getWorldStartPt(), {0, 2}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {0, 3}));
    EXPECT_TRUE(near(g->getWorldEndPt(), {0, 4}));

    // Frame 4: r moved by 1 along x and turned to point left; k keeps its turn relative to r.
    playTo(4);
    EXPECT_TRUE(near(r->getWorldStartPt(), {1, 0}));
    EXPECT_TRUE(near(r->getWorldEndPt(), {-1, 0}));
    EXPECT_TRUE(near(k->getWorldStartPt(), {-1, 0}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {-2, 0}));
    EXPECT_TRUE(near(g->getWorldEndPt(), {-3, 0}));

    // Without any turn or offset the motors give the rest pose back.
    child->setInterpolator("angle", new constantInterpolator(0));
    root->setInterpolator("angle", keys({{0, 0}}));
    root->setInterpolator("posX", keys({{0, 0}}));
    playTo(2);
    EXPECT_TRUE(near(k->getWorldEndPt(), {1, 2}));
    EXPECT_TRUE(near(g->getWorldEndPt(), {2, 2}));
}

TEST_F(FKMotorTest, DraggedTipKeysTheTurnAndStretchAgainstThePosedParent)
{
    addPosed<meshFKMotor>(r, "motor_1", 90, 0, 0); // r points left: (0, 0) -> (-2, 0)
    meshFKMotor* motor = add<meshFKMotor>(k, "motor_2");
    keyAll(motor, 30, 1, 0, 0);
    playTo(0);
    motor->syncGuiNodes(0);
    meshBoneGuiTranslateAndMoveNode* tip = handle(motor);
    EXPECT_TRUE(near(glm::vec4(tip->basePos, 1), {-2, 0}));

    // With r turned, k's unturned direction is up from (-2, 0).
    struct dragCase {
        glm::vec3 pos;
        float angle;
        float scale;
    };
    // k rests to the right of r, and r now points left, so angle 0 is up. The point (-1, 1) is (1,
    // 1) from the start: 45 degrees clockwise and sqrt(2) times k's length of 1.
    const dragCase cases[] = {
        {{-2, 3, 0}, 0, 3},                 // along the rest direction, three times as long
        {{-3, 0, 0}, 90, 1},                // counter-clockwise
        {{-1, 1, 0}, -45, std::sqrt(2.0f)}, // clockwise keys a negative angle
        {{-2, 0, 0}, 0, 0},                 // on the start: no length
    };
    for (const dragCase& c : cases) {
        tip->pos = c.pos;
        motor->keyGuiNode(6, 0);
        EXPECT_NEAR(at(motor, "angle", 6), c.angle, 1e-3) << c.pos.x << ", " << c.pos.y;
        EXPECT_NEAR(at(motor, "scale", 6), c.scale, 1e-4) << c.pos.x << ", " << c.pos.y;
        EXPECT_FLOAT_EQ(at(motor, "posX", 6), 0.0f);
    }

    // Keyed where the tip was dragged at the bone's own length, the bone follows it there.
    tip->pos = {-3, 0, 0};
    // The drag is 1 unit from the base, k's own length. At another distance the bone would point
    // at the handle without ending on it, since the stretch is not applied.
    motor->keyGuiNode(6, 0);
    playTo(6);
    EXPECT_TRUE(near(k->getWorldEndPt(), {-3, 0}));
}

TEST_F(FKMotorTest, DraggedBaseKeysTheOffsetInTheParentsSpace)
{
    addPosed<meshFKMotor>(r, "motor_1", 90, 0, 0);
    meshFKMotor* motor = add<meshFKMotor>(k, "motor_2");
    keyAll(motor, 30, 1, 0, 0);
    playTo(3);
    motor->syncGuiNodes(3);

    meshBoneGuiTranslateAndMoveNode* base = handle(motor);
    // This flag makes keyGuiNode take the base as dragged and key the offset; angle and scale keep
    // their values.
    base->baseMoved = true;
    base->basePos = {-2, 1, 0}; // one unit up in the world is one unit right of r, which points left
    // r's frame has x along r, now left, and y a quarter turn counter-clockwise from that, now
    // down. The move by (0, 1) is therefore (0, -1) in that frame.
    motor->keyGuiNode(3, 0);
    EXPECT_NEAR(at(motor, "posX", 3), 0.0f, 1e-5);
    EXPECT_NEAR(at(motor, "posY", 3), -1.0f, 1e-5);
    EXPECT_FLOAT_EQ(at(motor, "angle", 3), 30.0f);
    EXPECT_FLOAT_EQ(at(motor, "scale", 3), 1.0f);

    playTo(3);
    EXPECT_TRUE(near(k->getWorldStartPt(), {-2, 1}));
}

TEST_F(FKMotorTest, BoneWithoutLengthKeysNothingFromItsTip)
{
    // Start and end are the same point, so there is no rest direction to measure an angle from and
    // no length to divide by.
    meshBone* dot = bonetest::addBone(k, "dot", bonerig::pt(1, 2), bonerig::pt(1, 2), 4);
    bonetest::poseAtRest(r);
    meshFKMotor* motor = add<meshFKMotor>(dot, "motor_1");
    keyAll(motor, 30, 1, 0, 0);
    handle(motor)->pos = {3, 3, 0};

    tvk::test::captureReports();
    motor->keyGuiNode(2, 0);
    EXPECT_EQ(tvk::test::takeReports(),
              "meshFKMotor::keyGuiNode() - ERROR! Bone dot has no length to turn, nothing keyed.\n");
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    // The count of 1 shows that no key was added at frame 2.
    EXPECT_EQ(angle->getKeyCount(), 1);
    EXPECT_FLOAT_EQ(at(motor, "scale", 2), 1.0f);

    // Called directly with a first segment of no length, the helper answers with neutral values,
    // angle 0 and ratio 1. A second segment of no length is the other case: the tip dragged onto
    // the start above keyed a scale of 0.
    const auto [a, ratio] = angleAndScaleBetween({1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(ratio, 1.0f);
}

TEST_F(FKMotorTest, ArrowNudgesTurnTheAngleKeyByAQuarterDegree)
{
    struct nudgeCase {
        bool left, right, up, down;
        float amount;
        float expected;
    };
    // The step is 0.25 times the amount: up and left subtract it, down and right add it. With left
    // and right both set, left wins, so amount 2 gives 10 - 0.5 = 9.5.
    const nudgeCase cases[] = {
        {false, false, true, false, 1, 9.75f},  {true, false, false, false, 1, 9.75f},
        {false, false, false, true, 1, 10.25f}, {false, true, false, false, 1, 10.25f},
        {true, true, false, false, 2, 9.5f},    {false, false, false, false, 1, 10.0f},
    };
    for (const nudgeCase& c : cases) {
        meshFKMotor motor;
        // Equal keys on both sides make the curve 10 at frame 5, between them, before the nudge.
        motor.setInterpolator("angle", keys({{0, 10}, {10, 10}}));
        motor.nudgeGuiNode(c.left, c.right, c.up, c.down, 5, c.amount);
        EXPECT_FLOAT_EQ(motor.getInterpolator("angle")->valueAtStep(5), c.expected)
            << c.left << c.right << c.up << c.down;
    }

    // Only a key curve is nudged.
    meshFKMotor motor;
    motor.setInterpolator("angle", new constantInterpolator(10));
    motor.nudgeGuiNode(false, false, true, false, 5, 1);
    EXPECT_FLOAT_EQ(motor.getInterpolator("angle")->valueAtStep(5), 10.0f);
}

TEST_F(FKMotorTest, KeyCurveSetsConstantsKeysKeyCurvesAndSkipsTheRest)
{
    constantInterpolator constant(1);
    // A constant has no frames, so the 40 does not matter and the new value reads back at frame 0.
    keyCurve(&constant, 40, 7);
    EXPECT_FLOAT_EQ(constant.valueAtStep(0), 7.0f);

    bezierPathSplineInterpolator* keyed = keys({{0, 1}});
    keyCurve(keyed, 8, 5);
    EXPECT_TRUE(keyed->hasKeyAtTime(8));
    EXPECT_FLOAT_EQ(keyed->valueAtStep(8), 5.0f);
    // This curve was not handed to a motor, so it is deleted here.
    delete keyed;

    // Neither a constant nor a key curve, so it must stay as it was: half way from 0 to 1 is still
    // 0.5. A null curve is accepted as well.
    linearInterpolator line(0, 1);
    keyCurve(&line, 8, 5);
    EXPECT_FLOAT_EQ(line.valueAt(0.5f), 0.5f);
    keyCurve(nullptr, 8, 5);
}

TEST_F(FKMotorTest, KeyFromBonePoseAndSetPoseKeys)
{
    addPosed<meshFKMotor>(r, "motor_1", 90, 0, 0);
    meshFKMotor* motor = add<meshFKMotor>(k, "motor_2");
    keyAll(motor, 0, 1, 0, 0);
    playTo(0);

    // Start one unit further along r, pointing left: a quarter turn from k's unturned "up".
    motor->keyFromBonePose({-3, 0, 0}, {-5, 0, 0}, 7);
    // r ends at (-2, 0) pointing left, so the start at (-3, 0) is 1 along it. The given pose is 2
    // long while k is 1, which is why the played bone ends at (-4, 0) and not at (-5, 0).
    EXPECT_NEAR(at(motor, "angle", 7), 90.0f, 1e-3);
    EXPECT_NEAR(at(motor, "posX", 7), 1.0f, 1e-5);
    EXPECT_NEAR(at(motor, "posY", 7), 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(at(motor, "scale", 7), 1.0f) << "the stretch is not keyed";
    playTo(7);
    EXPECT_TRUE(near(k->getWorldStartPt(), {-3, 0}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {-4, 0}));

    motor->setInterpolator("posY", new constantInterpolator(2));
    // Takes the offset, the frame and the angle. Unlike keyCurve, which overwrites a constant,
    // this call must leave the constant posY at 2.
    motor->setPoseKeys({4, 5}, 9, -20);
    EXPECT_FLOAT_EQ(at(motor, "angle", 9), -20.0f);
    EXPECT_FLOAT_EQ(at(motor, "posX", 9), 4.0f);
    EXPECT_FLOAT_EQ(at(motor, "posY", 9), 2.0f) << "a constant curve is left alone";
}

TEST_F(FKMotorTest, WorldPointsInOffsetSpaces)
{
    meshFKMotor* motor = add<meshFKMotor>(k, "motor_1");
    // At rest k's parent frame stands at (0, 2) with x pointing up.
    const glm::vec4 fk = worldPointToFKOffset(*motor, 0, {1, 5, 0, 1});
    // The point (1, 5) lies (1, 3) from the frame's origin: 3 along x, which points up, and -1
    // along y, which points left.
    EXPECT_NEAR(fk.x, 3.0f, 1e-5);
    EXPECT_NEAR(fk.y, -1.0f, 1e-5);

    // Along the frame (0, 0) -> (0, 2) from its end, and across it to the left.
    const glm::vec4 framed = worldPointToFrameOffset(*motor, 0, {1, 3, 0.5f, 1}, {0, 0, 0}, {0, 2, 0});
    // From the frame's end at (0, 2) the point is (1, 1) away: 1 along the frame and 1 to its
    // right, hence -1. z passes through unchanged.
    EXPECT_NEAR(framed.x, 1.0f, 1e-5);
    EXPECT_NEAR(framed.y, -1.0f, 1e-5);
    EXPECT_FLOAT_EQ(framed.z, 0.5f);
    // A frame with equal start and end has no direction. Its result is not pinned to a value, but
    // it must stay finite.
    const glm::vec4 flat = worldPointToFrameOffset(*motor, 0, {1, 3, 0, 1}, {0, 2, 0}, {0, 2, 0});
    EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
}

class FreeFKMotorTest : public FKMotorTest {};

TEST_F(FreeFKMotorTest, PlacesItsBoneInWorldSpaceWhateverItsParentDoes)
{
    addPosed<meshFKMotor>(r, "motor_1", 90, 0, 0);
    meshFreeFKMotor* motor = add<meshFreeFKMotor>(k, "motor_2");
    motor->setInterpolator("angle", keys({{0, 0}, {5, 90}}));
    motor->setInterpolator("scale", keys({{0, 3}}));
    motor->setInterpolator("posX", keys({{0, 5}}));
    motor->setInterpolator("posY", keys({{0, 5}}));

    // Its rest vector in r's rest frame is (0, -1), taken as a world direction; r's turn and
    // the unapplied scale change nothing.
    playTo(0);
    EXPECT_TRUE(near(r->getWorldEndPt(), {-2, 0}));
    EXPECT_TRUE(near(k->getWorldStartPt(), {5, 5}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {5, 4}));
    playTo(5);
    // A quarter turn counter-clockwise takes (0, -1) to (1, 0), so the end goes from (5, 4) to (6,
    // 5).
    EXPECT_TRUE(near(k->getWorldEndPt(), {6, 5}));
    EXPECT_TRUE(near(g->getWorldEndPt(), {7, 5})) << "the children follow";
}

TEST_F(FreeFKMotorTest, HandlesKeyWorldPositionsAndTurnsButArrowsDoNothing)
{
    meshFreeFKMotor* motor = add<meshFreeFKMotor>(k, "motor_1");
    keyAll(motor, 0, 1, 5, 5);
    playTo(0);
    motor->syncGuiNodes(0);
    meshBoneGuiTranslateAndMoveNode* node = handle(motor);
    EXPECT_TRUE(near(glm::vec4(node->pos, 1), {5, 4}));

    // This is (1, 0) from the base at (5, 5): a quarter turn from the unturned (0, -1) at k's own
    // length, so 90 and 1 are keyed.
    node->pos = {6, 5, 0};
    motor->keyGuiNode(2, 0);
    EXPECT_NEAR(at(motor, "angle", 2), 90.0f, 1e-3);
    EXPECT_NEAR(at(motor, "scale", 2), 1.0f, 1e-5);

    node->baseMoved = true;
    // Keyed as it stands, with no conversion to r's space. The turn of 90 keyed just before is
    // kept, so the end lands 1 to the right of the new base.
    node->basePos = {3, -2, 0};
    motor->keyGuiNode(2, 0);
    EXPECT_FLOAT_EQ(at(motor, "posX", 2), 3.0f);
    EXPECT_FLOAT_EQ(at(motor, "posY", 2), -2.0f);
    playTo(2);
    EXPECT_TRUE(near(k->getWorldStartPt(), {3, -2}));
    EXPECT_TRUE(near(k->getWorldEndPt(), {4, -2}));

    // On the plain motor this nudge would take off 0.25 and give 89.75, well outside the
    // tolerance.
    motor->nudgeGuiNode(false, false, true, false, 2, 1);
    EXPECT_NEAR(at(motor, "angle", 2), 90.0f, 1e-3);
}

TEST_F(FreeFKMotorTest, KeysTrackedSamplesAndRefusesEmptyLists)
{
    meshFreeFKMotor motor;
    motor.setInterpolator("posX", keys({{0, 0}}));
    motor.setInterpolator("posY", keys({{0, 0}}));
    EXPECT_TRUE(motor.acceptsKeySamples());
    // Samples are pairs of frame and value, the first list for posX and the second for posY. The
    // samples at frame 0 overwrite the keys set there before.
    motor.setKeysFromSamples({{0, 1}, {1, 2}}, {{0, 4}, {1, 5}});
    EXPECT_FLOAT_EQ(at(&motor, "posX", 0), 1.0f);
    EXPECT_FLOAT_EQ(at(&motor, "posX", 1), 2.0f);
    EXPECT_FLOAT_EQ(at(&motor, "posY", 0), 4.0f);
    EXPECT_FLOAT_EQ(at(&motor, "posY", 1), 5.0f);

    tvk::test::captureReports();
    // One empty list is enough to refuse both, so posX does not get a key at 3 while posY gets
    // none.
    motor.setKeysFromSamples({{3, 9}}, {});
    EXPECT_EQ(tvk::test::takeReports(),
              "meshFreeFKMotor::setKeysFromSamples() - ERROR! No samples to key, nothing keyed.\n");
    EXPECT_FALSE(dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("posX"))->hasKeyAtTime(3));

    // posX could take its sample, but posY is a constant now. The refusal has to come before the
    // first write, so that posX stays without a key at 3.
    motor.setInterpolator("posY", new constantInterpolator(0));
    tvk::test::captureReports();
    motor.setKeysFromSamples({{3, 9}}, {{3, 9}});
    EXPECT_EQ(
        tvk::test::takeReports(),
        "meshFreeFKMotor::setKeysFromSamples() - ERROR! posX and posY must be key curves, nothing keyed.\n");
    EXPECT_FALSE(dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("posX"))->hasKeyAtTime(3));
}

} // namespace
