/*
 * Turns curve values into a posed bone, and turns dragged handles and given poses back into keys.
 * The free functions at the top measure turns and offsets and write curves; the fkMotorShared
 * group builds, moves and reads the single handle, and the motor class ties both to its own bone.
 * Posing goes through the parent's posed matrix, and position keying goes back through its
 * inverse, so the two must stay exact opposites. Keying also measures from the bone's posed start,
 * so parent and bone have to be posed for the frame before a key is taken.
 */
#include "motors/bone/mesh_fk_motor.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_keying.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/motor_property_help.h"

namespace {

class meshFKDataWorker : public meshBonesDataWorker {
public:
    // The first string is also the type name that the motor sets in its constructor and in
    // dataPrepareWrite(); keep the three the same.
    meshFKDataWorker()
        : meshBonesDataWorker("meshFKMotor", "FK Motor", "Set orientation of bone manually using FK.")
    {
    }
};

// Defined at namespace scope so that its constructor runs during static initialisation, without a
// call from anywhere.
const dataExchangeWorkerRegistration<meshFKDataWorker> meshFKDataWorkerRegistration;

} // namespace

void keyCurve(basicInterpolator* curve, float frame, float value)
{
    // A dynamic_cast of null gives null, so a missing curve falls through both branches without a
    // check of its own.
    if (auto* constant = dynamic_cast<constantInterpolator*>(curve)) {
        constant->setValue(value);
    } else if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
        keyed->setKey(frame, value);
    }
}

void keyCurvesFromSamples(meshBonesMotor& motor, const char* xName, const char* yName,
                          const std::vector<glm::vec2>& xSamples, const std::vector<glm::vec2>& ySamples,
                          const char* caller)
{
    // Both lists and both curves are checked before either curve is written, so a refusal cannot
    // leave x keyed and y untouched.
    if (xSamples.empty() || ySamples.empty()) {
        tvk::report() << caller << " - ERROR! No samples to key, nothing keyed.";
        return;
    }
    auto* xCurve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(xName));
    auto* yCurve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(yName));
    if (!xCurve || !yCurve) {
        tvk::report() << caller << " - ERROR! " << xName << " and " << yName
                      << " must be key curves, nothing keyed.";
        return;
    }
    meshBoneUtil::setCurveKeysFromSamples(motor, xName, xSamples);
    meshBoneUtil::setCurveKeysFromSamples(motor, yName, ySamples);
}

void nudgeKeyedPoint(meshBonesMotor& motor, const char* xName, const char* yName, bool left, bool right, bool up,
                     bool down, float frame, float amount)
{
    auto* xCurve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(xName));
    auto* yCurve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(yName));
    if (!xCurve || !yCurve) {
        return;
    }
    const float x = xCurve->valueAtStep(frame);
    const float y = yCurve->valueAtStep(frame);
    // The step is relative to the curve's value at the frame: with x at 10 and an amount of 4,
    // left keys 9.
    const float move = 0.25f * amount;
    if (left) {
        xCurve->setKey(frame, x - move);
    } else if (right) {
        xCurve->setKey(frame, x + move);
    } else if (up) {
        yCurve->setKey(frame, y + move);
    } else if (down) {
        yCurve->setKey(frame, y - move);
    }
}

bool isDegenerateReference(const glm::vec3& a0, const glm::vec3& a1)
{
    // Written as a negated >= so that a NaN length counts as degenerate too; a plain < would be
    // false for NaN and let it through.
    return !(glm::length(a1 - a0) >= VectorUtil::normalizeTolerance);
}

std::pair<float, float> angleAndScaleBetween(const glm::vec3& a0, const glm::vec3& a1, const glm::vec3& b0,
                                             const glm::vec3& b1)
{
    if (isDegenerateReference(a0, a1)) {
        return {0.0f, 1.0f};
    }
    const glm::vec3 u = a1 - a0;
    const glm::vec3 v = b1 - b0;
    const float ratio = glm::length(v) / glm::length(u);
    // Catches a target segment of no length, and a NaN ratio as well, so that the angle comes back
    // as 0 and not as NaN.
    if (!(ratio > 0.0f)) {
        return {0.0f, ratio};
    }
    // atan2 of the cross and dot products is the clamped acos of the normalised dot, without
    // its loss of precision near 0 and 180 degrees.
    const float turn = std::atan2(glm::length(glm::cross(u, v)), glm::dot(u, v));
    const float degrees = VectorUtil::radToDeg(turn);
    // The atan2 above has a length as its first argument, so it yields 0 to 180 degrees without a
    // side; the z of the cross product supplies the sign. For u = (1, 0) and v = (0, -2) the turn
    // is 90 and z is -2, giving -90 with ratio 2. Exactly opposite segments have z = 0 and give
    // +180.
    const bool clockwise = u.x * v.y - u.y * v.x < 0.0f;
    return {clockwise ? -degrees : degrees, ratio};
}

glm::vec4 worldPointToFKOffset(meshBonesMotor& motor, int boneIndex, const glm::vec4& p)
{
    meshBone* bone = motor.getBones()[boneIndex];
    // Undoes the start computed in meshFKMotor::runMotor(), which is parent * (rest start +
    // offset). With a parent shifted by (5, 0), a rest start of (2, 0) and p = (10, 1), p becomes
    // (5, 1) in parent space and the offset is (3, 1). boneIndex is not checked here, so it must
    // name an existing bone.
    return glm::inverse(bone->getParentWorldMat()) * p - bone->getLocalRestStartPt();
}

glm::vec4 worldPointToFrameOffset(meshBonesMotor& motor, int boneIndex, const glm::vec4& p,
                                  const glm::vec3& frameStart, const glm::vec3& frameEnd)
{
    const glm::vec4& restStart = motor.getBones()[boneIndex]->getLocalRestStartPt();
    // A frame of no length has no direction: every point then reads as lying on its end.
    const glm::vec2 u = VectorUtil::normalizeVec2(glm::vec2(frameEnd - frameStart));
    const glm::vec2 d = glm::vec2(p) - glm::vec2(frameEnd);
    // The origin is frameEnd, not frameStart. For a frame from (0, 0) to (0, 2), p = (-1, 5) and a
    // rest start of (1, 0), u is (0, 1) and d is (-1, 3): 3 along less 1 gives 2, and 1 across to
    // the left less 0 gives 1.
    return glm::vec4(glm::dot(u, d) - restStart.x, u.x * d.y - u.y * d.x - restStart.y, p.z, p.w);
}

namespace fkMotorShared {

void bindCurvesAndHelp(meshBonesMotor& motor, float& angle, float& posX, float& posY)
{
    motor.bindValue("angle", angle);
    motor.bindValue("posX", posX);
    motor.bindValue("posY", posY);

    const std::string& type = motor.getTypeName();
    addMotorPropertyHelp(type, "angle", "The orientation of the bone in degrees", "-360 to 360.");
    addMotorPropertyHelp(type, "posX", "The X position of the bone", "Any value");
    addMotorPropertyHelp(type, "posY", "The Y position of the bone", "Any value");
}

void resetHandle(meshBonesMotor& motor)
{
    // Cleared before the bone check, so a motor that has lost its bones does not keep a handle
    // from an earlier set-up.
    motor.clearGuiNodes();
    if (motor.getBones().empty()) {
        return;
    }
    meshBone* bone = motor.getBones().front();
    auto* node = new meshBoneGuiTranslateAndMoveNode(0, bone->getName(), glm::vec3(bone->getWorldEndPt()));
    node->basePos = glm::vec3(bone->getWorldStartPt());
    motor.getGuiNodes().push_back(node);
}

void syncHandle(meshBonesMotor& motor)
{
    std::vector<meshBoneGuiNode*>& nodes = motor.getGuiNodes();
    if (nodes.empty() || motor.getBones().empty()) {
        return;
    }
    // With one bone and one handle, back() picks the same pair that resetHandle() made from
    // front().
    meshBone* bone = motor.getBones().back();
    meshBoneGuiNode* node = nodes.back();
    node->pos = glm::vec3(bone->getWorldEndPt());
    if (auto* handle = dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(node)) {
        handle->basePos = glm::vec3(bone->getWorldStartPt());
    }
}

meshBoneGuiTranslateAndMoveNode* handleAt(meshBonesMotor& motor, int index)
{
    std::vector<meshBoneGuiNode*>& nodes = motor.getGuiNodes();
    // A non-null result also promises that the motor has a bone, which lets the keyGuiNode()
    // callers use bones.front() unchecked.
    if (motor.getBones().empty() || index < 0 || index >= int(nodes.size())) {
        return nullptr;
    }
    return dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(nodes[index]);
}

void keyDraggedTip(meshBonesMotor& motor, const glm::vec3& start, const glm::vec3& tip, const glm::vec3& pos,
                   float frame, const char* caller)
{
    // Keying (0, 1) would replace the user's keys with values that mean nothing for this bone.
    if (isDegenerateReference(start, tip)) {
        tvk::report() << caller << " - ERROR! Bone " << motor.getBones().front()->getName()
                      << " has no length to turn, nothing keyed.";
        return;
    }
    // Because tip stands for angle 0 and scale 1, the result is the absolute value to key, not a
    // change to the current one. With start (0, 0), tip (2, 0) and pos (0, 3) it keys 90 degrees
    // and 1.5. The angle stays within -180 to 180, so a drag never keys whole turns.
    const auto [a, r] = angleAndScaleBetween(start, tip, start, pos);
    keyCurve(motor.getInterpolator("angle"), frame, a);
    keyCurve(motor.getInterpolator("scale"), frame, r);
}

} // namespace fkMotorShared

meshFKMotor::meshFKMotor()
{
    // Must come before the shared binding, which files the help texts under the type name it reads
    // from the motor.
    setTypeName("meshFKMotor");
    fkMotorShared::bindCurvesAndHelp(*this, angle, posX, posY);
}

bool meshFKMotor::isNotFKMotor() const
{
    return false;
}

void meshFKMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    fkMotorShared::resetHandle(*this);
}

void meshFKMotor::runMotor()
{
    if (bones.empty()) {
        return;
    }
    meshBone* bone = bones.front();
    const glm::vec4& restStart = bone->getLocalRestStartPt();
    const glm::vec4& restEnd = bone->getLocalRestEndPt();
    // The offset is added before the parent matrix is applied, so it moves the bone along the
    // parent's axes, and the turn is about the moved start. With an identity parent, a rest bone
    // from (1, 0) to (3, 0), posX 1 and angle 90, the bone runs from (2, 0) to (2, 2).
    const glm::vec3 s(restStart.x + posX, restStart.y + posY, restStart.z);
    const glm::vec3 v = glm::vec3(restEnd - restStart) * scale;
    const glm::vec3 turned = meshBoneUtil::rotateVec3Z(v, VectorUtil::degToRad(angle));
    const glm::mat4& parent = bone->getParentWorldMat();
    bone->setWorldStartPt(parent * glm::vec4(s, 1.0f));
    bone->setWorldEndPt(parent * glm::vec4(s + turned, 1.0f));
}

glm::vec4 meshFKMotor::restOrientedTip() const
{
    meshBone* bone = bones.front();
    // Takes the rest parent's transform out and puts the posed parent's in. The vector goes
    // through with w = 0, so the translations of both drop out. If the parent has turned 90
    // degrees since rest, a rest vector of (2, 0) from a posed start of (5, 5) gives the tip (5,
    // 7). Needs a bone; both callers make sure of one.
    const glm::mat4 toPosed = bone->getParentWorldMat() * glm::inverse(bone->getRestParentMat());
    const glm::vec4 restVector = bone->getWorldRestEndPt() - bone->getWorldRestStartPt();
    return bone->getWorldStartPt() + toPosed * glm::vec4(glm::vec3(restVector), 0.0f);
}

void meshFKMotor::keyGuiNode(float frame, int nodeIndex)
{
    meshBoneGuiTranslateAndMoveNode* node = fkMotorShared::handleAt(*this, nodeIndex);
    if (!node) {
        return;
    }
    // A moved base keys position alone and returns, so one drag never changes position and angle
    // together.
    if (node->baseMoved) {
        const glm::vec4 offset = worldPointToFKOffset(*this, 0, glm::vec4(node->basePos, 1.0f));
        keyCurve(getInterpolator("posX"), frame, offset.x);
        keyCurve(getInterpolator("posY"), frame, offset.y);
        return;
    }
    fkMotorShared::keyDraggedTip(*this, glm::vec3(bones.front()->getWorldStartPt()),
                                 glm::vec3(restOrientedTip()), node->pos, frame, "meshFKMotor::keyGuiNode()");
}

void meshFKMotor::syncGuiNodes(float)
{
    fkMotorShared::syncHandle(*this);
}

void meshFKMotor::nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount)
{
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("angle"));
    if (!curve) {
        return;
    }
    const float v = curve->valueAtStep(frame);
    if (left || up) {
        curve->setKey(frame, v - 0.25f * amount);
    } else if (right || down) {
        curve->setKey(frame, v + 0.25f * amount);
    }
}

void meshFKMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    // Set after the base call, so that no type set there can replace it.
    setType("meshFKMotor");
}

void meshFKMotor::keyFromBonePose(const glm::vec3& start, const glm::vec3& end, float frame)
{
    if (bones.empty()) {
        return;
    }
    const glm::vec3 posedStart(bones.front()->getWorldStartPt());
    const glm::vec3 tip(restOrientedTip());
    if (isDegenerateReference(posedStart, tip)) {
        tvk::report() << "meshFKMotor::keyFromBonePose() - ERROR! Bone " << bones.front()->getName()
                      << " has no length to turn, its angle is not keyed.";
    } else {
        // Only the directions count, so the posed start and the given start may differ. With a
        // posed start of (0, 0), a tip of (2, 0), and a pose from (5, 5) to (5, 6), the angle
        // keyed is 90; the ratio 0.5 is dropped, and the bone, keeping its length of 2, will end
        // at (5, 7).
        keyCurve(getInterpolator("angle"), frame, angleAndScaleBetween(posedStart, tip, start, end).first);
    }
    // Reached even when the angle could not be keyed, since a bone of no length still has a
    // position.
    const glm::vec4 offset = worldPointToFKOffset(*this, 0, glm::vec4(start, 1.0f));
    keyCurve(getInterpolator("posX"), frame, offset.x);
    keyCurve(getInterpolator("posY"), frame, offset.y);
}

void meshFKMotor::setPoseKeys(const glm::vec2& position, float frame, float angleValue)
{
    // Unlike keyCurve(), this passes over constants: a constant has no frames, so writing one pose
    // into it would change the value for the whole animation.
    const auto keyIfKeyCurve = [frame](basicInterpolator* curve, float value) {
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
            keyed->setKey(frame, value);
        }
    };
    keyIfKeyCurve(getInterpolator("angle"), angleValue);
    keyIfKeyCurve(getInterpolator("posX"), position.x);
    keyIfKeyCurve(getInterpolator("posY"), position.y);
}
