/*
 * Scales the height of a region by a sine that swings between -1 and 1. Curve updates store speed
 * and phase through the callbacks set in the constructor; onInstall finds the lowest rest height
 * and restarts the angle; runMotor then advances the angle and scales about that height. onInstall
 * has to come first, since a step does not look for the base again.
 */
#include "motors/deform/mesh_deform_flap_motor.h"

#include <cmath>

#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"
#include "motors/framework/motor_property_help.h"

namespace {

class meshDeformFlapDataWorker : public meshDeformDataWorker {
public:
    meshDeformFlapDataWorker()
        : meshDeformDataWorker("meshDeformFlapMotor", "Flap Motor",
                               "Scales and shrinks the mesh like a flapping wing.", false)
    {
    }
};

const dataExchangeWorkerRegistration<meshDeformFlapDataWorker> meshDeformFlapDataWorkerRegistration;

} // namespace

meshDeformFlapMotor::meshDeformFlapMotor()
{
    setTypeName("meshDeformFlapMotor");
    addMotorPropertyHelp(getTypeName(), "speed", "Determines how quickly the system flaps.",
                         "Any value, 1 for a slow flap, > 5 for fast flaps");
    addMotorPropertyHelp(
        getTypeName(), "phase",
        "Determines how the flap animation state is started. This is an offset value.",
        "Any value, set different phases for different motors to get an overlapping effect. Try 0, 1 or 2.");
    // The callbacks capture this, so they hold only for the object at this address.
    updateCallbacks["speed"] = [this](basicInterpolator* curve) { speed = curve->value; };
    updateCallbacks["phase"] = [this](basicInterpolator* curve) { phase = curve->value; };
}

void meshDeformFlapMotor::onInstall()
{
    if (!getRegion()) return;
    baseY = lowestRestY(*getRegion());
    angle = 0.0f;
}

void meshDeformFlapMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    // Summing speed times step time lets the speed change without a jump in the motion: a speed of
    // 2 and a step of 0.04 add 0.08. From angle 0 with phase 0.5, that step scales by sin(0.58),
    // about 0.55.
    angle += speed * stepTime();
    scaleAboutBaseY(*region, baseY, std::sin(angle + phase));
    useLocalDisplacementsOnly();
}

void meshDeformFlapMotor::createDefaultInterpolators(float time)
{
    setInterpolator("speed", new bezierPathSplineInterpolator(time, 2.0f));
    setInterpolator("phase", new bezierPathSplineInterpolator(time, 0.5f));
}

void meshDeformFlapMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformFlapMotor");
}
