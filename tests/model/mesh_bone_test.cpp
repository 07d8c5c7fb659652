/*
 * Checks trees of 2D bones: rest frames handed from parent to child, queries over the tree,
 * refused links, and the transforms that carry rest points to a pose. Bones hold their rest points
 * in the parent's end frame, so turning or moving a parent changes the world points of the bones
 * below it. In the pose tests the points are set first, the compute methods run next, and the
 * results are read last. Expected values come from small hand-made layouts, mostly quarter turns.
 */
#include <cmath>
#include <memory>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "model/mesh_bone.h"
#include "rig_fixture.h"
#include "support/report_capture.h"

using rigtest::pt;

namespace {

constexpr float kPi = 3.14159265f;

// One NaN or infinity is enough to fail. glm matrices are indexed by column first, hence m[c][r].
bool allFinite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) {
                return false;
            }
        }
    }
    return true;
}

// Only x and y are compared, as the rigs lie in the plane; z and w go unchecked.
void expectPointNear(const glm::vec4& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
}

} // namespace

TEST(MeshBone, ChainRestFramesFollowParents)
{
    // root (0,0)->(2,0); child (2,0)->(2,3): the child's local points live in the root's
    // end frame.
    auto* root = new meshBone("root", pt(0, 0), pt(2, 0), glm::mat4(1.0f));
    rigtest::boneTree owner(root);
    root->computeRestParentTransforms();
    // The root's end frame must be computed before it is passed here, because the child's points
    // are expressed in it: (2, 0) becomes (0, 0) and (2, 3) becomes (0, 3).
    auto* child = new meshBone("child", pt(2, 0), pt(2, 3), root->getRestEndMat());
    root->addChild(child);
    root->computeRestParentTransforms();

    expectPointNear(child->getLocalRestStartPt(), 0, 0);
    expectPointNear(child->getLocalRestEndPt(), 0, 3);
    expectPointNear(child->getWorldRestStartPt(), 2, 0);
    expectPointNear(child->getWorldRestEndPt(), 2, 3);
    EXPECT_NEAR(child->getRestAngle(), kPi / 2, 1e-5f);
    EXPECT_EQ(child->getRestParentMat(), root->getRestEndMat());

    // Moving the parent's rest end carries the child's world rest points with it.
    root->setRestEndPt(pt(0, 2));
    root->computeRestParentTransforms();
    // The root now points up, so its end frame is a quarter turn placed at (0, 2). Local (0, 3)
    // turns into (-3, 0) and lands on (-3, 2).
    expectPointNear(child->getWorldRestStartPt(), 0, 2);
    expectPointNear(child->getWorldRestEndPt(), -3, 2);
}

TEST(MeshBone, RestAngleIsWrappedIntoPositiveRange)
{
    meshBone bone("b", pt(1, 1), pt(0, 0), glm::mat4(1.0f));
    bone.computeRestParentTransforms();
    // The direction is (-1, -1), which atan2 puts at -3/4 pi; one full turn more gives 5/4 pi.
    EXPECT_NEAR(bone.getRestAngle(), 5 * kPi / 4, 1e-5f);
}

TEST(MeshBone, AddChildKeepsLocalRestPoints)
{
    auto* a = new meshBone("a", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    auto* b = new meshBone("b", pt(0, 0), pt(0, 5), glm::mat4(1.0f));
    rigtest::boneTree owner(a);
    a->computeRestParentTransforms();
    const glm::vec4 localStart = b->getLocalRestStartPt();
    // No compute call follows, so the world rest start read below must already reflect the new
    // parent.
    a->addChild(b);
    EXPECT_EQ(b->getLocalRestStartPt(), localStart);
    EXPECT_EQ(b->getParent(), a);
    // Created at the origin with an identity parent, it now hangs off a's end.
    expectPointNear(b->getWorldRestStartPt(), 1, 0);
}

TEST(MeshBone, TreeQueriesWalkPreOrder)
{
    // root -> (a -> (c), b -> (c2 named "c")): pre-order root, a, c, b, c2.
    auto* root = new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    rigtest::boneTree owner(root);
    auto* a = new meshBone("a", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    auto* b = new meshBone("b", pt(1, 0), pt(1, 1), glm::mat4(1.0f));
    auto* c = new meshBone("c", pt(2, 0), pt(3, 0), glm::mat4(1.0f));
    auto* c2 = new meshBone("c", pt(1, 1), pt(1, 2), glm::mat4(1.0f));
    // The expected lists depend on the order of these calls: a is added before b, so a's whole
    // subtree comes first.
    root->addChild(a);
    root->addChild(b);
    a->addChild(c);
    b->addChild(c2);

    EXPECT_EQ(root->getAllChildren(), (std::vector<meshBone*>{root, a, c, b, c2}));
    EXPECT_EQ(root->getAllBoneNames(), (std::vector<std::string>{"root", "a", "c", "b", "c"}));
    // Two bones carry this name, and the first one in pre-order is returned. The match is
    // case-sensitive, and a miss gives null.
    EXPECT_EQ(root->findBoneByName("c"), c);
    EXPECT_EQ(root->findBoneByName("C"), nullptr);
    // Depth counts links down from the bone that is asked: root, b, c2 gives 2. A bone outside its
    // subtree, such as a's sibling b, gives -1.
    EXPECT_EQ(root->getBoneDepth(c2, 0), 2);
    EXPECT_EQ(root->getBoneDepth(root, 0), 0);
    EXPECT_EQ(a->getBoneDepth(b, 0), -1);
    EXPECT_TRUE(root->hasDirectChild(b));
    EXPECT_FALSE(root->hasDirectChild(c));

    // Removing a bone two levels down takes only it and its subtree.
    auto* d = new meshBone("d", pt(3, 0), pt(4, 0), glm::mat4(1.0f));
    c->addChild(d);
    // The call goes to the root although c hangs from a, so the removal has to search the whole
    // tree. The "c" left in the names afterwards is c2.
    root->removeChildBone(c);
    EXPECT_EQ(root->getAllBoneNames(), (std::vector<std::string>{"root", "a", "b", "c"}));
    EXPECT_TRUE(a->getChildren().empty());
}

TEST(MeshBone, AddChildRefusesCyclesAndRepeats)
{
    auto* root = new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    rigtest::boneTree owner(root);
    auto* mid = new meshBone("mid", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    auto* leaf = new meshBone("leaf", pt(2, 0), pt(3, 0), glm::mat4(1.0f));
    root->addChild(mid);
    mid->addChild(leaf);

    tvk::test::captureReports();
    // The three refused calls are a link that would close a cycle, a bone added to itself, and a
    // child its parent already has. A cycle would keep a walk over the children from ending.
    leaf->addChild(root);
    leaf->addChild(leaf);
    mid->addChild(leaf);
    const std::string out = tvk::test::takeReports();

    EXPECT_NE(out.find("meshBone::addChild() - ERROR!"), std::string::npos);
    EXPECT_TRUE(leaf->getChildren().empty());
    EXPECT_EQ(mid->getChildren().size(), 1u);
    // The count includes the root itself.
    EXPECT_EQ(root->getAllChildren().size(), 3u);
    EXPECT_EQ(root->getParent(), nullptr);
}

TEST(MeshBone, ParentTransformsReachChildrenOnly)
{
    auto* root = new meshBone("root", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    rigtest::boneTree owner(root);
    auto* child = new meshBone("child", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    root->addChild(child);
    root->computeRestParentTransforms();
    root->setWorldStartPt(pt(1, 1));
    root->setWorldEndPt(pt(1, 3));
    root->computeParentTransforms();

    EXPECT_EQ(root->getParentWorldMat(), glm::mat4(1.0f));
    const glm::mat4& frame = child->getParentWorldMat();
    // The posed root runs from (1, 1) to (1, 3), so the child's frame starts at (1, 3) with its x
    // axis pointing up. The root doubled its length, yet one local unit still moves a point by
    // one: the frame does not scale.
    expectPointNear(frame * pt(0, 0), 1, 3);
    expectPointNear(frame * pt(1, 0), 1, 4); // x axis along the posed bone
    expectPointNear(child->getParentWorldInvMat() * pt(1, 4), 1, 0);
}

TEST(MeshBone, DeltaTransformMapsRestToPosed)
{
    meshBone bone("b", pt(1, 1), pt(3, 1), glm::mat4(1.0f));
    bone.computeRestParentTransforms();
    // Rotate by 30 degrees about a new start point.
    const float a = kPi / 6;
    bone.setWorldStartPt(pt(4, -2));
    // The posed length stays 2, as at rest, so the motion is a pure turn and move, which a dual
    // quaternion can hold.
    bone.setWorldEndPt(pt(4 + 2 * std::cos(a), -2 + 2 * std::sin(a)));
    bone.computeWorldDeltaTransforms();

    const glm::vec4 restPt = pt(2, 2); // one along, one to the left of the bone
    // The rest point lies (1, 1) from the rest start. Turned by 30 degrees that is about (0.366,
    // 1.366), and from (4, -2) it reaches (4.366, -0.634).
    const glm::vec4 expected = pt(4 + std::cos(a) - std::sin(a), -2 + std::sin(a) + std::cos(a));
    expectPointNear(bone.getWorldDeltaMat() * restPt, expected.x, expected.y);

    dualQuat dq = bone.getWorldDq();
    const glm::vec3 viaDq = dq.transform(glm::vec3(restPt));
    EXPECT_NEAR(viaDq.x, expected.x, 1e-5f);
    EXPECT_NEAR(viaDq.y, expected.y, 1e-5f);
    expectPointNear(dq.toMat4() * restPt, expected.x, expected.y);
}

TEST(MeshBone, ZeroLengthBoneGivesFiniteTransforms)
{
    auto* root = new meshBone("root", pt(1, 1), pt(1, 1), glm::mat4(1.0f));
    rigtest::boneTree owner(root);
    // A zero-length bone has no direction to normalise. Dividing by its length would give NaN,
    // which the child's frames would then inherit.
    root->computeRestParentTransforms();
    auto* child = new meshBone("child", pt(1, 1), pt(2, 1), root->getRestEndMat());
    root->addChild(child);
    root->computeRestParentTransforms();
    root->resetToRest();
    root->computeParentTransforms();
    root->computeWorldDeltaTransforms();

    for (meshBone* bone : root->getAllChildren()) {
        EXPECT_TRUE(allFinite(bone->getRestEndMat())) << bone->getName();
        EXPECT_TRUE(allFinite(bone->getWorldDeltaMat())) << bone->getName();
        EXPECT_TRUE(allFinite(bone->getParentWorldMat())) << bone->getName();
        EXPECT_TRUE(allFinite(bone->getWorldDq().toMat4())) << bone->getName();
    }
    expectPointNear(child->getWorldRestEndPt(), 2, 1);

    // A posed bone collapsing onto a point keeps its rest direction: a pure move.
    child->setWorldStartPt(pt(5, 5));
    child->setWorldEndPt(pt(5, 5));
    root->computeWorldDeltaTransforms();
    EXPECT_TRUE(allFinite(child->getWorldDeltaMat()));
    // The child's rest start (1, 1) moved to (5, 5), so each point shifts by (4, 4) and (2, 1)
    // goes to (6, 5).
    expectPointNear(child->getWorldDeltaMat() * pt(2, 1), 6, 5);
}

TEST(MeshBone, FixDqSignsComparesEachBoneWithItsFlippedParent)
{
    auto* a = new meshBone("a", pt(0, 0), pt(1, 0), glm::mat4(1.0f));
    rigtest::boneTree owner(a);
    auto* b = new meshBone("b", pt(1, 0), pt(2, 0), glm::mat4(1.0f));
    auto* c = new meshBone("c", pt(2, 0), pt(3, 0), glm::mat4(1.0f));
    a->addChild(b);
    b->addChild(c);

    // glm::quat takes w first. Only w and z are set, so these are turns about z.
    const glm::quat qa(0.9f, 0.0f, 0.0f, 0.1f);
    const glm::quat qb(-0.8f, 0.0f, 0.0f, 0.3f); // against a
    const glm::quat qc(-0.7f, 0.0f, 0.0f, 0.4f); // with b as it was
    a->getWorldDq() = dualQuat(qa, glm::vec3(1, 0, 0));
    b->getWorldDq() = dualQuat(qb, glm::vec3(0, 2, 0));
    c->getWorldDq() = dualQuat(qc, glm::vec3(0, 0, 0));
    const dualQuat cBefore = c->getWorldDq();

    // The root is compared with itself and keeps its sign. The dot product of a and b is -0.69, so
    // b flips; c against the flipped b gives -0.68 and flips too, though against the old b it was
    // +0.68.
    a->fixDqSigns(a->getWorldDq());

    EXPECT_EQ(a->getWorldDq().real, qa);
    EXPECT_EQ(b->getWorldDq().real, -qb);
    EXPECT_EQ(c->getWorldDq().real, -qc);
    EXPECT_EQ(c->getWorldDq().dual, -cBefore.dual);
}
