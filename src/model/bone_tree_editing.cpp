/*
 * Grows, copies and searches bone trees, and flattens a bone's rest parent, on raw meshBone
 * pointers. addBoneChain links each new bone into the rig before making the next, since names and
 * rest frames build on the bones already there.
 */
#include "model/bone_tree_editing.h"
#include "platform/report.h"

#include <glm/glm.hpp>

#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"

namespace meshBoneUtil {

std::string makeUniqueBoneName(meshBoneComposition* rig)
{
    return getUniqueName("Bone_", rig->getAllBoneNames());
}

std::vector<meshBone*> addBoneChain(int count, meshBoneComposition* rig, meshBone* parent)
{
    std::vector<meshBone*> chain;
    if (!parent && rig->getRootBone()) {
        tvk::report() << "BoneRenderView::addBone() - Root Bone ALREADY EXISTS! Skipping add root bone.";
        return chain;
    }
    for (int i = 0; i < count; ++i) {
        // The parent's rest end frame must be current for the new bone's world rest points
        // to come out where the chain lays them.
        if (parent) parent->computeRestParentTransforms();
        const float x = 0.5f * static_cast<float>(i);
        auto* bone = new meshBone(makeUniqueBoneName(rig), glm::vec4(x, 0.0f, 0.0f, 1.0f),
                                  glm::vec4(x + 1.0f, 0.0f, 0.0f, 1.0f),
                                  parent ? parent->getRestEndMat() : glm::mat4(1.0f));
        bone->setTagId(rig->nextBoneTagId());
        rig->addBoneToTriPackages(bone->getName());
        if (parent) {
            parent->addChild(bone);
        } else {
            // Reached on the first pass at most, because parent is set to the new bone afterwards.
            rig->setRootBone(bone);
        }
        if (rig->getRootBone()) rig->getRootBone()->computeRestParentTransforms();
        chain.push_back(bone);
        parent = bone;
    }
    return chain;
}

meshBone* findParentBone(meshBone* root, meshBone* bone)
{
    if (!root || !bone) return nullptr;
    for (meshBone* candidate : root->getAllChildren())
        if (candidate->hasDirectChild(bone)) return candidate;
    return nullptr;
}

meshBone* cloneBoneTree(meshBone* bone)
{
    auto* copy = new meshBone(*bone);
    // Links taken over from the source belong to its tree; they are dropped, not deleted, before
    // the cloned children are attached.
    copy->getChildren().clear();
    copy->setParent(nullptr);
    for (meshBone* child : bone->getChildren())
        copy->addChild(cloneBoneTree(child));
    return copy;
}

void resetRestParentToIdentity(meshBone* bone)
{
    const glm::mat4 identity(1.0f);
    const glm::mat4& m = bone->getRestParentMat();
    float difference = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            difference += (m[c][r] - identity[c][r]) * (m[c][r] - identity[c][r]);
    // Squares cannot cancel out: a translation of 2 and one of -2 add 4 each. A NaN sum also
    // returns here, since it does not compare greater than zero.
    if (!(difference > 0.0f)) return;
    // The world points depend on the rest parent, so they are taken before it changes. Under an
    // identity parent local and world coordinates agree, so they can be set as the new rest
    // points.
    const glm::vec4 start = bone->getWorldRestStartPt();
    const glm::vec4 end = bone->getWorldRestEndPt();
    bone->setRestParentMat(identity, nullptr);
    bone->setRestStartPt(start);
    bone->setRestEndPt(end);
}

} // namespace meshBoneUtil
