#include "motors/deform/mesh_deform_flap_motor.h"

#include <cmath>

#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"

meshDeformFlapMotor::meshDeformFlapMotor()
{
    setTypeName("meshDeformFlapMotor");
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
