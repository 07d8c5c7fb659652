#include "motors/bone/mesh_ik_motor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/chain_solvers.h"
#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/motor_property_help.h"

namespace {

constexpr float kPi = 3.14159265f;
// The CCD solve ends once the chain's end is this close (squared) to the target.
constexpr float kReachedSquared = 1.0000001e-6f;

class meshIKDataWorker : public meshIKFamilyDataWorker {
public:
    meshIKDataWorker()
        : meshIKFamilyDataWorker("meshIKMotor", "IK Motor", "Poses bones to a target point using IK.", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshIKDataWorker> meshIKDataWorkerRegistration;

const char* const kValidIkAngles = "Valid IK Angles";

// v scaled to unit length; a vector too short to have a direction stays as it is, so that a
// joint on its neighbour (a bone of no length, a target on a joint) yields no NaN.
glm::vec3 directionOf(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length < VectorUtil::normalizeTolerance ? v : v / length;
}

} // namespace

meshIKMotor::meshIKMotor()
{
    setTypeName("meshIKMotor");
    bindValue("targetX", targetX);
    bindValue("targetY", targetY);

    const std::string& type = getTypeName();
    addMotorPropertyHelp(type, "targetX", "The X position of the target point", "Any value");
    addMotorPropertyHelp(type, "targetY", "The Y position of the target point", "Any value");
}

int meshIKMotor::minBoneCount() const
{
    return 2;
}

bool meshIKMotor::acceptsKeySamples() const
{
    return true;
}

void meshIKMotor::setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                                     const std::vector<glm::vec2>& ySamples)
{
    keyCurvesFromSamples(*this, "targetX", "targetY", xSamples, ySamples,
                         "meshIKMotor::setKeysFromSamples()");
}

void meshIKMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    buildJoints(path);
    layJointsStraight();
    firstSolve = true;
}

void meshIKMotor::runMotor()
{
    // A chain cut below the motor's minimum by a damaged file or a bone removal is left alone.
    if (!hasEnoughBones() || joints.size() != bones.size() + 1) {
        return;
    }
    layJointsStraight();
    solveChain();
    afterSolve();
    applyJoints();
}

void meshIKMotor::keyGuiNode(float frame, int nodeIndex)
{
    if (nodeIndex < 0 || nodeIndex >= int(guiNodes.size())) {
        return;
    }
    const glm::vec3& pos = guiNodes[nodeIndex]->pos;
    keyCurve(getInterpolator("targetX"), frame, pos.x);
    keyCurve(getInterpolator("targetY"), frame, pos.y);
}

void meshIKMotor::syncGuiNodes(float)
{
    if (guiNodes.empty() || bones.empty()) {
        return;
    }
    guiNodes.back()->pos = glm::vec3(bones.back()->getWorldEndPt());
}

void meshIKMotor::nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount)
{
    nudgeKeyedPoint(*this, "targetX", "targetY", left, right, up, down, frame, amount);
}

void meshIKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshIKMotor");
}

void meshIKMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, getValue(), "ik_flip", ikFlip);
}

void meshIKMotor::readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                                const boneTagIndex& rigBones)
{
    meshBonesMotor::readMotorData(context, node, rigBones);
    ikFlip = dataExSerialize::readInt(node, "ik_flip");
}

void meshIKMotor::applyJoints()
{
    const size_t count = std::min(joints.size(), path.size());
    for (size_t i = 0; i < count; ++i) {
        path[i] = joints[i].pos();
    }
    setBonesFromChainOffsets();
}

void meshIKMotor::buildJoints(const std::vector<glm::vec3>& points)
{
    boneLengths.clear();
    for (size_t i = 1; i < points.size(); ++i) {
        boneLengths.push_back(glm::distance(points[i - 1], points[i]));
    }
    joints.assign(points.size(), ikJoint{});
    float along = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        joints[i].setPos(points.front() + glm::vec3(along, 0.0f, 0.0f));
        if (i < boneLengths.size()) {
            along += boneLengths[i];
        }
    }
    setJointLimits();

    clearGuiNodes();
    if (!points.empty() && !bones.empty()) {
        guiNodes.push_back(
            new meshBoneGuiTranslateNode(int(points.size()) - 1, bones.back()->getName(), points.back()));
    }
}

void meshIKMotor::setJointLimits()
{
    // The root joint is never limited.
    constexpr float lowest = std::numeric_limits<float>::min();
    constexpr float highest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < joints.size(); ++i) {
        ikJoint& joint = joints[i];
        if (i > 0 && ikFlip == 1) {
            joint.minAngle = 0.0f;
            joint.maxAngle = kPi;
        } else if (i > 0 && ikFlip == 2) {
            joint.minAngle = -kPi;
            joint.maxAngle = 0.0f;
        } else {
            joint.minAngle = lowest;
            joint.maxAngle = highest;
        }
    }
}

void meshIKMotor::layJointsStraight()
{
    if (bones.empty()) {
        return;
    }
    meshBone* first = bones.front();
    const glm::vec3 root(first->getParentWorldMat() * first->getLocalRestStartPt());
    float along = 0.0f;
    for (size_t i = 0; i < joints.size(); ++i) {
        joints[i].setPos(root + glm::vec3(along, 0.0f, 0.0f));
        joints[i].angle = 0.0f;
        if (i < boneLengths.size()) {
            along += boneLengths[i];
        }
    }
}

void meshIKMotor::rotateJointsAfter(size_t j, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    const ikJoint& pivot = joints[j];
    for (size_t k = j + 1; k < joints.size(); ++k) {
        const float dx = joints[k].x - pivot.x;
        const float dy = joints[k].y - pivot.y;
        joints[k].x = pivot.x + c * dx - s * dy;
        joints[k].y = pivot.y + c * dy + s * dx;
    }
}

glm::vec3 meshIKMotor::getTarget() const
{
    return {targetX, targetY, 0.0f};
}

void meshIKMotor::afterSolve() {}

void meshIKMotor::solveChain()
{
    const size_t n = joints.size();
    const glm::vec3 target = getTarget();
    const bool useFabrik = ikFlip == 0 && n > 2;
    int iterations = 80;
    if (useFabrik || firstSolve || prevJoints.size() != n) {
        // A bend limited to one side cannot swing the chain past the target's side of the
        // straight start, so the chain starts turned over when the target lies on the other.
        const float d = target.y - joints.back().y;
        const bool turnOver = (ikFlip == 2 && d > 0.0f) || (ikFlip == 1 && d < 0.0f);
        joints[0].angle = turnOver ? kPi : 0.0f;
        rotateJointsAfter(0, joints[0].angle);
        iterations = 500;
    } else {
        // Continue from the last frame's solution, carried to where the chain starts now.
        const glm::vec3 shift = joints[0].pos() - prevJoints[0].pos();
        joints = prevJoints;
        for (ikJoint& joint : joints) {
            joint.setPos(joint.pos() + shift);
        }
    }

    const glm::vec3 root = joints[0].pos();
    const glm::vec2 toTarget(target - root);
    if (glm::length(target - root) > pathLength) {
        // Out of reach the chain stretches straight towards the target. Both solvers close in
        // on a target at full stretch so slowly that they would leave the chain visibly bent.
        const float heading = std::atan2(toTarget.y, toTarget.x);
        layJointsStraight();
        joints[0].angle = heading;
        rotateJointsAfter(0, heading);
    } else if (useFabrik) {
        fabrikIn.resize(n);
        for (size_t i = 0; i < n; ++i) {
            fabrikIn[i] = {joints[i].x, joints[i].y};
        }
        VectorUtil::solveFabrik(fabrikIn, fabrikOut, glm::vec2(target));
        for (size_t i = 0; i < n; ++i) {
            joints[i].x = fabrikOut[i].x;
            joints[i].y = fabrikOut[i].y;
            joints[i].z = 0.0f;
        }
    } else {
        solveCcd(target, iterations);
    }
    prevJoints = joints;
    firstSolve = false;
}

void meshIKMotor::solveCcd(const glm::vec3& target, int iterations)
{
    const float maxTurn = VectorUtil::degToRad(2.0f);
    const size_t n = joints.size();
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (size_t j = n - 1; j-- > 0;) {
            const glm::vec3 end = joints.back().pos();
            const glm::vec3 toGoal = target - end;
            if (glm::dot(toGoal, toGoal) < kReachedSquared) {
                return;
            }
            const glm::vec3 u = directionOf(end - joints[j].pos());
            const glm::vec3 v = directionOf(target - joints[j].pos());
            // The angle between u and v: atan2 of their cross and dot products is the clamped
            // acos of the dot product, without its loss of precision near 0, where the chain ends.
            const float phi = std::atan2(glm::length(glm::cross(u, v)), glm::dot(u, v));
            const float delta = std::min(maxTurn, phi);
            const float side = u.y * v.x - v.y * u.x;
            // A zero u or v (the end or the target on this joint) has no side: no turn.
            float turn = side > 0.0f ? -delta : (side < 0.0f ? delta : 0.0f);
            ikJoint& joint = joints[j];
            const float before = joint.angle;
            joint.angle += turn;
            if (j > 0 && ikFlip != 0) {
                if (joint.angle < joint.minAngle) {
                    joint.angle = joint.minAngle;
                    turn = joint.angle - before;
                } else if (joint.angle > joint.maxAngle) {
                    joint.angle = joint.maxAngle;
                    turn = joint.angle - before;
                }
            }
            rotateJointsAfter(j, turn);
        }
    }
}

void meshIKMotor::solveTwoBoneChain()
{
    if (joints.size() < 3 || boneLengths.size() < 2 || bones.empty()) {
        return;
    }
    meshBone* first = bones.front();
    const glm::vec3 root(first->getParentWorldMat() * first->getLocalRestStartPt());
    const glm::vec3 t = getTarget() - root;
    float rootAngle = 0.0f;
    float bend = 0.0f;
    VectorUtil::solveTwoBoneIK(rootAngle, bend, ikFlip == 1, boneLengths[0], boneLengths[1], glm::vec2(t));
    joints[0].angle = rootAngle;
    joints[1].angle = bend;
    rotateJointsAfter(0, rootAngle);
    rotateJointsAfter(1, bend);
    // Lengths restored exactly. A segment of no length (a knee at either end of the chain)
    // keeps its joint on the one before; the solver has then laid the chain straight.
    joints[1].setPos(joints[0].pos() + directionOf(joints[1].pos() - joints[0].pos()) * boneLengths[0]);
    joints[2].setPos(joints[1].pos() + directionOf(joints[2].pos() - joints[1].pos()) * boneLengths[1]);
}

meshIKFamilyDataWorker::meshIKFamilyDataWorker(const std::string& type, const std::string& display,
                                               const std::string& text, bool offersAnyBend)
    : meshBonesDataWorker(type, display, text), offersAnyBend(offersAnyBend)
{
}

std::vector<dataExchangeConstant> meshIKFamilyDataWorker::getProperties()
{
    meshIKMotor* motor = boundAs<meshIKMotor>();
    if (!motor) {
        return {};
    }
    dataExchangeConstant row(4, kValidIkAngles);
    if (offersAnyBend) {
        row.options[0] = "All";
    }
    row.options[1] = "Positive";
    row.options[2] = "Negative";
    row.choice = motor->getIkFlip();
    return {row};
}

bool meshIKFamilyDataWorker::setProperty(const dataExchangeConstant& value)
{
    meshIKMotor* motor = boundAs<meshIKMotor>();
    if (!motor || value.name != kValidIkAngles || value.choice == motor->getIkFlip()) {
        return false;
    }
    motor->setIkFlip(value.choice);
    return true;
}
