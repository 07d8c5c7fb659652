#include "capture/anim_player.h"
#include "capture/bvh_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

using AnimFramework::JOINT;

namespace {

// A joint at the point its world transform places it, as the concrete joint kinds compute it.
class pointJoint : public JOINT {
public:
    pointJoint(const std::string& jointName, glm::vec3 at)
    {
        name = jointName;
        worldTransform = glm::translate(glm::mat4(1.0f), at);
    }
    glm::vec3 getPosition() const override { return glm::vec3(worldTransform[3]); }
    glm::vec3 getPlacedPosition(const glm::mat4& placement) const override
    {
        return glm::vec3((placement * worldTransform)[3]);
    }
};

// Joints the test owns, linked into a tree by link().
struct jointSet {
    JOINT* add(const std::string& name, glm::vec3 at)
    {
        owned.push_back(std::make_unique<pointJoint>(name, at));
        owned.back()->id = int(owned.size()) - 1;
        player.joints.push_back(owned.back().get());
        return owned.back().get();
    }
    static void link(JOINT* parent, JOINT* child)
    {
        child->parent = parent;
        parent->children.push_back(child);
    }
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (const JOINT* joint : player.joints) names.push_back(joint->name);
        return names;
    }

    std::vector<std::unique_ptr<pointJoint>> owned;
    AnimFramework::Player player;
};

void expectNear(glm::vec3 actual, glm::vec3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A two-joint skeleton whose root walks 10 units along x a frame, from x = 0.
std::string walkingSkeleton(int frames)
{
    std::string text = "HIERARCHY\nROOT hip\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n"
                       "JOINT head\n{\nOFFSET 0 4 2\nCHANNELS 0\n}\n}\nMOTION\nFrames: " +
                       std::to_string(frames) + "\nFrame Time: 0.04\n";
    for (int f = 0; f < frames; ++f) text += std::to_string(10 * f) + " 0 0\n";
    return text;
}

} // namespace

TEST(MotionPlayer, SortsDepthFirstUnlessTheListHasTwoRoots)
{
    jointSet set;
    JOINT* b = set.add("b", {});
    JOINT* a = set.add("a", {});
    JOINT* root = set.add("root", {});
    JOINT* a1 = set.add("a1", {});
    jointSet::link(a, a1);
    jointSet::link(root, a);
    jointSet::link(root, b);
    set.player.sortJointList();
    EXPECT_EQ(set.order(), (std::vector<std::string>{"root", "a", "a1", "b"}));
    EXPECT_EQ(set.player.getRootJoint(), root);
    EXPECT_EQ(set.player.getJointById(3), a1);
    EXPECT_EQ(set.player.getJointById(9), nullptr);

    jointSet twoRoots;
    twoRoots.add("x", {});
    JOINT* first = twoRoots.add("first", {});
    jointSet::link(first, twoRoots.add("child", {}));
    JOINT* second = twoRoots.add("second", {});
    jointSet::link(second, twoRoots.owned[0].get());
    twoRoots.add("loose", {});
    twoRoots.player.sortJointList();
    EXPECT_EQ(twoRoots.order(), (std::vector<std::string>{"x", "first", "child", "second", "loose"}));
}

TEST(MotionPlayer, BoneSegmentsInParentAndChildModes)
{
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    jointSet set;
    JOINT* root = set.add("root", {0, 0, 0});
    JOINT* same = set.add("same", {0, 0, 0});
    JOINT* fork = set.add("fork", {0, 1, 0});
    JOINT* c1 = set.add("c1", {2, 1, 0});
    JOINT* c2 = set.add("c2", {0, 5, 0});
    JOINT* only = set.add("only", {4, 0, 0});
    jointSet::link(root, same);
    jointSet::link(root, fork);
    jointSet::link(fork, c1);
    jointSet::link(fork, c2);
    jointSet::link(c2, only);

    // Parent mode: nothing for a root; a segment of no length is lifted in z.
    auto [s0, e0] = root->getBoneSegment(placement, AnimFramework::kPoseModeParent);
    expectNear(s0, {0, 0, 0});
    expectNear(e0, {0, 0, 0});
    auto [s1, e1] = same->getBoneSegment(placement, AnimFramework::kPoseModeParent);
    expectNear(s1, {1, 2, 3});
    expectNear(e1, {1, 2, 3.01f});
    auto [s2, e2] = c1->getBoneSegment(placement, AnimFramework::kPoseModeParent);
    expectNear(s2, {1, 3, 3});
    expectNear(e2, {3, 3, 3});

    // Child mode: the segment runs along the joint's own x axis, as long as the distance to
    // where it aims: two children blend as ((0.1, 0, 0) + c1) / 2 + c2) / 2.
    const glm::vec3 p1 = c1->getPlacedPosition(placement), p2 = c2->getPlacedPosition(placement);
    const glm::vec3 aim = ((glm::vec3(0.1f, 0, 0) + p1) / 2.0f + p2) / 2.0f;
    const glm::vec3 at = fork->getPlacedPosition(placement);
    auto [s3, e3] = fork->getBoneSegment(placement, AnimFramework::kPoseModeChild);
    expectNear(s3, at);
    expectNear(e3, at + glm::vec3(glm::length(aim - at), 0, 0));
    // One child: that child plus (0.1, 0, 0).
    const glm::vec3 c2At = c2->getPlacedPosition(placement);
    const float oneChild = glm::length(only->getPlacedPosition(placement) + glm::vec3(0.1f, 0, 0) - c2At);
    expectNear(c2->getBoneSegment(placement, AnimFramework::kPoseModeChild).second,
               c2At + glm::vec3(oneChild, 0, 0));
    // A leaf aims at its parent; a turned leaf points along its own turned x axis.
    only->worldTransform = glm::rotate(only->worldTransform, float(M_PI / 2), glm::vec3(0, 0, 1));
    auto [s4, e4] = only->getBoneSegment(placement, AnimFramework::kPoseModeChild);
    const float parentDistance = glm::length(c2At - s4);
    expectNear(e4, s4 + glm::vec3(0, parentDistance, 0));
    // Other modes give nothing.
    expectNear(only->getBoneSegment(placement, 7).second, {0, 0, 0});
    const auto flat = c1->getBoneSegment2D(placement, AnimFramework::kPoseModeParent);
    EXPECT_EQ(flat.second, glm::vec2(3, 3));
}

TEST(MotionPlayer, PlacementTracksCentresAndScales)
{
    bvh::Bvh walker;
    ASSERT_TRUE(walker.loadFromText(walkingSkeleton(5))) << walker.getLoadError();
    const glm::vec3 noTurn(0.0f);
    // At frame 0 the rest centre is (0, 2, 1); by frame 4 the hip has walked to x = 40.
    walker.evaluateAtFrame(4.0f);
    const glm::mat4 untracked = walker.computePlacementTransform(noTurn, false, false, false, 1.0f, false, false,
                                                                 nullptr);
    expectNear(walker.root->getPlacedPosition(untracked), {40, -2, -1});
    const glm::mat4 trackedX = walker.computePlacementTransform(noTurn, true, false, false, 1.0f, false, false,
                                                                nullptr);
    expectNear(walker.root->getPlacedPosition(trackedX), {0, -2, -1});

    // Without normalising the size changes nothing; with it the mean rest extent
    // ((0 + 4 + 2) / 3 = 2) becomes the size.
    EXPECT_EQ(walker.computePlacementTransform(noTurn, true, true, true, 7.0f, false, false, nullptr),
              walker.computePlacementTransform(noTurn, true, true, true, 1.0f, false, false, nullptr));
    const glm::mat4 scaled = walker.computePlacementTransform(noTurn, true, true, true, 6.0f, true, false, nullptr);
    expectNear(walker.joints[1]->getPlacedPosition(scaled), {0, 6, 3});
    // Yaw turns about y: a quarter turn carries +z onto +x.
    const glm::mat4 turned = walker.computePlacementTransform({0, float(M_PI / 2), 0}, true, true, true, 1.0f,
                                                              false, false, nullptr);
    expectNear(walker.joints[1]->getPlacedPosition(turned), {1, 2, 0});
}

TEST(MotionPlayer, OneJointSkeletonPlacesWithoutDividingByZero)
{
    bvh::Bvh point;
    ASSERT_TRUE(point.loadFromText("HIERARCHY ROOT p { OFFSET 1 1 1 CHANNELS 0 } MOTION Frames: 1 Frame Time: 1\n"))
        << point.getLoadError();
    const glm::mat4 m = point.computePlacementTransform(glm::vec3(0.0f), true, true, true, 15.0f, true, false, nullptr);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r]));
    expectNear(point.root->getPlacedPosition(m), {0, 0, 0});
}
