/*
 * Holds a chain of bones and bends it through a path of joints laid over its rest pose.
 * setupMotor() records that path and each bone's offsets from its own segment; setupCurvePath()
 * gives the joints their shares of the length, layPathAlongCurve() moves them onto a three-point
 * curve, and setBonesFromChainOffsets() puts the bones back beside the moved segments.
 * applyBoneTransforms() comes last and passes the result on to the rest of the rig. These steps
 * share path, boneOffsets and bones, so setupMotor() has to run again after the chain changes.
 */
#include "motors/framework/mesh_bones_motor.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "foundation/json_read_write.h"
#include "foundation/spline_object.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "platform/assertion.h"

namespace {

bool contains(const std::vector<meshBone*>& list, const meshBone* bone)
{
    return std::find(list.begin(), list.end(), bone) != list.end();
}

glm::vec3 toVec3(const glm::vec4& p)
{
    return glm::vec3(p);
}

// The frame of the path segment a -> b: its unit direction and that direction turned left.
// A segment of no length (a bone of no length) has no direction; it takes +x, at rest and posed alike.
std::pair<glm::vec3, glm::vec3> segmentFrame(const glm::vec3& a, const glm::vec3& b)
{
    const float length = glm::distance(a, b);
    const glm::vec3 u =
        length < VectorUtil::normalizeTolerance ? glm::vec3(1.0f, 0.0f, 0.0f) : (b - a) / length;
    return {u, meshBoneUtil::rotate90(u)};
}

} // namespace

meshBonesMotor::meshBonesMotor() = default;

meshBonesMotor::~meshBonesMotor()
{
    clearGuiNodes();
}

int meshBonesMotor::minBoneCount() const
{
    return 1;
}

bool meshBonesMotor::hasEnoughBones() const
{
    return static_cast<int>(bones.size()) >= minBoneCount();
}

bool meshBonesMotor::isNotFKMotor() const
{
    return true;
}

bool meshBonesMotor::acceptsKeySamples() const
{
    return false;
}

void meshBonesMotor::setKeysFromSamples(const std::vector<glm::vec2>&, const std::vector<glm::vec2>&) {}

void meshBonesMotor::setupMotor()
{
    pathLength = 0.0f;
    restPath.clear();
    path.clear();
    boneOffsets.clear();
    if (bones.empty()) {
        return;
    }

    path.push_back(toVec3(bones.front()->getWorldRestStartPt()));
    // Bone i runs from path[i] to path[i + 1], so n bones give n + 1 points. With a parent ending
    // at x = 10 and its child starting at x = 12, the joint is at x = 11.
    for (size_t i = 1; i < bones.size(); ++i) {
        // A gap between a parent's end and its child's start puts the joint in its middle.
        path.push_back(toVec3(bones[i - 1]->getWorldRestEndPt() + bones[i]->getWorldRestStartPt()) * 0.5f);
    }
    path.push_back(toVec3(bones.back()->getWorldRestEndPt()));

    restPath = path;
    if (restPath.size() < 2) {
        return;
    }

    // The offsets keep what the shared joints lose: in a chain along x whose first bone runs from
    // 0 to 10 with the joint at 11, its end is stored as (10, 0) on a segment 11 long, so the gap
    // comes back when the bones are placed.
    for (size_t i = 0; i < bones.size(); ++i) {
        const glm::vec3& p = restPath[i];
        const auto [u, w] = segmentFrame(p, restPath[i + 1]);
        const glm::vec3 s = toVec3(bones[i]->getWorldRestStartPt()) - p;
        const glm::vec3 e = toVec3(bones[i]->getWorldRestEndPt()) - p;
        boneOffsets.push_back({{glm::dot(u, s), glm::dot(w, s)}, {glm::dot(u, e), glm::dot(w, e)}});
    }

    for (size_t i = 1; i < path.size(); ++i) {
        pathLength += glm::distance(path[i - 1], path[i]);
    }
}

void meshBonesMotor::runMotor() {}

bool meshBonesMotor::isPhysicsMotor() const
{
    return false;
}

void meshBonesMotor::keyGuiNode(float, int) {}

void meshBonesMotor::syncGuiNodes(float) {}

void meshBonesMotor::nudgeGuiNode(bool, bool, bool, bool, float, float) {}

bool meshBonesMotor::usesForceFields() const
{
    return false;
}

// The type name set here is the one the manager's reader drops, so a motor saved under it does not
// come back.
void meshBonesMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataExSerialize::dataNode::setName(name);
    setType("meshBonesMotor");
}

void meshBonesMotor::dataWrite(rapidjson::Document& doc)
{
    std::vector<int> boneIds;
    boneIds.reserve(bones.size());
    for (const meshBone* bone : bones) {
        boneIds.push_back(bone->getTagId());
    }
    rapidjson::Value& value = getValue();
    dataExSerialize::writeIntArray(doc, value, "bone_ids", boneIds);
    dataExSerialize::writeIntArray(doc, value, "force_field_ids",
                                   std::vector<int>(forceFieldIds.begin(), forceFieldIds.end()));
    meshBoneUtil::writeDataInterpolators(doc, value, *this);
}

boneTagIndex indexBonesByTag(const std::vector<meshBone*>& rigBones)
{
    boneTagIndex byTag;
    byTag.reserve(rigBones.size());
    // try_emplace leaves an existing entry alone, which is what keeps the first bone of a repeated
    // id.
    for (meshBone* bone : rigBones) {
        byTag.try_emplace(bone->getTagId(), bone);
    }
    return byTag;
}

void meshBonesMotor::readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                                   const std::vector<meshBone*>& rigBones)
{
    readMotorData(context, node, indexBonesByTag(rigBones));
}

void meshBonesMotor::readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                                   const boneTagIndex& rigBones)
{
    name = dataExSerialize::readString(node, "name");
    const std::vector<int> fieldIds = dataExSerialize::readIntArray(node, "force_field_ids");
    forceFieldIds.assign(fieldIds.begin(), fieldIds.end());

    std::vector<meshBone*> chain;
    // Order follows the file and unknown ids are passed over: saved ids 4, 5, 6 without a bone 5
    // give the chain 4, 6, which setBoneChain() takes only if 6 is a direct child of 4.
    for (int id : dataExSerialize::readIntArray(node, "bone_ids")) {
        auto it = rigBones.find(id);
        if (it != rigBones.end()) {
            chain.push_back(it->second);
        }
    }
    if (chain.empty()) {
        return;
    }
    setBoneChain(chain);
    meshBoneUtil::readDataInterpolators(context, node, *this);
}

// Adds nothing: it is the test that setBoneChain() and removeBonesOfChain() apply to a list before
// using it.
bool meshBonesMotor::addBones(const std::vector<meshBone*>& chain)
{
    return meshBoneUtil::isBoneChain(chain);
}

// A refused chain leaves the motor as it was. After an accepted one, path and boneOffsets still
// describe the old chain until setupMotor() runs.
bool meshBonesMotor::setBoneChain(const std::vector<meshBone*>& chain)
{
    if (!addBones(chain)) {
        return false;
    }
    bones = chain;
    // The bones after the first are children within the chain itself; applyBoneTransforms() hands
    // their names to moveChildrenWithParent() to tell them from the side branches.
    innerBoneNames.clear();
    for (size_t i = 1; i < bones.size(); ++i) {
        innerBoneNames.insert(bones[i]->getName());
    }
    return true;
}

bool meshBonesMotor::removeBonesOfChain(const std::vector<meshBone*>& chain)
{
    if (bones.empty() || !addBones(chain)) {
        return false;
    }
    // Taking bones out of the middle would split the chain: of a, b, c, d the chain a, b leaves c,
    // d, while b, c is refused.
    if (!contains(chain, bones.front()) && !contains(chain, bones.back())) {
        return false;
    }
    std::vector<meshBone*> rest;
    for (meshBone* bone : bones) {
        if (!contains(chain, bone)) {
            rest.push_back(bone);
        }
    }
    setBoneChain(rest);
    setupMotor();
    return true;
}

bool meshBonesMotor::isCoveredByBones(const std::vector<meshBone*>& list) const
{
    return std::all_of(bones.begin(), bones.end(),
                       [&](const meshBone* bone) { return contains(list, bone); });
}

int meshBonesMotor::getInstallCondition(const std::vector<meshBone*>& list) const
{
    const bool overlaps =
        std::any_of(bones.begin(), bones.end(), [&](const meshBone* bone) { return contains(list, bone); });
    if (!overlaps) {
        return 0;
    }
    if (isCoveredByBones(list)) {
        return 1;
    }
    // The overlap found above means neither list is empty, so front() and back() are valid. For a
    // motor on a, b, c the list b, c gives 2 and the list b alone gives 3.
    if (list.front() == bones.front() || list.back() == bones.back()) {
        return 2;
    }
    return 3;
}

bool meshBonesMotor::hasBone(const meshBone* bone) const
{
    return contains(bones, bone);
}

// Measures path against the pathLength of setupMotor(), so it belongs after that call and before
// the path is moved. Joints at x = 0, 3 and 10 get the parameters 0, 0.3 and 1.
void meshBonesMotor::setupCurvePath()
{
    resetCurveControls(0.5f);
    pathParams.clear();
    if (path.empty()) {
        return;
    }
    float along = 0.0f;
    pathParams.push_back(0.0f);
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        along += glm::distance(path[i - 1], path[i]);
        // A chain of no length puts every inner point on the curve's start.
        pathParams.push_back(pathLength > 0.0f ? along / pathLength : 0.0f);
    }
    if (path.size() > 1) {
        pathParams.push_back(1.0f);
    }
}

void meshBonesMotor::resetCurveControls(float t)
{
    curveControls.clear();
    if (path.empty()) {
        return;
    }
    const glm::vec3& first = path.front();
    const glm::vec3& last = path.back();
    curveControls = {first, first + (last - first) * t, last};
}

void meshBonesMotor::layPathAlongCurve()
{
    if (curveControls.size() != 3) {
        return;
    }
    const float xs[3] = {curveControls[0].x, curveControls[1].x, curveControls[2].x};
    const float ys[3] = {curveControls[0].y, curveControls[1].y, curveControls[2].y};
    Spline_Object curve(xs, ys, 3);
    // Before setupCurvePath() there are no parameters, so no point moves. Only x and y are handed
    // to the curve; each point keeps its z.
    const size_t count = std::min(path.size(), pathParams.size());
    for (size_t i = 0; i < count; ++i) {
        curve.evaluate(path[i].x, path[i].y, pathParams[i]);
    }
}

void meshBonesMotor::setBonesFromChainOffsets()
{
    if (boneOffsets.size() != bones.size() || path.size() <= bones.size()) {
        return;
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        const glm::vec3& p = path[i];
        const auto [u, w] = segmentFrame(p, path[i + 1]);
        const auto& [start, end] = boneOffsets[i];
        // u and w are unit vectors, so a bone keeps its rest size even when its segment has
        // stretched. With a segment now pointing up, an end offset of (10, 2) lands at p + (-2,
        // 10).
        bones[i]->setWorldStartPt(glm::vec4(p + u * start.u + w * start.v, 1.0f));
        bones[i]->setWorldEndPt(glm::vec4(p + u * end.u + w * end.v, 1.0f));
    }
}

void meshBonesMotor::applyBoneTransforms()
{
    if (bones.empty()) {
        return;
    }
    // All side branches move before any posed frame is handed down: handing down the first
    // bone's frames would already replace the frames by which the later bones' children move.
    for (meshBone* bone : bones) {
        meshBoneUtil::moveChildrenWithParent(bone, innerBoneNames);
    }
    // The chain is one line of descent, so its first bone reaches every bone below it.
    TVK_ASSERT(meshBoneUtil::isBoneChain(bones), "a bone motor's bones stay a parent-to-child chain");
    bones.front()->computeParentTransforms();
}

void meshBonesMotor::resetCurvesToSingleKey(float time, float value)
{
    for (auto& [curveName, curve] : interpolators) {
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve)) {
            keyed->resetToSingleKey(time, value);
        }
    }
}

// The motor owns these nodes, so pointers taken from getGuiNodes() are dead after this call.
void meshBonesMotor::clearGuiNodes()
{
    for (meshBoneGuiNode* node : guiNodes) {
        delete node;
    }
    guiNodes.clear();
}

bool meshBonesMotor::hasForceFieldId(int32_t fieldId) const
{
    return std::find(forceFieldIds.begin(), forceFieldIds.end(), fieldId) != forceFieldIds.end();
}

void meshBonesMotor::addForceFieldId(int32_t fieldId)
{
    if (!hasForceFieldId(fieldId)) {
        forceFieldIds.push_back(fieldId);
    }
}

// Removes every copy of the id, since a list read from a file is not checked for repeats.
void meshBonesMotor::removeForceFieldId(int32_t fieldId)
{
    forceFieldIds.erase(std::remove(forceFieldIds.begin(), forceFieldIds.end(), fieldId),
                        forceFieldIds.end());
}
