/*
 * Maps saved type names to new motor objects, one function for bone motors and one for deform
 * motors. Both compare the name exactly, hold no state and return null for a name they do not
 * list. A new motor is bare: installing or loading code still has to give it bones or a region,
 * curves and a name before handing it to a manager.
 */
#include "motors/motor_factories.h"

#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/bone/mesh_custom_cycle_motor.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_ik_rotate_motor.h"
#include "motors/bone/mesh_leg_motor.h"
#include "motors/bone/mesh_move_bounce_motor.h"
#include "motors/bone/mesh_path_bone_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/bone/mesh_smooth_bend_physics_motor.h"
#include "motors/bone/mesh_smooth_ik_motor.h"
#include "motors/bone/mesh_smooth_ik_rotate_motor.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/deform/mesh_deform_xform_motor.h"

namespace meshBoneUtil {

// Each name here equals the class it makes. installBoneMotor uses the result without a null check,
// so a type added to its table of installable motors needs a line here as well.
meshBonesMotor* createBonesMotor(const std::string& type)
{
    if (type == "meshRotateCycleMotor") return new meshRotateCycleMotor();
    if (type == "meshFKMotor") return new meshFKMotor();
    if (type == "meshFreeFKMotor") return new meshFreeFKMotor();
    if (type == "meshMoveBounceMotor") return new meshMoveBounceMotor();
    if (type == "meshIKMotor") return new meshIKMotor();
    if (type == "meshIKRotateMotor") return new meshIKRotateMotor();
    if (type == "meshSmoothIKMotor") return new meshSmoothIKMotor();
    if (type == "meshSmoothIKRotateMotor") return new meshSmoothIKRotateMotor();
    if (type == "meshLegMotor") return new meshLegMotor();
    if (type == "meshCustomCycleMotor") return new meshCustomCycleMotor();
    if (type == "meshPathBoneMotor") return new meshPathBoneMotor();
    if (type == "meshBendPhysicsMotor") return new meshBendPhysicsMotor();
    if (type == "meshSmoothBendPhysicsMotor") return new meshSmoothBendPhysicsMotor();
    if (type == "meshPinRopePhysicsMotor") return new meshPinRopePhysicsMotor();
    // Matching is case sensitive, so a name differing in a single letter's case also ends up here.
    return nullptr;
}

// Takes the saved name, which is not always the name a deform motor is installed by:
// installDeformMotor translates first, for instance from meshDeformCageMotor to
// meshDeformMeanValueMotor.
meshDeformMotor* createDeformMotor(const std::string& type)
{
    if (type == "meshDeformFlapMotor") return new meshDeformFlapMotor();
    if (type == "meshDeformMeanValueMotor") return new meshDeformMeanValueMotor();
    if (type == "meshDeformControlPtsMotor") return new meshDeformControlPtsMotor();
    // The one entry whose name differs from its class. Saved data refers to the string, so
    // renaming the class must not change it.
    if (type == "meshDeformSoftBodyMotor") return new meshDeformPBDMotor();
    if (type == "meshDeformBlinkMotor") return new meshDeformBlinkMotor();
    if (type == "meshDeformXformMotor") return new meshDeformXformMotor();
    if (type == "meshDeformGridMotor") return new meshDeformGridMotor();
    if (type == "meshDeformPolyMotor") return new meshDeformPolyMotor();
    return nullptr;
}

} // namespace meshBoneUtil
