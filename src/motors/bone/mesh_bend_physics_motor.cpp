/*
 * Simulates a chain of bones as a flexible body and lays the bones on the result. setupMotor
 * measures rest lengths, rest offsets and starting states from the chain's points; runMotor then
 * moves those same points in place and sets the bones from them. Both solvers first put point 0
 * where the parent now holds the first bone, then work outwards, since a point's rest target comes
 * from the points before it. Points, angles and previous positions carry over, so runs must follow
 * a set-up and go in frame order. The data worker at the end offers the choice of solver as an
 * editable property.
 */
#include "motors/bone/mesh_bend_physics_motor.h"

#include <algorithm>
#include <cmath>

#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/force_field_source.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"
#include "scene/physics_frame.h"

namespace {

// Names the row in getProperties and is matched in setProperty, so the two must stay the same
// text.
const char* const kPhysicsMode = "Physics Mode";

const dataExchangeWorkerRegistration<meshBendPhysicsDataWorker> meshBendPhysicsDataWorkerRegistration;

// getSimPoints returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<glm::vec3> kNoPoints;

glm::vec2 xy(const glm::vec3& p)
{
    return {p.x, p.y};
}

// v scaled to unit length; a vector too short to have a direction gives none (zero), so that
// a point on its neighbour turns and pulls nothing instead of spreading NaN.
glm::vec3 unitOrZero(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length < VectorUtil::normalizeTolerance ? glm::vec3(0.0f) : v / length;
}

} // namespace

// The callbacks store each curve's value in the form the solvers use, so the members hold clamped
// or scaled numbers, not what the curve shows.
meshBendPhysicsMotor::meshBendPhysicsMotor()
{
    setTypeName("meshBendPhysicsMotor");
    // Negative stiffness would push the chain away from its rest shape until it blows up.
    updateCallbacks["stiffness"] = [this](basicInterpolator* curve) { stiffness = std::max(0.0f, curve->value); };
    updateCallbacks["stretchStiffness"] = [this](basicInterpolator* curve) {
        stretchStiffness = std::max(0.0f, curve->value);
    };
    updateCallbacks["damping"] = [this](basicInterpolator* curve) { dampingFactor = dampingFactorFrom(curve->value); };
    // Halved on the way in: a curve value of 1 gives a scale of 0.5, and 2 applies the manager's
    // gravity in full.
    updateCallbacks["gravityFactor"] = [this](basicInterpolator* curve) { gravityScale = curve->value * 0.5f; };
    bindValue("fadeStiffnessRatio", fadeStiffnessRatio);
    addPhysicsPropertyHelp("meshBendPhysicsMotor");
}

// For example 5 gives 0.95, 100 gives exactly 0, 120 gives x = -0.2 and so 0.001, and -10 gives
// 1.1, cut to 1. Without that cut the carried motion would grow at every step.
float meshBendPhysicsMotor::dampingFactorFrom(float value)
{
    const float x = (100.0f - value) / 100.0f;
    if (x < 0.0f) {
        return 0.001f;
    }
    return std::min(x, 1.0f);
}

void meshBendPhysicsMotor::addPhysicsPropertyHelp(const std::string& motorType)
{
    addMotorPropertyHelp(motorType, "stiffness",
                         "Determines how bendable the material is. Every increase in stiffness should also be "
                         "accompanied by an increasing in damping for stable results.",
                         "Any value > 0. Try 10 for loose material, 100 for a very stiff result.");
    addMotorPropertyHelp(motorType, "stretchStiffness",
                         "Determines how stretchy the material is. Every increase in stiffness should also be "
                         "accompanied by an increasing in damping for stable results.",
                         "Any value > 0. Try 10 for loose material, 100 for a very stiff result.");
    addMotorPropertyHelp(motorType, "damping",
                         "Determines how quickly the system bleeds energy. Increase the damping value if you have "
                         "an unstable result or you want slower movement.",
                         "Any value > 0. Try small values of 1, 2 or 5 first.");
    addMotorPropertyHelp(motorType, "gravityFactor", "Determines how much gravity is affecting the system.",
                         "Any value >= 0. Set it to 0 to turn off gravity.");
}

int meshBendPhysicsMotor::minBoneCount() const
{
    return 2;
}

bool meshBendPhysicsMotor::isPhysicsMotor() const
{
    return true;
}

// True in both modes, though of the two solvers solveParticles alone sums the fields.
bool meshBendPhysicsMotor::usesForceFields() const
{
    return true;
}

const std::vector<glm::vec3>& meshBendPhysicsMotor::getSimPoints() const
{
    return simPoints ? *simPoints : kNoPoints;
}

// The base set-up has to come first, because the state is measured from the points in path.
void meshBendPhysicsMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    simPoints = &path;
    initialiseState();
}

// For n points (two or more) this leaves n - 1 segment lengths, joints and rest offsets, and n
// particles with their lengths; 4 points give 3 joints and 4 particles. canSimulate relies on
// these counts.
void meshBendPhysicsMotor::initialiseState()
{
    const std::vector<glm::vec3>& p = *simPoints;
    const size_t n = p.size();
    segmentRestLengths.clear();
    restOffsets.clear();
    particles.clear();
    particleRestLengths.clear();
    // Written as i + 1 < n because n is unsigned and n - 1 would wrap round for an empty chain.
    for (size_t i = 0; i + 1 < n; ++i) {
        segmentRestLengths.push_back(glm::distance(p[i], p[i + 1]));
    }
    jointStates.assign(segmentRestLengths.size(), bendJointState{});
    if (n >= 2) {
        // Point 1 has no segment before it, so its entry lies one rest length along its own axis.
        // The solvers take that point's target from posedRestEnd; the entry keeps index j - 1
        // matching point j.
        restOffsets.emplace_back(segmentRestLengths[0], 0.0f);
        for (size_t k = 1; k + 1 < n; ++k) {
            restOffsets.push_back(physicsFrame::pointInSegmentFrame(xy(p[k - 1]), xy(p[k]), xy(p[k + 1])));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        bendParticle particle;
        // Equal previous and current positions mean the particle starts without velocity.
        particle.prevPos = particle.pos = p[i];
        particle.pinned = i == 0;
        particles.push_back(particle);
        particleRestLengths.push_back(i == 0 ? 0.0f : glm::distance(p[i], p[i - 1]));
    }
    resetPending = true;
}

bool meshBendPhysicsMotor::canSimulate() const
{
    // A chain changed since its set-up waits for the next one rather than read past its state.
    return bones.size() >= 2 && manager && simPoints && simPoints->size() >= 2 &&
           particles.size() == simPoints->size() && jointStates.size() + 1 == simPoints->size();
}

// With a mode other than 0 or 1 solve moves nothing, and the bones are still laid on the points as
// they stand.
void meshBendPhysicsMotor::runMotor()
{
    if (!canSimulate()) {
        return;
    }
    solve();
    setBonesFromChainOffsets();
}

void meshBendPhysicsMotor::solve()
{
    if (physicsMode == 0) {
        solveAngular();
    } else if (physicsMode == 1) {
        solveParticles();
    }
}

// Combines the parent's current matrix with the bone's rest point, so the root follows the
// animated parent but ignores where this motor left the bone last time.
glm::vec3 meshBendPhysicsMotor::posedRestStart() const
{
    meshBone* first = bones.front();
    return glm::vec3(first->getParentWorldMat() * first->getLocalRestStartPt());
}

glm::vec3 meshBendPhysicsMotor::posedRestEnd() const
{
    meshBone* first = bones.front();
    return glm::vec3(first->getParentWorldMat() * first->getLocalRestEndPt());
}

glm::vec3 meshBendPhysicsMotor::gravityForce() const
{
    const glm::vec2 g = manager->getGravity();
    return {g.x * gravityScale, g.y * gravityScale, 0.0f};
}

// Both solvers make two passes per run: a time step of 0.04 becomes two of 0.02. A different pass
// count needs a different factor here.
float meshBendPhysicsMotor::halfStep() const
{
    return manager->getTimeStep() * 0.5f;
}

// j must be at least 1, since j - 2 would wrap round at 0. Point 3 takes entry 2, measured against
// the segment from point 1 to 2, and applies it to those points as they are now, so a bend carries
// the rest shape after it along.
glm::vec3 meshBendPhysicsMotor::restTarget(size_t j) const
{
    if (j == 1) {
        return posedRestEnd();
    }
    const std::vector<glm::vec3>& p = *simPoints;
    const glm::vec2 target = physicsFrame::pointFromSegmentFrame(xy(p[j - 2]), xy(p[j - 1]), restOffsets[j - 1]);
    return {target, p[j - 2].z};
}

// The old position is saved before it is overwritten, as the carried motion needs it. From 1 to 3
// with damping 0.5 and force * h2 of 0.25, the next position is 3 + 1 + 0.25 = 4.25. No mass
// enters, so the force acts as an acceleration.
void meshBendPhysicsMotor::integrate(bendParticle& particle, float h2)
{
    const glm::vec3 before = particle.prevPos;
    particle.prevPos = particle.pos;
    particle.pos = particle.force * h2 + (particle.pos - before) * particle.damping + particle.pos;
}

// Each pass turns the joints from the root outwards and then restores the segment lengths. Joint c
// moves point c + 1 against the segment before it, already turned in the same pass, so a turn near
// the root swings everything after it.
void meshBendPhysicsMotor::solveAngular()
{
    std::vector<glm::vec3>& p = *simPoints;
    const size_t joints = jointStates.size();
    const glm::vec3 root = posedRestStart();
    const glm::vec3 restEnd = posedRestEnd();
    const glm::vec3 g = gravityForce();
    const float h = halfStep();
    p[0] = root;

    float fade = 1.0f;
    for (bendJointState& joint : jointStates) {
        // Multiplied before its first use, so even the first joint is faded: stiffness 10 with a
        // ratio of 0.5 gives 5, 2.5 and 1.25 down the chain.
        fade *= fadeStiffnessRatio;
        // A negative ratio would make every other joint push away from its rest turn.
        joint.stiffness = std::max(0.0f, stiffness * fade);
        joint.damping = dampingFactor;
    }

    for (int pass = 0; pass < 2; ++pass) {
        for (size_t c = 0; c < joints; ++c) {
            bendJointState& joint = jointStates[c];
            const glm::vec3 d = unitOrZero(p[c + 1] - p[c]);
            // The part of gravity across the segment turns it: nothing when the segment hangs
            // along gravity, the full force when it lies square to it.
            joint.torque = glm::dot(meshBoneUtil::rotate90(d), g);

            glm::vec3 origin = root;
            glm::vec3 target = restEnd;
            float spring = joint.stiffness * joint.angle;
            if (c > 0) {
                target = glm::vec3(physicsFrame::pointFromSegmentFrame(xy(p[c - 1]), xy(p[c]), restOffsets[c]),
                                   p[c - 1].z);
                origin = p[c];
                const glm::vec3 r = unitOrZero(target - origin);
                const float cross = r.x * d.y - r.y * d.x;
                // The unsigned angle between r and d; atan2 keeps the precision acos loses
                // near 0, and a direction of no length gives no angle.
                const float theta = std::atan2(std::abs(cross), glm::dot(r, d));
                // cross is the signed sine of the angle and supplies the direction theta lacks. At
                // 30 degrees the factor is 0.524 * 0.5 = 0.262, at 90 degrees 1.571, and at 180
                // degrees it is back to 0.
                spring = joint.stiffness * theta * cross;
            }
            joint.torque -= spring;

            const float angle = joint.angle;
            // Damping scales the new torque as well as the carried turn, so at 0 the angle stands
            // still. With angle 0.5, previous 0.4, damping 0.9 and a torque term of 0.02, the
            // result is 0.5 + 0.9 * 0.12 = 0.608.
            joint.angle = angle + joint.damping * ((angle - joint.prevAngle) + joint.torque * h * h / joint.mass);
            joint.prevAngle = angle;
            p[c + 1] = origin + meshBoneUtil::rotateVec3Z(target - origin, joint.angle);
        }
        // Goes outwards because point i must be final before point i + 1 is placed one rest length
        // from it. The added z is 0, so the whole chain takes the root's depth.
        for (size_t i = 0; i < joints; ++i) {
            const glm::vec2 axis = physicsFrame::segmentAxis(xy(p[i]), xy(p[i + 1]));
            p[i + 1] = p[i] + glm::vec3(axis, 0.0f) * segmentRestLengths[i];
        }
    }
}

// Springs act one way here: a particle is pulled towards the one before it, which feels no
// reaction. The rest springs use the plain stiffness, without the fade along the chain.
void meshBendPhysicsMotor::solveParticles()
{
    std::vector<glm::vec3>& p = *simPoints;
    const size_t n = p.size();
    const glm::vec3 g = gravityForce();
    const float h = halfStep();
    const forceFieldSource* fields = manager->getForceFieldManager();
    p[0] = posedRestStart();
    // The pinned root particle goes with the chain's root, so the first spring pulls towards
    // where the parent holds the chain, not towards where it rested.
    particles[0].pos = particles[0].prevPos = p[0];

    for (int pass = 0; pass < 2; ++pass) {
        // Forces add up within a pass; without this the second pass would still carry those of the
        // first.
        for (bendParticle& particle : particles) {
            particle.force = glm::vec3(0.0f);
        }
        for (size_t j = 1; j < n; ++j) {
            bendParticle& particle = particles[j];
            particle.damping = dampingFactor;
            particle.force += g;

            const glm::vec3 delta = particle.pos - particles[j - 1].pos;
            const float length = glm::length(delta);
            // At length 12, rest length 10 and stretchStiffness 100 the pull is 200 towards the
            // previous point; below the rest length the sign turns and it pushes away.
            particle.force -= unitOrZero(delta) * stretchStiffness * (length - particleRestLengths[j]);

            const glm::vec3 target = restTarget(j);
            particle.force -= (particle.pos - target) * stiffness;

            if (fields) {
                const glm::vec2 push = fields->sumForceAt(xy(particle.pos), forceFieldIds);
                particle.force += glm::vec3(push, 0.0f);
            }
            if (!particle.pinned) {
                integrate(particle, h * h);
            }
            // On the first run after a set-up the integration's result is discarded. Pass one puts
            // the posed rest chain into p, and pass two copies it into the particles, which then
            // start there at rest.
            if (resetPending) {
                particle.prevPos = particle.pos = p[j];
                p[j] = target;
            } else {
                p[j] = particle.pos;
            }
        }
    }
    // Cleared after both passes: after one, the particles would still sit on the set-up points
    // instead of the posed chain.
    resetPending = false;
}

void meshBendPhysicsMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    // Set after the base call, so this type name is the one that remains.
    setType("meshBendPhysicsMotor");
}

void meshBendPhysicsMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, getValue(), "physics_mode", physicsMode);
}

void meshBendPhysicsMotor::readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                                         const boneTagIndex& rigBones)
{
    meshBonesMotor::readMotorData(context, node, rigBones);
    physicsMode = dataExSerialize::readInt(node, "physics_mode");
}

meshBendPhysicsDataWorker::meshBendPhysicsDataWorker()
    : meshBendPhysicsDataWorker("meshBendPhysicsMotor", "Bend Physics Motor", "Applies rope and bend physics to bones.")
{
}

// Lets a derived worker offer the same properties under its own type, display name and text.
meshBendPhysicsDataWorker::meshBendPhysicsDataWorker(const std::string& type, const std::string& display,
                                                     const std::string& text)
    : meshBonesDataWorker(type, display, text)
{
}

std::vector<dataExchangeConstant> meshBendPhysicsDataWorker::getProperties()
{
    meshBendPhysicsMotor* motor = boundAs<meshBendPhysicsMotor>();
    if (!motor) {
        return {};
    }
    dataExchangeConstant row(4, kPhysicsMode);
    // The option numbers are stored as physicsMode, so they must match the values solve tests.
    row.options = {{0, "Stability"}, {1, "Motion"}};
    row.choice = motor->getPhysicsMode();
    return {row};
}

// False means nothing was changed: no bend motor is bound, the name is another property's, or the
// choice is already set.
bool meshBendPhysicsDataWorker::setProperty(const dataExchangeConstant& value)
{
    meshBendPhysicsMotor* motor = boundAs<meshBendPhysicsMotor>();
    if (!motor || value.name != kPhysicsMode || value.choice == motor->getPhysicsMode()) {
        return false;
    }
    motor->setPhysicsMode(value.choice);
    return true;
}
