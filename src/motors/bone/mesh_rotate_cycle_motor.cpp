/*
 * Swings bones about a pivot between two angles, driven by the sine of one clock that all the
 * motor's bones share. A run advances the clock by the time step times the speed, turns it into an
 * angle and rotates the rest points in parent space, so no error builds up in the pose.
 * setBoneFromLocalPoints() then takes the points to world space; the bounce motor uses it as well.
 */
#include "motors/bone/mesh_rotate_cycle_motor.h"

#include <cmath>

#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"

namespace {

class meshRotateCycleDataWorker : public meshBonesDataWorker {
public:
    meshRotateCycleDataWorker()
        : meshBonesDataWorker("meshRotateCycleMotor", "Rotate Cycle Motor",
                              "An oscillating bone rotating motor.")
    {
    }
};

const dataExchangeWorkerRegistration<meshRotateCycleDataWorker> meshRotateCycleDataWorkerRegistration;

} // namespace

void setBoneFromLocalPoints(meshBone* bone, const glm::vec3& s, const glm::vec3& e)
{
    const glm::mat4& parent = bone->getParentWorldMat();
    // The w of 1 makes the parent's translation count as well as its rotation.
    bone->setWorldStartPt(parent * glm::vec4(s, 1.0f));
    bone->setWorldEndPt(parent * glm::vec4(e, 1.0f));
}

meshRotateCycleMotor::meshRotateCycleMotor()
{
    setTypeName("meshRotateCycleMotor");
    bindValue("startAngle", startAngle);
    bindValue("endAngle", endAngle);
    bindValue("phase", phase);
    bindValue("speed", speed);
    bindValue("pivotX", pivotX);
    bindValue("pivotY", pivotY);

    const std::string& type = getTypeName();
    addMotorPropertyHelp(type, "startAngle", "Determines the starting angle of rotation in degrees",
                         "-360 to 360.");
    addMotorPropertyHelp(type, "endAngle", "Determines the ending angle of rotation in degrees",
                         "-360 to 360. Make sure endAngle > startAngle.");
    addMotorPropertyHelp(type, "phase",
                         "Determines how the rotation animation state is started. This is an offset value.",
                         "Any value, set different phases for different motors to get an overlapping effect. "
                         "Try 0, 1 or 2.");
    addMotorPropertyHelp(type, "speed", "Determines how quickly the system rotates.",
                         "Any value, 1 for a slow rotation, > 5 for fast rotations");
}

void meshRotateCycleMotor::setupMotor()
{
    // Cleared before the base set-up, so that values set during it are not wiped.
    startAngle = endAngle = phase = speed = pivotX = pivotY = time = 0.0f;
    meshBonesMotor::setupMotor();
}

void meshRotateCycleMotor::runMotor()
{
    // The clock is the manager's; a motor outside one does not run.
    if (!manager) {
        return;
    }
    time += manager->getTimeStep() * speed;
    // Maps the sine from -1..1 to 0..1. With angles 30 and 90, a sine of 0 gives 60, so at phase 0
    // the swing sets out from the middle and not from startAngle.
    const float swing = std::sin(time + phase) * 0.5f + 0.5f;
    const float a = VectorUtil::degToRad(startAngle) + swing * VectorUtil::degToRad(endAngle - startAngle);
    for (meshBone* bone : bones) {
        const glm::vec3 s(bone->getLocalRestStartPt());
        const glm::vec3 e(bone->getLocalRestEndPt());
        // The pivot is measured from the bone's start along the parent's axes. At (0, 0) the start
        // stays put; otherwise it circles too: a start at (2, 0) with pivotX 1 turns about (3, 0)
        // and reaches (4, 0) at 180 degrees.
        const glm::vec3 pivot = s + glm::vec3(pivotX, pivotY, 0.0f);
        setBoneFromLocalPoints(bone, pivot + meshBoneUtil::rotateVec3Z(s - pivot, a),
                               pivot + meshBoneUtil::rotateVec3Z(e - pivot, a));
    }
}

void meshRotateCycleMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshRotateCycleMotor");
}
