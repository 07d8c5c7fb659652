#include "model/mesh_bone.h"

#include <algorithm>
#include <cmath>
#include <iostream>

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

bool meshBone::subtreeContains(const meshBone* bone) const
{
    if (bone == this) {
        return true;
    }
    return std::any_of(children.begin(), children.end(),
                       [bone](const meshBone* child) { return child->subtreeContains(bone); });
}

void meshBone::addChild(meshBone* child)
{
    if (child == nullptr) {
        return;
    }
    if (child->subtreeContains(this) || hasDirectChild(child)) {
        std::cout << "meshBone::addChild() - ERROR! Cannot add " << child->getName() << " as a child of "
                  << name << ": it is already its child or its ancestor" << std::endl;
        return;
    }
    child->setRestParentMat(restEndMat, &restEndInvMat);
    child->parent = this;
    children.push_back(child);
}

bool meshBone::hasDirectChild(const meshBone* bone) const
{
    return std::find(children.begin(), children.end(), bone) != children.end();
}

meshBone* meshBone::findBoneByName(const std::string& boneName)
{
    if (name == boneName) {
        return this;
    }
    for (meshBone* child : children) {
        if (meshBone* found = child->findBoneByName(boneName)) {
            return found;
        }
    }
    return nullptr;
}

void meshBone::collectChildren(std::vector<meshBone*>& out)
{
    out.push_back(this);
    for (meshBone* child : children) {
        child->collectChildren(out);
    }
}

std::vector<meshBone*> meshBone::getAllChildren()
{
    std::vector<meshBone*> out;
    collectChildren(out);
    return out;
}

void meshBone::collectNames(std::vector<std::string>& out) const
{
    out.push_back(name);
    for (const meshBone* child : children) {
        child->collectNames(out);
    }
}

std::vector<std::string> meshBone::getAllBoneNames() const
{
    std::vector<std::string> out;
    collectNames(out);
    return out;
}

int meshBone::getBoneDepth(const meshBone* target, int depth) const
{
    if (target == this) {
        return depth;
    }
    for (const meshBone* child : children) {
        const int found = child->getBoneDepth(target, depth + 1);
        if (found != -1) {
            return found;
        }
    }
    return -1;
}

void meshBone::removeChildBone(meshBone* target)
{
    auto it = std::find(children.begin(), children.end(), target);
    if (it != children.end()) {
        children.erase(it);
        target->deleteChildren();
        delete target;
        return;
    }
    for (meshBone* child : children) {
        child->removeChildBone(target);
    }
}

void meshBone::deleteChildren()
{
    for (meshBone* child : children) {
        child->deleteChildren();
        delete child;
    }
    children.clear();
}

void meshBone::resetToRest()
{
    worldStartPt = getWorldRestStartPt();
    worldEndPt = getWorldRestEndPt();
    for (meshBone* child : children) {
        child->resetToRest();
    }
}

void meshBone::computeRestParentTransforms()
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
        child->computeRestParentTransforms();
    }
}

void meshBone::computeParentTransforms()
{
    if (children.empty()) {
        return;
    }
    const glm::vec2 dir = boneDirection(worldEndPt - worldStartPt, restDirOf(restWorldMat));
    const glm::mat4 frame = frameAt(worldEndPt, dir);
    const glm::mat4 frameInv = rigidInverse(frame);
    for (meshBone* child : children) {
        child->parentWorldMat = frame;
        child->parentWorldInvMat = frameInv;
        child->computeParentTransforms();
    }
}

void meshBone::computeWorldDeltaTransforms()
{
    // The posed frame times the inverse rest frame, worked out in the plane.
    const planarBoneDelta delta = planarBoneDelta::between(worldStartPt, worldEndPt, glm::vec2(restWorldMat[3]),
                                                           restDirOf(restWorldMat));
    worldDeltaMat = delta.toMat4();
    const tvk::skin::planarDq dq = delta.toDq();
    worldDq.real = glm::quat(dq.rw, 0.0f, 0.0f, dq.rz);
    worldDq.dual = glm::quat(0.0f, dq.dx, dq.dy, 0.0f);

    for (meshBone* child : children) {
        child->computeWorldDeltaTransforms();
    }
}

void meshBone::fixDqSigns(const dualQuat& reference)
{
    const glm::quat& r = worldDq.real;
    const glm::quat& ref = reference.real;
    if (r.x * ref.x + r.y * ref.y + r.z * ref.z + r.w * ref.w < 0.0f) {
        worldDq.real = -worldDq.real;
        worldDq.dual = -worldDq.dual;
    }
    for (meshBone* child : children) {
        child->fixDqSigns(worldDq);
    }
}
