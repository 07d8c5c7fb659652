/*
 * Runs a blink as a small state machine held in blinkAngle: zero or below is idle, above zero is a
 * blink in progress. An idle step advances the generator and compares a draw with the frequency; a
 * running step squashes the region by the cosine of the angle and moves the angle on. onInstall
 * must come first, as it seeds the generator and finds the base line of the squash.
 */
#include "motors/deform/mesh_deform_blink_motor.h"

#include <cmath>
#include <limits>

#include "foundation/vector_util.h"
#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"
#include "motors/framework/motor_property_help.h"

namespace {

// The state plus the phase, truncated toward zero. The float sum can leave the int32 range,
// where a plain conversion is undefined: it saturates instead.
int32_t mixPhase(int32_t state, float phase)
{
    const float sum = std::trunc(float(state) + phase);
    if (std::isnan(sum)) return state;
    if (sum <= float(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    // The largest int32 has no exact float, so the test uses 2 to the power 31, the first value
    // that does not fit.
    if (sum >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return int32_t(sum);
}

// One step of the linear congruential generator, wrapping at 32 bits; done unsigned because
// signed overflow is undefined.
int32_t nextState(int32_t state)
{
    return int32_t(uint32_t(state) * 214013u + 2531011u);
}

int drawPerMille(int32_t state)
{
    // Takes 15 high bits, then the remainder, giving 0 to 999. The seed 1000 steps to 216544011,
    // whose draw is 304.
    return int((uint32_t(state) >> 16) & 0x7FFFu) % 1000;
}

class meshDeformBlinkDataWorker : public meshDeformDataWorker {
public:
    meshDeformBlinkDataWorker()
        : meshDeformDataWorker("meshDeformBlinkMotor", "Blink Motor",
                               "Scales the mesh up and down like an eye blink.", false)
    {
    }
};

const dataExchangeWorkerRegistration<meshDeformBlinkDataWorker> meshDeformBlinkDataWorkerRegistration;

} // namespace

meshDeformBlinkMotor::meshDeformBlinkMotor()
{
    setTypeName("meshDeformBlinkMotor");
    addMotorPropertyHelp(getTypeName(), "speed", "Determines how quickly the system blinks.",
                         "Any value, 1 for a slow blink, > 5 for fast blinks");
    addMotorPropertyHelp(getTypeName(), "frequency", "Determines how often the system blinks.",
                         "Any value, 1 for very few blinks, 100 for more blinks.");
    addMotorPropertyHelp(
        getTypeName(), "phase",
        "Determines how the blink animation state is started. This is an offset value.",
        "Any value, set different phases for different motors to get an overlapping effect. Try 0, 1 or 2.");
    updateCallbacks["speed"] = [this](basicInterpolator* curve) { speed = curve->value; };
    updateCallbacks["frequency"] = [this](basicInterpolator* curve) { frequency = curve->value; };
    updateCallbacks["phase"] = [this](basicInterpolator* curve) { phase = curve->value; };
}

void meshDeformBlinkMotor::onInstall()
{
    // Resetting the generator, angle and last phase together makes a new run repeat the same draws
    // for the same curves.
    rngState = seed;
    blinkAngle = 0.0f;
    lastPhase = 0.0f;
    if (getRegion()) baseY = lowestRestY(*getRegion());
}

void meshDeformBlinkMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    if (blinkAngle <= 0.0f) {
        // A phase is mixed in only while idle and only after moving by more than 0.1, so a steady
        // phase does not disturb the sequence on each step.
        if (std::fabs(lastPhase - phase) > 0.1f) {
            rngState = mixPhase(rngState, phase);
            lastPhase = phase;
        }
        rngState = nextState(rngState);
        // A frequency of 50 starts a blink on draws 0 to 49, about one idle step in twenty; 0
        // never starts one.
        if (frequency > float(drawPerMille(rngState))) blinkAngle += speed;
    }
    const float c = std::cos(VectorUtil::degToRad(blinkAngle));
    // The factor is 1 at 0 degrees, 0 at 180, where the region lies flat on baseY, and 1 again at
    // 360.
    scaleAboutBaseY(*region, baseY, (c + 1.0f) / 2.0f);
    // The angle moves on after it is used: at speed 30 the first blinking step draws 30 degrees
    // and leaves 60 for the next. An angle past 360 is drawn once before it returns to idle.
    if (blinkAngle > 360.0f)
        blinkAngle = 0.0f;
    else if (blinkAngle > 0.0f)
        blinkAngle += speed;
    useLocalDisplacementsOnly();
}

void meshDeformBlinkMotor::createDefaultInterpolators(float time)
{
    setInterpolator("speed", new bezierPathSplineInterpolator(time, 30.0f));
    setInterpolator("frequency", new bezierPathSplineInterpolator(time, 50.0f));
    setInterpolator("phase", new bezierPathSplineInterpolator(time, 0.0f));
}

void meshDeformBlinkMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformBlinkMotor");
}
