/*
 * Checks flatBonePose, which keeps a rig's world points and delta transforms in arrays with one
 * entry per bone, against the meshBone objects it stands for. Random poses are put into the arrays
 * and handed to the bones by writeWorldPoints; then computeDeltas works from the arrays while
 * updateAllTransforms works through the bones, and the two sets of deltas are compared. A second
 * test covers looking bones up by name and by pointer.
 */
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "model/flat_bone_pose.h"
#include "model/mesh_render_bone_composition.h"
#include "rig_fixture.h"

namespace {

// A random tree of bones, each hanging from a random earlier one.
struct randomTree {
    rigtest::boneTree tree;
    std::vector<meshBone*> bones;
    meshRenderBoneComposition rig;

    // A parent is drawn only from the bones already made, so the links can form no cycle, and bone
    // 0 is the root. Each child starts where its parent ends at rest.
    randomTree(std::mt19937& rng, int count)
    {
        std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
        for (int b = 0; b < count; ++b) {
            meshBone* parent = b == 0 ? nullptr : bones[std::uniform_int_distribution<int>(0, b - 1)(rng)];
            const glm::vec4 start = parent ? parent->getWorldRestEndPt() : rigtest::pt(coord(rng), coord(rng));
            auto* bone = new meshBone("b" + std::to_string(b), start,
                                      start + glm::vec4(coord(rng), coord(rng), 0, 0),
                                      parent ? parent->getRestEndMat() : glm::mat4(1.0f));
            if (parent) {
                parent->addChild(bone);
            } else {
                tree.root = bone;
            }
            // Run after every bone, not once at the end: the next bone may draw this one as its
            // parent and reads its world rest end point and rest end matrix.
            tree.root->computeRestParentTransforms();
            bones.push_back(bone);
        }
        rig.setRootBone(tree.root);
        rig.initBoneMap();
    }
};

} // namespace

// The flat pose works out exactly what the bone objects do, signs aligned down the tree alike,
// including bones turned half way round (where the sign of the turn is chosen) and bones whose
// points coincide (which keep their rest direction).
TEST(FlatBonePose, DeltasEqualTheBoneObjectsOnRandomPoses)
{
    // The fixed seed makes a run repeat the same trees and poses, so a failure can be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-40.0f, 40.0f);
    for (int round = 0; round < 20; ++round) {
        // Sizes run 1, 4, 7 and so on up to 58 bones, so a lone root is covered too.
        randomTree t(rng, 1 + round * 3);
        flatBonePose pose(t.rig);
        ASSERT_EQ(pose.size(), int32_t(t.bones.size()));
        for (int32_t i = 0; i < pose.size(); ++i) {
            glm::vec4 start = rigtest::pt(coord(rng), coord(rng));
            glm::vec4 end = rigtest::pt(coord(rng), coord(rng));
            if (i % 7 == 3) {
                end = start;
            } else if (i % 7 == 5) {
                const glm::vec2 rest(pose.bone(i)->getWorldRestEndPt() - pose.bone(i)->getWorldRestStartPt());
                // Subtracting the rest vector points the bone the opposite way: a rest vector of
                // (3, 4) puts the end at start - (3, 4).
                end = start - glm::vec4(rest, 0, 0);
            }
            pose.getStarts()[size_t(i)] = start;
            pose.getEnds()[size_t(i)] = end;
        }
        // Must come before updateAllTransforms, which would otherwise pose the bones from their
        // old points.
        pose.writeWorldPoints();
        pose.computeDeltas();
        t.rig.updateAllTransforms(false);

        for (int32_t i = 0; i < pose.size(); ++i) {
            const dualQuat& dq = pose.bone(i)->getWorldDq();
            const tvk::skin::planarDq& flat = pose.getDeltas()[size_t(i)];
            const std::string what = "round " + std::to_string(round) + ", bone " + std::to_string(i);
            // Compared exactly, sign included: a dual quaternion and its negation are the same
            // motion, but blending tells them apart. Turning and moving within the plane leaves
            // the other four components zero.
            EXPECT_EQ(flat.rz, dq.real.z) << what;
            EXPECT_EQ(flat.rw, dq.real.w) << what;
            EXPECT_EQ(flat.dx, dq.dual.x) << what;
            EXPECT_EQ(flat.dy, dq.dual.y) << what;
        }
    }
}

TEST(FlatBonePose, NamesResolveToTheFirstBoneInPreOrder)
{
    std::mt19937 rng(3);
    randomTree t(rng, 4);
    // Bones 1 and 3 now share a name. Bone 1 can only hang from bone 0 and is its first child, so
    // it comes before bone 3 whatever parents were drawn.
    t.bones[3]->setName("b1");
    flatBonePose pose(t.rig);
    EXPECT_EQ(pose.bone(pose.indexOf(std::string("b1"))), t.rig.getBonesMap().at("b1"));
    EXPECT_EQ(pose.indexOf(std::string("none")), -1);
    EXPECT_EQ(pose.bone(pose.indexOf(t.bones[2])), t.bones[2]);
    // Four bones, but only three different names: b0, b1 and b2.
    EXPECT_EQ(pose.getNamedBones().size(), 3u);
}
