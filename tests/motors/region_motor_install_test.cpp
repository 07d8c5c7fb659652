/*
 * Installs deform, warp and force field motors by type name and checks what each install leaves
 * behind: a motor in its manager, a generated name, one key per curve at the requested time, and a
 * report line. A region holds one deform motor, so a second install there replaces the first,
 * while warp and force field installs add up. Reports are captured just before a call and taken
 * right after it, so each check sees that call's text alone. A refused install must leave the
 * manager as it was.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/mesh_bone.h"
#include "model/rig_fixture.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/force_field_direction_motor.h"
#include "motors/scene/force_field_motor_manager.h"
#include "support/region_set.h"
#include "support/report_capture.h"

using testing::HasSubstr;

namespace {

// Every curve of the set is a key curve holding one key, at time.
void expectKeyedOnceAt(const interpolatorManager& motor, float time, const std::string& what)
{
    // An empty set of curves passes this loop, so the curve counts checked in the warp and force
    // field tests are what prove that curves exist. The assertion on the cast leaves only this
    // helper; the calling test runs on.
    for (const auto& [name, curve] : motor.interpolators) {
        auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(curve);
        ASSERT_NE(bezier, nullptr) << what << " " << name;
        EXPECT_EQ(bezier->getKeyCount(), 1) << what << " " << name;
        EXPECT_TRUE(bezier->hasKeyAtTime(time)) << what << " " << name;
    }
}

// A curve that is missing or of another kind reads as -999, which is none of the expected
// defaults, so the caller's comparison fails instead of a null pointer being read.
float keyValue(const interpolatorManager& motor, const std::string& curve, float time)
{
    auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(motor.getInterpolator(curve));
    return bezier ? bezier->getPointValueAtTime(time) : -999.0f;
}

// Two regions weighted to one bone: "wide" 20 by 10 and "square" 10 by 10.
class regionInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using tvk::test::regionSet;
        // Points lie one unit apart, so 21 by 11 of them span 20 by 10 units, and 11 by 11 span 10
        // by 10. The grid test depends on these proportions.
        regions.add("wide", 7, regionSet::gridPts(21, 11, {0, 0}, 1.0f), regionSet::gridTris(21, 11));
        regions.add("square", 8, regionSet::gridPts(11, 11, {30, 0}, 1.0f), regionSet::gridTris(11, 11));
        regions.build();
        // One weight per point: 231 for "wide" and 121 for "square". These sizes must follow the
        // point counts given above if either grid is changed.
        regions[0].getWeights()["b"] = std::vector<float>(21 * 11, 1.0f);
        regions[1].getWeights()["b"] = std::vector<float>(11 * 11, 1.0f);
        tree.root->computeRestParentTransforms();
        tree.root->resetToRest();
        tree.root->computeParentTransforms();
    }

    // Installs at time 3, which is the key time the tests expect, and overwrites out on each call,
    // so one string can serve a whole loop.
    bool install(meshRenderRegion& region, const std::string& type, std::string& out)
    {
        tvk::test::captureReports();
        const bool done = meshBoneUtil::installDeformMotor(3.0f, &manager, &region, &bones, type);
        out = tvk::test::takeReports();
        return done;
    }

    // Members are destroyed in reverse order, so the manager goes before the bones and regions its
    // motors refer to. Keep the regions first and the manager last.
    tvk::test::regionSet regions;
    rigtest::boneTree tree{new meshBone("b", rigtest::pt(0, 0), rigtest::pt(10, 0), glm::mat4(1.0f))};
    // Reads tree.root while the fixture is being built, so it has to stay declared after tree.
    meshDeformMotor::bonesMapType bones{{"b", tree.root}};
    meshDeformMotorManager manager;
};

} // namespace

TEST_F(regionInstallTest, EachDeformTypeInstallsByItsExchangeNameWithItsCurvesKeyed)
{
    const char* const types[] = {
        "meshDeformFlapMotor",  "meshDeformCageMotor",  "meshDeformControlPtsMotor", "meshDeformPhysicsMotor",
        "meshDeformBlinkMotor", "meshDeformXformMotor", "meshDeformGridMotor",       "meshDeformPolyMotor"};
    // All eight types go onto the same region in turn, so from the second pass on each install
    // also has to remove the motor of the pass before.
    for (const char* type : types) {
        std::string out;
        ASSERT_TRUE(install(regions[0], type, out)) << type;
        // The motor replaced gave its name back.
        const std::string name = "mesh_motor_1";
        EXPECT_EQ(out, std::string("Installing new motor of type: ") + type + " with name: " + name + "\n");

        // The region's previous motor made way: the leak check sees it deleted.
        ASSERT_EQ(manager.getMotors().size(), 1u) << type;
        meshDeformMotor* motor = manager.getMotors()[0];
        EXPECT_EQ(motor->getTypeName(), type);
        EXPECT_EQ(motor->getName(), name);
        EXPECT_EQ(motor->getRegion(), &regions[0]);
        // The lookup by region must find the new motor, not a stale entry for the one it replaced.
        EXPECT_EQ(manager.findMotorForRegion(&regions[0]), motor);
        expectKeyedOnceAt(*motor, 3.0f, type);
    }
}

TEST_F(regionInstallTest, NamesNoDeformMotorHasChangeNothing)
{
    // The blink motor is installed first so that a refusal has something to damage: the pointer
    // check shows that the old motor is not removed before the type name is accepted. Matching is
    // exact, as the name in lower case is refused too.
    std::string out;
    ASSERT_TRUE(install(regions[1], "meshDeformBlinkMotor", out));
    meshDeformMotor* blink = manager.getMotors()[0];
    // The saved names of the cage and soft-body motors are not their exchange names.
    for (const char* type : {"meshDeformMeanValueMotor", "meshDeformSoftBodyMotor", "meshSphereWarpMotor",
                             "meshdeformblinkmotor", ""}) {
        EXPECT_FALSE(install(regions[1], type, out)) << type;
        EXPECT_THAT(out, HasSubstr("No deform motor of type " + std::string(type) + " can be installed."));
        ASSERT_EQ(manager.getMotors().size(), 1u);
        EXPECT_EQ(manager.getMotors()[0], blink);
    }
    // A motor whose region is gone is not the null region's to replace.
    blink->setRegion(nullptr);
    tvk::test::captureReports();
    EXPECT_FALSE(meshBoneUtil::installDeformMotor(3.0f, &manager, nullptr, &bones, "meshDeformBlinkMotor"));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("No region to install on."));
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotors()[0], blink);
}

TEST_F(regionInstallTest, AGridTakesEightRowsAndColumnsByTheRegionsShape)
{
    std::string out;
    ASSERT_TRUE(install(regions[0], "meshDeformGridMotor", out));
    ASSERT_TRUE(install(regions[1], "meshDeformGridMotor", out));
    ASSERT_EQ(manager.getMotors().size(), 2u);
    auto* wide = dynamic_cast<meshDeformGridMotor*>(manager.findMotorForRegion(&regions[0]));
    auto* square = dynamic_cast<meshDeformGridMotor*>(manager.findMotorForRegion(&regions[1]));
    ASSERT_TRUE(wide && square);
    // The shorter side takes 8 and the longer one grows with the proportions: 20 / 10 * 8 = 16.
    // The square region stays at 8.
    EXPECT_EQ(wide->getGridResX(), 16);
    EXPECT_EQ(wide->getGridResY(), 8);
    EXPECT_EQ(square->getGridResX(), 8);
    // A lattice point curve for each of the 16 x 8 points, two axes each.
    EXPECT_EQ(wide->interpolators.size(), 16u * 8u * 2u);
}

// The requested name does not select a class here: both names give the same motor type, and the
// report repeats the name as it was asked for. No region is involved, so the second install adds a
// motor instead of replacing one.
TEST(WarpInstall, AnyNameGivesASphereWarpMotorWithItsNineCurves)
{
    meshWarpMotorManager manager;
    for (const char* type : {"meshSphereWarpMotor", "someOtherWarp"}) {
        tvk::test::captureReports();
        EXPECT_TRUE(meshBoneUtil::installWarpMotor(5.0f, &manager, type));
        // Relies on the manager appending new motors, so that the last one is the one just
        // installed.
        const std::string name = manager.getMotors().back()->getName();
        EXPECT_EQ(tvk::test::takeReports(),
                  std::string("Installing new motor of type: ") + type + " with name: " + name + "\n");
    }
    ASSERT_EQ(manager.getMotors().size(), 2u);
    EXPECT_EQ(manager.getMotors()[0]->getName(), "mesh_warp_1");
    EXPECT_EQ(manager.getMotors()[1]->getName(), "mesh_warp_2");
    for (meshWarpMotor* motor : manager.getMotors()) {
        ASSERT_NE(dynamic_cast<meshSphereWarpMotor*>(motor), nullptr);
        EXPECT_EQ(motor->interpolators.size(), 9u);
        expectKeyedOnceAt(*motor, 5.0f, motor->getName());
        // Zero offsets and turns with unit scales make the identity transform.
        for (const char* curve : {"TranslateX", "TranslateY", "TranslateZ", "RotateX", "RotateY", "RotateZ"})
            EXPECT_FLOAT_EQ(keyValue(*motor, curve, 5.0f), 0.0f) << curve;
        for (const char* curve : {"ScaleX", "ScaleY", "ScaleZ"})
            EXPECT_FLOAT_EQ(keyValue(*motor, curve, 5.0f), 1.0f) << curve;
    }
}

TEST(ForceFieldInstall, DirectionFieldGetsItsTenCurvesANameAndAnId)
{
    forceFieldMotorManager manager;
    // Serves as both the list of expected names and their values. Equal counts plus a successful
    // lookup of every name leave no room for an extra or a missing curve.
    const std::map<std::string, float> defaults{
        {"posX", 0},  {"posY", 0},    {"angle", 0},   {"angleDelta", 30}, {"turbulence", 1},
        {"scale", 0.5f}, {"freq", 10}, {"radius", 20}, {"falloff", 0},     {"scaleFreq", 10}};
    for (const char* name : {"force_motor_0", "force_motor_1"}) {
        tvk::test::captureReports();
        EXPECT_TRUE(meshBoneUtil::installForceFieldMotor(6.0f, &manager, "forceFieldDirectionMotor"));
        EXPECT_EQ(tvk::test::takeReports(),
                  std::string("Installing new motor of type: forceFieldDirectionMotor with name: ") + name +
                      "\n");
    }
    ASSERT_EQ(manager.getMotors().size(), 2u);
    forceFieldMotor* field = manager.getMotors()[1];
    EXPECT_NE(dynamic_cast<forceFieldDirectionMotor*>(field), nullptr);
    // Ids and names count from different starts: the second field has id 2 but is called
    // force_motor_1.
    EXPECT_EQ(field->getUniqueId(), 2);
    EXPECT_EQ(field->interpolators.size(), defaults.size());
    expectKeyedOnceAt(*field, 6.0f, field->getName());
    for (const auto& [curve, value] : defaults)
        EXPECT_FLOAT_EQ(keyValue(*field, curve, 6.0f), value) << curve;

    tvk::test::captureReports();
    // An unknown type is refused here, unlike for warp motors, and the two fields already
    // installed stay.
    EXPECT_FALSE(meshBoneUtil::installForceFieldMotor(6.0f, &manager, "forceFieldMotor"));
    EXPECT_THAT(tvk::test::takeReports(), HasSubstr("No force field motor of type forceFieldMotor"));
    EXPECT_EQ(manager.getMotors().size(), 2u);
}
