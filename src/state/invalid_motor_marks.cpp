#include "state/invalid_motor_marks.h"

#include "model/mesh_bone.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/drovane_utilities.h"

namespace AppSideUtil {

namespace {

std::unordered_set<int32_t> invalidBoneIds;
std::unordered_set<std::string> invalidMotorNames;

} // namespace

void refreshInvalidMotorBones()
{
    invalidBoneIds.clear();
    invalidMotorNames.clear();
    const meshBonesMotorManager* manager = DrovaneUtilities::getGlobalBonesMotorManager();
    if (!manager) return;
    for (const meshBonesMotor* motor : manager->getInvalidMotors()) {
        invalidMotorNames.insert(motor->getName());
        for (const meshBone* bone : motor->getBones()) invalidBoneIds.insert(bone->getTagId());
    }
}

const std::unordered_set<int32_t>& getInvalidMotorBoneIds()
{
    return invalidBoneIds;
}

const std::unordered_set<std::string>& getInvalidMotorNames()
{
    return invalidMotorNames;
}

} // namespace AppSideUtil
