/*
 * Checks how bone motors get onto a rig. The direct installer checks the bone count, creates the
 * motor and keys its curves at the given time. The conditional installer first sorts the selection
 * and settles overlaps with motors already held. Two further tools replace motors that are short
 * of bones and fill undriven bones with FK motors. The tests compare the manager's motor list in
 * order, along with the captured report text and the message written on refusal.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/default_motors.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_factories.h"
#include "motors/motor_install.h"
#include "support/report_capture.h"

using bonetest::describeMotors;
using bonetest::pt;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

const char* const kNotAChain = "Cannot install, input bones are not a chain sequence! Make sure every bone is a "
                               "direct child of every other bone.";

// The curve holds exactly one key, at time with value.
void expectSingleKey(const meshBonesMotor& motor, const std::string& curve, float time, float value)
{
    // The cast gives null for a curve of another kind, so this also checks that the curve can be
    // keyed. A failed ASSERT leaves just this helper.
    auto* bezier = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(curve));
    ASSERT_NE(bezier, nullptr) << curve;
    EXPECT_EQ(bezier->getKeyCount(), 1) << curve;
    EXPECT_TRUE(bezier->hasKeyAtTime(time)) << curve;
    EXPECT_FLOAT_EQ(bezier->getPointValueAtTime(time), value) << curve;
}

// Each test gets a new manager and a message preset to "untouched", so a test can tell a message
// that was written from one that was left alone.
class motorInstallTest : public bonetest::smallRigTest {
protected:
    // A motor of the type on the bones, added to the manager as a saved project would hold it.
    void hold(const std::string& type, const std::vector<meshBone*>& bones)
    {
        // Bypasses the installer, and with it the bone count checks and the settling of overlaps.
        // That lets a test set up states the installer would refuse, such as an IK motor on a
        // single bone.
        meshBonesMotor* motor = meshBoneUtil::createBonesMotor(type);
        ASSERT_TRUE(motor->setBoneChain(bones));
        // The name comes from the manager that is about to hold the motor. In an empty manager
        // this gives "motor_1", which the overlap test looks for in the report.
        motor->setName(manager.makeUniqueMotorName());
        manager.addMotor(motor);
    }

    bool install(const std::string& type, const std::vector<meshBone*>& bones, std::string& out)
    {
        // Capturing starts before the call and is read right after it, so out holds the text of
        // this one install.
        tvk::test::captureReports();
        const bool done = meshBoneUtil::installMotorWithConditions(4.0f, &manager, bones, type, message);
        out = tvk::test::takeReports();
        return done;
    }

    meshBonesMotorManager manager;
    std::string message = "untouched";
};

} // namespace

TEST_F(motorInstallTest, FKMotorsComeOnePerBoneWithTheirFourCurves)
{
    tvk::test::captureReports();
    EXPECT_TRUE(meshBoneUtil::installBoneMotor(7.0f, &manager, "meshFKMotor", {a, b, c}, message));
    EXPECT_EQ(tvk::test::takeReports(), "");
    EXPECT_EQ(message, "untouched");

    // One call with three bones makes three FK motors, whereas the other types in these tests take
    // the whole chain into one motor.
    ASSERT_THAT(describeMotors(manager), ElementsAre("meshFKMotor: a", "meshFKMotor: b", "meshFKMotor: c"));
    EXPECT_EQ(manager.getMotors()[0]->getName(), "motor_1");
    EXPECT_EQ(manager.getMotors()[2]->getName(), "motor_3");
    for (const meshBonesMotor* motor : manager.getMotors()) {
        EXPECT_EQ(motor->interpolators.size(), 4u);
        expectSingleKey(*motor, "angle", 7.0f, 0.0f);
        // Scale rests at 1 while the other three curves rest at 0, so a new FK motor starts from
        // neutral values.
        expectSingleKey(*motor, "scale", 7.0f, 1.0f);
        expectSingleKey(*motor, "posX", 7.0f, 0.0f);
        expectSingleKey(*motor, "posY", 7.0f, 0.0f);
    }
}

TEST_F(motorInstallTest, IKTargetsStartAtTheLastBonesRestEnd)
{
    // A posed rig whose tip is away from its rest place: the target still keys the rest end.
    c->setWorldEndPt(pt(9, 9));
    tvk::test::captureReports();
    EXPECT_TRUE(meshBoneUtil::installBoneMotor(2.0f, &manager, "meshIKMotor", {a, b, c}, message));
    EXPECT_EQ(tvk::test::takeReports(), "Installing new motor of type: meshIKMotor with name: motor_1\n");

    ASSERT_EQ(manager.getMotors().size(), 1u);
    auto* ik = dynamic_cast<meshIKMotor*>(manager.getMotors()[0]);
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(ik->getIkFlip(), 1);
    EXPECT_THAT(ik->getBones(), ElementsAre(a, b, c));
    // Bone c ends at (4, 0) at rest. Had the posed end been used, both targets would be 9.
    expectSingleKey(*ik, "targetX", 2.0f, 4.0f);
    expectSingleKey(*ik, "targetY", 2.0f, 0.0f);
}

TEST_F(motorInstallTest, EachTypeKeysItsCurvesOnceAtTheKeyTime)
{
    // The columns are the type, the number of curves it gets, and one sample curve with its
    // default. The value 4 for "pinX" equals the x of c's rest end.
    const struct {
        const char* type;
        size_t curves;
        // One curve and its default.
        const char* curve;
        float value;
    } cases[] = {
        {"meshRotateCycleMotor", 6, "startAngle", -90.0f},
        {"meshIKMotor", 2, "targetY", 0.0f},
        {"meshSmoothIKMotor", 3, "bendRatio", 0.5f},
        {"meshIKRotateMotor", 10, "speed", 2.0f},
        {"meshLegMotor", 20, "smartGroundY", -1.0f},
        {"meshSmoothIKRotateMotor", 11, "bendRatio", 0.5f},
        {"meshMoveBounceMotor", 10, "phaseY", 1.7f},
        {"meshPathBoneMotor", 8, "manualPathTime", -1.0f},
        {"meshCustomCycleMotor", 6, "speed", 25.0f},
        {"meshBendPhysicsMotor", 5, "fadeStiffnessRatio", 1.0f},
        {"meshSmoothBendPhysicsMotor", 5, "fadeStiffnessRatio", 0.5f},
        {"meshPinRopePhysicsMotor", 7, "pinX", 4.0f},
    };
    for (const auto& row : cases) {
        // Cleared for each row so that the first motor in the list is the one just installed.
        manager.deleteAllMotors();
        tvk::test::captureReports();
        // Three bones suit each row: the leg takes exactly three and the rope needs at least
        // three.
        ASSERT_TRUE(meshBoneUtil::installBoneMotor(6.0f, &manager, row.type, {a, b, c}, message)) << row.type;
        // Takes the text out of the capture and drops it, as the report is not checked here.
        tvk::test::takeReports();
        ASSERT_EQ(manager.getMotors().size(), 1u);
        const meshBonesMotor& motor = *manager.getMotors()[0];
        EXPECT_EQ(motor.getTypeName(), row.type);
        EXPECT_EQ(motor.interpolators.size(), row.curves) << row.type;
        for (const auto& [name, curve] : motor.interpolators) {
            auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(curve);
            ASSERT_NE(bezier, nullptr) << row.type << " " << name;
            EXPECT_EQ(bezier->getKeyCount(), 1) << row.type << " " << name;
        }
        expectSingleKey(motor, row.curve, 6.0f, row.value);
    }
    // The bend physics motor starts in motion mode.
    manager.deleteAllMotors();
    tvk::test::captureReports();
    ASSERT_TRUE(meshBoneUtil::installBoneMotor(6.0f, &manager, "meshBendPhysicsMotor", {a, b}, message));
    tvk::test::takeReports();
    // A cast to a reference throws when the type is wrong, so no null check is needed.
    EXPECT_EQ(dynamic_cast<meshBendPhysicsMotor&>(*manager.getMotors()[0]).getPhysicsMode(), 1);
}

TEST_F(motorInstallTest, BoneCountsAndTypesThatDoNotFitAreRefused)
{
    // The number is how many bones are taken from the head of the chain r, a, b, c. Zero gives an
    // empty selection, which gets the same message as one bone too few.
    const struct {
        const char* type;
        int bones;
        const char* message;
    } cases[] = {
        {"meshLegMotor", 2, "You need 3 bones to install this motor!"},
        {"meshLegMotor", 4, "You need 3 bones to install this motor!"},
        {"meshIKMotor", 1, "You need at least 2 bones to install this motor!"},
        {"meshSmoothIKRotateMotor", 0, "You need at least 2 bones to install this motor!"},
        {"meshPinRopePhysicsMotor", 2, "You need at least 3 bones to install this motor!"},
        {"meshBendPhysicsMotor", 1, "You need at least 2 bones to install this motor!"},
        {"meshNoSuchMotor", 2, "No bone motor of type meshNoSuchMotor can be installed."},
    };
    const std::vector<meshBone*> chain = {r, a, b, c};
    for (const auto& row : cases) {
        std::string why;
        tvk::test::captureReports();
        EXPECT_FALSE(meshBoneUtil::installBoneMotor(1.0f, &manager, row.type,
                                                    std::vector<meshBone*>(chain.begin(), chain.begin() + row.bones), why));
        // The refusal comes before the "Installing new motor" line, so nothing is reported.
        EXPECT_EQ(tvk::test::takeReports(), "") << row.type;
        EXPECT_EQ(why, row.message);
        // The manager is not cleared between rows, so a motor left by an earlier refusal would
        // show up here as well.
        EXPECT_TRUE(manager.getMotors().empty());
    }
    // Exactly three bones is what the leg takes.
    tvk::test::captureReports();
    EXPECT_TRUE(meshBoneUtil::installBoneMotor(1.0f, &manager, "meshLegMotor", {a, b, c}, message));
    tvk::test::takeReports();
    EXPECT_EQ(manager.getMotors()[0]->interpolators.size(), 20u);
}

TEST_F(motorInstallTest, InstallingSettlesTheMotorsItOverlaps)
{
    // The condition number tells how the selection lies on the held motor: 1 covers the same
    // bones, 2 sits at its start and 3 lies inside it. For 3, with r, a, b, c held and a, b
    // selected, the old motor goes and r and c get FK motors. For 2, the old motor keeps b and its
    // place in the list. The last row selects b before a to show that order does not matter.
    const struct {
        const char* what;
        std::vector<meshBone*> held;
        std::vector<meshBone*> selected;
        int condition;
        std::vector<std::string> after;
    } cases[] = {
        {"inside the motor: it makes way for FK motors on the rest", {r, a, b, c}, {a, b}, 3,
         {"meshIKMotor: a b", "meshFKMotor: r", "meshFKMotor: c"}},
        {"at the motor's start: it keeps the rest", {r, a, b}, {r, a}, 2,
         {"meshRotateCycleMotor: b", "meshIKMotor: r a"}},
        {"the motor's own bones: it is replaced", {a, b}, {b, a}, 1, {"meshIKMotor: a b"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        manager.deleteAllMotors();
        // The manager was just emptied, so the held motor is named motor_1 in each row.
        hold("meshRotateCycleMotor", row.held);
        std::string out;
        EXPECT_TRUE(install("meshIKMotor", row.selected, out));
        EXPECT_THAT(out, HasSubstr("Affected motor: motor_1 with condition: " + std::to_string(row.condition) + "\n"));
        EXPECT_THAT(describeMotors(manager), ElementsAreArray(row.after));
    }
}

TEST_F(motorInstallTest, ASelectionIsPutInHierarchyOrder)
{
    std::string out;
    EXPECT_TRUE(install("meshIKMotor", {c, b, a}, out));
    // The report lists the bones after sorting, which makes the order visible before the motor is
    // made.
    EXPECT_THAT(out, HasSubstr("Start sorted bones:\nBone: a\nBone: b\nBone: c\nEnd sorted bones.\n"));
    EXPECT_THAT(describeMotors(manager), ElementsAre("meshIKMotor: a b c"));
}

TEST_F(motorInstallTest, ARefusedInstallChangesNoMotor)
{
    // This motor shares bones with each selection below, so an install that settled overlaps
    // before checking the selection would alter it.
    hold("meshRotateCycleMotor", {r, a, b});
    const struct {
        const char* type;
        std::vector<meshBone*> selected;
        const char* message;
    } cases[] = {
        {"meshIKMotor", {r, b}, kNotAChain},
        {"meshIKMotor", {a, s}, kNotAChain},
        {"meshLegMotor", {a, b}, "You need 3 bones to install this motor!"},
    };
    for (const auto& row : cases) {
        std::string out;
        EXPECT_FALSE(install(row.type, row.selected, out));
        EXPECT_EQ(message, row.message);
        EXPECT_THAT(describeMotors(manager), ElementsAre("meshRotateCycleMotor: r a b"));
    }
}

TEST_F(motorInstallTest, MotorsShortOfBonesBecomeFKMotors)
{
    // One bone is too few for an IK motor, while the second motor has the two it needs and has to
    // survive.
    hold("meshIKMotor", {a});
    hold("meshIKMotor", {b, c});
    meshBoneUtil::fixInvalidBoneMotors(3.0f, &manager);
    // The replacement goes to the end of the list, so the surviving motor moves to the front and
    // the new one is at index 1.
    EXPECT_THAT(describeMotors(manager), ElementsAre("meshIKMotor: b c", "meshFKMotor: a"));
    expectSingleKey(*manager.getMotors()[1], "angle", 3.0f, 0.0f);
}

TEST_F(motorInstallTest, DefaultMotorsGiveEveryFreeBoneAnFKMotor)
{
    // The tree stays the fixture's: neither rig deletes bones.
    meshBoneComposition rig;
    // Both compositions use the same root, so the pose and the rig refer to the same bones.
    rig.setRootBone(r);
    meshRenderBoneComposition posed;
    posed.setRootBone(r);
    hold("meshIKMotor", {a, b});

    meshBoneUtil::installDefaultMotors(2.0f, posed, rig, manager);
    const std::vector<std::string> installed = describeMotors(manager);
    // The new motors are not simply appended: the FK motor for r stands ahead of the IK motor that
    // was held first. That is why index 0 is r's motor below.
    EXPECT_THAT(installed, ElementsAre("meshFKMotor: r", "meshIKMotor: a b", "meshFKMotor: s", "meshFKMotor: c"));
    expectSingleKey(*manager.getMotors()[0], "angle", 2.0f, 0.0f);
    expectSingleKey(*manager.getMotors()[0], "scale", 2.0f, 1.0f);

    // Every bone driven: nothing is added.
    meshBoneUtil::installDefaultMotors(5.0f, posed, rig, manager);
    EXPECT_EQ(describeMotors(manager), installed);
}
