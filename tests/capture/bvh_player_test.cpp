/*
 * Checks how bvh::Bvh turns BVH text into a joint tree with motion data and then into world
 * transforms. Most tests load a fixture or an inline string, call evaluateAtFrame or setFrame, and
 * only then read worldTransform or getPosition, since a pose lives in the joints and the next
 * evaluation overwrites it. Expected poses come from three sources: hand-built matrices, worked
 * positions, and a second reading of the same fixture by Assimp, whose node tree is walked beside
 * the player's. The refusal cases are edits of one good fixture or short inline texts, and they
 * expect both a telling error and an empty player.
 */
#include "capture/bvh_player.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <fstream>
#include <sstream>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// A file that can't be opened gives an empty string here, not a failure. The tests that edit the
// text still stop, because std::string's replace and erase throw when find has returned npos.
std::string readText(const std::string& name)
{
    std::ifstream file(tvk::test::dataPath("capture/" + name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Compares element by element with EXPECT, so one call reports each element that differs. A
// tolerance of 0 demands equal values, and a NaN fails at whatever tolerance is given.
void expectMatNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance, const std::string& what)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << what << " [" << c << "][" << r << "]";
}

// Keeps the order of the player's joint list, so comparing the result checks the sequence as well
// as the names.
std::vector<std::string> jointNames(const bvh::Bvh& player)
{
    std::vector<std::string> names;
    for (const AnimFramework::JOINT* joint : player.joints) names.push_back(joint->name);
    return names;
}

// glm's constructor takes its values column by column, so the first four arguments are the first
// column a1, b1, c1, d1. The translation in a4, b4, c4 thus lands in column 3, where glm keeps it.
glm::mat4 toGlm(const aiMatrix4x4& m)
{
    // aiMatrix4x4 is row-major: a1..a4 is the first row.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// The node's transform at a whole frame under the importer's animation: its position and
// rotation keys when it has a channel, its own transform otherwise.
glm::mat4 localAtFrame(const aiScene& scene, const aiNode& node, unsigned frame)
{
    // Needs a scene with at least one animation; the calling test asserts that there is exactly
    // one before it starts the walk.
    const aiAnimation& animation = *scene.mAnimations[0];
    for (unsigned k = 0; k < animation.mNumChannels; ++k) {
        const aiNodeAnim& channel = *animation.mChannels[k];
        if (channel.mNodeName != node.mName) continue;
        // A channel can hold fewer keys than there are frames, so the index stops at the last key:
        // with a single key, frame 3 reads key 0.
        const aiVector3D p = channel.mPositionKeys[std::min(frame, channel.mNumPositionKeys - 1)].mValue;
        const aiQuaternion q = channel.mRotationKeys[std::min(frame, channel.mNumRotationKeys - 1)].mValue;
        aiMatrix4x4 rotation(q.GetMatrix());
        aiMatrix4x4 translation;
        aiMatrix4x4::Translation(p, translation);
        // The rotation applies first and the translation second, so the position key isn't itself
        // turned by the rotation key.
        return toGlm(translation * rotation);
    }
    return toGlm(node.mTransformation);
}

// Searches depth first, the node itself before its children, and returns the first match or null.
// The caller can therefore start at the scene root without knowing how deep the skeleton hangs.
const aiNode* findNode(const aiNode& node, const std::string& name)
{
    if (name == node.mName.C_Str()) return &node;
    for (unsigned k = 0; k < node.mNumChildren; ++k)
        if (const aiNode* hit = findNode(*node.mChildren[k], name)) return hit;
    return nullptr;
}

// Walks both trees side by side, children in file order, comparing world transforms.
void compareWithImporter(const aiScene& scene, const aiNode& node, const glm::mat4& parentWorld,
                         const AnimFramework::JOINT& joint, unsigned frame)
{
    // Built from the importer's data alone. Passing this matrix down, not the joint's own, keeps
    // the expected side independent of the player's results.
    const glm::mat4 world = parentWorld * localAtFrame(scene, node, frame);
    expectMatNear(joint.worldTransform, world, 1e-4f, joint.name + " at frame " + std::to_string(frame));
    // Must come before the loop, which indexes joint.children by the node's child count. A
    // mismatch leaves this call only; siblings higher up are still compared.
    ASSERT_EQ(node.mNumChildren, joint.children.size()) << joint.name;
    for (unsigned k = 0; k < node.mNumChildren; ++k)
        compareWithImporter(scene, *node.mChildren[k], world, *joint.children[k], frame);
}

// Tolerance: the fixture's coordinates reach 40 units, in single precision.
constexpr float kTight = 1e-4f;

} // namespace

TEST(BvhReader, ReadsHierarchyChannelsAndEndSites)
{
    bvh::Bvh player;
    ASSERT_TRUE(player.loadFromFile(tvk::test::dataPath("capture/orders.bvh").string())) << player.getLoadError();
    // Depth first in file order, with end sites listed as joints of their own. Both end sites
    // carry the same name, so a name alone doesn't identify a joint, while the ids checked next
    // do.
    EXPECT_EQ(jointNames(player), (std::vector<std::string>{"Hips", "Spine", "Neck", "EndSite", "LeftUpLeg",
                                                           "LeftLeg", "EndSite"}));
    for (size_t k = 0; k < player.joints.size(); ++k) EXPECT_EQ(player.joints[k]->id, int(k));
    EXPECT_EQ(player.getFrameCount(), 4);
    EXPECT_EQ(player.channelsPerFrame, 18u);
    // 4 frames of 18 channels make 72 values.
    EXPECT_EQ(player.motionData.size(), 72u);
    // The list holds base JOINT pointers, while the channel fields are reached through BVH_JOINT.
    auto* neck = static_cast<bvh::BVH_JOINT*>(player.joints[2]);
    EXPECT_EQ(neck->channelFlags, (std::vector<uint16_t>{bvh::kYrotation, bvh::kZrotation, bvh::kXrotation}));
    // The index within a frame of the joint's first value: nine values belong to joints earlier in
    // the file, and Neck reads 9, 10 and 11.
    EXPECT_EQ(neck->channelStart, 9);
    EXPECT_EQ(neck->offset, glm::vec3(0.5f, 8.0f, -0.25f));
    EXPECT_EQ(player.joints[3]->parent, neck);
    EXPECT_EQ(player.findJointById(5, nullptr), player.joints[5]);
    EXPECT_EQ(player.findJointById(40, nullptr), nullptr);
    // The rest bounds are taken at frame 0 and take in the end sites: the leg's end site is the
    // lowest point.
    player.evaluateAtFrame(0.0f);
    EXPECT_NEAR(player.restBounds[1], player.joints[6]->getPosition().y, kTight);
}

TEST(BvhReader, AgreesWithTheImporterOfTheFormatAtThreeFrames)
{
    const std::string path = tvk::test::dataPath("capture/orders.bvh").string();
    bvh::Bvh player;
    ASSERT_TRUE(player.loadFromFile(path)) << player.getLoadError();
    Assimp::Importer importer;
    // The importer owns the scene, so it has to outlive the comparison loop. The flags of 0 ask
    // for no post-processing.
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumAnimations, 1u);
    const aiNode* hips = findNode(*scene->mRootNode, "Hips");
    ASSERT_NE(hips, nullptr);
    for (unsigned frame : {0u, 2u, 3u}) {
        // Has to precede the comparison, which reads the world transforms this call leaves in the
        // joints.
        player.evaluateAtFrame(float(frame));
        compareWithImporter(*scene, *hips, glm::mat4(1.0f), *player.root, frame);
    }
}

TEST(BvhReader, ChannelOrderIsTheRotationOrder)
{
    bvh::Bvh player;
    ASSERT_TRUE(player.loadFromFile(tvk::test::dataPath("capture/orders.bvh").string()));
    player.evaluateAtFrame(1.0f);
    // Frame 1 of the root: position (2.5, 35.5, 3), Zrotation -20, Xrotation 15, Yrotation 80.
    const float d = 0.017453292f;
    // glm::rotate multiplies on the right, so these calls build T * Rz * Rx * Ry, the order in
    // which the root names its channels. Swapping two of the turns gives a different matrix.
    glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(2.5f, 35.5f, 3.0f));
    expected = glm::rotate(expected, -20.0f * d, glm::vec3(0, 0, 1));
    expected = glm::rotate(expected, 15.0f * d, glm::vec3(1, 0, 0));
    expected = glm::rotate(expected, 80.0f * d, glm::vec3(0, 1, 0));
    expectMatNear(player.root->worldTransform, expected, 1e-5f, "root");
    glm::mat4 rotationOnly = expected;
    // Clearing the translation column leaves the pure rotation that worldRotation should hold.
    rotationOnly[3] = glm::vec4(0, 0, 0, 1);
    expectMatNear(player.root->worldRotation, rotationOnly, 1e-5f, "root rotation");
}

TEST(BvhReader, PositionChannelsMoveAJointFromItsOffset)
{
    // The importer of the format takes a joint's position channels in place of its offset; this
    // player adds them to it, in the joint's frame at the channel's place in the order.
    bvh::Bvh player;
    // Zrotation comes first, which tells the rules apart: applying the position before the turn
    // would give (5, 1, 0), and dropping the offset would give (-1, 2, 0), neither of them the
    // expected point.
    ASSERT_TRUE(player.loadFromText("HIERARCHY ROOT r { OFFSET 0 0 0 CHANNELS 0 JOINT c { OFFSET 3 0 0 "
                                    "CHANNELS 3 Zrotation Xposition Yposition } } "
                                    "MOTION Frames: 1 Frame Time: 1 90 2 1"))
        << player.getLoadError();
    player.evaluateAtFrame(0.0f);
    // Offset (3, 0, 0), then a quarter turn, then (2, 1) in the turned frame: (-1, 2) from it.
    EXPECT_NEAR(glm::distance(player.joints[1]->getPosition(), glm::vec3(2, 2, 0)), 0.0f, 1e-5f);
}

TEST(BvhReader, FractionalFramesBlendAndEndsClamp)
{
    bvh::Bvh player;
    ASSERT_TRUE(player.loadFromFile(tvk::test::dataPath("capture/orders.bvh").string()));
    std::vector<glm::mat4> poses;
    for (int f = 0; f < 4; ++f) {
        player.evaluateAtFrame(float(f));
        // Stored as a copy, because later evaluations overwrite the joint's matrix.
        poses.push_back(player.joints[5]->worldTransform);
    }
    player.evaluateAtFrame(2.25f);
    EXPECT_FLOAT_EQ(player.currentFrame, 2.25f);
    // The blend is linear on the world matrices themselves, element by element: 2.25 takes three
    // quarters of frame 2 and one quarter of frame 3.
    expectMatNear(player.joints[5]->worldTransform, poses[2] * 0.75f + poses[3] * 0.25f, 1e-5f, "2.25");
    player.evaluateAtFrame(-3.0f);
    EXPECT_EQ(player.currentFrame, 0.0f);
    expectMatNear(player.joints[5]->worldTransform, poses[0], 0.0f, "below the first");
    player.evaluateAtFrame(99.0f);
    EXPECT_EQ(player.currentFrame, 3.0f);
    expectMatNear(player.joints[5]->worldTransform, poses[3], 0.0f, "past the last");
    // This number exceeds the largest 32-bit signed int, 2147483647. Converted to one it would
    // turn negative and clamp to the first frame, not the last.
    player.setFrame(4000000000u);
    expectMatNear(player.joints[5]->worldTransform, poses[3], 0.0f, "whole frame past the last");
}

TEST(BvhReader, FrameTimeIsIgnored)
{
    std::string fast = readText("orders.bvh");
    const std::string slow = fast;
    // The copy in slow is taken before this edit, so the two texts differ in the frame time alone.
    fast.replace(fast.find("0.0333333"), 9, "0.5");
    bvh::Bvh a, b;
    ASSERT_TRUE(a.loadFromText(fast));
    ASSERT_TRUE(b.loadFromText(slow));
    a.evaluateAtFrame(1.5f);
    b.evaluateAtFrame(1.5f);
    for (size_t k = 0; k < a.joints.size(); ++k)
        expectMatNear(a.joints[k]->worldTransform, b.joints[k]->worldTransform, 0.0f, a.joints[k]->name);
}

TEST(BvhReader, SingleFrameAndMotionlessFiles)
{
    bvh::Bvh one;
    ASSERT_TRUE(one.loadFromFile(tvk::test::dataPath("capture/single_frame.bvh").string())) << one.getLoadError();
    EXPECT_EQ(one.getFrameCount(), 1);
    // With one frame there is no neighbour to blend with, so the fractional request clamps to
    // frame 0.
    one.evaluateAtFrame(5.5f);
    EXPECT_EQ(one.currentFrame, 0.0f);
    // pelvis at (0, 1, 0), the arm 2 to its right turned a quarter turn, its end site 3 above.
    EXPECT_NEAR(glm::distance(one.joints[1]->getPosition(), glm::vec3(2, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(one.joints[2]->getPosition(), glm::vec3(2, 4, 0)), 0.0f, 1e-5f);

    // Without a motion section the skeleton stands at its offsets.
    std::string text = readText("single_frame.bvh");
    text.erase(text.find("MOTION"));
    bvh::Bvh still;
    ASSERT_TRUE(still.loadFromText(text)) << still.getLoadError();
    EXPECT_EQ(still.getFrameCount(), 0);
    still.evaluateAtFrame(3.0f);
    // The arm's offset of 2 and the end site's of 3 add up along x. The height of 1 and the
    // quarter turn came from the motion values and are gone.
    EXPECT_NEAR(glm::distance(still.joints[2]->getPosition(), glm::vec3(5, 0, 0)), 0.0f, 1e-5f);
}

TEST(BvhReader, RefusesDamagedAndHostileFiles)
{
    const std::string good = readText("single_frame.bvh");
    // Edits the first occurrence only, in a fresh copy, so the cases don't affect one another. A
    // piece absent from the fixture makes replace throw, so a case can't pass unedited.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Nests 300 joints and closes none, so the expected message also shows that the depth limit is
    // reported ahead of the missing braces.
    std::string deep = "HIERARCHY\nROOT j0\n{\n";
    for (int k = 1; k < 300; ++k) deep += "JOINT j" + std::to_string(k) + "\n{\n";
    struct refusal {
        const char* name;
        std::string text;
        const char* message;
    };
    // Each message is a fragment to be found in the load error. Where a text breaks two rules, it
    // also fixes which one is reported: "CHANNELS 7 Zrotation" names too few channels as well, yet
    // the limit of 6 is what must be named.
    const refusal cases[] = {
        {"not a BVH file", "ROOT x { }", "does not begin with HIERARCHY"},
        {"empty", "", "does not begin with HIERARCHY"},
        {"cut in the hierarchy", good.substr(0, good.find("End Site")), "is not closed"},
        {"block left open before MOTION", replaced("  }\n}\nMOTION", "  }\nMOTION"), "\"pelvis\" is not closed"},
        {"cut in the motion data", replaced("0 1 0 90", "0 1 0   "), "ends after 3 of 4 values"},
        {"fewer channel names than announced", replaced("CHANNELS 3 Xposition Yposition Zposition",
                                                        "CHANNELS 3 Xposition Yposition"),
         "announces 3 channels but names 2"},
        {"more channel names than announced", replaced("CHANNELS 1 Zrotation", "CHANNELS 1 Zrotation Xrotation"),
         "names more channels"},
        {"too many channels", replaced("CHANNELS 1 Zrotation", "CHANNELS 7 Zrotation"), "at most 6"},
        {"huge frame count", replaced("Frames: 1", "Frames: 4000000000"), "more than the rest of the file holds"},
        {"frame count no number", replaced("Frames: 1", "Frames: many"), "needs a whole number"},
        {"frames without values", replaced("Frame Time: 0.5\n0 1 0 90", ""), "no Frame Time line"},
        {"offset no number", replaced("OFFSET 2 0 0", "OFFSET 2 zero 0"), "OFFSET needs a number"},
        {"no root", "HIERARCHY\nMOTION\nFrames: 0\nFrame Time: 1\n", "no ROOT"},
        {"nameless joint", "HIERARCHY ROOT { }", "has no name"},
        {"malformed end site", replaced("End Site", "End Place"), "end site under joint \"arm\" is malformed"},
        {"deep hierarchy", deep, "nests deeper than 256"},
    };
    for (const refusal& c : cases) {
        bvh::Bvh player;
        EXPECT_FALSE(player.loadFromText(c.text)) << c.name;
        EXPECT_NE(player.getLoadError().find(c.message), std::string::npos)
            << c.name << ": " << player.getLoadError();
        EXPECT_EQ(player.root, nullptr) << c.name;
        EXPECT_TRUE(player.joints.empty()) << c.name;
        EXPECT_EQ(player.getFrameCount(), 0) << c.name;
        // Evaluating after a refused load must be harmless even though root is null and there are
        // no frames.
        player.evaluateAtFrame(1.0f);
    }
    // An unreadable path has its own error, distinct from the one for an empty text.
    bvh::Bvh missing;
    EXPECT_FALSE(missing.loadFromFile(tvk::test::scratchPath("no-such.bvh").string()));
    EXPECT_NE(missing.getLoadError().find("cannot be read"), std::string::npos);
}

TEST(BvhReader, NonNumbersInTheMotionReadAsZero)
{
    std::string text = readText("single_frame.bvh");
    // A bad token still uses up its place: four tokens give four values and 90 stays in the
    // fourth. "nan" and "inf" become 0 as "x" does, whereas a bad number in an OFFSET refuses the
    // whole load.
    text.replace(text.find("0 1 0 90"), 8, "nan x inf 90");
    bvh::Bvh player;
    ASSERT_TRUE(player.loadFromText(text)) << player.getLoadError();
    EXPECT_EQ(player.motionData, (std::vector<float>{0, 0, 0, 90}));
}
