#include "model/mesh_bone.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace {

constexpr float kTwoPi = 6.2831855f;

// Translation by (origin.x, origin.y, 0) times the rotation about z taking x to dir.
glm::mat4 frameAt(const glm::vec4& origin, const glm::vec2& dir)
{
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(dir.x, dir.y, 0.0f, 0.0f);
    m[1] = glm::vec4(-dir.y, dir.x, 0.0f, 0.0f);
    m[3] = glm::vec4(origin.x, origin.y, 0.0f, 1.0f);
    return m;
}

// Inverse of a rotation-plus-translation matrix.
glm::mat4 rigidInverse(const glm::mat4& m)
{
    const glm::mat3 rt = glm::transpose(glm::mat3(m));
    glm::mat4 inv(rt);
    inv[3] = glm::vec4(-(rt * glm::vec3(m[3])), 1.0f);
    return inv;
}

// The direction a posed bone falls back to when its points coincide: its rest direction.
glm::vec2 restDirOf(const glm::mat4& restWorldMat)
{
    return glm::vec2(restWorldMat[0].x, restWorldMat[0].y);
}

} // namespace

glm::mat4 planarBoneDelta::toMat4() const
{
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(c, s, 0.0f, 0.0f);
    m[1] = glm::vec4(-s, c, 0.0f, 0.0f);
    m[3] = glm::vec4(move, 0.0f, 1.0f);
    return m;
}

meshBone::meshBone(const std::string& boneName, const glm::vec4& worldRestStart,
                   const glm::vec4& worldRestEnd, const glm::mat4& parentMat)
    : name(boneName)
{
    setRestParentMat(parentMat, nullptr);
    setRestStartPt(worldRestStart);
    setRestEndPt(worldRestEnd);
}

void meshBone::setRestParentMat(const glm::mat4& m, const glm::mat4* inv)
{
    restParentMat = m;
    restParentInvMat = inv ? *inv : glm::inverse(m);
}

void meshBone::setRestStartPt(const glm::vec4& worldPt)
{
    localRestStartPt = restParentInvMat * worldPt;
    calcRestData();
}

void meshBone::setRestEndPt(const glm::vec4& worldPt)
{
    localRestEndPt = restParentInvMat * worldPt;
    calcRestData();
}

void meshBone::calcRestData()
{
    const glm::vec4 d = localRestEndPt - localRestStartPt;
    restLength = glm::length(d);
    if (restLength >= VectorUtil::normalizeTolerance) {
        localRestDir = d / restLength;
    } else {
        localRestDir = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    }
    localRestNormal = glm::vec4(-localRestDir.y, localRestDir.x, localRestDir.z, localRestDir.w);
}

void meshBone::addChild(meshBone* child)
{
    if (child == nullptr) {
        return;
    }
    // Searched through the child lists, not up the parent links: editors detach a bone by
    // taking it out of its parent's list and leave its parent link behind.
    const std::vector<meshBone*> below = child->getAllChildren();
    const bool closesCycle = std::find(below.begin(), below.end(), this) != below.end();
    if (closesCycle || hasDirectChild(child)) {
        tvk::report() << "meshBone::addChild() - ERROR! Cannot add " << child->getName() << " as a child of "
                      << name << ": it is already its child or its ancestor";
        return;
    }
    attachChild(child);
}

void meshBone::attachChild(meshBone* child)
{
    child->setRestParentMat(restEndMat, &restEndInvMat);
    child->parent = this;
    children.push_back(child);
}

bool meshBone::hasDirectChild(const meshBone* bone) const
{
    return std::find(children.begin(), children.end(), bone) != children.end();
}

// The walks below use an explicit stack: a file may hold a chain of bones far deeper than the
// call stack could follow.

std::vector<meshBone*> meshBone::getAllChildren()
{
    std::vector<meshBone*> out;
    std::vector<meshBone*> pending{this};
    while (!pending.empty()) {
        meshBone* bone = pending.back();
        pending.pop_back();
        out.push_back(bone);
        // Reversed onto the stack, so children come off it in their order.
        pending.insert(pending.end(), bone->children.rbegin(), bone->children.rend());
    }
    return out;
}

meshBone* meshBone::findBoneByName(const std::string& boneName)
{
    for (meshBone* bone : getAllChildren()) {
        if (bone->name == boneName) {
            return bone;
        }
    }
    return nullptr;
}

std::vector<std::string> meshBone::getAllBoneNames() const
{
    std::vector<std::string> out;
    for (const meshBone* bone : const_cast<meshBone*>(this)->getAllChildren()) {
        out.push_back(bone->name);
    }
    return out;
}

int meshBone::getBoneDepth(const meshBone* target, int depth) const
{
    std::vector<std::pair<const meshBone*, int>> pending{{this, depth}};
    while (!pending.empty()) {
        const auto [bone, at] = pending.back();
        pending.pop_back();
        if (bone == target) {
            return at;
        }
        for (auto it = bone->children.rbegin(); it != bone->children.rend(); ++it) {
            pending.emplace_back(*it, at + 1);
        }
    }
    return -1;
}

void meshBone::removeChildBone(meshBone* target)
{
    for (meshBone* bone : getAllChildren()) {
        auto it = std::find(bone->children.begin(), bone->children.end(), target);
        if (it != bone->children.end()) {
            bone->children.erase(it);
            target->deleteChildren();
            delete target;
            return;
        }
    }
}

void meshBone::deleteChildren()
{
    std::vector<meshBone*> below = getAllChildren();
    for (std::size_t i = 1; i < below.size(); ++i) {
        delete below[i];
    }
    children.clear();
}

void meshBone::resetToRest()
{
    for (meshBone* bone : getAllChildren()) {
        bone->worldStartPt = bone->getWorldRestStartPt();
        bone->worldEndPt = bone->getWorldRestEndPt();
    }
}

void meshBone::computeRestParentTransforms()
{
    // Parents come first, so each bone's rest parent frame is set before it is used. Each bone
    // is worked out as the walk reaches it, while it is in the cache, not in a second pass over
    // a list of the whole tree.
    std::vector<meshBone*> pending{this};
    while (!pending.empty()) {
        meshBone* bone = pending.back();
        pending.pop_back();
        bone->computeOwnRestTransforms();
        pending.insert(pending.end(), bone->children.rbegin(), bone->children.rend());
    }
}

void meshBone::computeOwnRestTransforms()
{
    glm::mat4 local(1.0f);
    local[0] = glm::vec4(localRestDir.x, localRestDir.y, 0.0f, 0.0f);
    local[1] = glm::vec4(localRestNormal.x, localRestNormal.y, 0.0f, 0.0f);
    local[3] = glm::vec4(localRestEndPt.x, localRestEndPt.y, 0.0f, 1.0f);
    restEndMat = restParentMat * local;
    restEndInvMat = glm::inverse(restEndMat);

    const glm::vec4 ws = restParentMat * localRestStartPt;
    const glm::vec4 we = restParentMat * localRestEndPt;
    const glm::vec2 dir = boneDirection(we - ws, glm::vec2(1.0f, 0.0f));
    restAngle = std::atan2(dir.y, dir.x);
    if (restAngle < 0.0f) {
        restAngle += kTwoPi;
    }
    worldRestStartPt = ws;
    restWorldMat = frameAt(ws, dir);

    for (meshBone* child : children) {
        child->restParentMat = restEndMat;
        child->restParentInvMat = restEndInvMat;
    }
}

void meshBone::computeParentTransforms()
{
    for (meshBone* bone : getAllChildren()) {
        if (bone->children.empty()) {
            continue;
        }
        const glm::vec2 dir = boneDirection(bone->worldEndPt - bone->worldStartPt, restDirOf(bone->restWorldMat));
        const glm::mat4 frame = frameAt(bone->worldEndPt, dir);
        const glm::mat4 frameInv = rigidInverse(frame);
        for (meshBone* child : bone->children) {
            child->parentWorldMat = frame;
            child->parentWorldInvMat = frameInv;
        }
    }
}

void meshBone::computeWorldDeltaTransforms()
{
    for (meshBone* bone : getAllChildren()) {
        bone->computeOwnWorldDeltaTransform();
    }
}

void meshBone::computeOwnWorldDeltaTransform()
{
    // The posed frame times the inverse rest frame, worked out in the plane.
    const planarBoneDelta delta = planarBoneDelta::between(worldStartPt, worldEndPt, glm::vec2(restWorldMat[3]),
                                                           restDirOf(restWorldMat));
    worldDeltaMat = delta.toMat4();
    const tvk::skin::planarDq dq = delta.toDq();
    worldDq.real = glm::quat(dq.rw, 0.0f, 0.0f, dq.rz);
    worldDq.dual = glm::quat(0.0f, dq.dx, dq.dy, 0.0f);
}

void meshBone::fixDqSigns(const dualQuat& reference)
{
    // Each bone turns its sign to agree with its parent's, once that one is settled.
    std::vector<std::pair<meshBone*, dualQuat>> pending{{this, reference}};
    while (!pending.empty()) {
        auto [bone, parentDq] = pending.back();
        pending.pop_back();
        const glm::quat& r = bone->worldDq.real;
        const glm::quat& ref = parentDq.real;
        if (r.x * ref.x + r.y * ref.y + r.z * ref.z + r.w * ref.w < 0.0f) {
            bone->worldDq.real = -bone->worldDq.real;
            bone->worldDq.dual = -bone->worldDq.dual;
        }
        for (meshBone* child : bone->children) {
            pending.emplace_back(child, bone->worldDq);
        }
    }
}
