#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "motors/framework/mesh_bones_motor.h"
#include "motors/motor_factories.h"

namespace {

TEST(CreateBonesMotor, MakesOnlyTheExactSavedTypeNames)
{
    const struct {
        const char* type;
        // The exchange type name of the motor made; null when none is made.
        const char* made;
    } cases[] = {
        {"meshRotateCycleMotor", "meshRotateCycleMotor"},
        {"meshFKMotor", "meshFKMotor"},
        {"meshFreeFKMotor", "meshFreeFKMotor"},
        {"meshMoveBounceMotor", "meshMoveBounceMotor"},
        {"meshIKMotor", "meshIKMotor"},
        {"meshIKRotateMotor", "meshIKRotateMotor"},
        {"meshSmoothIKMotor", "meshSmoothIKMotor"},
        {"meshSmoothIKRotateMotor", "meshSmoothIKRotateMotor"},
        {"meshLegMotor", "meshLegMotor"},
        // Nothing makes the scale bounce motor or the base class from a saved project.
        {"meshScaleBounceMotor", nullptr},
        {"meshBonesMotor", nullptr},
        {"meshfkmotor", nullptr},
        {"meshFKMotor ", nullptr},
        {"meshFKMotoR", nullptr},
        {"meshDeformFlapMotor", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<meshBonesMotor> motor(meshBoneUtil::createBonesMotor(c.type));
        if (!c.made) {
            EXPECT_EQ(motor, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(motor, nullptr) << c.type;
        EXPECT_EQ(motor->getTypeName(), c.made);
        EXPECT_TRUE(motor->getName().empty()) << c.type;
        EXPECT_TRUE(motor->getBones().empty()) << c.type;
    }
}

} // namespace
