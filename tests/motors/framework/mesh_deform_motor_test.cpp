/*
 * Checks deformation motors from three sides: the tie between a motor and its region, the passage
 * of motor data through JSON, and the factory that turns a saved type name into a motor. A small
 * test motor covers binding and force field ids, while a real flap motor covers the curves.
 * Reading gives a motor a region id and name but no region pointer, so the region has to be
 * attached separately. Writing runs a prepare step and then a write step before the resulting JSON
 * object is inspected.
 */
#include "motors/framework/mesh_deform_motor.h"

#include <gtest/gtest.h>

#include "deform_test_motors.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/motor_factories.h"
#include "support/region_set.h"

using glm::vec2;
using tvk::test::regionSet;

namespace {

// The set is returned unbuilt, so the caller has to run build() before using its regions. Index 1
// is "leg" with id 12 and four points, which the binding test relies on.
regionSet twoRegions()
{
    regionSet regions;
    regions.add("arm", 11, {{0, 0}, {4, 0}, {0, 4}}, {0, 1, 2});
    regions.add("leg", 12, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {0, 1, 2, 0, 2, 3});
    return regions;
}

} // namespace

TEST(DeformMotor, BindsAndUnbindsItsRegion)
{
    regionSet regions = twoRegions();
    regions.build();
    offsetTestMotor motor({0, 0});
    EXPECT_EQ(motor.getRegionId(), -1);
    EXPECT_TRUE(motor.getRegionName().empty());
    EXPECT_EQ(motor.getRegion(), nullptr);

    // Turned on beforehand so that the later check proves installing switches it off, rather than
    // finding it off by default.
    regions[1].setUsePostDisplacements(true);
    meshDeformMotor::bonesMapType bones;
    motor.installOnRegion(&regions[1], &bones);
    EXPECT_EQ(motor.getRegion(), &regions[1]);
    EXPECT_EQ(motor.getRegionId(), 12);
    EXPECT_EQ(motor.getRegionName(), "leg");
    EXPECT_EQ(motor.getBonesMap(), &bones);
    EXPECT_TRUE(regions[1].getUseLocalDisplacements());
    EXPECT_FALSE(regions[1].getUsePostDisplacements());
    EXPECT_EQ(motor.installedPts, 4) << "onInstall sees the new region";

    // Detaching resets the id to -1, the same value as before the first binding, but leaves the
    // name in place.
    motor.setRegion(nullptr);
    EXPECT_EQ(motor.getRegionId(), -1);
    EXPECT_EQ(motor.getRegionName(), "leg") << "kept for reattachment by name";
}

TEST(DeformMotor, ForceFieldIdsStayUnique)
{
    offsetTestMotor motor({0, 0});
    motor.addForceFieldId(3);
    motor.addForceFieldId(3);
    EXPECT_EQ(motor.getForceFieldIds(), std::vector<int32_t>{3});
    motor.addForceFieldId(5);
    EXPECT_TRUE(motor.hasForceFieldId(5));
    EXPECT_FALSE(motor.hasForceFieldId(4));

    // A read project may repeat an id; removing takes every occurrence.
    rapidjson::Document doc;
    // The list is loaded as [3, 5, 3], a state addForceFieldId would not produce because it skips
    // an id already present. Removal therefore can't stop at the first match: it has to leave just
    // 5.
    doc.Parse(R"({"name": "m", "region_id": 1, "region_name": "r", "force_field_ids": [3, 5, 3]})");
    motor.readMotorData(doc, doc);
    motor.removeForceFieldId(3);
    EXPECT_EQ(motor.getForceFieldIds(), std::vector<int32_t>{5});
}

TEST(DeformMotor, ReadsAndWritesOnlyKeyAndSteppedCurves)
{
    // The three curves differ on purpose: "speed" holds two points at time 5, "frame" is a stepped
    // curve with one key, and "phase" has neither times nor values. The first two are read and the
    // third is dropped, hence the expected size of 2.
    const char* text = R"({"name": "mesh_motor_4", "type": "meshDeformFlapMotor", "region_id": 12,
        "region_name": "leg", "force_field_ids": [2],
        "interpolators": {
            "speed": {"times": [0, 5, 5, 10], "values": [1, 2, 2, 3], "type": "bezierPathSplineInterpolator"},
            "frame": {"times": [3], "values": [7], "type": "fixedValueInterpolator"},
            "phase": {"type": "linearInterpolator"}}})";
    rapidjson::Document doc;
    doc.Parse(text);
    ASSERT_FALSE(doc.HasParseError());

    meshDeformFlapMotor motor;
    motor.readMotorData(doc, doc);
    EXPECT_EQ(motor.getName(), "mesh_motor_4");
    EXPECT_EQ(motor.getRegionId(), 12);
    EXPECT_EQ(motor.getRegionName(), "leg");
    // The id and name come from the JSON, but no region is looked up while reading.
    EXPECT_EQ(motor.getRegion(), nullptr);
    EXPECT_EQ(motor.getForceFieldIds(), std::vector<int32_t>{2});
    EXPECT_EQ(motor.interpolators.size(), 2u);
    EXPECT_NEAR(motor.getInterpolator("speed")->valueAtStep(10), 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(motor.getInterpolator("frame")->valueAtStep(3), 7.0f);

    // A curve of another kind is not saved.
    motor.setInterpolator("other", new constantInterpolator(4.0f));
    // The order matters: the prepare call gets the motor ready against the output document,
    // dataWrite fills its value, and getValue() is read after both.
    rapidjson::Document out;
    out.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&motor, out);
    motor.dataWrite(out);
    const rapidjson::Value& obj = motor.getValue();
    const char* keys[] = {"name", "type", "region_id", "region_name", "force_field_ids", "interpolators"};
    // An ASSERT, because the loop below indexes keys once per member and a seventh member would
    // run past the array. The loop also fixes the order in which the members are written.
    ASSERT_EQ(obj.MemberCount(), 6u);
    int k = 0;
    for (const auto& member : obj.GetObject())
        EXPECT_STREQ(member.name.GetString(), keys[k++]);
    EXPECT_STREQ(obj["type"].GetString(), "meshDeformFlapMotor");
    EXPECT_EQ(obj["region_id"].GetInt(), 12);
    const rapidjson::Value& curves = obj["interpolators"];
    // The motor holds three curves by now, "speed", "frame" and "other", and the constant one is
    // left out.
    EXPECT_EQ(curves.MemberCount(), 2u);
    EXPECT_TRUE(curves.HasMember("speed") && curves.HasMember("frame"));
    EXPECT_STREQ(curves["frame"]["type"].GetString(), "fixedValueInterpolator");
}

TEST(DeformMotorFactory, CreatesBySavedTypeNameOnly)
{
    struct namedCase {
        const char* type;
        const char* exchangeName; // null: no motor
    } cases[] = {
        {"meshDeformFlapMotor", "meshDeformFlapMotor"},
        {"meshDeformBlinkMotor", "meshDeformBlinkMotor"},
        {"meshDeformPolyMotor", "meshDeformPolyMotor"},
        {"meshDeformMeanValueMotor", "meshDeformCageMotor"},
        {"meshDeformXformMotor", "meshDeformXformMotor"},
        {"meshDeformSoftBodyMotor", "meshDeformPhysicsMotor"},
        {"meshDeformGridMotor", "meshDeformGridMotor"},
        {"meshDeformControlPtsMotor", "meshDeformControlPtsMotor"},
        // Exchange names that differ from the saved ones make nothing.
        {"meshDeformCageMotor", nullptr},
        {"meshDeformPhysicsMotor", nullptr},
        {"meshDeformMotor", nullptr},
        {"meshdeformflapmotor", nullptr},
        {"meshDeformFlapMotor ", nullptr},
        {"", nullptr},
    };
    for (const namedCase& c : cases) {
        // The factory returns a raw pointer that the caller owns, so the unique_ptr frees each
        // motor at the end of its pass.
        std::unique_ptr<meshDeformMotor> motor(meshBoneUtil::createDeformMotor(c.type));
        if (!c.exchangeName) {
            EXPECT_EQ(motor, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(motor, nullptr) << c.type;
        // The name reported by the motor is the exchange name, which can differ from the name it
        // was created by: "meshDeformMeanValueMotor" yields "meshDeformCageMotor".
        EXPECT_EQ(motor->getTypeName(), c.exchangeName);
        EXPECT_TRUE(motor->getName().empty());
        EXPECT_EQ(motor->getRegion(), nullptr);
        EXPECT_EQ(motor->getManager(), nullptr);
    }
}
