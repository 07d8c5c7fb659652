/*
 * Shifts bones back and forth in their parent's space by one shared offset, built from an
 * independent sine for x and for y. The constructor ties the keyable names to members, a set-up
 * zeroes the two clocks, and a run advances them by the manager's time step and rewrites both end
 * points of each bone. The points are rebuilt from the rest pose, not from the last result, so the
 * offset does not pile up and the clocks alone carry over between runs.
 */
#include "motors/bone/mesh_move_bounce_motor.h"

#include <cmath>

#include "model/mesh_bone.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"

namespace {

class meshMoveBounceDataWorker : public meshBonesDataWorker {
public:
    meshMoveBounceDataWorker()
        : meshBonesDataWorker("meshMoveBounceMotor", "Move Bounce Motor",
                              "Oscillates bones in x and y directions.")
    {
    }
};

const dataExchangeWorkerRegistration<meshMoveBounceDataWorker> meshMoveBounceDataWorkerRegistration;

// The offset along one axis: from lo (sine -1) to hi (sine +1), times the amplitude.
float bounce(float lo, float hi, float time, float phase, float amp)
{
    // The amplitude scales the finished value, not only the swing, so a range off centre has its
    // centre moved too: lo 2 and hi 4 with amp 2 swing between 4 and 8, around 6 instead of 3.
    return (lo + (hi - lo) * (std::sin(time + phase) + 1.0f) * 0.5f) * amp;
}

} // namespace

meshMoveBounceMotor::meshMoveBounceMotor()
{
    setTypeName("meshMoveBounceMotor");
    // Both amplitudes start at 0, which gives a zero offset, so the bones stay at rest until a
    // value arrives through these bindings.
    bindValue("ampX", ampX);
    bindValue("ampY", ampY);
    bindValue("minX", minX);
    bindValue("maxX", maxX);
    bindValue("minY", minY);
    bindValue("maxY", maxY);
    bindValue("speedX", speedX);
    bindValue("speedY", speedY);
    bindValue("phaseX", phaseX);
    bindValue("phaseY", phaseY);

    const std::string& type = getTypeName();
    const std::string phaseValues =
        "Any value, set different phases for different motors to get an overlapping effect. Try 0, 1 or 2.";
    addMotorPropertyHelp(type, "ampX",
                         "Amplitude of the bounce in the X direction. Multiplier on the MinX and MaxX range.",
                         "Any value > 0.");
    addMotorPropertyHelp(type, "ampY",
                         "Amplitude of the bounce in the Y direction. Multiplier on the minY and maxY range.",
                         "Any value > 0.");
    addMotorPropertyHelp(type, "minX", "The minimum value in X that it bounces to.",
                         "minX should be smaller than maxX.");
    addMotorPropertyHelp(type, "maxX", "The maximum value in X that it bounces to.",
                         "maxX should be larger than minX.");
    addMotorPropertyHelp(type, "minY", "The minimum value in Y that it bounces to.",
                         "minY should be smaller than maxY.");
    addMotorPropertyHelp(type, "maxY", "The maximum value in Y that it bounces to.",
                         "maxY should be larger than minY.");
    addMotorPropertyHelp(type, "speedX", "Determines how quickly the target bounces in the X direction",
                         "Any value, 1 for a slow bounce, > 5 for fast bounces");
    addMotorPropertyHelp(type, "speedY", "Determines how quickly the target bounces in the Y direction",
                         "Any value, 1 for a slow bounce, > 5 for fast bounces");
    addMotorPropertyHelp(
        type, "phaseX", "Determines how the bounce animation state in X is started. This is an offset value.",
        phaseValues);
    addMotorPropertyHelp(
        type, "phaseY", "Determines how the bounce animation state in Y is started. This is an offset value.",
        phaseValues);
}

void meshMoveBounceMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    // A clock at zero is not a zero offset: with phase 0 the sine starts at the middle of the
    // range, so minimum 0, maximum 2 and amplitude 1 start from about 1.
    timeX = timeY = 0.0f;
}

void meshMoveBounceMotor::runMotor()
{
    // The clock is the manager's; a motor outside one does not run.
    if (!manager) {
        return;
    }
    const float dt = manager->getTimeStep();
    // The speed is summed into the clock instead of multiplying the total time, so a change of
    // speed alters the rate without a jump in the sine. A step of 0.04 at speed 5 adds 0.2
    // radians.
    timeX += dt * speedX;
    timeY += dt * speedY;
    const glm::vec3 offset(bounce(minX, maxX, timeX, phaseX, ampX), bounce(minY, maxY, timeY, phaseY, ampY),
                           0.0f);
    // Both ends get the same offset, which keeps the bone's length and direction in parent space.
    for (meshBone* bone : bones) {
        setBoneFromLocalPoints(bone, glm::vec3(bone->getLocalRestStartPt()) + offset,
                               glm::vec3(bone->getLocalRestEndPt()) + offset);
    }
}

void meshMoveBounceMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshMoveBounceMotor");
}
