/*
 * Builds a small skinned character in memory, poses it frame by frame and exports it as runtime
 * JSON that tests can read back. The constructor makes the bones and regions, then bake() moves
 * those shared objects through a frame range and stores each pose in four caches. packet() pairs
 * the caches with a clip name and a range, and write() sends such packets out with the mesh
 * arrays. A test fixture beside it supplies a folder for the files and helpers to read, write and
 * parse them, so the usual path is bake, packet, write, parse.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "support/file_bytes.h"

namespace runtimetest {

// The w of 1 makes this a position, so a matrix's translation applies to it.
inline glm::vec4 pt(float x, float y)
{
    return glm::vec4(x, y, 0.0f, 1.0f);
}

// A small character baked over frames 0 to 12: bones root -> (arm -> hand, leg); region
// "body" (4 points, 2 triangles, tag 0, dual quaternions, local displacements) and region
// "arm" (3 points, the triangle 4, 5, 6, tag 3, matrices, post displacements on even frames,
// a UV warp whose scale is (0.5, 0) at frame 3). Values are multiples of 1/8, exact at four
// decimals.
struct bakedCharacter {
    // Three floats a point here and two a point in uvs, so 21 and 14 values both describe 7
    // points. The constructor hands raw pointers into these buffers to the regions, which works
    // because member initialisers run before the constructor body.
    std::vector<float> points{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 4, 0, 0, 5, 0, 0, 5, 1, 0};
    std::vector<float> uvs{0, 0, 0.25f, 0, 0.25f, 0.25f, 0, 0.25f, 0.5f, 0.5f, 0.75f, 0.5f, 0.75f, 0.75f};
    std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6};

    meshBone* root = nullptr;
    meshBone* arm = nullptr;
    meshBone* hand = nullptr;
    meshBone* leg = nullptr;
    meshRenderRegion* body = nullptr;
    meshRenderRegion* armRegion = nullptr;
    meshRenderBoneComposition composition;

    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvCache;
    meshOpacityCacheManager opacityCache;

    anchorPointHolder anchors;
    std::map<std::string, std::vector<uvSwapItem>> swapItems;

    bakedCharacter()
    {
        root = new meshBone("root", pt(0, 0), pt(2, 0), glm::mat4(1.0f));
        // Children are built from their parent's rest end matrix, so the root's transforms are
        // computed before the first addBone() call.
        root->computeRestParentTransforms();
        arm = addBone(root, "arm", pt(2, 0), pt(4, 0), 1);
        hand = addBone(arm, "hand", pt(4, 0), pt(5, 0), 2);
        leg = addBone(root, "leg", pt(0, 0), pt(0, -2), 4);
        composition.setRootBone(root);
        composition.initBoneMap();

        // Both ranges include their last element: points 0 to 3 and index entries 0 to 5, which is
        // two triangles. The other region continues at point 4 and entry 6.
        body = new meshRenderRegion(indices.data(), points.data(), uvs.data(), 0, 3, 0, 5);
        body->setName("body");
        body->setTagId(0);
        // One weight for each of the region's points, in point order. The bones' weights add up to
        // 1 at every point: points 2 and 3 are split 0.5 and 0.5 between root and leg.
        body->getWeights() = {{"root", {1, 1, 0.5f, 0.5f}}, {"leg", {0, 0, 0.5f, 0.5f}}};
        armRegion = new meshRenderRegion(indices.data(), points.data(), uvs.data(), 4, 6, 6, 8);
        armRegion->setName("arm");
        armRegion->setTagId(3);
        armRegion->setUseDq(false);
        armRegion->getWeights() = {{"arm", {1, 1, 1}}};
        composition.addRegion(body);
        composition.addRegion(armRegion);
        composition.initRegionsMap();

        anchors.setAnchor("walk", {1.5f, -2.25f});
        // Inserted out of alphabetical order, but std::map iterates by key, so "alpha" comes
        // before "zeta" whatever the order here.
        swapItems["zeta"] = {uvSwapItem{{0.125f, 0.25f}, {0.5f, 0.625f}, {1, 2}, 7}};
        swapItems["alpha"] = {uvSwapItem{{0, 0}, {0, 0}, {0.5f, 0.5f}, 1},
                              uvSwapItem{{1, 1}, {2, 2}, {3, 3}, 2}};

        // Runs last because it poses the bones and regions made above and reads them through the
        // composition's maps.
        bake(0, 12, 0.0f);
    }

    ~bakedCharacter()
    {
        root->deleteChildren();
        delete root;
    }

    // A copy would hold the same root pointer, and both destructors would then delete one bone
    // tree.
    bakedCharacter(const bakedCharacter&) = delete;
    bakedCharacter& operator=(const bakedCharacter&) = delete;

    // The parent must already be in the tree under root, since the new bone takes its rest end
    // matrix. Transforms are recomputed from the root after each link, so the next bone can be
    // hung on this one straight away.
    meshBone* addBone(meshBone* parent, const char* name, glm::vec4 start, glm::vec4 end, int32_t id)
    {
        auto* bone = new meshBone(name, start, end, parent->getRestEndMat());
        bone->setTagId(id);
        parent->addChild(bone);
        root->computeRestParentTransforms();
        return bone;
    }

    // Where a bone's start point sits at a frame (its end point is 1 further along y).
    static glm::vec2 boneStart(int index, int32_t frame, float shift)
    {
        // For index 1 at frame 4 with no shift this gives (0.5 * 4 + 1, 0.25 * 4) = (3, 1), so the
        // end point is (3, 2).
        return {0.5f * float(frame) + float(index) + shift, 0.25f * float(frame)};
    }
    static glm::vec2 localDisplacement(int point, int32_t frame) { return {0.125f * frame, -0.25f * point}; }
    // Falls by 5 a frame, from 100 at frame 0 to 40 at frame 12.
    static float bodyOpacity(int32_t frame) { return 100.0f - 5.0f * float(frame); }

    // Poses every frame of the range from the frame number (bones shifted by shift) and
    // stores it in the four caches.
    void bake(int32_t start, int32_t end, float shift)
    {
        // The ranges are set on all four caches before the loop stores any frame. A later call
        // with another range or shift sets them up again from the same bones and regions.
        boneCache.initFrameRange(start, end);
        displacementCache.initFrameRange(start, end);
        uvCache.initFrameRange(start, end);
        opacityCache.initFrameRange(start, end);
        const std::vector<meshBone*> bones = root->getAllChildren();
        for (int32_t frame = start; frame <= end; ++frame) {
            for (size_t b = 0; b < bones.size(); ++b) {
                // The index is the bone's place in the getAllChildren() list, so a change in that
                // order changes which bone gets which position.
                const glm::vec2 s = boneStart(int(b), frame, shift);
                bones[b]->setWorldStartPt(pt(s.x, s.y));
                bones[b]->setWorldEndPt(pt(s.x, s.y + 1));
            }
            body->setUseLocalDisplacements(true);
            for (int p = 0; p < 4; ++p) {
                body->getLocalDisplacements()[p] = localDisplacement(p, frame);
            }
            // On odd frames only the flag changes. The list keeps what the last even frame put
            // there, so the flag alone tells whether the displacements count.
            armRegion->setUsePostDisplacements(frame % 2 == 0);
            if (frame % 2 == 0) {
                armRegion->getPostDisplacements() = {{1, 0}, {0, 1}, {1, 1}};
            }
            armRegion->setUseUvWarp(true);
            armRegion->setUvWarpLocalOffset({0.125f * frame, 0});
            armRegion->setUvWarpGlobalOffset({0, 0.25f});
            armRegion->setUvWarpScale(frame == 3 ? glm::vec2(0.5f, 0) : glm::vec2(0.5f, 0.25f));
            body->setOpacity(bodyOpacity(frame));
            armRegion->setOpacity(50);

            // Storing comes after all the posing, because the same bones and regions are
            // overwritten on the next pass.
            boneCache.storeFrame(frame, composition.getBonesMap());
            displacementCache.storeFrame(frame, composition.getRegionsMap());
            uvCache.storeFrame(frame, composition.getRegionsMap());
            opacityCache.storeFrame(frame, composition.getRegionsMap());
        }
    }

    meshBoneExportPacket packet(const std::string& clip, int32_t start, int32_t end) const
    {
        return meshBoneExportPacket(boneCache, displacementCache, uvCache, opacityCache, clip, start, end);
    }

    // The two flags are passed on in a different order from this parameter list: fullPrecision
    // goes before the swap items and flipWinding after the anchors. Both are bool, so swapping
    // them would still compile.
    bool write(std::vector<meshBoneExportPacket>& packets, const std::string& path, float scale = 1.0f,
               int gapStep = 1, bool flipWinding = false, bool fullPrecision = false)
    {
        // The counts are 9 index entries, not triangles, and 21 / 3 = 7 points. Reading the
        // uint32_t indices as int is allowed, as the types differ only in sign and the values are
        // small.
        return writeRuntimeJSON(packets, composition, int(indices.size()), int(points.size() / 3),
                                reinterpret_cast<const int*>(indices.data()), points.data(), scale,
                                uvs.data(), path, fullPrecision, swapItems, anchors, flipWinding, gapStep);
    }
};

// A folder of its own per test, removed afterwards.
class scratchFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the test name keeps tests apart. The suite
        // name is not part of it, so equally named tests in two suites share a path and rely on
        // TearDown() emptying it between them.
        dir = std::filesystem::temp_directory_path() /
              ("tvk_runtime_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    static std::string slurp(const std::string& file) { return tvk::test::fileBytes(file); }
    static void spit(const std::string& file, const std::string& text)
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(writeStringToFile(file, text));
    }
    static rapidjson::Document parse(const std::string& file)
    {
        rapidjson::Document doc;
        // Parse() copies the strings it keeps, so the document stays valid after the temporary
        // text is gone.
        doc.Parse(slurp(file).c_str());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a document.
        EXPECT_FALSE(doc.HasParseError()) << file;
        return doc;
    }

    std::filesystem::path dir;
};

} // namespace runtimetest
