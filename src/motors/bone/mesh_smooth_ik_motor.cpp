/*
 * Solves a chain as two virtual segments and spreads the result over its bones. Set-up stores the
 * rest path; each run places the knee on the line between the rest ends, solves the three joints,
 * and applyJoints turns them into curve controls that pose the bones.
 */
#include "motors/bone/mesh_smooth_ik_motor.h"

#include "motors/framework/motor_property_help.h"

namespace {

class meshSmoothIKDataWorker : public meshIKFamilyDataWorker {
public:
    meshSmoothIKDataWorker()
        : meshIKFamilyDataWorker("meshSmoothIKMotor", "Smooth IK Motor",
                                 "Poses bones to a target point based off IK and a smooth curve.", false)
    {
    }
};

const dataExchangeWorkerRegistration<meshSmoothIKDataWorker> meshSmoothIKDataWorkerRegistration;

} // namespace

meshSmoothIKMotor::meshSmoothIKMotor()
{
    setTypeName("meshSmoothIKMotor");
    bindValue("bendRatio", bendRatio);
    addMotorPropertyHelp(getTypeName(), "bendRatio",
                         "Determines how far along the chain of bones bending occurs.", "0 to 1.");
}

void meshSmoothIKMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    setupCurvePath();
    buildJoints(curveControls);
    layJointsStraight();
    // A copy of the path as set-up leaves it, so each run can measure from the rest ends.
    restChainPoints = path;
}

void meshSmoothIKMotor::runMotor()
{
    if (!hasEnoughBones() || joints.size() != 3 || restChainPoints.size() < 2) {
        return;
    }
    const glm::vec3& first = restChainPoints.front();
    const glm::vec3& last = restChainPoints.back();
    // Rebuilt on each run because bendRatio can change and applyJoints overwrites the controls
    // with solved points. Ends at x 0 and 8 with a ratio of 0.25 put the knee at x 2, giving
    // lengths 2 and 6.
    curveControls = {first, first * (1.0f - bendRatio) + last * bendRatio, last};
    boneLengths = {glm::distance(curveControls[0], curveControls[1]),
                   glm::distance(curveControls[1], curveControls[2])};
    layJointsStraight();
    solveTwoBoneChain();
    applyJoints();
}

void meshSmoothIKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshSmoothIKMotor");
}

void meshSmoothIKMotor::applyJoints()
{
    if (joints.size() < 3) {
        return;
    }
    curveControls = {joints[0].pos(), joints[1].pos(), joints[2].pos()};
    layPathAlongCurve();
    setBonesFromChainOffsets();
}
