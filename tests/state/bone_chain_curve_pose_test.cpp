/*
 * Checks how chains of bones are matched to a curve of 2D points. A boneChainGroup accepts only
 * bones that form an unbroken line from parent to child, and gives each a share of the chain's
 * length from 0 to 1. The curve's points get parameters over the same range, so a share or step
 * along the chain picks a curve segment, either to lay the bones out or to pose them. A
 * boneChainGroupManager keeps such groups by name and carries them through JSON.
 */
#include "state/bone_chain_curve_pose.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MeshBoneCurvePose;

namespace {

// The fourth component is 1, which makes this a position that matrix translations move, not a
// direction.
glm::vec4 pt(float x, float y)
{
    return glm::vec4(x, y, 0.0f, 1.0f);
}

// A rig of a root and a chain of three bones hanging from it (tags 1, 2, 3), each 4 long
// along x, and a fifth bone (tag 4) beside the chain under the root.
struct chainRig {
    chainRig()
    {
        root = new meshBone("root", pt(-4, 0), pt(0, 0), glm::mat4(1.0f));
        root->setTagId(0);
        rig.setRootBone(root);
        root->computeRestParentTransforms();
        meshBone* parent = root;
        for (int k = 1; k <= 3; ++k) {
            // Bone k runs from 4(k-1) to 4k, so the three cover x from 0 to 12 and each starts
            // where its parent ends.
            auto* bone = new meshBone("b" + std::to_string(k), pt(4.0f * float(k - 1), 0), pt(4.0f * float(k), 0),
                                      parent->getRestEndMat());
            bone->setTagId(k);
            parent->addChild(bone);
            chain.push_back(bone);
            parent = bone;
        }
        // A sibling of the first chain bone, since both hang from the root; the tests use it as a
        // bone that cannot continue the chain.
        side = new meshBone("side", pt(0, 0), pt(0, 5), root->getRestEndMat());
        side->setTagId(4);
        root->addChild(side);
        // Run again now that the tree is complete, to take in the bones added since the first
        // call.
        root->computeRestParentTransforms();
    }
    // chain and side only point into the tree under root, so they are not deleted on their own.
    ~chainRig()
    {
        root->deleteChildren();
        delete root;
    }

    meshBoneComposition rig;
    meshBone* root = nullptr;
    meshBone* side = nullptr;
    std::vector<meshBone*> chain;
};

// n evenly spaced points on the x axis from 0 to length.
std::vector<glm::vec2> line(int n, float length)
{
    std::vector<glm::vec2> points;
    for (int k = 0; k < n; ++k)
        points.emplace_back(length * float(k) / float(n - 1), 0.0f);
    return points;
}

} // namespace

TEST(CurvePose, CurveParametersAndSegments)
{
    // The pieces are 3, 4 and 3 long, 10 in all, so the parameters are the running lengths 0, 3, 7
    // and 10 divided by 10.
    const std::vector<glm::vec2> points{{0, 0}, {3, 0}, {3, 4}, {3, 7}};
    const std::vector<float> ts = computeCurveTs(points);
    ASSERT_EQ(ts.size(), 4u);
    EXPECT_FLOAT_EQ(ts[0], 0.0f);
    EXPECT_FLOAT_EQ(ts[1], 0.3f);
    EXPECT_FLOAT_EQ(ts[2], 0.7f);
    EXPECT_FLOAT_EQ(ts[3], 1.0f);

    struct row {
        float t;
        glm::vec4 segment;
        glm::vec2 point;
    };
    // The point moves by the raw parameter difference from the segment's start.
    const row rows[] = {
        {-0.5f, {0, 0, 3, 0}, {0, 0}},
        {0.1f, {0, 0, 3, 0}, {0.3f, 0}},
        // At an inner parameter the point lies inside the segment before it, not on its end.
        {0.3f, {0, 0, 3, 0}, {0.9f, 0}},
        {0.5f, {3, 0, 3, 4}, {3, 0.8f}},
        {1.0f, {3, 4, 3, 7}, {3, 4}},
        {1.5f, {3, 4, 3, 7}, {3, 5.5f}},
    };
    // For t = 0.5 the segment starts at parameter 0.3, and the difference 0.2 times its vector (0,
    // 4) adds 0.8. It is not scaled by the segment's own share of 0.4, which would give 2. From t
    // = 1 on the difference counts from 1 on the last segment: 1 gives its start, and 1.5 adds 0.5
    // times 3 to reach y 5.5. Below 0 the point stays at the curve's start.
    for (const row& r : rows) {
        // Starts at a value no row expects, so a point left unwritten fails the check.
        glm::vec2 out(-1.0f);
        const segment s = getCurveSegment(ts, points, r.t, &out);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(s[c], r.segment[c], 1e-5f) << "t " << r.t;
        EXPECT_NEAR(out.x, r.point.x, 1e-5f) << "t " << r.t;
        EXPECT_NEAR(out.y, r.point.y, 1e-5f) << "t " << r.t;
    }
}

TEST(CurvePose, AChainIsInstalledOnlyFromAParentToChildLine)
{
    chainRig r;
    boneChainGroup group;
    std::string error;
    // Given in any order, installed parent first.
    ASSERT_TRUE(group.install(r.root, {r.chain[2], r.chain[0], r.chain[1]}, error));
    EXPECT_EQ(group.bone_ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(group.bones, r.chain);
    // A bone's share is measured at its end: with three equal lengths of 4 the first gets 4/12 and
    // the last 12/12.
    group.computeBoneTParams();
    EXPECT_NEAR(group.bone_t_params[0], 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(group.bone_t_params[2], 1.0f, 1e-6f);

    const std::string chainError = "Cannot install, input bones are not a chain sequence! Make sure every bone is "
                                   "a direct child of every other bone.";
    // Two siblings, a chain with its middle bone left out, and the same bone given twice.
    for (const std::vector<meshBone*>& bad : {std::vector<meshBone*>{r.chain[0], r.side},
                                              std::vector<meshBone*>{r.chain[0], r.chain[2]},
                                              std::vector<meshBone*>{r.chain[0], r.chain[0]}}) {
        boneChainGroup other;
        std::string message;
        EXPECT_FALSE(other.install(r.root, bad, message));
        EXPECT_EQ(message, chainError);
        EXPECT_TRUE(other.bones.empty());
    }

    EXPECT_FALSE(group.addBone(2, r.root, error));
    EXPECT_EQ(error, "Cannot add bone to group, it has already been added!");
    // Cleared so that the next check can tell a silent refusal from the text left by the
    // duplicate.
    error.clear();
    EXPECT_FALSE(group.addBone(77, r.root, error)) << "no such bone";
    EXPECT_TRUE(error.empty());
    boneChainGroup empty;
    // An empty selection counts as a valid chain.
    EXPECT_TRUE(empty.install(r.root, {}, error));
}

TEST(CurvePose, ThreeBonesLaidAlongAStraightLine)
{
    chainRig r;
    boneChainGroup group;
    std::string error;
    ASSERT_TRUE(group.install(r.root, r.chain, error));
    const float length = 90.0f;
    const auto layout = layoutBonesAlongCurve(group, &r.rig, line(10, length));
    // Each row is a bone's start and end as a share of the curve's length. The curve's points are
    // 10 apart, so parameter 0.5 falls 1/18 past the point at 40 and gives 40.56, or 0.451 of 90.
    // Parameter 1 gives the last segment's start, 80, or 0.889. The last bone reaches past the end
    // of the curve.
    const float expected[3][2] = {{0.0f, 0.451f}, {0.451f, 0.889f}, {0.889f, 1.167f}};
    for (int k = 0; k < 3; ++k) {
        const auto& [start, end] = layout.at(r.chain[size_t(k)]->getName());
        EXPECT_NEAR(start.x / length, expected[k][0], 1e-3f) << k;
        EXPECT_NEAR(end.x / length, expected[k][1], 1e-3f) << k;
        // The layout is not only returned: the bones in the rig are moved to the same places.
        EXPECT_NEAR(r.chain[size_t(k)]->getWorldRestStartPt().x, start.x, 1e-3f) << k;
        EXPECT_NEAR(r.chain[size_t(k)]->getWorldRestEndPt().x, end.x, 1e-3f) << k;
    }

    // One bone has no step between bones: it spans the curve, finite.
    boneChainGroup single;
    ASSERT_TRUE(single.install(r.root, {r.side}, error));
    const auto one = layoutBonesAlongCurve(single, &r.rig, line(4, 12.0f));
    const auto& [start, end] = one.at("side");
    EXPECT_FLOAT_EQ(start.x, 0.0f);
    // The points lie at 0, 4, 8 and 12, and parameter 1 gives the start of the last segment, hence
    // 8 and not 12.
    EXPECT_FLOAT_EQ(end.x, 8.0f);
    EXPECT_TRUE(std::isfinite(r.side->getWorldRestEndPt().x));
}

TEST(CurvePose, PoseSegmentsFollowTheChainsShares)
{
    chainRig r;
    boneChainGroup group;
    std::string error;
    ASSERT_TRUE(group.install(r.root, r.chain, error));
    group.computeBoneTParams();
    const auto segments = poseWithCurve(group, {{0, 0}, {0, 6}, {6, 6}});
    // Shares 1/3, 2/3 and 1 of a curve whose parameters are 0, 1/2, 1; the last on the last
    // segment.
    EXPECT_EQ(segments.at("b1"), segment(0, 0, 0, 6));
    // 2/3 lies past the middle parameter 1/2, so this bone shares the second segment with the last
    // one.
    EXPECT_EQ(segments.at("b2"), segment(0, 6, 6, 6));
    EXPECT_EQ(segments.at("b3"), segment(0, 6, 6, 6));
}

TEST(CurvePose, GroupsByNameAndTheirJson)
{
    chainRig r;
    boneChainGroupManager manager;
    std::string error;
    ASSERT_TRUE(manager.addGroup("boneGroup_0", r.root, {r.chain[0], r.chain[1]}, error));
    ASSERT_TRUE(manager.addGroup("boneGroup_2", r.root, {r.chain[2]}, error));
    // The search takes the lowest free number, filling the gap between 0 and 2.
    EXPECT_EQ(manager.makeUniqueGroupName(), "boneGroup_1");
    // A taken name is replaced.
    ASSERT_TRUE(manager.addGroup("boneGroup_0", r.root, {r.side}, error));
    // Only the new group's name changes; the earlier boneGroup_0 stays in the list.
    EXPECT_EQ(manager.groups.back()->name, "boneGroup_1");
    // A group whose bones do not form a chain is not added, so the count stays at 3.
    EXPECT_FALSE(manager.addGroup("broken", r.root, {r.chain[0], r.side}, error));
    EXPECT_EQ(manager.groups.size(), 3u);
    EXPECT_EQ(manager.findGroup("boneGroup_2")->bone_ids, std::vector<int32_t>{3});
    EXPECT_EQ(manager.findGroup("absent"), nullptr);

    rapidjson::Document doc;
    doc.SetObject();
    // The writing calls go in this order: prepare, write, and only then fetch the value.
    dataExSerialize::dataNode::runPrepareWrite(&manager, doc);
    manager.dataWrite(doc);
    const rapidjson::Value& value = manager.getValue();
    EXPECT_STREQ(value["name"].GetString(), "Bone Chain Groups");
    EXPECT_STREQ(value["type"].GetString(), "boneChainGroupManager");
    ASSERT_EQ(value["groups"].Size(), 3u);
    EXPECT_STREQ(value["groups"][0]["type"].GetString(), "boneChainGroup");
    EXPECT_STREQ(value["groups"][1]["name"].GetString(), "boneGroup_2");

    boneChainGroupManager read;
    read.dataRead(doc, value);
    ASSERT_EQ(read.groups.size(), 3u);
    EXPECT_EQ(read.groups[0]->bone_ids, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(read.groups[2]->name, "boneGroup_1");
    // The ids come back, but finding their bones takes a root to search from, as addBone is given.
    EXPECT_TRUE(read.groups[0]->bones.empty()) << "reading restores no bone pointers";
}
