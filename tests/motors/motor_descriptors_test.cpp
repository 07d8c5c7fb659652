/*
 * Pins down what the motor registry offers: which type names it lists, their order and category,
 * and the attributes and texts that editing panels read from a type's worker. The name lists below
 * are the expected answer, so adding or renaming a registered motor means changing them too.
 * Workers are looked up either by type name or from a live motor, and in the second case they
 * report that motor's own name.
 */
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "motors/framework/data_exchange_worker.h"
#include "motors/motor_install.h"
#include "motors/scene/force_field_direction_motor.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// Compared with the registry element by element and without sorting, so a new name has to go in
// its byte order place. Capitals come before small letters: "meshFKMotor" precedes
// "meshFreeFKMotor".
const std::vector<std::string> kBoneTypes = {
    "meshBendPhysicsMotor", "meshCustomCycleMotor",    "meshFKMotor",          "meshFreeFKMotor",
    "meshIKMotor",          "meshIKRotateMotor",       "meshLegMotor",         "meshMoveBounceMotor",
    "meshPathBoneMotor",    "meshPinRopePhysicsMotor", "meshRotateCycleMotor", "meshSmoothBendPhysicsMotor",
    "meshSmoothIKMotor",    "meshSmoothIKRotateMotor",
};
const std::vector<std::string> kDeformTypes = {
    "meshDeformBlinkMotor", "meshDeformCageMotor",    "meshDeformControlPtsMotor", "meshDeformFlapMotor",
    "meshDeformGridMotor",  "meshDeformPhysicsMotor", "meshDeformPolyMotor",       "meshDeformXformMotor",
};

} // namespace

TEST(MotorDescriptors, TheRegistryListsEachTypeOnceInByteOrderByCategory)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    std::vector<std::string> all = kBoneTypes;
    all.insert(all.end(), kDeformTypes.begin(), kDeformTypes.end());
    // Appended at the end and moved to the front by the sort, because "f" comes before "m".
    all.push_back("forceFieldDirectionMotor");
    std::sort(all.begin(), all.end());
    // Guards the lists above rather than the registry: 14 bone types, 8 deform types and 1 force
    // field type.
    ASSERT_EQ(all.size(), 23u);
    EXPECT_THAT(dataExchangeWorker::getAllTypeNames(registry), ElementsAreArray(all));
    EXPECT_THAT(dataExchangeWorker::getTypeNamesInCategory(registry, "boneMotor"),
                ElementsAreArray(kBoneTypes));
    EXPECT_THAT(dataExchangeWorker::getTypeNamesInCategory(registry, "deformMotor"),
                ElementsAreArray(kDeformTypes));
    EXPECT_THAT(dataExchangeWorker::getTypeNamesInCategory(registry, "forceFieldMotor"),
                ElementsAre("forceFieldDirectionMotor"));
    // An unknown category gives an empty list and not an error.
    EXPECT_THAT(dataExchangeWorker::getTypeNamesInCategory(registry, "warpMotor"), IsEmpty());

    // The panels list neither of these, nor a motor by its saved name.
    for (const char* type : {"meshSphereWarpMotor", "meshScaleBounceMotor", "meshDeformMeanValueMotor",
                             "meshDeformSoftBodyMotor"})
        EXPECT_EQ(dataExchangeWorker::findWorker(registry, type), nullptr) << type;

    // The deform panel asks every deform type whether it edits; only the soft body stops
    // computing while edited. No other category has attributes.
    for (const std::string& type : all) {
        const auto& attributes = dataExchangeWorker::findWorker(registry, type)->getAttributes();
        if (dataExchangeWorker::findWorker(registry, type)->getCategory() != "deformMotor") {
            EXPECT_THAT(attributes, IsEmpty()) << type;
            continue;
        }
        EXPECT_EQ(attributes.count("MOTOR_EDIT"), 1u) << type;
        // What counts is whether the attribute is present, so the soft body type expects one entry
        // and the other deform types none.
        EXPECT_EQ(attributes.count("MOTOR_EDIT_COMPUTE"), type == "meshDeformPhysicsMotor" ? 1u : 0u) << type;
    }
}

TEST(MotorDescriptors, TheDirectionFieldDescriptorNamesItsFieldAndOffersNoSetting)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    forceFieldDirectionMotor field;
    // The field is named before the lookup, and the worker then reports that name next to texts
    // that belong to the type.
    field.setName("force_motor_3");
    dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(registry, &field);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->getDisplayName(), "Direction Force Field Motor");
    EXPECT_EQ(worker->getDescription(), "Applies a directional force field to affected objects");
    EXPECT_EQ(worker->getNodeName(), "force_motor_3");
    EXPECT_THAT(worker->getProperties(), IsEmpty());
    EXPECT_THAT(worker->getEditOptions(), IsEmpty());
}
