/*
 * Makes the end of an IK chain travel round an arc about its keyed target. Each run first moves
 * arc.target, then hands over to the IK motor's run, whose solve asks for the point through
 * getTarget. The arc is travelled either by angle, from the manager's time step, or by distance
 * along a polyline sampled from it; both take their points from ikArcTarget::pointAt, which also
 * stores each one as the target. For editing, a handle on the chain's end is built with the
 * joints, keyed into the curves and refreshed from them.
 */
#include "motors/bone/mesh_ik_rotate_motor.h"

#include <cmath>

#include "foundation/chain_solvers.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"

namespace {

constexpr int kOutlineSamples = 50;
constexpr float kOutlineStepDegrees = 360.0f / kOutlineSamples;

class meshIKRotateDataWorker : public meshIKFamilyDataWorker {
public:
    meshIKRotateDataWorker()
        : meshIKFamilyDataWorker("meshIKRotateMotor", "IK Rotate Motor",
                                 "Poses bones to a rotating target area based off IK.", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshIKRotateDataWorker> meshIKRotateDataWorkerRegistration;

} // namespace

void ikArcTarget::bindCurvesAndHelp(meshBonesMotor& motor)
{
    motor.bindValue("speed", speed);
    motor.bindValue("phase", phase);
    motor.bindValue("width", width);
    motor.bindValue("height", height);
    motor.bindValue("scaleLeft", scaleLeft);
    motor.bindValue("scaleRight", scaleRight);
    motor.bindValue("scaleTop", scaleTop);
    motor.bindValue("scaleBottom", scaleBottom);

    const std::string& type = motor.getTypeName();
    addMotorPropertyHelp(type, "speed", "Determines how quickly the target arc is traversed.",
                         "Any value, 1 for a slow rotation, > 5 for fast rotations");
    addMotorPropertyHelp(
        type, "phase", "Determines how the arc rotation animation state is started. This is an offset value.",
        "Any value, set different phases for different motors to get an overlapping effect. "
        "Try 0, 1 or 2.");
    addMotorPropertyHelp(type, "width", "The width of the target arc.", "Any value.");
    addMotorPropertyHelp(type, "height", "The height of the target arc.", "Any value.");
    addMotorPropertyHelp(type, "scaleLeft", "A scaling factor on the left half of the arc.", "Any value > 0");
    addMotorPropertyHelp(type, "scaleRight", "A scaling factor on the right half of the arc.",
                         "Any value > 0");
    addMotorPropertyHelp(type, "scaleTop", "A scaling factor on the top half of the arc.", "Any value > 0");
    addMotorPropertyHelp(type, "scaleBottom", "A scaling factor on the lower half of the arc.",
                         "Any value > 0");
}

std::pair<float, float> ikArcTarget::phaseAngle() const
{
    // Phase acts as time already travelled: with angle 0, speed 2 and phase 0.5, θ is -1 radian,
    // which wraps to about 302.7 degrees.
    const float theta = angle - speed * phase;
    return {theta, VectorUtil::wrapDegrees(theta * VectorUtil::radToDegFactor)};
}

glm::vec3 ikArcTarget::pointAt(float theta, float d, const glm::vec2& centre)
{
    // Degrees outside 0 to 360 match no quadrant and keep the unscaled half-axes. Quadrants meet
    // without a jump: at 90 degrees the two differ only in the width scale, which the cosine
    // brings to about zero.
    float w = width;
    float h = height;
    if (d >= 0.0f && d <= 90.0f) {
        w *= scaleRight;
        h *= scaleTop;
    } else if (d >= 90.0f && d <= 180.0f) {
        w *= scaleLeft;
        h *= scaleTop;
    } else if (d >= 180.0f && d <= 270.0f) {
        w *= scaleLeft;
        h *= scaleBottom;
    } else if (d >= 270.0f && d <= 360.0f) {
        w *= scaleRight;
        h *= scaleBottom;
    }
    target = glm::vec3(centre.x + std::cos(theta) * w, centre.y + std::sin(theta) * h, 0.0f);
    return target;
}

void ikArcTarget::advance(float dt, const glm::vec2& centre)
{
    // Subtracting makes a positive speed run clockwise: 0.1 seconds at speed 2 turn the angle by
    // -0.2 radians.
    angle -= dt * speed;
    const auto [theta, d] = phaseAngle();
    pointAt(theta, d, centre);
}

void ikArcTarget::replaceHandle(meshBonesMotor& motor, const std::vector<glm::vec3>& points) const
{
    // Old handles go even when no new one can be made; keyHandle and syncHandle then find none and
    // do nothing.
    motor.clearGuiNodes();
    if (points.empty() || motor.getBones().empty()) {
        return;
    }
    auto* node = new meshBoneGuiTranslateScaleNode(int(points.size()) - 1, motor.getBones().back()->getName(),
                                                   points.back());
    node->width = width;
    node->height = height;
    motor.getGuiNodes().push_back(node);
}

void ikArcTarget::keyHandle(meshBonesMotor& motor, float frame, int index)
{
    std::vector<meshBoneGuiNode*>& nodes = motor.getGuiNodes();
    if (index < 0 || index >= int(nodes.size())) {
        return;
    }
    // The box size is read from a translate-scale handle, so a node of another kind keys nothing,
    // not even the target.
    auto* node = dynamic_cast<meshBoneGuiTranslateScaleNode*>(nodes[index]);
    if (!node) {
        return;
    }
    keyCurve(motor.getInterpolator("targetX"), frame, node->pos.x);
    keyCurve(motor.getInterpolator("targetY"), frame, node->pos.y);
    keyCurve(motor.getInterpolator("width"), frame, node->width);
    keyCurve(motor.getInterpolator("height"), frame, node->height);
}

void ikArcTarget::syncHandle(meshIKMotor& motor, float frame) const
{
    std::vector<meshBoneGuiNode*>& nodes = motor.getGuiNodes();
    auto* node = nodes.empty() ? nullptr : dynamic_cast<meshBoneGuiTranslateScaleNode*>(nodes.back());
    if (!node) {
        return;
    }
    const glm::vec2 centre = motor.getKeyedTarget();
    node->pos = glm::vec3(keyedValueOr(motor, "targetX", frame, centre.x),
                          keyedValueOr(motor, "targetY", frame, centre.y), 0.0f);
    node->width = keyedValueOr(motor, "width", frame, width);
    node->height = keyedValueOr(motor, "height", frame, height);
    node->scaleLeft = keyedValueOr(motor, "scaleLeft", frame, scaleLeft);
    node->scaleRight = keyedValueOr(motor, "scaleRight", frame, scaleRight);
    node->scaleTop = keyedValueOr(motor, "scaleTop", frame, scaleTop);
    node->scaleBottom = keyedValueOr(motor, "scaleBottom", frame, scaleBottom);
    node->showGround = false;
}

float keyedValueOr(const meshBonesMotor& motor, const std::string& name, float frame, float fallback)
{
    // The cast gives null for a null interpolator as well as for another kind of curve, so both
    // yield the fallback.
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    return curve ? curve->valueAtStep(frame) : fallback;
}

meshIKRotateMotor::meshIKRotateMotor()
{
    // The name has to be set first, as bindCurvesAndHelp files the help under it.
    setTypeName("meshIKRotateMotor");
    arc.bindCurvesAndHelp(*this);
}

void meshIKRotateMotor::setupMotor()
{
    meshIKMotor::setupMotor();
    arc.angle = 0.0f;
    outlineDistance = 0.0f;
    arcOutline.clear();
}

void meshIKRotateMotor::runMotor()
{
    if (!hasEnoughBones()) {
        return;
    }
    // The target must move before the base run, or the chain would be solved towards the previous
    // step's point.
    advanceArc();
    meshIKMotor::runMotor();
}

void meshIKRotateMotor::keyGuiNode(float frame, int nodeIndex)
{
    ikArcTarget::keyHandle(*this, frame, nodeIndex);
}

void meshIKRotateMotor::syncGuiNodes(float frame)
{
    arc.syncHandle(*this, frame);
}

void meshIKRotateMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshIKRotateMotor");
}

void meshIKRotateMotor::buildJoints(const std::vector<glm::vec3>& points)
{
    // The base build puts up a handle of its own, so the arc's handle has to replace it
    // afterwards.
    meshIKMotor::buildJoints(points);
    arc.replaceHandle(*this, points);
}

glm::vec3 meshIKRotateMotor::getTarget() const
{
    return arc.target;
}

void meshIKRotateMotor::advanceArc()
{
    // Without a manager the angle stands still, but the target still follows the current centre
    // and shape.
    arc.advance(manager ? manager->getTimeStep() : 0.0f, getKeyedTarget());
}

glm::vec3 meshIKRotateMotor::arcPoint(float theta, float d)
{
    return arc.pointAt(theta, d, getKeyedTarget());
}

void meshIKRotateMotor::buildArcOutline()
{
    // Degrees run down from 360 in steps of 7.2, so sample 1 lies at 352.8 and sample 49 at 7.2.
    // Each arcPoint call also overwrites arc.target, which is left on the last sample.
    arcOutline.resize(kOutlineSamples);
    for (int i = 0; i < kOutlineSamples; ++i) {
        const float d = 360.0f - kOutlineStepDegrees * float(i);
        const glm::vec3 p = arcPoint(d * VectorUtil::degToRadFactor, d);
        arcSample& sample = arcOutline[i];
        sample.x = p.x;
        sample.y = p.y;
        sample.z = p.z;
        sample.distance =
            i == 0 ? 0.0f : arcOutline[i - 1].distance + glm::distance(arcOutline[i - 1].pos(), p);
    }
    // The last sample stops one step short of the first, so the closing chord is added.
    outlineLength =
        arcOutline.back().distance + glm::distance(arcOutline.front().pos(), arcOutline.back().pos());
}

glm::vec3 meshIKRotateMotor::pointAtDistance(float d) const
{
    if (d < 0.0f || arcOutline.empty()) {
        return glm::vec3(0.0f);
    }
    // Finds the last sample at or before d. With samples at 0, 2 and 5, d = 3 stops at 2 and
    // blends a third of the way to 5.
    int i = int(arcOutline.size()) - 1;
    while (i > 0 && arcOutline[i].distance > d) {
        --i;
    }
    const arcSample& from = arcOutline[i];
    // After the last sample the outline closes back onto the first.
    const arcSample& to = i + 1 < int(arcOutline.size()) ? arcOutline[i + 1] : arcOutline.front();
    const float span =
        i + 1 < int(arcOutline.size()) ? to.distance - from.distance : glm::distance(to.pos(), from.pos());
    // Samples that coincide (an arc of no width or height) span nothing to blend across.
    const float t = span > 0.0f ? (d - from.distance) / span : 0.0f;
    return to.pos() * t + from.pos() * (1.0f - t);
}

float meshIKRotateMotor::wrapDistance(float x) const
{
    // An outline of no length is a single point: every distance is its start.
    if (!(outlineLength > 0.0f)) {
        return 0.0f;
    }
    // fmod keeps the sign of x: for length 10, x = -3 gives -3 and then 7. A negative speed
    // mirrors that to 3, and turns 0 into the full length, which is the same point as the start.
    float r = std::fmod(x, outlineLength);
    // A negative phase travels from the same outline as a positive one, not from before it.
    if (r < 0.0f) {
        r += outlineLength;
    }
    return arc.speed < 0.0f ? outlineLength - r : r;
}

void meshIKRotateMotor::advanceAlongOutline()
{
    // Must come first: it refreshes the length used below, and it overwrites arc.target, which the
    // next line then sets.
    buildArcOutline();
    arc.target = pointAtDistance(wrapDistance(arc.phase * outlineLength + outlineDistance));
    // Added after the target is placed, so the first step after set-up stands at the phase alone.
    // The amount is per call, not per second, and unsigned because wrapDistance applies the
    // direction.
    outlineDistance += std::abs(arc.speed) * 0.1f;
}
