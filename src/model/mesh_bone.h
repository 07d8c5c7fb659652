#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/vector_util.h"
#include "model/dual_quat.h"
#include "model/skinning_types.h"

// x and y of d normalised over all four components, or the fallback when d is too short to
// give a direction (a bone whose start and end coincide).
inline glm::vec2 boneDirection(const glm::vec4& d, const glm::vec2& fallback)
{
    const float len = std::sqrt((d.x * d.x + d.y * d.y) + (d.z * d.z + d.w * d.w));
    if (!(len >= VectorUtil::normalizeTolerance)) {
        return fallback;
    }
    return glm::vec2(d.x / len, d.y / len);
}

// The transform carrying a bone's rest frame to its posed one: a turn about z (its cosine and
// sine) followed by a move in the plane. Bones pose only so; the delta matrix and dual
// quaternion of meshBone and the flat arrays of flatBonePose are both made from it.
struct planarBoneDelta {
    float c = 1.0f;
    float s = 0.0f;
    glm::vec2 move{0.0f};

    // Posed at world points start and end, over the rest frame with origin restOrigin and x
    // axis restDir (a bone whose points coincide keeps the rest direction): the turn between
    // the two axes, then the move taking the rest origin to the posed start.
    static planarBoneDelta between(const glm::vec4& start, const glm::vec4& end, const glm::vec2& restOrigin,
                                   const glm::vec2& restDir)
    {
        const glm::vec2 dir = boneDirection(end - start, restDir);
        planarBoneDelta delta;
        delta.c = dir.x * restDir.x + dir.y * restDir.y;
        delta.s = dir.y * restDir.x - dir.x * restDir.y;
        delta.move = glm::vec2(start.x - (delta.c * restOrigin.x - delta.s * restOrigin.y),
                               start.y - (delta.s * restOrigin.x + delta.c * restOrigin.y));
        return delta;
    }

    glm::mat4 toMat4() const;

    // Its dual quaternion's non-zero components, with the sign GLM's matrix-to-quaternion
    // conversion gives the turn: the larger of w and z comes from the trace terms (x and y
    // are 0 for a turn about z) and the other from it.
    tvk::skin::planarDq toDq() const
    {
        const float fourW = (c + c) + 1.0f;
        const float fourZ = (1.0f - c) - c;
        float rw, rz;
        if (fourZ > fourW) {
            rz = std::sqrt(fourZ + 1.0f) * 0.5f;
            rw = (s + s) * (0.25f / rz);
        } else {
            rw = std::sqrt(fourW + 1.0f) * 0.5f;
            rz = (s + s) * (0.25f / rw);
        }
        // dual = (0, move) * real / 2, with the zero components dropped.
        return tvk::skin::planarDq{rz, rw, (move.x * rw + move.y * rz) * 0.5f, (move.y * rw - move.x * rz) * 0.5f};
    }
};

// One bone of the 2D skeleton: its rest frame relative to its parent, its posed world
// points and the world delta transform (matrix and dual quaternion) that carries a rest
// point to its posed place. The tree's owner deletes it with deleteChildren on the root
// and then the root; a bone's destructor frees only the bone itself.
class meshBone {
public:
    meshBone(const std::string& name, const glm::vec4& worldRestStartPt, const glm::vec4& worldRestEndPt,
             const glm::mat4& restParentMat);
    meshBone(const meshBone&) = default;
    meshBone& operator=(const meshBone&) = default;
    virtual ~meshBone() = default;

    void setRestParentMat(const glm::mat4& m, const glm::mat4* inv);
    void setRestStartPt(const glm::vec4& worldPt);
    void setRestEndPt(const glm::vec4& worldPt);
    void calcRestData();

    glm::vec4& getLocalRestStartPt() { return localRestStartPt; }
    glm::vec4& getLocalRestEndPt() { return localRestEndPt; }
    glm::vec4 getWorldRestStartPt() const { return restParentMat * localRestStartPt; }
    glm::vec4 getWorldRestEndPt() const { return restParentMat * localRestEndPt; }

    const glm::vec4& getWorldStartPt() const { return worldStartPt; }
    const glm::vec4& getWorldEndPt() const { return worldEndPt; }
    void setWorldStartPt(const glm::vec4& pt) { worldStartPt = pt; }
    void setWorldEndPt(const glm::vec4& pt) { worldEndPt = pt; }

    glm::mat4& getRestParentMat() { return restParentMat; }
    const glm::mat4& getRestWorldMat() const { return restWorldMat; }
    glm::mat4& getRestEndMat() { return restEndMat; }
    glm::mat4& getParentWorldMat() { return parentWorldMat; }
    glm::mat4& getParentWorldInvMat() { return parentWorldInvMat; }
    glm::mat4& getWorldDeltaMat() { return worldDeltaMat; }
    void setParentWorldMat(const glm::mat4& m) { parentWorldMat = m; }
    void setParentWorldInvMat(const glm::mat4& m) { parentWorldInvMat = m; }

    dualQuat& getWorldDq() { return worldDq; }
    float getRestAngle() const { return restAngle; }

    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    int32_t getTagId() const { return tagId; }
    void setTagId(int32_t id) { tagId = id; }

    meshBone* getParent() const { return parent; }
    void setParent(meshBone* bone) { parent = bone; }
    // Direct children in insertion order; the rig utilities re-parent through it.
    std::vector<meshBone*>& getChildren() { return children; }

    // Refuses (with a message) a child that is this bone, one of its ancestors or already
    // one of its children: a cycle would make every walk endless, a repeat a double delete.
    void addChild(meshBone* child);
    // Links child under this bone without those checks: for a reader that has ruled them out
    // for a whole tree at once.
    void attachChild(meshBone* child);
    bool hasDirectChild(const meshBone* bone) const;
    meshBone* findBoneByName(const std::string& boneName);
    // This bone and every bone below it, parents before children, children in order.
    std::vector<meshBone*> getAllChildren();
    std::vector<std::string> getAllBoneNames() const;
    int getBoneDepth(const meshBone* target, int depth) const;
    void removeChildBone(meshBone* target);
    void deleteChildren();

    void resetToRest();
    void computeRestParentTransforms();
    void computeParentTransforms();
    void computeWorldDeltaTransforms();
    void fixDqSigns(const dualQuat& reference);

private:
    void computeOwnRestTransforms();
    void computeOwnWorldDeltaTransform();

    glm::mat4 restParentMat{1.0f};
    glm::mat4 restParentInvMat{1.0f};
    glm::mat4 restEndMat{1.0f};
    glm::mat4 restEndInvMat{1.0f};
    glm::mat4 restWorldMat{1.0f};
    glm::mat4 parentWorldMat{1.0f};
    glm::mat4 parentWorldInvMat{1.0f};
    glm::vec4 localRestStartPt{0.0f};
    glm::vec4 localRestEndPt{0.0f};
    glm::vec4 localRestDir{0.0f};
    glm::vec4 localRestNormal{0.0f};
    glm::vec4 worldRestStartPt{0.0f};
    float restAngle = 0.0f;
    float restLength = 0.0f;
    std::string name;
    int32_t tagId = 0;
    glm::vec4 worldStartPt{0.0f};
    glm::vec4 worldEndPt{0.0f};
    glm::mat4 worldDeltaMat{1.0f};
    dualQuat worldDq;
    std::vector<meshBone*> children;
    meshBone* parent = nullptr;
};
