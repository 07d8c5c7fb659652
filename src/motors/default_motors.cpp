#include "motors/default_motors.h"

#include "model/mesh_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"

namespace meshBoneUtil {

void installDefaultMotors(float frame, const meshRenderBoneComposition& posed, const meshBoneComposition& rig,
                          meshBonesMotorManager& manager)
{
    for (meshBone* bone : rig.getAllBonesList()) {
        if (!manager.getMotorsWithBone(bone).empty()) continue;
        auto* motor = new meshFKMotor();
        motor->setName(manager.makeUniqueMotorName());
        motor->setBoneChain({bone});
        motor->setupMotor();
        for (const auto& [curve, value] : {std::pair{"angle", 0.0f}, {"scale", 1.0f}, {"posX", 0.0f}, {"posY", 0.0f}})
            motor->setInterpolator(curve, new bezierPathSplineInterpolator(frame, value));
        manager.addMotor(motor);
    }
    manager.sortMotorsByHierarchy(posed);
}

} // namespace meshBoneUtil
