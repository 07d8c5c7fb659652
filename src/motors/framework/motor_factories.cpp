/*
 * Turns a saved type name into a new motor, one function per motor family, by exact,
 * case-sensitive comparison. A name from another family gives null just like an unknown one, so
 * callers must check the result, and a new motor kind needs its own branch here.
 */
#include "motors/framework/motor_factories.h"

#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/scene/mesh_uv_swap_motor.h"

namespace meshBoneUtil {

meshDeformMotor* createDeformMotor(const std::string& type)
{
    if (type == "meshDeformFlapMotor") return new meshDeformFlapMotor();
    if (type == "meshDeformBlinkMotor") return new meshDeformBlinkMotor();
    if (type == "meshDeformPolyMotor") return new meshDeformPolyMotor();
    return nullptr;
}

meshSphereWarpMotor* createSphereWarpMotor(const std::string& type)
{
    return type == "meshSphereWarpMotor" ? new meshSphereWarpMotor() : nullptr;
}

meshUVSwapMotor* createUVSwapMotor(const std::string& type)
{
    if (type == "meshUVSwapMotor") return new meshUVSwapMotor();
    return nullptr;
}

} // namespace meshBoneUtil
