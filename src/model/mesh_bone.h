#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/dual_quat.h"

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

    glm::vec4 getWorldStartPt() const { return worldStartPt; }
    glm::vec4 getWorldEndPt() const { return worldEndPt; }
    void setWorldStartPt(const glm::vec4& pt) { worldStartPt = pt; }
    void setWorldEndPt(const glm::vec4& pt) { worldEndPt = pt; }

    glm::mat4& getRestParentMat() { return restParentMat; }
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
    bool hasDirectChild(const meshBone* bone) const;
    meshBone* findBoneByName(const std::string& boneName);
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
    void collectChildren(std::vector<meshBone*>& out);
    void collectNames(std::vector<std::string>& out) const;
    bool subtreeContains(const meshBone* bone) const;

    glm::mat4 restParentMat{1.0f};
    glm::mat4 restParentInvMat{1.0f};
    glm::mat4 restEndMat{1.0f};
    glm::mat4 restEndInvMat{1.0f};
    glm::mat4 restWorldMat{1.0f};
    glm::mat4 restWorldInvMat{1.0f};
    glm::mat4 parentWorldMat{1.0f};
    glm::mat4 parentWorldInvMat{1.0f};
    glm::vec4 localRestStartPt{0.0f};
    glm::vec4 localRestEndPt{0.0f};
    glm::vec4 localRestDir{0.0f};
    glm::vec4 localRestNormal{0.0f};
    glm::vec4 localBinormal{0.0f, 0.0f, 1.0f, 1.0f};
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
