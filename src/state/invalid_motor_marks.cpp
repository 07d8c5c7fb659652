/*
 * Keeps four program-wide sets of bones and motors to mark and hands them out by const reference.
 * One refresh fills the ids and names for invalid bones motors; a separate collect fills the bones
 * reached through pose controllers, going from a controller's motor ids to motors to bones. Each
 * fill empties its own two sets first, so a missing manager leaves them empty, and the getters
 * show the last fill, not the present state of the motors.
 */
#include "state/invalid_motor_marks.h"

#include "model/mesh_bone.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_controller_motor.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "state/controller_bone_marks.h"
#include "state/engine_state.h"

namespace AppSideUtil {

namespace {

std::unordered_set<int32_t> invalidBoneIds;
std::unordered_set<std::string> invalidMotorNames;

} // namespace

void refreshInvalidMotorBones()
{
    invalidBoneIds.clear();
    invalidMotorNames.clear();
    const meshBonesMotorManager* manager = tvk::engine_state::getGlobalBonesMotorManager();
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

// ---- Bones moved by pose controllers ----

namespace AppSideUtil {

namespace {

std::unordered_set<int32_t> controllerDrivenBoneIds;
std::unordered_set<int32_t> selectedControllerBoneIds;

} // namespace

void collectControllerDrivenBones(meshControllerMotorManager* manager, interpolatorManager* selectedController)
{
    controllerDrivenBoneIds.clear();
    selectedControllerBoneIds.clear();
    if (!manager) return;
    for (const meshControllerMotor* controller : manager->getMotors())
        collectControllerMotorBones(*manager, *controller, controllerDrivenBoneIds);
    // A null selection, or one that is not a controller motor, fails the cast and leaves the
    // selected set empty.
    if (const auto* selected = dynamic_cast<const meshControllerMotor*>(selectedController))
        collectControllerMotorBones(*manager, *selected, selectedControllerBoneIds);
}

// Adds to boneIds without clearing it, so calls for several controllers build one union. Ids that
// match no bones motor are passed over.
void collectControllerMotorBones(const meshControllerMotorManager& manager, const meshControllerMotor& controller,
                                 std::unordered_set<int32_t>& boneIds)
{
    meshBonesMotorManager* bones = manager.getBonesMotorManager();
    if (!bones) return;
    for (int id : controller.getBoneMotorIds())
        if (const meshBonesMotor* motor = bones->findMotorById(id))
            for (const meshBone* bone : motor->getBones())
                boneIds.insert(bone->getTagId());
}

const std::unordered_set<int32_t>& getControllerDrivenBoneIds()
{
    return controllerDrivenBoneIds;
}

const std::unordered_set<int32_t>& getSelectedControllerBoneIds()
{
    return selectedControllerBoneIds;
}

} // namespace AppSideUtil
