/*
 * Exercises the editing of a rig's bone hierarchy: adding chains with generated names, finding a
 * bone's parent, cloning a subtree and flattening a bone's rest parent matrix. The chains are
 * built straight into a rig, and the raw pointers handed back are then compared with what the rig
 * and the bones report. Rest points can be read in local or world space, and several checks rest
 * on how the two relate.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_rig_fixture.h"
#include "model/bone_tree_editing.h"
#include "model/mesh_bone.h"
#include "model/mesh_tri_package.h"
#include "rig_fixture.h"
#include "support/report_capture.h"

using rigtest::ownedComposition;
using rigtest::pt;
using testing::ElementsAre;

namespace {

std::vector<std::string> namesOf(const std::vector<meshBone*>& bones)
{
    std::vector<std::string> names;
    for (const meshBone* bone : bones) names.push_back(bone->getName());
    return names;
}

// Compares x and y only, with a tolerance for the rounding that matrix products bring; z and w go
// unchecked.
void expectNear(const glm::vec4& actual, const glm::vec4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

} // namespace

TEST(BoneTreeEditing, ChainsTakeTheNextFreeNamesIdsAndWeightEntries)
{
    ownedComposition rig;
    // The mesh has three vertices, so every bone added later should get three zero weights in its
    // weight map.
    rig.addTriPackage(new meshTriPackage("body", {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}, glm::vec2(1.0f), false));
    EXPECT_EQ(meshBoneUtil::makeUniqueBoneName(&rig), "Bone_0");

    // With a null parent the first bone of the chain becomes the root, which works only while the
    // rig has none.
    const std::vector<meshBone*> first = meshBoneUtil::addBoneChain(3, &rig, nullptr);
    ASSERT_THAT(namesOf(first), ElementsAre("Bone_0", "Bone_1", "Bone_2"));
    EXPECT_EQ(rig.getRootBone(), first[0]);
    EXPECT_TRUE(first[0]->hasDirectChild(first[1]));
    EXPECT_TRUE(first[1]->hasDirectChild(first[2]));
    EXPECT_EQ(first[2]->getParent(), first[1]);
    // Each bone is 1 long and starts half-way along the one before it, whatever its parent.
    for (int i = 0; i < 3; ++i) {
        // For i = 2 the bone runs from (1, 0) to (2, 0).
        expectNear(first[i]->getWorldRestStartPt(), pt(0.5f * float(i), 0));
        expectNear(first[i]->getWorldRestEndPt(), pt(0.5f * float(i) + 1.0f, 0));
        EXPECT_EQ(first[i]->getTagId(), first[0]->getTagId() + i);
        EXPECT_EQ(rig.getTriPackages()[0]->getWeightMap().at(first[i]->getName()), std::vector<float>(3, 0.0f));
    }

    const std::vector<meshBone*> second = meshBoneUtil::addBoneChain(2, &rig, first[2]);
    EXPECT_THAT(namesOf(second), ElementsAre("Bone_3", "Bone_4"));
    EXPECT_EQ(second[0]->getParent(), first[2]);
    // Positions restart at the origin for each chain: second[1] starts at 0.5 although the chain
    // hangs from Bone_2, which itself starts at 1.
    expectNear(second[1]->getWorldRestStartPt(), pt(0.5f, 0));
    EXPECT_THAT(namesOf(rig.getAllBonesList()), ElementsAre("Bone_0", "Bone_1", "Bone_2", "Bone_3", "Bone_4"));

    // A second root is refused and nothing is added.
    tvk::test::captureReports();
    EXPECT_TRUE(meshBoneUtil::addBoneChain(2, &rig, nullptr).empty());
    EXPECT_EQ(tvk::test::takeReports(),
              "BoneRenderView::addBone() - Root Bone ALREADY EXISTS! Skipping add root bone.\n");
    EXPECT_EQ(rig.getAllBonesList().size(), 5u);

    // A freed name is the next one handed out.
    rig.getRootBone()->removeChildBone(first[1]);
    // The number is searched for, not counted on: five bones have been made, yet the answer is
    // Bone_1 and not Bone_5.
    EXPECT_EQ(meshBoneUtil::makeUniqueBoneName(&rig), "Bone_1");
}

TEST(BoneTreeEditing, ParentsAreFoundAndSubtreesCloned)
{
    ownedComposition rig;
    const std::vector<meshBone*> chain = meshBoneUtil::addBoneChain(3, &rig, nullptr);
    // This is Bone_3, a second child of the root, so the parent search has two branches to cover.
    const std::vector<meshBone*> side = meshBoneUtil::addBoneChain(1, &rig, chain[0]);
    meshBone* root = rig.getRootBone();

    EXPECT_EQ(meshBoneUtil::findParentBone(root, chain[2]), chain[1]);
    EXPECT_EQ(meshBoneUtil::findParentBone(root, side[0]), chain[0]);
    // Null stands for two cases: the root, which has no parent, and a bone that is not in the tree
    // at all.
    EXPECT_EQ(meshBoneUtil::findParentBone(root, root), nullptr);
    meshBone stranger("stranger", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    EXPECT_EQ(meshBoneUtil::findParentBone(root, &stranger), nullptr);

    rigtest::boneTree copy(meshBoneUtil::cloneBoneTree(chain[1]));
    EXPECT_EQ(copy.root->getParent(), nullptr);
    // The list starts with the bone it is called on, so index 0 is the clone of Bone_1 itself.
    const std::vector<meshBone*> copied = copy.root->getAllChildren();
    ASSERT_THAT(namesOf(copied), ElementsAre("Bone_1", "Bone_2"));
    EXPECT_NE(copied[1], chain[2]);
    EXPECT_EQ(copied[1]->getParent(), copied[0]);
    // Clones keep names and tag ids, unlike addBoneChain, which hands out new ones; a clone put
    // back into the same rig would therefore repeat them.
    EXPECT_EQ(copied[1]->getTagId(), chain[2]->getTagId());
    expectNear(copied[1]->getWorldRestStartPt(), chain[2]->getWorldRestStartPt());
    expectNear(copied[1]->getWorldRestEndPt(), chain[2]->getWorldRestEndPt());
    // The original keeps its children.
    EXPECT_TRUE(chain[1]->hasDirectChild(chain[2]));
}

TEST(BoneTreeEditing, FlatteningARestParentKeepsTheWorldRestPoints)
{
    ownedComposition rig;
    const std::vector<meshBone*> chain = meshBoneUtil::addBoneChain(2, &rig, nullptr);
    meshBone* child = chain[1];
    // Copied by value before the call, so they still hold the old world position when the bone
    // changes.
    const glm::vec4 start = child->getWorldRestStartPt();
    const glm::vec4 end = child->getWorldRestEndPt();
    // The child has to start away from the identity, or the call would have nothing to flatten.
    ASSERT_NE(child->getRestParentMat(), glm::mat4(1.0f));

    meshBoneUtil::resetRestParentToIdentity(child);
    EXPECT_EQ(child->getRestParentMat(), glm::mat4(1.0f));
    // Under an identity parent matrix local and world coordinates coincide, so the former world
    // points must now be the local ones.
    expectNear(child->getLocalRestStartPt(), start);
    expectNear(child->getLocalRestEndPt(), end);

    // A bone already on the identity is left exactly as it is.
    meshBone* root = chain[0];
    root->getLocalRestEndPt() = glm::vec4(3.0f, 0.25f, 0.0f, 1.0f);
    meshBoneUtil::resetRestParentToIdentity(root);
    // Compared exactly, not with expectNear, since the point must not be rewritten even by a
    // rounding error.
    EXPECT_EQ(root->getLocalRestEndPt(), glm::vec4(3.0f, 0.25f, 0.0f, 1.0f));
}
