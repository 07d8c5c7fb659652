/*
 * Moves an arc target on by the manager's time step and then lets the smooth IK solve reach for
 * it. The arc object holds the travel angle and the current target, which getTarget hands out in
 * place of the keyed one; the keyed target is passed to the arc on each run.
 */
#include "motors/bone/mesh_smooth_ik_rotate_motor.h"

#include "motors/framework/mesh_bones_motor_manager.h"

namespace {

class meshSmoothIKRotateDataWorker : public meshIKFamilyDataWorker {
public:
    meshSmoothIKRotateDataWorker()
        : meshIKFamilyDataWorker("meshSmoothIKRotateMotor", "Smooth IK Rotate Motor",
                                 "Poses bones to a rotating target area based off IK and a smooth curve.",
                                 false)
    {
    }
};

const dataExchangeWorkerRegistration<meshSmoothIKRotateDataWorker> meshSmoothIKRotateDataWorkerRegistration;

} // namespace

meshSmoothIKRotateMotor::meshSmoothIKRotateMotor()
{
    setTypeName("meshSmoothIKRotateMotor");
    arc.bindCurvesAndHelp(*this);
}

void meshSmoothIKRotateMotor::setupMotor()
{
    meshSmoothIKMotor::setupMotor();
    arc.angle = 0.0f;
}

void meshSmoothIKRotateMotor::runMotor()
{
    if (!hasEnoughBones()) {
        return;
    }
    // The arc must advance before the solve, or the chain would reach for the previous step's
    // target. Without a manager the step is zero.
    arc.advance(manager ? manager->getTimeStep() : 0.0f, getKeyedTarget());
    meshSmoothIKMotor::runMotor();
}

void meshSmoothIKRotateMotor::keyGuiNode(float frame, int nodeIndex)
{
    ikArcTarget::keyHandle(*this, frame, nodeIndex);
}

void meshSmoothIKRotateMotor::syncGuiNodes(float frame)
{
    arc.syncHandle(*this, frame);
}

void meshSmoothIKRotateMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshSmoothIKRotateMotor");
}

void meshSmoothIKRotateMotor::buildJoints(const std::vector<glm::vec3>& points)
{
    // The base set-up reaches this override through virtual dispatch, so the joints exist before
    // the arc replaces the handle.
    meshIKMotor::buildJoints(points);
    arc.replaceHandle(*this, points);
}

glm::vec3 meshSmoothIKRotateMotor::getTarget() const
{
    return arc.target;
}
