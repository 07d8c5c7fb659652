/*
 * Fits a parent-to-child line of bones to a 2D polyline by length, both for rest layouts and for
 * keyed FK poses. A group takes its bones through install, which orders them and hands each to
 * addBone; computeBoneTParams turns their rest lengths into shares, computeCurveTs does the same
 * for the polyline, and getCurveSegment matches one to the other. Posing goes down the chain one
 * motor at a time: a handle is moved and keyed and the frame baked before the next bone's turn.
 * Bone pointers are borrowed from the rig; JSON keeps tag ids in their place.
 */
#include "state/bone_chain_curve_pose.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/report.h"
#include "state/posed_character_mesh.h"

#include <algorithm>
#include <cassert>

namespace MeshBoneCurvePose {

namespace {

// Points with equal w differ by 0 there, so the result is then the ordinary 3D distance.
float distance4(const glm::vec4& a, const glm::vec4& b)
{
    return glm::length(a - b);
}

// The chain's bones each driven by exactly one motor, up to the first one not driven by an
// FK motor; empty, with failed set, when a bone has no motor or several.
std::vector<std::pair<meshBone*, meshFKMotor*>> collectFKBones(const std::vector<meshBone*>& bones,
                                                              posedCharacterMesh* pose, bool& failed)
{
    // Tells apart two kinds of empty result: it stays false when there are no bones or when the
    // first one has a motor of another kind.
    failed = false;
    std::vector<std::pair<meshBone*, meshFKMotor*>> collected;
    meshBonesMotorManager* motors = pose ? pose->getBonesMotorManager() : nullptr;
    if (!motors) {
        failed = true;
        return {};
    }
    for (meshBone* bone : bones) {
        const std::vector<meshBonesMotor*> driving = motors->getMotorsWithBone(bone);
        // With several motors on a bone it is undecided which one should get the key, so the whole
        // chain is refused, bones already collected included.
        if (driving.size() != 1) {
            failed = true;
            return {};
        }
        auto* fk = dynamic_cast<meshFKMotor*>(driving.front());
        // Bones before the first other motor are kept: of FK, FK, other, FK the first two are
        // returned and the fourth is not looked at.
        if (!fk) break;
        collected.emplace_back(bone, fk);
    }
    return collected;
}

// The motor's first gui node if it is of the translate-and-move kind, otherwise null. A bake gives
// the motor new nodes, so fetch the handle again after one instead of holding on to it.
meshBoneGuiTranslateAndMoveNode* fkHandle(meshFKMotor* motor)
{
    std::vector<meshBoneGuiNode*>& nodes = motor->getGuiNodes();
    return nodes.empty() ? nullptr : dynamic_cast<meshBoneGuiTranslateAndMoveNode*>(nodes.front());
}

// Bakes the frame with the motor just keyed, so the next bone starts from the new pose.
void computeFrame(posedCharacterMesh* pose, meshFKMotor* motor, float rangeStart, float time)
{
    // front() needs a render composition to exist; both public callers return early when there is
    // none. The casts cut off fractions, so a time of 12.7 bakes frame 12 although the key was
    // given 12.7.
    meshRenderBoneComposition* posed = pose->getRenderCompositions().front();
    meshBoneUtil::computeSingleFrameCaches(int(rangeStart), int(time), pose->getBoneCacheManager(),
                                           pose->getBonesMotorManager(), pose->getDisplacementCacheManager(),
                                           pose->getUVWarpCacheManager(), pose->getDeformMotorManager(), motor,
                                           posed->getRootBone(), nullptr, posed->getBonesMap(),
                                           posed->getRegionsMap());
}

// The key must be in the motor before the bake, or the frame would be computed from the old pose
// and the next bone would start from there.
void keyHandle(posedCharacterMesh* pose, meshFKMotor* motor, float rangeStart, float time)
{
    motor->keyGuiNode(time, 0);
    computeFrame(pose, motor, rangeStart, time);
}

} // namespace

// ---- Groups ----

boneChainGroup::boneChainGroup()
{
    bone_table.max_load_factor(1.0f);
}

// The base is built afresh, which is what leaves the JSON value behind. Bone pointers are copied
// as they are, so both groups refer to the same bones.
boneChainGroup::boneChainGroup(const boneChainGroup& other)
    : dataExSerialize::dataNode(), bone_ids(other.bone_ids), bones(other.bones), bone_t_params(other.bone_t_params),
      name(other.name), bone_table(other.bone_table)
{
    bone_table.max_load_factor(1.0f);
}

bool boneChainGroup::install(meshBone* root, const std::vector<meshBone*>& selection, std::string& error)
{
    if (selection.empty()) return true;
    // The order found here is the one the group keeps, and computeBoneTParams depends on it when
    // it measures from one bone's start to the next.
    std::vector<meshBone*> ordered = meshBoneUtil::getTopBones(selection);
    // A bone listed twice, or one left out of the order, is no chain either.
    if (ordered.size() != selection.size() || !meshBoneUtil::isBoneChain(ordered)) {
        error = "Cannot install, input bones are not a chain sequence! Make sure every bone is a direct child of "
                "every other bone.";
        tvk::report() << error;
        return false;
    }
    // Stops at the first bone that cannot be added and leaves the earlier ones in place, so a
    // group whose install failed should be discarded, as addGroup does.
    for (meshBone* bone : ordered)
        if (!addBone(bone->getTagId(), root, error)) return false;
    return true;
}

bool boneChainGroup::addBone(int32_t tagId, meshBone* root, std::string& error)
{
    if (std::find(bone_ids.begin(), bone_ids.end(), tagId) != bone_ids.end()) {
        error = "Cannot add bone to group, it has already been added!";
        return false;
    }
    if (!root) return false;
    std::vector<meshBone*> candidates{root};
    // The root goes in first and is skipped below, so it is a candidate once whether or not
    // getAllChildren lists it.
    const std::vector<meshBone*> below = root->getAllChildren();
    for (meshBone* bone : below)
        if (bone != root) candidates.push_back(bone);
    for (meshBone* bone : candidates) {
        if (bone->getTagId() != tagId) continue;
        // Both lists grow together: entry k of each is the same bone, until dataRead replaces the
        // ids alone.
        bones.push_back(bone);
        bone_ids.push_back(tagId);
        return true;
    }
    return false;
}

// Each bone is measured from its rest start to the next bone's start, so a gap between them counts
// as length; the last bone is measured to its own end. Lengths 2, 1 and 1 give 0.5, 0.75 and 1.
// The shares do not follow later changes to the bones, so run this again after any.
void boneChainGroup::computeBoneTParams()
{
    bone_t_params.clear();
    std::vector<float> lengths;
    float total = 0.0f;
    for (size_t k = 0; k < bones.size(); ++k) {
        const glm::vec4 start = bones[k]->getWorldRestStartPt();
        const glm::vec4 end = k + 1 < bones.size() ? bones[k + 1]->getWorldRestStartPt() : bones[k]->getWorldRestEndPt();
        lengths.push_back(distance4(start, end));
        total += lengths.back();
    }
    float sum = 0.0f;
    for (float length : lengths) {
        sum += length;
        bone_t_params.push_back(sum / total);
    }
}

void boneChainGroup::dataPrepareWrite(rapidjson::Document&)
{
    setType("boneChainGroup");
    setName(name);
}

void boneChainGroup::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeIntArray(doc, getValue(), "bone_ids", std::vector<int>(bone_ids.begin(), bone_ids.end()));
}

// Leaves bones and bone_t_params as they were, which for a group fresh from the manager's dataRead
// is empty; poseChainWithCurve returns false for such a group.
void boneChainGroup::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    const std::vector<int> read = dataExSerialize::readIntArray(obj, "bone_ids");
    bone_ids.assign(read.begin(), read.end());
}

bool boneChainGroupManager::addGroup(const std::string& groupName, meshBone* root, const std::vector<meshBone*>& bones,
                                     std::string& error)
{
    auto group = std::make_unique<boneChainGroup>();
    // A taken name is dropped entirely: a second "arm" becomes "boneGroup_0", not a variant of
    // "arm".
    group->name = findGroup(groupName) ? makeUniqueGroupName() : groupName;
    // On failure the unique_ptr frees the partly filled group and the list stays as it was.
    if (!group->install(root, bones, error)) return false;
    groups.push_back(std::move(group));
    return true;
}

std::string boneChainGroupManager::makeUniqueGroupName() const
{
    // The loop must end, since a finite list can take only so many numbers. With boneGroup_0 and
    // boneGroup_2 present, the gap at 1 is used.
    for (int n = 0;; ++n) {
        const std::string candidate = "boneGroup_" + std::to_string(n);
        if (std::none_of(groups.begin(), groups.end(), [&](const auto& g) { return g->name == candidate; }))
            return candidate;
    }
}

boneChainGroup* boneChainGroupManager::findGroup(const std::string& groupName)
{
    for (const auto& group : groups)
        if (group->name == groupName) return group.get();
    return nullptr;
}

void boneChainGroupManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Bone Chain Groups");
    setType("boneChainGroupManager");
    for (const auto& group : groups)
        runPrepareWrite(group.get(), doc);
}

void boneChainGroupManager::dataWrite(rapidjson::Document& doc)
{
    std::vector<dataExSerialize::dataNode*> nodes;
    for (const auto& group : groups)
        nodes.push_back(group.get());
    dataExSerialize::writeDataNodeArray(doc, getValue(), "groups", nodes);
}

void boneChainGroupManager::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    // Without a "groups" member the present list is kept, whereas one that is no array leaves it
    // empty. Names are read below because the group's own dataRead takes only ids; an element
    // without a name string gives an unnamed group, and repeated names are let through.
    if (!obj.IsObject() || !obj.HasMember("groups")) return;
    groups.clear();
    const rapidjson::Value& list = obj["groups"];
    if (!list.IsArray()) return;
    for (const rapidjson::Value& element : list.GetArray()) {
        auto group = std::make_unique<boneChainGroup>();
        group->dataRead(root, element);
        if (element.IsObject() && element.HasMember("name") && element["name"].IsString())
            group->name = element["name"].GetString();
        groups.push_back(std::move(group));
    }
}

// ---- Curves ----

std::vector<float> computeCurveTs(const std::vector<glm::vec2>& curve_pts)
{
    // Points (0,0), (3,0) and (3,1) lie 0, 3 and 4 along the line and give 0, 0.75 and 1. The
    // first entry is set to 0 without dividing, so a single point, whose length is 0, still works.
    std::vector<float> ts;
    if (curve_pts.empty()) return ts;
    float length = 0.0f;
    std::vector<float> along{0.0f};
    for (size_t k = 1; k < curve_pts.size(); ++k) {
        length += glm::length(curve_pts[k] - curve_pts[k - 1]);
        along.push_back(length);
    }
    for (float value : along)
        ts.push_back(ts.empty() ? 0.0f : value / length);
    return ts;
}

segment getCurveSegment(const std::vector<float>& curve_ts, const std::vector<glm::vec2>& curve_pts, float t,
                        glm::vec2* out)
{
    assert(curve_ts.size() == curve_pts.size());
    assert(curve_pts.size() >= 2);
    const size_t n = curve_pts.size();
    // Covers builds where asserts are compiled out. The out point is not written here, so callers
    // should give it a value beforehand, as layoutBonesAlongCurve does.
    if (n < 2 || curve_ts.size() != n) return segment(0.0f);
    if (t <= 0.0f) {
        if (out) *out = curve_pts[0];
        return segment(curve_pts[0], curve_pts[1]);
    }
    if (t >= 1.0f) {
        const float a = t - 1.0f;
        if (out) *out = curve_pts[n - 2] * (1.0f - a) + curve_pts[n - 1] * a;
        return segment(curve_pts[n - 2], curve_pts[n - 1]);
    }
    // Both ends count as inside, so a t on a shared point goes to the earlier segment: with
    // parameters 0, 0.5 and 1, t = 0.5 picks the first segment, which ends at that point.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (curve_ts[i] <= t && t <= curve_ts[i + 1]) {
            const float a = t - curve_ts[i];
            if (out) *out = curve_pts[i] * (1.0f - a) + curve_pts[i + 1] * a;
            return segment(curve_pts[i], curve_pts[i + 1]);
        }
    }
    return segment(0.0f);
}

std::unordered_map<std::string, segment> poseWithCurve(boneChainGroup& group, const std::vector<glm::vec2>& curve_pts)
{
    const std::vector<float> ts = computeCurveTs(curve_pts);
    // computeBoneTParams must have run since the bones last changed; without asserts the loop
    // stops at the shorter list. Results are stored by name, so of two bones with the same name
    // the later one wins.
    assert(group.bone_t_params.size() == group.bones.size());
    std::unordered_map<std::string, segment> segments;
    for (size_t k = 0; k < group.bones.size() && k < group.bone_t_params.size(); ++k)
        segments[group.bones[k]->getName()] = getCurveSegment(ts, curve_pts, group.bone_t_params[k]);
    return segments;
}

std::unordered_map<std::string, std::pair<glm::vec2, glm::vec2>>
layoutBonesAlongCurve(boneChainGroup& group, meshBoneComposition* composition, const std::vector<glm::vec2>& curve_pts)
{
    std::unordered_map<std::string, std::pair<glm::vec2, glm::vec2>> layout;
    if (curve_pts.size() < 2) return layout;
    const std::vector<float> ts = computeCurveTs(curve_pts);
    const size_t n = group.bones.size();
    // Bones are spaced by count, not by rest length: five bones give a step of 0.25 and take t =
    // 0, 0.25, 0.5, 0.75 and 1.
    for (size_t i = 0; i < n; ++i) {
        // A single bone has no step between bones: it spans the curve.
        const float step = n > 1 ? 1.0f / float(n - 1) : 1.0f;
        const float t = n > 1 ? float(i) * step : 0.0f;
        const float h = n > 1 && i == n - 1 ? step * 5.0f : step;
        glm::vec2 start(0.0f), end(0.0f);
        getCurveSegment(ts, curve_pts, t, &start);
        getCurveSegment(ts, curve_pts, t + h, &end);
        meshBone* bone = group.bones[i];
        layout[bone->getName()] = {start, end};
        bone->setRestStartPt(glm::vec4(start, 0.0f, 1.0f));
        bone->setRestEndPt(glm::vec4(end, 0.0f, 1.0f));
        if (composition && composition->getRootBone()) composition->getRootBone()->computeRestParentTransforms();
    }
    return layout;
}

bool poseChainWithCurve(boneChainGroup& group, posedCharacterMesh* pose, const std::vector<glm::vec2>& curve_pts,
                        bool key, float rangeStart, float, float time)
{
    if (!pose || pose->getRenderCompositions().empty() || curve_pts.size() < 2) return false;
    // Measured anew on each call, so edits to the rest pose since the last stroke are taken in.
    group.computeBoneTParams();
    bool failed = false;
    const auto collected = collectFKBones(group.bones, pose, failed);
    if (failed || collected.empty()) return false;
    const std::unordered_map<std::string, segment> segments = poseWithCurve(group, curve_pts);
    for (const auto& [bone, motor] : collected) {
        // Without key the call only tells whether the chain could be posed; no handle moves.
        if (!key) continue;
        meshBoneGuiTranslateAndMoveNode* handle = fkHandle(motor);
        if (!handle) continue;
        // The lookup cannot miss: collected holds only bones of this group, and poseWithCurve made
        // an entry for each of them.
        const segment s = segments.at(bone->getName());
        // z and w are the segment's end, so the bone aims at the next corner of the polyline and
        // not at the exact point of its share.
        handle->pos = glm::vec3(s.z, s.w, 0.0f);
        handle->baseMoved = false;
        keyHandle(pose, motor, rangeStart, time);
    }
    return true;
}

void keyChainToCurrentPose(const std::vector<meshBone*>& bones, posedCharacterMesh* pose, float rangeStart, float,
                           float time)
{
    if (!pose || pose->getRenderCompositions().empty()) return;
    bool failed = false;
    const auto collected = collectFKBones(bones, pose, failed);
    if (failed) return;
    // All targets are read before the first key, because each bake below can move bones further
    // down the chain. Taking a bone's end from the next bone's start keeps the joints where they
    // are seen now.
    std::vector<std::pair<glm::vec4, glm::vec4>> ends;
    for (size_t k = 0; k < collected.size(); ++k) {
        meshBone* bone = collected[k].first;
        const glm::vec4 end = k + 1 < collected.size() ? collected[k + 1].first->getWorldStartPt() : bone->getWorldEndPt();
        ends.emplace_back(bone->getWorldStartPt(), end);
    }
    for (size_t k = 0; k < collected.size(); ++k) {
        meshFKMotor* motor = collected[k].second;
        meshBoneGuiTranslateAndMoveNode* handle = fkHandle(motor);
        if (!handle) continue;
        // Two keys at the same time are needed: this one carries the base position, the one after
        // it the end, and baseMoved tells the motor which of them was moved.
        handle->basePos = glm::vec3(ends[k].first.x, ends[k].first.y, 0.0f);
        handle->baseMoved = true;
        keyHandle(pose, motor, rangeStart, time);
        // Keying recomputes the frame, which sets the motor up again with new handles.
        handle = fkHandle(motor);
        if (!handle) continue;
        handle->pos = glm::vec3(ends[k].second.x, ends[k].second.y, 0.0f);
        handle->baseMoved = false;
        keyHandle(pose, motor, rangeStart, time);
    }
}

} // namespace MeshBoneCurvePose
