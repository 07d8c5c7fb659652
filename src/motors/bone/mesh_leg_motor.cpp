/*
 * Moves a leg whose ankle, joint 2, follows the travelling arc target while the foot, the bone
 * from joint 2 to joint 3, turns between a lifted and a landed angle. The two-bone solve places
 * joints 0 to 2, and afterSolve then sets joint 3 from the foot's angle. Without smart ground the
 * target travels by angle and the foot eases towards the angle its place in the cycle asks for.
 * With smart ground the target travels along the sampled outline, the foot angle follows directly
 * from the distance, and joints 2 and 3 are kept at or above the ground height.
 */
#include "motors/bone/mesh_leg_motor.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/motor_property_help.h"

namespace {

class meshLegDataWorker : public meshIKFamilyDataWorker {
public:
    meshLegDataWorker()
        : meshIKFamilyDataWorker("meshLegMotor", "Leg Motor", "Simulates Leg Motion with 3 bones.", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshLegDataWorker> meshLegDataWorkerRegistration;

// A foot turn speed (percent) as the fraction of the remaining angle turned per step.
float turnRate(float speed)
{
    // Speed 10 gives 0.1. The limits keep the foot turning at least a little and stop the rate
    // from reaching 1, where turnDone would have no duration; the negated test also sends NaN to
    // 0.01.
    const float rate = speed * 0.01f;
    if (!(rate > 0.01f)) {
        return 0.01f;
    }
    return std::min(rate, 0.99f);
}

// How far a turn that started elapsed cycle percent ago has come, when it takes span × (1 − rate).
float turnDone(float elapsed, float span, float rate)
{
    const float duration = span * (1.0f - rate);
    // Lift and land at the same cycle position leave no time to turn: the foot turns at once.
    if (!(duration > 0.0f)) {
        return 1.0f;
    }
    return std::min(1.0f, elapsed / duration);
}

} // namespace

meshLegMotor::meshLegMotor()
{
    setTypeName("meshLegMotor");
    bindValue("liftTime", liftTime);
    bindValue("liftSpeed", liftSpeed);
    bindValue("landTime", landTime);
    bindValue("landSpeed", landSpeed);
    bindValue("liftAngle", liftAngle);
    bindValue("landAngle", landAngle);
    bindValue("footPhase", footPhase);
    bindValue("smartGroundActive", smartGroundActive);
    bindValue("smartGroundY", smartGroundY);
    bindValue("smartFootScale", smartFootScale);

    const std::string& type = getTypeName();
    addMotorPropertyHelp(
        type, "liftTime",
        "The time when the foot starts to lift from the ground. The higher the value, the later "
        "the foot lifts off.",
        "A value from 10 to 99. You should try a value of 50 first.");
    addMotorPropertyHelp(type, "liftSpeed",
                         "How quickly the foot transitions from the land state to the lift state.",
                         "A value from 10 to 99. You should try a value of 10 first.");
    addMotorPropertyHelp(
        type, "landTime",
        "The time when the foot starts to land to the ground. The lower the value, the earlier "
        "the foot starts to land.",
        "A value from 10 to 99. You should try a value of 10 first.");
    addMotorPropertyHelp(type, "landSpeed",
                         "How quickly the foot transitions from the lift state to the land state.",
                         "A value from 10 to 99. You should try a value of 10 first.");
    addMotorPropertyHelp(type, "liftAngle", "The angle the foot rotates to when in the lift state.",
                         "A value from -180 to 50. You should try a value of -120 first.");
    addMotorPropertyHelp(type, "landAngle", "The angle the foot rotates to when in the land state.",
                         "A value from -20 to 50. You should try a value of 0 first.");
    addMotorPropertyHelp(
        type, "footPhase",
        "An offset value allowing you to shift both the lift and land times earlier or later.",
        "A value from 0 to 60. You should try a value of 30 first.");
    addMotorPropertyHelp(type, "smartGroundActive",
                         "Decides whether to use the Smart Ground Aware Algorithm or not.",
                         "A value of 1.0 turns it on, 0 turns it off.");
    addMotorPropertyHelp(
        type, "smartGroundY",
        "The Y coordinate value of where the Smart Ground is for the foot to automatically place on.",
        "A in absolute world space Y coordinates for the Y value of the ground.");
    addMotorPropertyHelp(
        type, "smartFootScale",
        "How much to scale the end foot when SmartGround is active. Use this to fix unwanted "
        "intersections.",
        "Any value, this is a scale factor. A value of 1.0 is the default scale.");
}

int meshLegMotor::minBoneCount() const
{
    return 3;
}

void meshLegMotor::setupMotor()
{
    meshIKRotateMotor::setupMotor();
    // The next solve then takes the foot from the cycle instead of easing from an angle left by an
    // earlier run.
    footReset = true;
}

void meshLegMotor::syncGuiNodes(float frame)
{
    // The base call hides the ground line, so it has to come before the lines that show it.
    meshIKRotateMotor::syncGuiNodes(frame);
    auto* node = guiNodes.empty() ? nullptr : dynamic_cast<meshBoneGuiTranslateScaleNode*>(guiNodes.back());
    if (!node) {
        return;
    }
    node->showGround = true;
    node->groundY = keyedValueOr(*this, "smartGroundY", frame, smartGroundY);
}

void meshLegMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshLegMotor");
}

void meshLegMotor::solveChain()
{
    solveTwoBoneChain();
}

void meshLegMotor::afterSolve()
{
    if (joints.size() < 4 || boneLengths.size() < 3) {
        return;
    }
    const float c = cyclePosition();
    const bool smartGround = smartGroundActive >= 1.0f;
    if (footReset) {
        footReset = false;
        // Needed with smart ground too: placeOnSmartGround does not update footAngle, and easing
        // starts from it if the ground is switched off later.
        setFootFromCycle(c);
        if (smartGround) {
            placeOnSmartGround();
        }
    } else if (smartGround) {
        placeOnSmartGround();
    } else {
        easeFoot(c);
    }
}

void meshLegMotor::advanceArc()
{
    // Uses the same threshold as afterSolve, because placeOnSmartGround relies on the outline
    // length and distance updated here.
    if (smartGroundActive >= 1.0f) {
        advanceAlongOutline();
    } else {
        meshIKRotateMotor::advanceArc();
    }
}

float meshLegMotor::cyclePosition() const
{
    const float d = arcPhase().second;
    // At 270 degrees the position is 25, and a footPhase of 30 makes it 55; at 90 degrees 105
    // wraps to 5. One subtraction suffices for a footPhase from 0 to 100.
    const float c = (360.0f - d) / 360.0f * 100.0f + footPhase;
    return c > 100.0f ? c - 100.0f : c;
}

void meshLegMotor::setFootFromCycle(float c)
{
    // With landTime 10, liftTime 50 and liftSpeed 10, a lift takes 40 × 0.9 = 36 percent of the
    // cycle. At position 68 it is 18 in, so a turn from 0 to -120 stands at -60.
    const float span = std::abs(liftTime - landTime);
    if (c >= liftTime) {
        footAngle = landAngle + (liftAngle - landAngle) * turnDone(c - liftTime, span, turnRate(liftSpeed));
    } else if (c >= landTime) {
        footAngle = liftAngle + (landAngle - liftAngle) * turnDone(c - landTime, span, turnRate(landSpeed));
    } else {
        footAngle = liftAngle;
    }
    placeToe(footAngle, 1.0f);
}

void meshLegMotor::easeFoot(float c)
{
    // The foot lands only from landTime up to liftTime, so landTime has to be the smaller for it
    // to land at all.
    const bool landing = c >= landTime && c < liftTime;
    const float goal = landing ? landAngle : liftAngle;
    const float rate = turnRate(landing ? landSpeed : liftSpeed);
    // Turns a share of what is left at each call, whatever the time step: at rate 0.1 towards 0,
    // -120 becomes -108, then -97.2.
    footAngle += (goal - footAngle) * rate;
    placeToe(footAngle, 1.0f);
}

void meshLegMotor::placeOnSmartGround()
{
    const float ground = smartGroundY;
    // Raised before the toe is placed, as placeToe measures from joint 2.
    joints[2].y = std::max(joints[2].y, ground);

    const float f = outlineLength > 0.0f
                        ? wrapDistance(arc.phase * outlineLength + outlineDistance) / outlineLength
                        : 0.0f;
    const bool forward = arc.speed >= 0.0f;
    // A negative speed swaps the angles, so the foot is then landed over the middle half.
    const float a = forward ? liftAngle : landAngle;
    const float b = forward ? landAngle : liftAngle;
    float angle = a;
    // Lifted over the middle half of the outline, turning down to landed towards its start.
    if (f <= 0.25f) {
        // With a = -120 and b = 0, f = 0.125 gives -60. Both f = 0 and f = 1 give b, so the turn
        // closes without a jump.
        angle = a + (b - a) * 4.0f * (0.25f - f);
    } else if (f >= 0.75f) {
        angle = a + (b - a) * 4.0f * (f - 0.75f);
    }
    placeToe(angle, smartFootScale);
    // The foot's angle can carry the toe below the ground even when joint 2 is above it.
    joints[3].y = std::max(joints[3].y, ground);
}

void meshLegMotor::placeToe(float angle, float length)
{
    // Measured from the +x axis, not from the bone before: -90 points the foot straight down
    // however the leg bends.
    const float a = VectorUtil::degToRad(angle);
    joints[3].setPos(joints[2].pos() + glm::vec3(std::cos(a), std::sin(a), 0.0f) * boneLengths[2] * length);
}
