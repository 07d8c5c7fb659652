/*
 * Checks the two factories that create bone and deform motors from the type names stored in
 * projects. Both tests feed a table of names through one shared template, which expects either no
 * motor or a new, unnamed one with nothing attached. Matching is exact, so the tables include
 * names that differ by case or a trailing space, and names that belong to the other factory.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/motor_factories.h"

namespace {

// One row of a table: the name passed to the factory and the name the motor then reports. The two
// are kept apart because they need not be equal.
struct factoryCase {
    const char* type;
    // The exchange type name of the motor made; null when none is made.
    const char* made;
};

// Each name makes what its case says: a new, unnamed motor for which isEmpty holds, or none.
template <class Motor>
void expectFactoryMakes(Motor* (*make)(const std::string&), const std::vector<factoryCase>& cases,
                        const std::function<bool(const Motor&)>& isEmpty)
{
    for (const auto& c : cases) {
        // The factory hands over ownership, and the unique_ptr deletes the motor at the end of the
        // pass.
        std::unique_ptr<Motor> motor(make(c.type));
        if (!c.made) {
            EXPECT_EQ(motor, nullptr) << c.type;
            continue;
        }
        // A null motor here ends the helper, so later rows are not tried, since the lines below
        // dereference the pointer.
        ASSERT_NE(motor, nullptr) << c.type;
        EXPECT_EQ(motor->getTypeName(), c.made);
        EXPECT_TRUE(motor->getName().empty()) << c.type;
        EXPECT_TRUE(isEmpty(*motor)) << c.type;
    }
}

TEST(CreateBonesMotor, MakesOnlyTheExactSavedTypeNames)
{
    const std::vector<factoryCase> cases = {
        {"meshRotateCycleMotor", "meshRotateCycleMotor"},
        {"meshFKMotor", "meshFKMotor"},
        {"meshFreeFKMotor", "meshFreeFKMotor"},
        {"meshMoveBounceMotor", "meshMoveBounceMotor"},
        {"meshIKMotor", "meshIKMotor"},
        {"meshIKRotateMotor", "meshIKRotateMotor"},
        {"meshSmoothIKMotor", "meshSmoothIKMotor"},
        {"meshSmoothIKRotateMotor", "meshSmoothIKRotateMotor"},
        {"meshLegMotor", "meshLegMotor"},
        {"meshCustomCycleMotor", "meshCustomCycleMotor"},
        {"meshPathBoneMotor", "meshPathBoneMotor"},
        {"meshBendPhysicsMotor", "meshBendPhysicsMotor"},
        {"meshSmoothBendPhysicsMotor", "meshSmoothBendPhysicsMotor"},
        {"meshPinRopePhysicsMotor", "meshPinRopePhysicsMotor"},
        // Nothing makes the scale bounce motor or the base class from a saved project.
        {"meshScaleBounceMotor", nullptr},
        {"meshBonesMotor", nullptr},
        {"meshfkmotor", nullptr},
        {"meshFKMotor ", nullptr},
        {"meshFKMotoR", nullptr},
        {"meshDeformFlapMotor", nullptr},
        {"", nullptr},
    };
    // The template argument is spelled out because a lambda is not a std::function and the
    // compiler can't deduce Motor through that parameter. Once Motor is given, the lambda
    // converts. A bone motor counts as empty while it has no bones.
    expectFactoryMakes<meshBonesMotor>(meshBoneUtil::createBonesMotor, cases,
                                       [](const meshBonesMotor& m) { return m.getBones().empty(); });
}

TEST(CreateDeformMotor, MakesMotorsBySavedNameWhichDiffersFromTheExchangeNameForTwo)
{
    // For the two renamed types the saved name is accepted and the exchange name is not:
    // "meshDeformSoftBodyMotor" makes a motor that reports "meshDeformPhysicsMotor", yet that
    // reported name makes nothing.
    const std::vector<factoryCase> cases = {
        {"meshDeformFlapMotor", "meshDeformFlapMotor"},
        {"meshDeformMeanValueMotor", "meshDeformCageMotor"},
        {"meshDeformControlPtsMotor", "meshDeformControlPtsMotor"},
        {"meshDeformSoftBodyMotor", "meshDeformPhysicsMotor"},
        {"meshDeformBlinkMotor", "meshDeformBlinkMotor"},
        {"meshDeformXformMotor", "meshDeformXformMotor"},
        {"meshDeformGridMotor", "meshDeformGridMotor"},
        {"meshDeformPolyMotor", "meshDeformPolyMotor"},
        // The installer's names for those two are not saved names.
        {"meshDeformCageMotor", nullptr},
        {"meshDeformPhysicsMotor", nullptr},
        {"meshDeformMotor", nullptr},
        {"meshSphereWarpMotor", nullptr},
        {"meshFKMotor", nullptr},
        {"meshDeformGridMotoR", nullptr},
        {"", nullptr},
    };
    // A deform motor counts as empty while it is bound to no region.
    expectFactoryMakes<meshDeformMotor>(meshBoneUtil::createDeformMotor, cases,
                                        [](const meshDeformMotor& m) { return m.getRegion() == nullptr; });
}

} // namespace
