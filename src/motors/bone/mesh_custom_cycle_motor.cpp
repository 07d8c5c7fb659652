/*
 * Replays a captured bone animation on a chain, anchored at the first bone and turned with its
 * parent. setupMotor finds the capture by name, pairs its bones with the motor's own by index, and
 * sets ready once everything fits; until then runMotor leaves the bones alone. Each run fetches
 * the capture again, samples it at a time built from elapsed, speed and phase, writes the bones'
 * world ends and then advances elapsed, so a frame depends on the runs since the set-up. One
 * handle edits the dispX and dispY curves through keyGuiNode and syncGuiNodes.
 */
#include "motors/bone/mesh_custom_cycle_motor.h"

#include <cmath>

#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"

namespace {

const char* const kAnimationData = "Animation Data";

const dataExchangeWorkerRegistration<meshCustomCycleDataWorker> meshCustomCycleDataWorkerRegistration;

} // namespace

meshCustomCycleMotor::meshCustomCycleMotor()
{
    setTypeName("meshCustomCycleMotor");
    bindValue("speed", speed);
    bindValue("phase", phase);
    bindValue("dispX", dispX);
    bindValue("dispY", dispY);
    bindValue("scale", scale);
    // The curve is in degrees and the member in radians, because runMotor adds it to an atan2
    // result: 90 is stored as about 1.571.
    updateCallbacks["angle"] = [this](basicInterpolator* curve) { angle = VectorUtil::degToRad(curve->value); };

    // Read after setTypeName, since the help texts are filed under this name.
    const std::string& type = getTypeName();
    addMotorPropertyHelp(type, "dispX",
                         "Determines the displacement or offset of the capture data in the X direction.",
                         "Any value.");
    addMotorPropertyHelp(type, "dispY",
                         "Determines the displacement or offset of the capture data in the Y direction.",
                         "Any value.");
    addMotorPropertyHelp(type, "phase",
                         "Determines how the capture animation starts. Use this to offset the timing of the "
                         "capture cycle animation.",
                         "Any value but try values 0 to 1.0 first.");
    addMotorPropertyHelp(type, "scale",
                         "Determines the overall physical size of the capture data, use this to scale up/down "
                         "the captured bone animation.",
                         "Any value.");
    addMotorPropertyHelp(type, "speed", "How quickly the captured animation data plays back.",
                         "Any value, but start with a value of 25.0 as the base default.");
    addMotorPropertyHelp(type, "angle",
                         "An angle rotation offset for the capture data, use this to rotate the resulting "
                         "playback by a certain angular value.",
                         "Any value.");
}

// The old state is cleared before anything can fail, so each early return leaves the motor idle,
// with ready false, no captured ids and no handle.
void meshCustomCycleMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    ready = false;
    elapsed = 0.0f;
    orderedBones.clear();
    capturedTagIds.clear();
    clearGuiNodes();

    // A chain without bones has no first bone to anchor the replay to.
    if (bones.empty() || !addBones(bones) || !manager || !manager->getAnimCaptureManager()) {
        return;
    }
    orderedBones = meshBoneUtil::getSortedBones(bones);
    meshAnimCaptureManager* captures = manager->getAnimCaptureManager();
    meshAnimDataCapture* capture = captures->getCapture(captureName);
    if (!capture || !capture->initPlayback(captures->getRigRoot())) {
        return;
    }
    const std::vector<meshBone*>& captured = capture->getPlaybackBones();
    // Bones are paired by index, so a capture of 4 bones cannot drive a chain of 5.
    if (captured.size() != orderedBones.size()) {
        return;
    }
    // The ids are kept instead of a pointer to the capture, which findCapture looks up anew on
    // each run.
    for (const meshBone* bone : captured) {
        capturedTagIds.push_back(bone->getTagId());
    }
    ready = true;
    // The first captured bone's average mid point becomes the origin of the replay; subtracting it
    // in runMotor takes out where the capture was recorded.
    reference = capture->getAverageBoneMidPoint(capturedTagIds.front());
    guiNodes.push_back(new meshBoneGuiTranslateNode(0, orderedBones.front()->getName(), glm::vec3(0.0f)));
}

// A null result makes runMotor skip the frame: the bones keep their pose and elapsed does not
// advance.
meshAnimDataCapture* meshCustomCycleMotor::findCapture() const
{
    meshAnimCaptureManager* captures = manager ? manager->getAnimCaptureManager() : nullptr;
    meshAnimDataCapture* capture = captures ? captures->getCapture(captureName) : nullptr;
    if (!capture) {
        return nullptr;
    }
    // A capture copied since the set-up (the manager's list grew) has lost its playback
    // preparation; prepare it again for the same bones.
    if (capture->getPlaybackBones().size() != capturedTagIds.size() &&
        !capture->initPlayback(captures->getRigRoot())) {
        return nullptr;
    }
    // A fresh preparation can succeed with another number of bones, so the count is tested again
    // before the stored ids are used with it.
    return capture->getPlaybackBones().size() == capturedTagIds.size() ? capture : nullptr;
}

void meshCustomCycleMotor::runMotor()
{
    if (!ready) {
        return;
    }
    const meshAnimDataCapture* capture = findCapture();
    if (!capture) {
        return;
    }
    // Both end frames count: 10 to 34 makes 25 frames.
    const float frames = float(capture->getEndFrame() + 1 - capture->getStartFrame());
    // u gains 1 whenever elapsed * speed covers the frame count: 50 frames at speed 25 take 2
    // units of elapsed time. phase is added afterwards, so 0.5 shifts u by 0.5 at any speed.
    const float u = elapsed / frames * speed + phase;

    meshBone* first = orderedBones.front();
    const glm::vec4 r = first->getWorldRestEndPt() - first->getWorldRestStartPt();
    const glm::mat4& parent = first->getParentWorldMat();
    // The first bone's rest start under the parent's current pose; every replayed point is placed
    // relative to it.
    const glm::vec4 p0 = parent * first->getLocalRestStartPt();
    const glm::vec4 c = parent * first->getLocalRestEndPt() - p0;
    // The turn of the first bone's rest direction under its parent's pose: atan2 of the cross
    // and dot products is the signed acos of their unit dot product, and a bone of no length
    // gives no turn instead of a NaN.
    const float turn = std::atan2(r.x * c.y - r.y * c.x, glm::dot(r, c)) + angle;

    const glm::vec2 displacement(dispX, dispY);
    // A sample holds a bone's start in x, y and its end in z, w. The order is recentre, scale,
    // displace, turn, then move to p0, so the displacement is turned but not scaled. With sample x
    // 5, reference 3, scale 2, dispX 1, no turn and p0 at 10, x becomes (5 - 3) * 2 + 1 + 10 = 15.
    for (size_t i = 0; i < orderedBones.size(); ++i) {
        const glm::vec4 sample = capture->getBonePtsAtTime(capturedTagIds[i], u);
        const glm::vec2 s = meshBoneUtil::rotateVec2(
            (glm::vec2(sample.x, sample.y) - reference) * scale + displacement, turn);
        const glm::vec2 e = meshBoneUtil::rotateVec2(
            (glm::vec2(sample.z, sample.w) - reference) * scale + displacement, turn);
        orderedBones[i]->setWorldStartPt(glm::vec4(s.x + p0.x, s.y + p0.y, p0.z, p0.w));
        orderedBones[i]->setWorldEndPt(glm::vec4(e.x + p0.x, e.y + p0.y, p0.z, p0.w));
    }
    // Advanced after the bones are written, so the first run after a set-up samples at u = phase.
    elapsed += manager->getTimeStep();
}

// Both curves must be bezier path splines, the kind keyGuiNode can set keys on. A null
// interpolator fails the cast and gives false as well.
bool meshCustomCycleMotor::handleKeysDisplacement() const
{
    return ready && dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("dispX")) &&
           dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator("dispY"));
}

// Stores the handle's position as keys at the frame. The check above the casts is what makes the
// static_casts valid. The node index goes unused, as the set-up creates a single handle.
void meshCustomCycleMotor::keyGuiNode(float frame, int)
{
    if (guiNodes.empty() || !handleKeysDisplacement()) {
        return;
    }
    // Takes the handle from world space into the first bone's parent space, the reverse of
    // syncGuiNodes. With an unturned, unscaled parent at (10, 0), a handle at (13, 2) gives the
    // keys 3 and 2; z is dropped.
    const glm::vec4 local =
        glm::inverse(orderedBones.front()->getParentWorldMat()) * glm::vec4(guiNodes.front()->pos, 1.0f);
    static_cast<bezierPathSplineInterpolator*>(getInterpolator("dispX"))->setKey(frame, local.x);
    static_cast<bezierPathSplineInterpolator*>(getInterpolator("dispY"))->setKey(frame, local.y);
}

// Places the handle from the curves at the given frame, not from dispX and dispY, which hold the
// values last applied. Without keyable curves the handle goes to the origin.
void meshCustomCycleMotor::syncGuiNodes(float frame)
{
    if (guiNodes.empty()) {
        return;
    }
    if (!handleKeysDisplacement()) {
        guiNodes.back()->pos = glm::vec3(0.0f);
        return;
    }
    meshBone* first = orderedBones.front();
    // Has to happen before the parent matrix is read below; a first bone without a parent skips
    // it.
    if (meshBone* parent = first->getParent()) {
        parent->computeParentTransforms();
    }
    const glm::vec4 point(getInterpolator("dispX")->valueAtStep(frame),
                          getInterpolator("dispY")->valueAtStep(frame), 0.0f, 1.0f);
    guiNodes.back()->pos = glm::vec3(first->getParentWorldMat() * point);
}

void meshCustomCycleMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshCustomCycleMotor");
}

void meshCustomCycleMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    // The capture is saved by name alone, so a capture of that name must be in the manager when
    // setupMotor next runs.
    dataExSerialize::writeString(doc, getValue(), "capture_animation_name", captureName);
}

void meshCustomCycleMotor::readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                                         const boneTagIndex& rigBones)
{
    meshBonesMotor::readMotorData(context, node, rigBones);
    // Stores the name without looking the capture up, so the captures may be loaded later, as long
    // as they are there by the set-up.
    captureName = dataExSerialize::readString(node, "capture_animation_name");
}

meshCustomCycleDataWorker::meshCustomCycleDataWorker()
    : meshBonesDataWorker("meshCustomCycleMotor", "Custom Cycle Motor",
                          "Generates Cycle Animation Custom Captured Animation")
{
}

std::vector<dataExchangeConstant> meshCustomCycleDataWorker::getProperties()
{
    meshCustomCycleMotor* motor = boundAs<meshCustomCycleMotor>();
    if (!motor) {
        return {};
    }
    dataExchangeConstant row(3, kAnimationData);
    row.text = motor->getCaptureName();
    return {row};
}

// Unlike the bend physics worker, this reports true even when the name is the one already set.
bool meshCustomCycleDataWorker::setProperty(const dataExchangeConstant& value)
{
    meshCustomCycleMotor* motor = boundAs<meshCustomCycleMotor>();
    if (!motor || value.name != kAnimationData) {
        return false;
    }
    motor->setCaptureName(value.text);
    return true;
}
