/*
 * Supplies the parts of motion replay that do not depend on the file format: bone segments between
 * joints, the matrix that places a skeleton for display, and searches and ordering over the joint
 * list. The position queries here answer zero, and the segment code reaches a concrete joint's
 * answers through virtual calls. Results follow the matrices and bounds left by the last
 * evaluation, so a player is posed before it is queried.
 */
#include "capture/anim_player.h"

#include <functional>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace AnimFramework {

// The base answers zero points: a joint kind defines where its joints are.
glm::vec3 JOINT::getPosition() const
{
    return glm::vec3(0.0f);
}

glm::vec3 JOINT::getPlacedPosition(const glm::mat4& placement) const
{
    return glm::vec3(0.0f);
}

glm::vec2 JOINT::getPlacedPosition2D(const glm::mat4& placement) const
{
    return glm::vec2(getPlacedPosition(placement));
}

glm::vec3 JOINT::getPlacedOrigin(const glm::mat4& placement) const
{
    return glm::vec3(0.0f);
}

glm::vec2 JOINT::getPlacedOrigin2D(const glm::mat4& placement) const
{
    return glm::vec2(getPlacedOrigin(placement));
}

std::pair<glm::vec3, glm::vec3> JOINT::getBoneSegment(const glm::mat4& placement, int mode) const
{
    if (mode == kPoseModeParent) {
        if (!parent) return {glm::vec3(0.0f), glm::vec3(0.0f)};
        const glm::vec3 start = parent->getPlacedPosition(placement);
        glm::vec3 end = getPlacedPosition(placement);
        // Keeps the segment from collapsing to a point, which would have no direction.
        if (glm::distance(start, end) <= 0.001f) end.z += 0.01f;
        return {start, end};
    }
    if (mode == kPoseModeChild) {
        const glm::vec3 start = getPlacedPosition(placement);
        glm::vec3 aim(0.1f, 0.0f, 0.0f);
        if (!children.empty()) {
            const float n = float(children.size());
            for (const JOINT* child : children) aim = (aim + child->getPlacedPosition(placement)) / n;
        } else if (parent) {
            aim = parent->getPlacedPosition(placement);
        }
        const float length = glm::length(aim - start);
        // Only the distance to the aim point is used. The direction comes from the joint's own X
        // axis, since the end is the local point (length, 0, 0) carried through both matrices.
        const glm::vec4 end = placement * worldTransform * glm::vec4(length, 0.0f, 0.0f, 1.0f);
        return {start, glm::vec3(end)};
    }
    return {glm::vec3(0.0f), glm::vec3(0.0f)};
}

std::pair<glm::vec2, glm::vec2> JOINT::getBoneSegment2D(const glm::mat4& placement, int mode) const
{
    const auto [start, end] = getBoneSegment(placement, mode);
    return {glm::vec2(start), glm::vec2(end)};
}

glm::mat4 Player::computePlacementTransform(const glm::vec3& angles, bool trackX, bool trackY, bool trackZ,
                                            float size, bool normalise, bool undoReferenceRotation,
                                            const JOINT* referenceJoint)
{
    // Starts as a copy of the rest bounds because the base computeBounds writes nothing; tracked
    // axes then fall back to the rest box.
    std::array<float, 6> bounds = restBounds;
    computeBounds(bounds);
    const bool tracked[3] = {trackX, trackY, trackZ};
    glm::vec3 centre;
    for (int axis = 0; axis < 3; ++axis) {
        const std::array<float, 6>& from = tracked[axis] ? bounds : restBounds;
        centre[axis] = (from[axis] + from[axis + 3]) / 2.0f;
    }
    const glm::mat4 translate = glm::translate(glm::mat4(1.0f), -centre);

    // Each glm::rotate multiplies on the right, so a point is rolled about z first, then pitched
    // about x and finally yawed about y.
    glm::mat4 rotate = glm::rotate(glm::mat4(1.0f), angles[1], glm::vec3(0, 1, 0));
    rotate = glm::rotate(rotate, angles[2], glm::vec3(1, 0, 0));
    rotate = glm::rotate(rotate, angles[0], glm::vec3(0, 0, 1));

    glm::mat4 scale(1.0f);
    if (normalise) {
        // The mean of the three rest sides: sides of 2, 4 and 3 give 3, so a size of 6 doubles the
        // skeleton. Using the rest box keeps the scale steady while the pose changes.
        const float extent = ((restBounds[3] - restBounds[0]) + (restBounds[4] - restBounds[1]) +
                              (restBounds[5] - restBounds[2])) /
                             3.0f;
        // A skeleton of no extent (one joint, or all at one point) has no scale to normalise by.
        const float s = extent > 0.0f ? 1.0f / extent : 1.0f;
        scale = glm::scale(glm::mat4(size), glm::vec3(s));
    }

    // Read from the right: centre, scale, undo the reference joint's rotation, then apply the
    // requested turn.
    if (undoReferenceRotation && referenceJoint)
        return rotate * glm::inverse(referenceJoint->worldRotation) * scale * translate;
    return rotate * scale * translate;
}

JOINT* Player::getRootJoint() const
{
    for (JOINT* joint : joints)
        if (!joint->parent) return joint;
    return nullptr;
}

JOINT* Player::getJointById(int id) const
{
    for (JOINT* joint : joints)
        if (joint->id == id) return joint;
    return nullptr;
}

void Player::sortJointList()
{
    JOINT* first = getRootJoint();
    if (!first) return;
    std::vector<JOINT*> ordered;
    ordered.reserve(joints.size());
    // Depth first without recursion: a chain may be as deep as the file is long.
    std::vector<JOINT*> pending{first};
    // The size test ends the walk once it has listed one joint too many, so children that form a
    // loop cannot keep it running.
    while (!pending.empty() && ordered.size() <= joints.size()) {
        JOINT* joint = pending.back();
        pending.pop_back();
        ordered.push_back(joint);
        // Reversed onto the stack, so the children come off it in their order.
        pending.insert(pending.end(), joint->children.rbegin(), joint->children.rend());
    }
    if (ordered.size() == joints.size()) joints = std::move(ordered);
}

} // namespace AnimFramework
