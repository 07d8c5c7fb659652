/*
 * Simulates a rope as a row of particles joined by springs, the first held on the posed parent and
 * the last on the keyed pin. A run solves the particles in two half steps, forces the pin onto the
 * rope's end and then turns the points into bones. simPoints holds the points the bones are made
 * from and particles the solver's state, so code that places a fixed point has to write both. The
 * handle at the rope's end and the key methods work on the pin curves, not on the simulation.
 */
#include "motors/bone/mesh_pin_rope_physics_motor.h"

#include "model/mesh_bone.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/motor_property_help.h"
#include "scene/physics_frame.h"

namespace {

class meshPinRopePhysicsDataWorker : public meshBonesDataWorker {
public:
    meshPinRopePhysicsDataWorker()
        : meshBonesDataWorker("meshPinRopePhysicsMotor", "Pin Rope Motor", "A rope object with directible ends.")
    {
    }
};

const dataExchangeWorkerRegistration<meshPinRopePhysicsDataWorker> meshPinRopePhysicsDataWorkerRegistration;

// A missing interpolator counts as not keyed, because dynamic_cast of a null pointer gives null.
bool pinCurvesAreKeyed(const meshBonesMotor& motor)
{
    return dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("pinX")) &&
           dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator("pinY"));
}

} // namespace

meshPinRopePhysicsMotor::meshPinRopePhysicsMotor()
{
    setTypeName("meshPinRopePhysicsMotor");
    physicsMode = 1;
    // At 1 a stretch pulls the point before as hard as the point itself, and the product in
    // solveRope() stays 1 along the whole rope.
    reactionFactor = 1.0f;
    bindValue("pinX", pinX);
    bindValue("pinY", pinY);

    const std::string& type = getTypeName();
    addMotorPropertyHelp(type, "pinX", "Determines the target point in X", "Any value .");
    addMotorPropertyHelp(type, "pinY", "Determines the target point in Y", "Any value .");
    addPhysicsPropertyHelp(type);
}

int meshPinRopePhysicsMotor::minBoneCount() const
{
    // The start is fixed and applyPin() places the last two points, so three bones, with four
    // joints, leave one point to the simulation alone.
    return 3;
}

bool meshPinRopePhysicsMotor::acceptsKeySamples() const
{
    return true;
}

void meshPinRopePhysicsMotor::setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                                                 const std::vector<glm::vec2>& ySamples)
{
    keyCurvesFromSamples(*this, "pinX", "pinY", xSamples, ySamples, "meshPinRopePhysicsMotor::setKeysFromSamples()");
}

void meshPinRopePhysicsMotor::setupMotor()
{
    meshBendPhysicsMotor::setupMotor();
    clearGuiNodes();
    // The lines below need a chain to take the ends of. Without one there is no handle, and
    // keyGuiNode() and syncGuiNodes() return early.
    if (particles.empty()) {
        return;
    }
    particles.front().pinned = true;
    particles.back().pinned = true;
    guiNodes.push_back(
        new meshBoneGuiTranslateNode(int(path.size()) - 1, bones.back()->getName(), path.back()));
}

void meshPinRopePhysicsMotor::runMotor()
{
    if (!canSimulate()) {
        return;
    }
    solveRope();
    setBonesFromChainOffsets();
}

void meshPinRopePhysicsMotor::solveRope()
{
    std::vector<glm::vec3>& p = *simPoints;
    const size_t n = p.size();
    const glm::vec3 g = gravityForce();
    const float h = halfStep();
    p[0] = posedRestStart();
    // Setting prevPos along with pos leaves no difference between them, so the start's jump is not
    // carried on as motion.
    particles[0].pos = particles[0].prevPos = p[0];

    // How much of each stretch reaches the point before, weakening along the rope and over
    // both passes when the factor is below 1.
    float reaction = reactionFactor;
    for (int pass = 0; pass < 2; ++pass) {
        // Forces are summed within a pass, so the second must not start with those of the first.
        for (bendParticle& particle : particles) {
            particle.force = glm::vec3(0.0f);
        }
        for (size_t j = 1; j < n; ++j) {
            bendParticle& particle = particles[j];
            particle.damping = dampingFactor;
            particle.force += g;

            const glm::vec3 delta = particle.pos - particles[j - 1].pos;
            const float length = glm::length(delta);
            // Two points in the same place give no direction to pull along, and the division below
            // would fail.
            if (length >= VectorUtil::normalizeTolerance) {
                // The spring works both ways: with stiffness 10 and rest length 2, a length of 3
                // pulls the points together with 10, and a length of 1.5 pushes them apart with 5.
                const glm::vec3 pull = delta / length * stretchStiffness * (length - particleRestLengths[j]);
                particle.force -= pull;
                particles[j - 1].force += pull * reaction;
            }
            const glm::vec3 target = restTarget(j);
            particle.force -= (particle.pos - target) * stiffness;

            // The flag holds through both passes. The first stores the rest target in p[j], and
            // the second puts the particle there with prevPos equal to pos, so it starts from the
            // rest shape.
            if (resetPending) {
                particle.prevPos = particle.pos = p[j];
                p[j] = target;
            } else {
                p[j] = particle.pos;
            }
            // With a factor of 0.5 the first stretch passes back 0.5, the second 0.25, the third
            // 0.125.
            reaction *= reactionFactor;
        }
        // A separate loop, because the force on a point is complete only once the stretch after it
        // has been handled.
        for (size_t j = 1; j < n; ++j) {
            if (!particles[j].pinned) {
                integrate(particles[j], h * h);
            }
        }
    }
    resetPending = false;
    // Comes after both passes, so the solver cannot move the last two points off their places.
    applyPin();
}

void meshPinRopePhysicsMotor::applyPin()
{
    std::vector<glm::vec3>& p = *simPoints;
    const size_t n = p.size();
    const glm::vec3 pin(pinX, pinY, 0.0f);
    p[n - 1] = pin;
    particles[n - 1].pos = particles[n - 1].prevPos = pin;

    // Towards where the simulation put the point; +x when it lies on the pin.
    const glm::vec3 q = particles[n - 2].pos;
    const glm::vec2 axis = physicsFrame::segmentAxis(glm::vec2(q), glm::vec2(pin));
    // With the pin at (10, 0), the point at (7, 4) and a rest length of 2, the axis is (0.6, -0.8)
    // and the point moves to (8.8, 1.6).
    const glm::vec3 held = pin - glm::vec3(axis, 0.0f) * particleRestLengths[n - 1];
    p[n - 2] = held;
    particles[n - 2].pos = particles[n - 2].prevPos = held;
}

void meshPinRopePhysicsMotor::keyGuiNode(float frame, int nodeIndex)
{
    if (nodeIndex < 0 || nodeIndex >= int(guiNodes.size())) {
        return;
    }
    const glm::vec3& pos = guiNodes[nodeIndex]->pos;
    keyCurve(getInterpolator("pinX"), frame, pos.x);
    keyCurve(getInterpolator("pinY"), frame, pos.y);
}

void meshPinRopePhysicsMotor::syncGuiNodes(float frame)
{
    // Passing this check also means that both interpolators exist, which the calls below depend
    // on.
    if (guiNodes.empty() || !pinCurvesAreKeyed(*this)) {
        return;
    }
    guiNodes.back()->pos = glm::vec3(getInterpolator("pinX")->valueAtStep(frame),
                                     getInterpolator("pinY")->valueAtStep(frame), 0.0f);
}

void meshPinRopePhysicsMotor::nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount)
{
    nudgeKeyedPoint(*this, "pinX", "pinY", left, right, up, down, frame, amount);
}

void meshPinRopePhysicsMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBendPhysicsMotor::dataPrepareWrite(doc);
    setType("meshPinRopePhysicsMotor");
}
