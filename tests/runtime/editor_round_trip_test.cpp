// The whole road from the editor to a game: a character is meshed from an image, rigged with
// two bones and weighted, animated by keyed FK motors, baked, exported as a runtime character
// file and loaded by the runtime player, whose poses must be the editor's.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/image_file.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"

namespace {

constexpr int kImageW = 300;
constexpr int kImageH = 200;
constexpr int kLastFrame = 12;

// A body on the left and an arm on the right, on a transparent background.
unsigned bodyAndArm(int x, int y)
{
    const bool body = x >= 30 && x < 130 && y >= 50 && y < 150;
    const bool arm = x >= 170 && x < 280 && y >= 85 && y < 115;
    return body || arm ? 0xff3366ccu : 0u;
}

std::string writeImage(const std::string& path)
{
    std::vector<unsigned char> pixels(size_t(kImageW) * kImageH * 4);
    for (int y = 0; y < kImageH; ++y) {
        for (int x = 0; x < kImageW; ++x) {
            for (int k = 0; k < 4; ++k) {
                pixels[4 * (size_t(y) * kImageW + x) + k] = (unsigned char)(bodyAndArm(x, y) >> (8 * k));
            }
        }
    }
    EXPECT_TRUE(saveAppleImage(path, pixels.data(), kImageW, kImageH, false));
    return path;
}

bezierPathSplineInterpolator* keys(std::initializer_list<std::pair<float, float>> list)
{
    auto* curve = new bezierPathSplineInterpolator(list.begin()->first, list.begin()->second);
    for (auto it = list.begin() + 1; it != list.end(); ++it) {
        curve->addKey(it->first, it->second);
    }
    curve->rebuildCurve();
    return curve;
}

glm::vec4 pt(glm::vec2 p)
{
    return glm::vec4(p, 0.0f, 1.0f);
}

// The editor's side: the rig that owns its packages and bones, the posed rig built from it
// (sharing its bones), the clip's FK motors and the four caches the bake fills.
struct editorCharacter {
    struct ownedRig : meshBoneComposition {
        ~ownedRig() override
        {
            clearTriPackages(true);
            deleteRootBone();
        }
    };

    ownedRig rig;
    meshBoneRenderManager builder;
    std::unique_ptr<meshRenderBoneComposition> posed;
    meshBonesMotorManager motors;
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;

    // Meshes the image into its two regions, places the arm beside the body, lays a bone
    // through each, weights them and keys an FK motor on each bone.
    explicit editorCharacter(const std::filesystem::path& folder)
    {
        meshGrid grid(31, 21);
        grid.setTextureFolder(folder.string());
        grid.setTextureFilename("character.png");
        grid.loadImageSize(true);
        meshTriangleImageSelectCriteria(grid.getTextureFilename(true)).applyToGrid(grid);
        grid.rebuildGridEntities(true);
        EXPECT_EQ(grid.getGridEntities().size(), 2u);

        std::vector<std::unique_ptr<meshTriPackage>> packages;
        for (const meshGridEntity& region : grid.getGridEntities()) {
            packages.push_back(region.makeTriPackage(grid, true));
        }
        // The body is the blob further left in the image.
        auto leftOf = [](const std::unique_ptr<meshTriPackage>& a, const std::unique_ptr<meshTriPackage>& b) {
            return a->getTriUvs()[0].x < b->getTriUvs()[0].x;
        };
        std::sort(packages.begin(), packages.end(), leftOf);
        meshTriPackage* body = packages[0].release();
        meshTriPackage* arm = packages[1].release();
        body->setName("body");
        arm->setName("arm");
        body->computeFinalPts();
        arm->computeFinalPts();

        // The root runs across the body through its middle; the arm is moved to start at the
        // root's end, and its bone runs along it.
        const auto [bodyMin, bodyMax] = body->getBoundingBox();
        const auto [armMin, armMax] = arm->getBoundingBox();
        const float midY = 0.5f * (bodyMin.y + bodyMax.y);
        const glm::vec2 rootStart(bodyMin.x, midY);
        const glm::vec2 rootEnd(bodyMax.x, midY);
        arm->setTranslate(arm->getTranslate() +
                          glm::vec2(rootEnd.x - armMin.x, midY - 0.5f * (armMin.y + armMax.y)));
        arm->computeFinalPts();
        const glm::vec2 armEnd(arm->getBoundingBox().second.x, midY);

        auto* root = new meshBone("root", pt(rootStart), pt(rootEnd), glm::mat4(1.0f));
        root->setTagId(rig.nextBoneTagId());
        root->computeRestParentTransforms();
        auto* armBone = new meshBone("arm_bone", pt(rootEnd), pt(armEnd), root->getRestEndMat());
        armBone->setTagId(rig.nextBoneTagId());
        root->addChild(armBone);
        rig.setRootBone(root);
        rig.addTriPackage(body);
        rig.addTriPackage(arm);
        rig.fillMissingBoneWeights();

        // The body follows the root; the arm's first quarter is shared with the root, which
        // makes the skinning blend the two bones there.
        body->getBoneWeights("root").assign(body->getFinalTriPts().size(), 1.0f);
        const float shared = rootEnd.x + 0.25f * (armEnd.x - rootEnd.x);
        std::vector<float>& armRoot = arm->getBoneWeights("root");
        std::vector<float>& armOwn = arm->getBoneWeights("arm_bone");
        armRoot.clear();
        armOwn.clear();
        for (const glm::vec2& p : arm->getFinalTriPts()) {
            const bool blended = p.x < shared;
            armRoot.push_back(blended ? 0.4f : 0.0f);
            armOwn.push_back(blended ? 0.6f : 1.0f);
        }

        builder.addRender(&rig);
        std::vector<meshRenderBoneComposition*> built;
        builder.buildRenderCompositions(built, false);
        posed.reset(built.at(0));

        root->resetToRest();
        root->computeParentTransforms();
        addFK(root, "motor_1", keys({{0, 0}, {6, 25}, {12, -10}}), keys({{0, 0}, {12, 3}}));
        addFK(armBone, "motor_2", keys({{0, 0}, {4, 70}, {12, -40}}), keys({{0, 0}}));
    }

    void addFK(meshBone* bone, const std::string& name, basicInterpolator* angle, basicInterpolator* posX)
    {
        auto* motor = new meshFKMotor();
        motor->setName(name);
        motor->setBoneChain({bone});
        motor->setInterpolator("angle", angle);
        motor->setInterpolator("scale", keys({{0, 1}}));
        motor->setInterpolator("posX", posX);
        motor->setInterpolator("posY", keys({{0, 0}}));
        motor->setupMotor();
        motors.addMotor(motor);
    }

    void bake()
    {
        meshBoneUtil::computeAnimationCaches(0, kLastFrame, &boneCache, &motors, &displacementCache,
                                             &uvWarpCache, &opacityCache, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, posed->getRootBone(), posed->getBonesMap(),
                                             posed->getRegionsMap());
    }

    // The editor's skinned points at a frame, from its motors run afresh from the clip's start.
    std::vector<float> skinnedAtFrame(int frame)
    {
        meshBone* root = posed->getRootBone();
        root->resetToRest();
        root->computeParentTransforms();
        motors.setStartTime(0.0f);
        motors.setTime(0.0f);
        motors.setTimeStep(1.0f / 24.0f);
        for (int f = 0; f <= frame; ++f) {
            motors.runStep();
        }
        return skin();
    }

    // The editor's skinned points at a time of its baked clip, as its playback shows them.
    std::vector<float> skinnedFromCache(float time)
    {
        boneCache.applyAtTime(posed->getBonesMap(), time);
        return skin();
    }

    std::vector<float> skin()
    {
        posed->updateAllTransforms(true);
        std::vector<float> out(3 * size_t(builder.getNumPts()));
        for (meshRenderRegion* region : posed->getRegions()) {
            region->poseFinalPts(out.data() + 3 * size_t(region->getStartPtIndex()), posed->getBonesMap());
        }
        return out;
    }
};

// Largest distance in x and y between matching points of two arrays of 3 floats a point.
float largestGap(const float* a, const std::vector<float>& b)
{
    float gap = 0.0f;
    for (size_t i = 0; i + 2 < b.size(); i += 3) {
        gap = std::max({gap, std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1])});
    }
    return gap;
}

class EditorToPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("tvk_round_trip_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        writeImage((folder / "character.png").string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

} // namespace

TEST_F(EditorToPlayer, PlayerPosesTheExportedClipAsTheEditorSkinsIt)
{
    editorCharacter editor(folder);
    ASSERT_EQ(editor.posed->getRegions().size(), 2u);
    const int numPts = editor.builder.getNumPts();
    ASSERT_GT(numPts, 20);
    editor.bake();
    ASSERT_TRUE(editor.boneCache.isAllReady());

    std::vector<meshBoneExportPacket> packets;
    packets.emplace_back(editor.boneCache, editor.displacementCache, editor.uvWarpCache, editor.opacityCache,
                         "wave", 0, kLastFrame);
    const std::string path = (folder / "character_data.json").string();
    ASSERT_TRUE(writeRuntimeJSON(packets, *editor.posed, editor.builder.getNumIndices(), numPts,
                                 reinterpret_cast<const int*>(editor.builder.getIndices().get()),
                                 editor.builder.getPoints().get(), 1.0f, editor.builder.getUvs().get(), path,
                                 true, {}, anchorPointHolder(), false, 1));

    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData(path, data));
    auto character = std::make_shared<TarvickModule::Tarvick>(data);
    TarvickModule::TarvickManager player(character);
    for (const std::string& name : character->GetAnimationNames()) {
        player.MakeAnimation(data, name);
    }
    ASSERT_EQ(character->GetPointCount(), numPts);
    ASSERT_NE(player.GetAnimation("wave"), nullptr);
    player.SetActiveAnimationName("wave");
    player.SetIsPlaying(true);

    const std::vector<float> rest = editor.skinnedAtFrame(0);
    float largestMove = 0.0f;
    // The way the exporters replay a clip: set the frame, step by nothing, read the points.
    for (int frame : {0, 3, 4, 7, 10, kLastFrame}) {
        const std::vector<float> expected = editor.skinnedAtFrame(frame);
        player.SetRunTime(float(frame));
        player.Update(0.0f);
        EXPECT_LE(largestGap(character->GetRenderPts(), expected), 1e-4f) << "frame " << frame;
        largestMove = std::max(largestMove, largestGap(rest.data(), expected));
    }
    // Between frames the player and the editor's playback both blend the baked bones.
    for (float time : {2.5f, 8.25f}) {
        std::vector<float> posedPts(3 * size_t(numPts));
        ASSERT_TRUE(player.PoseTarvick("wave", posedPts.data(), time));
        EXPECT_LE(largestGap(posedPts.data(), editor.skinnedFromCache(time)), 1e-4f) << "time " << time;
    }
    // The clip really moves the character, so equal points are not two rest poses.
    EXPECT_GT(largestMove, 1.0f);

    // The texture coordinates and triangles arrive as the editor built them.
    EXPECT_TRUE(std::equal(character->GetGlobalUvs(), character->GetGlobalUvs() + 2 * numPts,
                           editor.builder.getUvs().get()));
    EXPECT_TRUE(std::equal(character->GetGlobalIndices(),
                           character->GetGlobalIndices() + character->GetIndexCount(),
                           editor.builder.getIndices().get()));
}
