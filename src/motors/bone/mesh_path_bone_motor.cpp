/*
 * Lays a chain of bones along a 2D path held by the manager's path source. A set-up copies the
 * path's key times, and the next run takes the manager's time as the start of the motor's own
 * clock. A run turns that clock into one path time per chain point, samples the path there, then
 * tilts, shifts and length-corrects each bone before moving the clock on. Without a path the bones
 * go to their rest pose. Saved data hold the path's id, while the data worker shows and sets it by
 * name.
 */
#include "motors/bone/mesh_path_bone_motor.h"

#include <algorithm>
#include <cmath>

#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bone_path_source.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"

namespace {

const char* const kPath = "Path";

const dataExchangeWorkerRegistration<meshPathBonesDataWorker> meshPathBonesDataWorkerRegistration;

} // namespace

meshPathBoneMotor::meshPathBoneMotor()
{
    setTypeName("meshPathBoneMotor");
    bindValue("speed", speed);
    // The curve is in degrees and the member in radians, so a plain binding would not do: 90 is
    // stored as about 1.571.
    updateCallbacks["angle"] = [this](basicInterpolator* curve) { angle = VectorUtil::degToRad(curve->value); };
    bindValue("scale", scale);
    bindValue("timeOffset", timeOffset);
    bindValue("offsetX", offsetX);
    bindValue("offsetY", offsetY);
    updateCallbacks["keepLength"] = [this](basicInterpolator* curve) {
        // Percent to fraction. The clamp keeps the blend in runMotor from running past its two
        // ends: 150 counts as 1.
        keepLength = std::clamp(curve->value / 100.0f, 0.0f, 1.0f);
    };
    bindValue("manualPathTime", manualPathTime);

    const std::string& type = getTypeName();
    addMotorPropertyHelp(type, "speed", "How fast it travels along the path.",
                         "1.0 is normal speed, increase to make it faster.");
    addMotorPropertyHelp(type, "angle", "Angle in Degrees of how the bones are oriented along the path",
                         "-360 to 360. 0 is default");
    addMotorPropertyHelp(type, "scale",
                         "How a group of bones are laid out along the path. Increase this value to stretch "
                         "the bones out more.",
                         "Any value > 0. Try 5.0 or 10.0.");
    addMotorPropertyHelp(type, "timeOffset", "The starting time offset of the position along the path.",
                         "Any value relative to your frame range.");
    addMotorPropertyHelp(type, "offsetX", "X dispalcement along the curve", "Any value.");
    addMotorPropertyHelp(type, "offsetY", "Y dispalcement along the curve", "Any value.");
    addMotorPropertyHelp(type, "keepLength",
                         "Tries to preserve the length of the bones. 100 is the maximum value where the "
                         "length is always preserved.",
                         "0 to 100.");
    addMotorPropertyHelp(type, "manualPathTime",
                         "Allows you to key manually where you are on the motion curve. If value is < 0, this "
                         "value is inactive.",
                         "0 to 100. 0 is start of the path, 100 is at the end of the path.");
}

// Uses getPathTimes as the test for existence and drops the times it fills in. A true result also
// means that the manager and its path source are there, which the other methods rely on when they
// call through them unchecked.
bool meshPathBoneMotor::hasPath() const
{
    std::vector<int> times;
    // Paths the manager has not numbered yet carry -1, which no motor follows.
    return pathId >= 0 && manager && manager->getPathMotorManager() &&
           manager->getPathMotorManager()->getPathTimes(pathId, times);
}

std::string meshPathBoneMotor::getPathName() const
{
    return hasPath() ? manager->getPathMotorManager()->getPathName(pathId) : std::string();
}

bool meshPathBoneMotor::setPathByName(const std::string& pathName)
{
    const bonePathSource* paths = manager ? manager->getPathMotorManager() : nullptr;
    // No manager and an unknown name both end up as -1 and leave the current path alone.
    const int id = paths ? paths->findPathIdByName(pathName) : -1;
    if (id < 0) {
        return false;
    }
    pathId = id;
    return true;
}

void meshPathBoneMotor::setupMotor()
{
    meshBonesMotor::setupMotor();
    // Cleared first, so that a path that has gone leaves an empty list instead of the previous
    // path's times.
    pathTimes.clear();
    if (hasPath()) {
        manager->getPathMotorManager()->getPathTimes(pathId, pathTimes);
    }
    // The clock is read in the next run, so it starts at the time of the first frame run and not
    // at that of the set-up.
    startPending = true;
}

// A manual time replaces only the clock; the spacing and timeOffset still add to it. Keys from 10
// to 50 with manualPathTime 25 give a base of 20, so with scale 4 and timeOffset 3 point 2 lies at
// 4 + 3 + 20 = 27.
float meshPathBoneMotor::chainPointTime(size_t i) const
{
    float base = elapsed;
    if (manualPathTime >= 0.0f && !pathTimes.empty()) {
        const float first = float(pathTimes.front());
        base = first + (float(pathTimes.back()) - first) * manualPathTime * 0.01f;
    }
    return float(i) * 0.5f * scale + timeOffset + base;
}

// Needs a manager with a path source; runMotor gets here only after hasPath().
glm::vec2 meshPathBoneMotor::pathPosAt(float t) const
{
    return manager->getPathMotorManager()->getPathPosAt(pathId, t);
}

void meshPathBoneMotor::poseAtRest()
{
    for (meshBone* bone : bones) {
        bone->setWorldStartPt(bone->getWorldRestStartPt());
        bone->setWorldEndPt(bone->getWorldRestEndPt());
    }
}

void meshPathBoneMotor::runMotor()
{
    if (startPending && manager) {
        elapsed = manager->getTime();
        startPending = false;
    }
    if (!hasPath()) {
        poseAtRest();
        return;
    }
    // The path exists but no key times were copied, as when it was chosen after the last set-up.
    // The bones and the clock are left as they are.
    if (pathTimes.empty()) {
        return;
    }

    const float lastKey = float(pathTimes.back());
    // One bone end past the last key stops the whole chain from being posed in this run. With
    // scale 2, no offset and the clock at 48, three bones end at 49, 50 and 51, so a last key of
    // 50 rules out all three.
    bool withinPath = true;
    for (size_t i = 1; i <= bones.size(); ++i) {
        withinPath = withinPath && chainPointTime(i) <= lastKey;
    }
    if (withinPath) {
        glm::vec2 previousEnd(0.0f);
        for (size_t k = 0; k < bones.size(); ++k) {
            glm::vec2 a = pathPosAt(chainPointTime(k));
            glm::vec2 b = pathPosAt(chainPointTime(k + 1));
            // Turning about the middle of the span keeps the bone centred on it: at 90 degrees a
            // level span becomes an upright one through the same centre.
            const glm::vec2 m = (a + b) * 0.5f;
            a = m + meshBoneUtil::rotateVec2(a - m, angle);
            b = m + meshBoneUtil::rotateVec2(b - m, angle);
            const glm::vec2 d = VectorUtil::normalizeVec2(b - a);
            // offsetX goes along the bone and offsetY along its left normal, so the shift turns
            // with the path. Offsets 3 and 2 move a bone pointing along +x by (3, 2), and one
            // pointing along +y by (-2, 3).
            const glm::vec2 shift = offsetX * d + offsetY * glm::vec2(-d.y, d.x);
            a += shift;
            b += shift;

            meshBone* bone = bones[k];
            const glm::vec2 span = d * glm::distance(glm::vec2(bone->getWorldRestStartPt()),
                                                     glm::vec2(bone->getWorldRestEndPt()));
            // The first bone has no previous end to join, so it takes its full rest length
            // whatever keepLength is.
            glm::vec2 start = a;
            glm::vec2 end = a + span;
            if (k > 0) {
                // At keepLength 1 the bone starts exactly where the last one ended and has its
                // rest length; at 0 it spans its own two path points.
                start = (1.0f - keepLength) * a + keepLength * previousEnd;
                end = (1.0f - keepLength) * b + keepLength * (previousEnd + span);
            }
            bone->setWorldStartPt(glm::vec4(start, 0.0f, 1.0f));
            bone->setWorldEndPt(glm::vec4(end, 0.0f, 1.0f));
            previousEnd = end;
        }
    }
    // Counted per run, not per time step. It also moves on while manualPathTime holds the chain,
    // so after the hold the chain appears where the clock has got to.
    elapsed += speed;
}

void meshPathBoneMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshPathBoneMotor");
}

void meshPathBoneMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, getValue(), "path_id", pathId);
}

void meshPathBoneMotor::readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                                      const boneTagIndex& rigBones)
{
    meshBonesMotor::readMotorData(context, node, rigBones);
    // The id is stored without a check, since hasPath() decides at each run whether a path carries
    // it.
    pathId = dataExSerialize::readInt(node, "path_id");
}

meshPathBonesDataWorker::meshPathBonesDataWorker()
    : meshBonesDataWorker("meshPathBoneMotor", "Path Bone Motor", "Makes bones follow a user defined path")
{
}

std::vector<dataExchangeConstant> meshPathBonesDataWorker::getProperties()
{
    meshPathBoneMotor* motor = boundAs<meshPathBoneMotor>();
    // With no motor of this type bound there is no row to offer.
    if (!motor) {
        return {};
    }
    dataExchangeConstant row(3, kPath);
    row.text = motor->getPathName();
    return {row};
}

bool meshPathBonesDataWorker::setProperty(const dataExchangeConstant& value)
{
    meshPathBoneMotor* motor = boundAs<meshPathBoneMotor>();
    if (!motor || value.name != kPath) {
        return false;
    }
    // A name no path has changes nothing, so the panel has nothing to bake again.
    return motor->setPathByName(value.text);
}
