/*
 * Runs the bend solver on the curve's control points instead of the chain's own points. Set-up
 * points the solver at those controls, and each run solves them, lays the path along their curve
 * and then poses the bones from the path.
 */
#include "motors/bone/mesh_smooth_bend_physics_motor.h"

namespace {

class meshSmoothBendPhysicsDataWorker : public meshBendPhysicsDataWorker {
public:
    meshSmoothBendPhysicsDataWorker()
        : meshBendPhysicsDataWorker("meshSmoothBendPhysicsMotor", "Smooth Bend Physics Motor",
                                    "Applies rope and bend physics to bones based off a smooth curve.")
    {
    }
};

const dataExchangeWorkerRegistration<meshSmoothBendPhysicsDataWorker> meshSmoothBendPhysicsDataWorkerRegistration;

} // namespace

meshSmoothBendPhysicsMotor::meshSmoothBendPhysicsMotor()
{
    // The curves' help stays under the bend motor's type, which binds them.
    setTypeName("meshSmoothBendPhysicsMotor");
}

void meshSmoothBendPhysicsMotor::setupMotor()
{
    // Calls meshBonesMotor directly, passing over the bend motor's own set-up. The controls and
    // simPoints must be in place before the state is initialised from them.
    meshBonesMotor::setupMotor();
    setupCurvePath();
    simPoints = &curveControls;
    initialiseState();
}

void meshSmoothBendPhysicsMotor::runMotor()
{
    if (!canSimulate()) {
        return;
    }
    solve();
    layPathAlongCurve();
    setBonesFromChainOffsets();
}

void meshSmoothBendPhysicsMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBendPhysicsMotor::dataPrepareWrite(doc);
    setType("meshSmoothBendPhysicsMotor");
}
