// Each IK motor's clip, saved and read back, baked and exported as a runtime character file:
// the runtime player poses it as the editor posed the motor it started from.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "editor_character.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/motor_factories.h"

using namespace editortest;

namespace {

using keyList = std::vector<std::pair<float, float>>;

// A key curve through the keys, every value shifted by shift.
bezierPathSplineInterpolator* keyedCurve(const keyList& list, float shift)
{
    // The first key goes to the constructor, so the loop below starts at the second. The list must
    // hold at least one key, because front() is undefined on an empty one.
    auto* curve = new bezierPathSplineInterpolator(list.front().first, list.front().second + shift);
    for (size_t i = 1; i < list.size(); ++i) {
        curve->addKey(list[i].first, list[i].second + shift);
    }
    curve->rebuildCurve();
    return curve;
}

// One row of the test table. The type string goes to the motor factory and is compared with the
// restored motor's type name; the curve names are passed to setInterpolator() as they stand.
struct clipCase {
    const char* type;
    int ikFlip;
    // Keys of each curve; "targetX" is relative to the arm's rest end in x, "targetY" and
    // "smartGroundY" in y.
    std::vector<std::pair<std::string, keyList>> curves;
};

class IKClipToPlayer : public editorToPlayerTest {};

} // namespace

// For each case the editor's skinned points are recorded first, from the motor as built. Only then
// is the clip saved, read back, baked and exported, so the player is compared with the original
// motor and not with the restored one.
TEST_F(IKClipToPlayer, PlayerPosesEachRestoredIKMotorsBakedClipAsTheEditorPosedTheOriginal)
{
    // The arm is 0.6 long, in three bones.
    const keyList reachX{{0, -0.08f}, {6, -0.25f}, {12, -0.16f}};
    // Keys are frame and offset pairs: at frame 6 the target sits at the arm's rest end plus
    // (-0.25, -0.19).
    const keyList reachY{{0, 0.11f}, {6, -0.19f}, {12, 0.22f}};
    const keyList centreX{{0, -0.16f}};
    const keyList centreY{{0, -0.03f}, {12, 0.03f}};
    const clipCase cases[] = {
        {"meshIKMotor", 1, {{"targetX", reachX}, {"targetY", reachY}}},
        {"meshIKMotor", 0, {{"targetX", reachX}, {"targetY", reachY}}},
        {"meshIKRotateMotor",
         2,
         {{"targetX", centreX},
          {"targetY", centreY},
          {"width", {{0, 0.11f}, {12, 0.16f}}},
          {"height", {{0, 0.065f}}},
          {"speed", {{0, 3}}},
          {"phase", {{0, 0.5f}}},
          {"scaleTop", {{0, 1.5f}}}}},
        {"meshSmoothIKMotor",
         2,
         {{"targetX", reachX}, {"targetY", reachY}, {"bendRatio", {{0, 0.3f}, {12, 0.7f}}}}},
        {"meshSmoothIKRotateMotor",
         1,
         {{"targetX", centreX},
          {"targetY", centreY},
          {"width", {{0, 0.11f}}},
          {"height", {{0, 0.065f}}},
          {"speed", {{0, -4}}},
          {"bendRatio", {{0, 0.5f}}}}},
        {"meshLegMotor",
         1,
         {{"targetX", {{0, -0.14f}}},
          {"targetY", {{0, -0.11f}}},
          {"width", {{0, 0.08f}}},
          {"height", {{0, 0.055f}}},
          {"speed", {{0, 4}}},
          {"phase", {{0, 0}}},
          {"liftTime", {{0, 50}}},
          {"landTime", {{0, 10}}},
          {"liftSpeed", {{0, 30}}},
          {"landSpeed", {{0, 30}}},
          {"liftAngle", {{0, -70}}},
          {"landAngle", {{0, 10}}},
          {"footPhase", {{0, 30}}},
          {"smartGroundActive", {{0, 0}, {6, 1}}},
          {"smartGroundY", {{0, -0.14f}}},
          {"smartFootScale", {{0, 1}}}}},
    };
    for (const clipCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " bending " + std::to_string(c.ikFlip));
        editorCharacter editor(dir, 3);
        editor.addFK(editor.root, "motor_1", keys({{0, 0}, {6, 10}, {12, -8}}), keys({{0, 0}}));
        // The cast leaves null when the factory gives no motor or one of another kind, and the
        // assert then ends the test before the pointer is used.
        auto* motor = dynamic_cast<meshIKMotor*>(meshBoneUtil::createBonesMotor(c.type));
        ASSERT_NE(motor, nullptr);
        motor->setName("motor_2");
        ASSERT_TRUE(motor->setBoneChain(editor.arm));
        motor->setIkFlip(c.ikFlip);
        for (const auto& [name, list] : c.curves) {
            // Turns keys relative to the rest end into absolute ones: a "targetX" key of -0.08
            // becomes armEnd.x - 0.08. Other curves, such as "width" or "speed", get no shift.
            const float shift = name == "targetX"                             ? editor.armEnd.x
                                : name == "targetY" || name == "smartGroundY" ? editor.armEnd.y
                                                                              : 0.0f;
            motor->setInterpolator(name, keyedCurve(list, shift));
        }
        motor->setupMotor();
        editor.motors.addMotor(motor);

        // Rest points, kept to measure at the end how far the clip moves the skin.
        const std::vector<float> rest = editor.skin();
        std::vector<std::vector<float>> expected;
        for (int frame = 0; frame <= kLastFrame; ++frame) {
            expected.push_back(editor.skinnedAtFrame(frame));
        }

        // The clip is saved and read back in place of the motors that made it.
        rapidjson::Document doc(rapidjson::kObjectType);
        dataExSerialize::dataNode::runPrepareWrite(&editor.motors, doc);
        editor.motors.dataWrite(doc);
        rapidjson::Document saved;
        // CopyFrom makes a deep copy with its own allocator, so the saved clip does not lean on
        // memory held by the motors while they are being replaced.
        saved.CopyFrom(editor.motors.getValue(), saved.GetAllocator());
        editor.motors.dataReadBack(saved, saved, editor.root->getAllChildren(),
                                   meshBoneUtil::createBonesMotor);
        // One FK and one IK motor. A count of 4 would mean that reading back added to the list
        // instead of replacing it.
        ASSERT_EQ(editor.motors.getMotors().size(), 2u);
        EXPECT_EQ(editor.motors.findMotorByName("motor_2")->getTypeName(), c.type);

        editor.bake();
        // Exporting a cache with frames still unfilled would compare default values with real
        // poses, so the test stops here first.
        ASSERT_TRUE(editor.boneCache.isAllReady());
        playerCharacter played(editor, dir, "reach");
        float largestMove = 0.0f;
        for (int frame = 0; frame <= kLastFrame; ++frame) {
            EXPECT_LE(largestGap(played.pointsAtFrame(frame), expected[frame]), 1e-4f) << "frame " << frame;
            largestMove = std::max(largestMove, largestGap(rest.data(), expected[frame]));
        }
        // If the motor did nothing, both sides would stay at rest and the gaps above would all
        // pass; this check rules that out.
        EXPECT_GT(largestMove, 0.05f) << "the motor bends the arm";
    }
}
