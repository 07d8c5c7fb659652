/*
 * Steers simulation bodies by torques, forces or outright placement, one step per update. Each
 * action reads its body's current pose, compares it with its target and acts through the sim body
 * helpers. Two settings last for a single update and must be given again: the mode of the upright
 * float and the global force.
 */
#include "scene/body_actions.h"

#include "foundation/vector_util.h"
#include "scene/base_body.h"
#include "scene/sim_body.h"

#include <box2d/b2_body.h>

#include <cmath>

namespace {

// A torque of |err| × gain turning towards the target, once the error exceeds 0.01 rad.
void turnTowards(b2Body* body, float err, float gain)
{
    // The dead zone keeps the body from being nudged back and forth around its target. Beyond it,
    // an error of -0.5 with a gain of 4 gives a torque of -2.
    if (std::fabs(err) <= 0.01f) return;
    const float torque = std::fabs(err) * gain;
    turnSimBody(body, err < 0.0f ? -torque : torque);
}

} // namespace

float baseBodyAction::simScale() const
{
    return owner ? owner->simScale() : 1.0f;
}

maintainAngleAction::maintainAngleAction(baseBody* owner, b2Body* body, float targetAngle, float torqueGain,
                                         float snapThreshold)
    : baseBodyAction(owner), body(body), targetAngle(targetAngle), torqueGain(torqueGain),
      snapThreshold(snapThreshold)
{
}

void maintainAngleAction::update()
{
    // The comparison is in degrees, while the body's own angle is in radians. With a target of 0,
    // a threshold of 30 and a gain of 2, a body at 40 snaps, one at 10 gets a torque of -20 and
    // one at 0.5 is left alone.
    const float a = VectorUtil::radToDeg(body->GetAngle());
    const float diff = std::fabs(targetAngle - a);
    if (diff > snapThreshold) {
        body->SetTransform(body->GetPosition(), VectorUtil::degToRad(targetAngle));
    } else if (diff > 1.0f) {
        const float torque = diff * torqueGain;
        turnSimBody(body, targetAngle - a < 0.0f ? -torque : torque);
    }
}

uprightFloatAction::uprightFloatAction(baseBody* owner, b2Body* body, float floatHeight, float tiltHeight,
                                       float angleA, float angleB, float liftForce, float torqueGain,
                                       float maxAngularSpeed)
    : baseBodyAction(owner), body(body), floatHeight(floatHeight), tiltHeight(tiltHeight), angleA(angleA),
      angleB(angleB), liftForce(liftForce), torqueGain(torqueGain), maxAngularSpeed(maxAngularSpeed)
{
}

void uprightFloatAction::update()
{
    const float s = simScale();
    // The heights are in scene units, so the position is scaled up before comparing; the lift is
    // divided by the same factor, which must not be 0.
    const b2Vec2 p = s * body->GetPosition();
    if (torqueGain > 0.0f) limitSimBodySpin(body, maxAngularSpeed);
    if (p.y < tiltHeight && mode >= 0 && mode <= 2) {
        const float target = mode == 0 ? angleA : mode == 1 ? angleB : -angleB;
        turnTowards(body, target - body->GetAngle(), torqueGain);
    }
    if (p.y <= floatHeight) pushSimBody(body, b2Vec2(0.0f, liftForce / s));
    // Back to angleA, so a caller wanting another angle must set the mode before every update.
    mode = 0;
}

targetPoseAction::targetPoseAction(baseBody* owner, b2Body* body, const b2Vec2& targetPosition, float targetAngle,
                                   float pullForce, float torqueGain, float maxAngularSpeed)
    : baseBodyAction(owner), body(body), targetPosition(targetPosition), targetAngle(targetAngle),
      pullForce(pullForce), torqueGain(torqueGain), maxAngularSpeed(maxAngularSpeed)
{
    // Keeps the action running while its owner is dying.
    stopWhenDying = false;
}

void targetPoseAction::update()
{
    limitSimBodySpin(body, maxAngularSpeed);
    if (torqueGain >= 0.0f && pullForce >= 0.0f) {
        turnTowards(body, targetAngle - body->GetAngle(), torqueGain);
        const b2Vec2 l = targetPosition - body->GetPosition();
        // The offset is not normalised, so the pull grows with distance: none at 2 units, where
        // the square is 4, and five times pullForce at 5 units.
        if (l.LengthSquared() > snapDistanceSq) pushSimBody(body, pullForce * l);
    } else {
        body->SetTransform(targetPosition, targetAngle);
        // Stops the spin only; the linear velocity is left as it was.
        body->SetAngularVelocity(0.0f);
    }
}

void globalForceAction::addBody(b2Body* body, float weight)
{
    // Body and weight are paired by index, so both lists must grow together.
    bodies.push_back(body);
    weights.push_back(weight);
}

void globalForceAction::update()
{
    const float s = simScale();
    for (size_t i = 0; i < bodies.size(); ++i)
        pushSimBody(bodies[i], b2Vec2(force.x * weights[i] / s, force.y * weights[i] / s));
    force.SetZero();
}
