/*
 * Fills the gaps in a manager one bone at a time and sorts once at the end, when the new motors
 * are in. The install message is dropped, so a failed install does not stop the loop.
 */
#include "motors/default_motors.h"

#include <string>

#include "model/mesh_bone_composition.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"

namespace meshBoneUtil {

void installDefaultMotors(float frame, const meshRenderBoneComposition& posed, const meshBoneComposition& rig,
                          meshBonesMotorManager& manager)
{
    std::string message;
    for (meshBone* bone : rig.getAllBonesList()) {
        if (manager.getMotorsWithBone(bone).empty()) installBoneMotor(frame, &manager, "meshFKMotor", {bone}, message);
    }
    manager.sortMotorsByHierarchy(posed);
}

} // namespace meshBoneUtil
