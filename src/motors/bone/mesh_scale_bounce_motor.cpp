/*
 * The sine factor is worked out once per run, so the bones of the motor pulse in step; each bone's
 * end is then rebuilt from its rest points, never from its last pose.
 */
#include "motors/bone/mesh_scale_bounce_motor.h"

#include <cmath>

#include "model/mesh_bone.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"

meshScaleBounceMotor::meshScaleBounceMotor()
{
    setTypeName("meshScaleBounceMotor");
    bindValue("phase", phase);
    bindValue("speed", speed);
    bindValue("scale", scale);
}

void meshScaleBounceMotor::runMotor()
{
    // The clock is the manager's; a motor outside one does not run.
    if (!manager) {
        return;
    }
    const float f = std::sin(manager->getTime() * speed + phase) * scale;
    for (meshBone* bone : bones) {
        const glm::vec3 s(bone->getLocalRestStartPt());
        const glm::vec3 e(bone->getLocalRestEndPt());
        // Start y 2, end y 6 and f 0.5 give an end y of 4; a negative f turns the bone over its
        // start.
        setBoneFromLocalPoints(bone, s, glm::vec3(e.x, s.y + (e.y - s.y) * f, e.z));
    }
}
