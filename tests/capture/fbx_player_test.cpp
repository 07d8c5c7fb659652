/*
 * Builds small FBX scenes in memory, serialises them to bytes and checks what the FBX player makes
 * of them: the order and parents of its joints, their poses, the frame range of a stack and the
 * refusal of bad input. The usual path runs from addJoint or slidingScene through bytesOf into
 * loadFromBuffer, then evaluateAtFrame, which has to come before posed positions are read. One
 * test instead starts from a baked character and its exported scene, another sorts joints linked
 * by hand, and the last assembles raw element bytes for the reader to reject.
 */
#include "capture/fbx_player.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_fixture.h"
#include "export/fbx_scene_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "support/report_capture.h"

namespace {

// Frames in these scenes run at 24 per second, so frame 60 is the tick count of 2.5 seconds. The
// argument is a double so that the division keeps its fraction.
int64_t ticksAtFrame(double frame)
{
    return fbx::secondsToTicks(frame / 24.0);
}

// Goes through the real writer, so a load in these tests also depends on the scene surviving
// conversion to a document and to binary.
std::vector<uint8_t> bytesOf(const fbx::Scene& scene)
{
    return fbx::writeBinary(fbx::toDocument(scene));
}

// Returns the node's index, which is what a child passes as its parent; -1 puts the node directly
// under the scene root. The kind has to be set because a node of another kind does not become a
// joint.
int addJoint(fbx::Scene& scene, const std::string& name, int parent, glm::dvec3 at)
{
    const int node = scene.addNode(name, parent);
    scene.nodes[size_t(node)].kind = fbx::NodeKind::Skeleton;
    scene.nodes[size_t(node)].translation = at;
    return node;
}

// Keeps the player's own order, so comparing the result checks the sorting of the joints as well
// as which ones exist.
std::vector<std::string> jointNames(const FBXUtils::FbxPlayer& player)
{
    std::vector<std::string> names;
    for (const AnimFramework::JOINT* joint : player.joints)
        names.push_back(joint->name);
    return names;
}

// A joint whose x follows the stack's frame: keys x = f at frames 0 and 60; the stack spans
// frames 10 to 58.
fbx::Scene slidingScene()
{
    fbx::Scene scene;
    const int hip = addJoint(scene, "hip", -1, {0, 0, 0});
    fbx::AnimCurveNode slide{"T", hip, "Lcl Translation", {}};
    slide.curves[0] = fbx::AnimCurve{0.0, {ticksAtFrame(0), ticksAtFrame(60)}, {0.0f, 60.0f}, {4, 4}};
    scene.stacks.push_back({"slide", ticksAtFrame(10), ticksAtFrame(58), {{"Base Layer", {slide}}}});
    // A second stack with no layers and a different length, 0 to 5, for the switch between stacks.
    scene.stacks.push_back({"other", 0, ticksAtFrame(5), {}});
    return scene;
}

// Player frames are relative to the start of the stack: the range 10 to 58 gives 58 - 10 = 48
// frames, and player frame 0 is scene frame 10.
TEST(FbxPlayer, FramesCountFromTheStackStartAndHoldOnlyAtItsEnd)
{
    FBXUtils::FbxPlayer player;
    ASSERT_TRUE(player.loadFromBuffer(bytesOf(slidingScene()))) << player.getLoadError();
    EXPECT_EQ(player.startFrame, 10);
    EXPECT_EQ(player.endFrame, 58);
    EXPECT_EQ(player.getFrameCount(), 48);
    EXPECT_EQ(player.isNativeScene, 0);
    // Each pair is a player frame and the scene frame it lands on, which is also the joint's x.
    // 2.5 gives 10 + 2.5 = 12.5, and 100 would give 110 but is held at the end, 58. -5 is not held
    // at the start: it gives 5, where the curve still has values because its first key is at frame
    // 0.
    for (const auto& [frame, x] : {std::pair{0.0f, 10.0f}, {2.5f, 12.5f}, {100.0f, 58.0f}, {-5.0f, 5.0f}}) {
        player.evaluateAtFrame(frame);
        EXPECT_NEAR(player.joints[0]->getPosition().x, x, 1e-4) << frame;
        EXPECT_FLOAT_EQ(player.currentFrame, x) << frame;
    }

    player.setAnimStack("other");
    EXPECT_EQ(player.getFrameCount(), 5);
    // An unknown name deselects the stack and sets the range to 0 to 0, while the joints stay
    // loaded.
    player.setAnimStack("missing");
    EXPECT_EQ(player.getSkeleton()->getCurrentAnimStackName(), "");
    EXPECT_EQ(player.startFrame, 0);
    EXPECT_EQ(player.endFrame, 0);
    EXPECT_EQ(jointNames(player), std::vector<std::string>{"hip"});
}

// The expected order is depth first: a joint, then its whole first branch, then its next child,
// then the next chain under the root. "underMesh" and "underCamera" are skeleton nodes themselves
// but hang below nodes that are not, so they are left out.
TEST(FbxPlayer, OnlySkeletonNodesReachedThroughSkeletonNodesAreJoints)
{
    fbx::Scene scene;
    const int hip = addJoint(scene, "hip", -1, {0, 10, 0});
    const int spine = addJoint(scene, "spine", hip, {0, 5, 0});
    addJoint(scene, "head", spine, {0, 4, 0});
    addJoint(scene, "leg", hip, {2, -8, 0});
    const int body = scene.addNode("body", -1);
    scene.nodes[size_t(body)].kind = fbx::NodeKind::Mesh;
    addJoint(scene, "underMesh", body, {1, 1, 1});
    const int camera = scene.addNode("camera", hip);
    addJoint(scene, "underCamera", camera, {1, 1, 1});
    // A second chain under the scene root.
    addJoint(scene, "prop", -1, {9, 0, 0});
    // Scaled: the joint's rotation stays a pure rotation.
    scene.nodes[size_t(spine)].scaling = {2, 2, 2};
    // Together with the scale this moves the head: its offset (0, 4) is doubled to (0, 8), turned
    // a quarter to (-8, 0) and added to the spine at (0, 15), giving (-8, 15).
    scene.nodes[size_t(spine)].rotation = {0, 0, 90};

    FBXUtils::FbxPlayer player;
    ASSERT_TRUE(player.loadFromBuffer(bytesOf(scene))) << player.getLoadError();
    EXPECT_EQ(jointNames(player), (std::vector<std::string>{"hip", "spine", "head", "leg", "prop"}));
    EXPECT_EQ(player.getSkeleton()->getRootName(), "hip");
    EXPECT_EQ(player.getRootJoint()->name, "hip");
    EXPECT_EQ(player.joints[2]->parent, player.joints[1]);
    EXPECT_EQ(player.joints[4]->parent, nullptr);
    // With null as the second argument the lookup returns null even though the player has joints.
    EXPECT_EQ(player.findJointById(0, nullptr), nullptr);
    // No stack: every frame is the nodes' own pose.
    EXPECT_EQ(player.getFrameCount(), 0);
    player.evaluateAtFrame(3.0f);
    const glm::vec3 head = player.joints[2]->getPosition();
    EXPECT_NEAR(head.x, -8.0f, 1e-5);
    EXPECT_NEAR(head.y, 15.0f, 1e-5);
    const glm::mat4 turn = player.joints[1]->worldRotation;
    // The first column is the joint's X axis, which the quarter turn points along Y. The next two
    // checks would fail if the scale of 2 or the translation leaked into the matrix.
    EXPECT_NEAR(turn[0][1], 1.0f, 1e-5);
    EXPECT_NEAR(glm::length(glm::vec3(turn[1])), 1.0f, 1e-5);
    EXPECT_EQ(turn[3], glm::vec4(0, 0, 0, 1));
    // The lowest x of the rest pose is the head's -8 and the highest the prop's 9, so the bounds
    // take in both chains.
    EXPECT_FLOAT_EQ(player.restBounds[0], -8.0f);
    EXPECT_FLOAT_EQ(player.restBounds[3], 9.0f);
}

TEST(FbxPlayer, AnUnreadableBufferLeavesAnEmptyPlayer)
{
    std::vector<uint8_t> cut = bytesOf(slidingScene());
    cut.resize(cut.size() / 2);
    // Three kinds of bad input: a valid file cut in half, no bytes at all, and 64 bytes without
    // the format's header.
    for (const std::vector<uint8_t>& bytes : {cut, std::vector<uint8_t>{}, std::vector<uint8_t>(64, 'x')}) {
        FBXUtils::FbxPlayer player;
        // Capturing has to start before the load, since the message is reported while loading.
        tvk::test::captureReports();
        EXPECT_FALSE(player.loadFromBuffer(bytes));
        EXPECT_NE(tvk::test::takeReports().find("Error! Skeleton::Skeleton() - Cannot load FBX Stream!"),
                  std::string::npos);
        EXPECT_FALSE(player.getLoadError().empty());
        EXPECT_TRUE(player.joints.empty());
        // A failed load leaves -1 at both ends, unlike the 0 to 0 of a loaded scene whose stack is
        // unknown.
        EXPECT_EQ(player.startFrame, -1);
        EXPECT_EQ(player.endFrame, -1);
        EXPECT_EQ(player.getFrameCount(), 0);
        // Posing with no joints has to be harmless; the test only needs the call to return.
        player.evaluateAtFrame(1.0f);
        EXPECT_TRUE(player.getSkeleton()->getAnimStackNames().empty());
    }
}

// What the scene writer wrote from a baked character plays back where the bones were.
TEST(FbxPlayer, PlaysTheScenesThisProgramWrites)
{
    capturetest::fkCharacter c;
    meshFKMotor* fk = c.addFK(c.arm);
    auto* angle = static_cast<bezierPathSplineInterpolator*>(fk->getInterpolator("angle"));
    // The interpolator was created with value 0 at time 0, so the arm turns from 0 to 90 degrees
    // over frames 0 to 10. The curve is rebuilt before bake samples it, and bake has to precede
    // the packets, which are made from the caches it fills.
    angle->setKey(10.0f, 90.0f);
    angle->rebuildCurve();
    c.bake();
    std::vector<meshBoneExportPacket> packets;
    packets.emplace_back(*c.entity.getBoneCacheManager(), *c.entity.getDisplacementCacheManager(),
                         *c.entity.getUVWarpCacheManager(), *c.entity.getOpacityCacheManager(), "lift", 0,
                         10);
    // The same packet twice yields two stacks with one name, and both have to be listed.
    packets.emplace_back(packets.front());
    const fbxMeshArrays arrays{c.entity.getIndexCount(), c.entity.getPointCount(),
                               reinterpret_cast<const int*>(c.entity.getIndices()), c.entity.getPoints(),
                               c.entity.getUVs()};
    fbxExportOptions options;
    // The scale is applied on export, so positions read back are compared with the baked ones
    // times 2, while angles are compared as they are.
    options.scale = 2.0f;
    const fbx::Scene written =
        buildFbxScene(packets, *c.entity.getRenderCompositions().front(), arrays, options);

    FBXUtils::FbxPlayer player;
    ASSERT_TRUE(player.loadFromBuffer(bytesOf(written))) << player.getLoadError();
    // A scene written by the exporter is recognised as native; the one built by hand in the first
    // test gives 0.
    EXPECT_EQ(player.isNativeScene, 1);
    EXPECT_EQ(jointNames(player), (std::vector<std::string>{"root", "arm"}));
    EXPECT_EQ(player.getSkeleton()->getAnimStackNames(), (std::vector<std::string>{"lift", "lift"}));
    EXPECT_EQ(player.getFrameCount(), 10);
    for (float frame : {0.0f, 4.0f, 7.5f}) {
        player.evaluateAtFrame(frame);
        // The expected place is mixed from the two baked frames around the time: 7.5 lies halfway
        // between frames 7 and 8. At a whole frame both are the same and the mix factor is 0.
        const glm::vec2 start = c.startAt(*c.arm, int(std::floor(frame))) * 2.0f;
        const glm::vec2 next = c.startAt(*c.arm, int(std::ceil(frame))) * 2.0f;
        const glm::vec3 at = player.joints[1]->getPosition();
        EXPECT_NEAR(at.x, glm::mix(start.x, next.x, frame - std::floor(frame)), 1e-3) << frame;
        EXPECT_NEAR(at.y, glm::mix(start.y, next.y, frame - std::floor(frame)), 1e-3) << frame;
        // Directions are compared at whole frames only, because angleAt takes an integer frame.
        if (frame == std::floor(frame)) {
            // The bone runs along its joint's own X axis, as the "CHILD" pose mode reads it.
            const glm::vec3 axis = glm::vec3(player.joints[1]->worldRotation[0]);
            const float expected = c.angleAt(*c.arm, int(frame)) * float(M_PI) / 180.0f;
            EXPECT_NEAR(std::atan2(axis.y, axis.x), expected, 1e-4) << frame;
        }
    }
}

// A deep chain loads and poses in one pass: each joint one unit along x from its parent,
// turned a quarter about z at every tenth joint.
TEST(FbxPlayer, ADeepChainLoadsAndPoses)
{
    constexpr int kDepth = 5000;
    fbx::Scene scene;
    int parent = -1;
    for (int i = 0; i < kDepth; ++i) {
        // The root sits at the origin, so joint i is reached in i unit steps.
        parent = addJoint(scene, "j" + std::to_string(i), parent, {parent < 0 ? 0 : 1, 0, 0});
        if (i % 10 == 9) scene.nodes[size_t(parent)].rotation = {0, 0, 90};
    }
    FBXUtils::FbxPlayer player;
    ASSERT_TRUE(player.loadFromBuffer(bytesOf(scene))) << player.getLoadError();
    ASSERT_EQ(player.joints.size(), size_t(kDepth));
    EXPECT_EQ(player.joints.back()->name, "j4999");
    // The last joint's parent stands right before it, so parents precede their children along the
    // chain.
    EXPECT_EQ(player.joints.back()->parent, player.joints[kDepth - 2]);
    player.evaluateAtFrame(1.0f);
    // Ten joints a side, four sides a turn: the walk comes back where it started every 40.
    for (int i : {0, 5, 10, 39, 40, kDepth - 1}) {
        const glm::dvec3 expected = [&] {
            glm::dvec3 at(0.0), step(1.0, 0.0, 0.0);
            // Joint 9 stands at (9, 0) and turns what hangs below it, so joint 10 is at (9, 1).
            // Joint 39 is at (-1, 0) and joint 40 at the origin again, which is why i % 40 steps
            // are enough; joint 4999 also has 39 left.
            for (int k = 1; k <= i % 40; ++k) {
                at += step;
                if (k % 10 == 9) step = glm::dvec3(-step.y, step.x, 0.0);
            }
            return at;
        }();
        const glm::vec3 got = player.joints[size_t(i)]->getPosition();
        EXPECT_NEAR(got.x, expected.x, 1e-3) << i;
        EXPECT_NEAR(got.y, expected.y, 1e-3) << i;
    }
}

// Ordering a chain of a hundred thousand joints (read in reverse) takes no stack per joint.
TEST(FbxPlayer, OrdersAHundredThousandJointChainWithoutRecursion)
{
    constexpr int kDepth = 100000;
    AnimFramework::Player player;
    // The joints are owned here, while the player and the parent and child links hold plain
    // pointers to them.
    std::vector<std::unique_ptr<AnimFramework::JOINT>> owned;
    for (int i = 0; i < kDepth; ++i) {
        owned.push_back(std::make_unique<AnimFramework::JOINT>());
        owned.back()->id = i;
        if (i > 0) {
            owned[size_t(i)]->parent = owned[size_t(i) - 1].get();
            owned[size_t(i) - 1]->children.push_back(owned.back().get());
        }
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        player.joints.push_back(it->get());
    // The list starts with the deepest joint and has to end up with the root first, so that each
    // id equals its index.
    player.sortJointList();
    ASSERT_EQ(player.joints.size(), size_t(kDepth));
    for (int i : {0, 1, kDepth / 2, kDepth - 1})
        EXPECT_EQ(player.joints[size_t(i)]->id, i);
}

// The frame count of a stack spanning most of the tick range stays within int.
TEST(FbxPlayer, AStackAsLongAsTheTickRangeCountsAtMostIntMaxFrames)
{
    fbx::Scene scene = slidingScene();
    // The two ends are 2^63 ticks apart, one more than int64_t can hold, so the length cannot be
    // found by subtracting ticks. Each end is limited to the int range when turned into frames,
    // and the count to INT_MAX, because INT_MAX - INT_MIN would overflow as well.
    scene.stacks.front().localStart = -(int64_t(1) << 62);
    scene.stacks.front().localStop = int64_t(1) << 62;
    FBXUtils::FbxPlayer player;
    ASSERT_TRUE(player.loadFromBuffer(bytesOf(scene))) << player.getLoadError();
    EXPECT_EQ(player.startFrame, INT_MIN);
    EXPECT_EQ(player.endFrame, INT_MAX);
    EXPECT_EQ(player.getFrameCount(), INT_MAX);
    player.evaluateAtFrame(0.0f);
    EXPECT_TRUE(std::isfinite(player.joints[0]->getPosition().x));
}

// A binary file of one top element "Hostile" holding the given value bytes.
std::vector<uint8_t> fileOfOneElement(uint32_t valueCount, const std::vector<uint8_t>& values)
{
    // An empty document is written just to borrow a valid file header.
    std::vector<uint8_t> bytes = fbx::writeBinary(fbx::Document{});
    bytes.resize(27);  // the magic and the version
    const std::string name = "Hostile";
    const auto put32 = [&](uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(&bytes[at], &v, 4);
    };
    // The element opens with the file offset of its end. Its own header takes 13 bytes, three
    // 32-bit fields and the length of the name, so 10 value bytes would give 27 + 13 + 7 + 10 =
    // 57. The size is read before put32 grows the buffer.
    put32(uint32_t(bytes.size() + 13 + name.size() + values.size()));
    put32(valueCount);
    put32(uint32_t(values.size()));
    bytes.push_back(uint8_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), values.begin(), values.end());
    bytes.resize(bytes.size() + 13, 0);  // the null record ending the top elements
    return bytes;
}

// Files whose values take few bytes on disk but many once held are refused before they are.
TEST(FbxPlayer, RefusesValuesThatWouldBeHeldInTooMuchMemory)
{
    // Seventeen million one-byte booleans, two bytes each in the file, a Property each read.
    constexpr uint32_t kValues = 17u << 20;
    // Two bytes per value, the type letter 'C' and a zero for false. 17 << 20 is 17825792 values,
    // just over the limit of 16777216.
    std::vector<uint8_t> values(size_t(kValues) * 2);
    for (size_t i = 0; i < values.size(); i += 2)
        values[i] = 'C';
    FBXUtils::FbxPlayer many;
    tvk::test::captureReports();
    EXPECT_FALSE(many.loadFromBuffer(fileOfOneElement(kValues, values)));
    EXPECT_NE(many.getLoadError().find("more than 16777216 values"), std::string::npos) << many.getLoadError();

    // A bool array of 200 million entries deflated to a few hundred kilobytes: 200 MB inflated,
    // 1.6 GB once each entry is held in eight bytes.
    constexpr uint32_t kEntries = 200000000;
    // Room for zlib's worst case on the 190 whole blocks of 1 MiB, plus a margin. Zeros pack far
    // smaller, so one output buffer serves the whole stream.
    std::vector<uint8_t> packed(compressBound(1 << 20) * (kEntries >> 20) + 4096);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    const std::vector<uint8_t> zeros(1 << 20, 0);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    for (uint32_t left = kEntries; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, uint32_t(zeros.size()));
        // Subtracted before the call to deflate, so that left is 0 on the last block, of 770560
        // bytes, and selects Z_FINISH.
        left -= n;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = n;
        ASSERT_NE(deflate(&z, left ? Z_NO_FLUSH : Z_FINISH), Z_STREAM_ERROR);
    }
    // The total is read while the stream is still open, before deflateEnd releases its state.
    const uint32_t stored = uint32_t(z.total_out);
    deflateEnd(&z);
    // An array value is its type letter, then the number of entries, 1 for deflated data, the
    // stored byte count and the data.
    std::vector<uint8_t> array{'b'};
    for (uint32_t v : {kEntries, 1u, stored})
        array.insert(array.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    array.insert(array.end(), packed.begin(), packed.begin() + stored);
    FBXUtils::FbxPlayer bools;
    // The element declares a single value here, so the limit on the number of values cannot catch
    // it; the size in memory has to.
    EXPECT_FALSE(bools.loadFromBuffer(fileOfOneElement(1, array)));
    EXPECT_NE(bools.getLoadError().find("MiB once read (200000000 values in one)"), std::string::npos)
        << bools.getLoadError();
    tvk::test::takeReports();
}

} // namespace
