/*
 * Checks that an export packet holds its own copy of the bake. One packet is taken, the live
 * caches are rebaked over another range with other values, and the packet list is made to grow.
 * The first packet must then still give the old values, and the second the new ones.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_fixture.h"

using runtimetest::bakedCharacter;

namespace {

TEST(MeshBoneExportPacket, KeepsItsBakeWhenTheLiveCachesAreRebakedAndWhenCopied)
{
    bakedCharacter character;
    std::vector<meshBoneExportPacket> packets;
    packets.push_back(character.packet("walk", 2, 8));

    // Rebake the live caches over another range with other values.
    character.bake(20, 30, 100.0f);
    // Growing the vector copies the first packet.
    packets.push_back(character.packet("run", 20, 30));
    // Asking for more than the capacity forces a reallocation, whatever room the vector had.
    packets.reserve(packets.capacity() + 8);

    meshBoneExportPacket& walk = packets[0];
    EXPECT_EQ(walk.getClipName(), "walk");
    EXPECT_EQ(walk.getStartFrame(), 2);
    EXPECT_EQ(walk.getEndFrame(), 8);
    // The packet's clip is 2 to 8, but its caches keep their whole range, 0 to 12, or 13 frames.
    EXPECT_EQ(walk.getBoneCache().getStartTime(), 0);
    EXPECT_EQ(walk.getBoneCache().getEndTime(), 12);
    EXPECT_EQ(walk.getOpacityCache().getFrameCaches().size(), 13u);

    const glm::vec2 expected = bakedCharacter::boneStart(1, 5, 0.0f);
    EXPECT_EQ(glm::vec2(walk.getBoneCache().interpolateBoneAtTime("arm", 5.0f).first), expected);
    std::vector<glm::vec2> local, post;
    walk.getDisplacementCache().getDisplacementsAtTime("body", local, post, 5.0f);
    ASSERT_EQ(local.size(), 4u);
    EXPECT_EQ(local[3], bakedCharacter::localDisplacement(3, 5));
    float opacity = 0.0f;
    walk.getOpacityCache().getOpacityAtTime(character.body, opacity, 5.0f);
    EXPECT_EQ(opacity, bakedCharacter::bodyOpacity(5));
    EXPECT_TRUE(walk.getUVWarpCache().isFrameReady(5));

    // The last argument is the offset given to the second bake, 100 instead of 0.
    const glm::vec2 rebaked = bakedCharacter::boneStart(1, 25, 100.0f);
    EXPECT_EQ(glm::vec2(packets[1].getBoneCache().interpolateBoneAtTime("arm", 25.0f).first), rebaked);
    EXPECT_EQ(glm::vec2(character.boneCache.interpolateBoneAtTime("arm", 25.0f).first), rebaked);
}

} // namespace
