#pragma once

// The editor's side of the road from the editor to a game: a character meshed from an image,
// rigged, weighted and animated by motors, baked and exported as a runtime character file,
// then loaded by the runtime player, whose poses the tests hold against the editor's.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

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
#include "motors/bone/bone_rig_fixture.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/runtime_fixture.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"

namespace editortest {

constexpr int kImageW = 300;
constexpr int kImageH = 200;
constexpr int kLastFrame = 12;

// A body on the left and an arm on the right, on a transparent background.
inline unsigned bodyAndArm(int x, int y)
{
    const bool body = x >= 30 && x < 130 && y >= 50 && y < 150;
    const bool arm = x >= 170 && x < 280 && y >= 85 && y < 115;
    return body || arm ? 0xff3366ccu : 0u;
}

// Writes the picture that paint colours pixel by pixel (0 is transparent).
inline std::string writeImage(const std::string& path, unsigned (*paint)(int, int) = bodyAndArm)
{
    std::vector<unsigned char> pixels(size_t(kImageW) * kImageH * 4);
    for (int y = 0; y < kImageH; ++y) {
        for (int x = 0; x < kImageW; ++x) {
            for (int k = 0; k < 4; ++k) {
                pixels[4 * (size_t(y) * kImageW + x) + k] = (unsigned char)(paint(x, y) >> (8 * k));
            }
        }
    }
    EXPECT_TRUE(saveAppleImage(path, pixels.data(), kImageW, kImageH, false));
    return path;
}

using bonerig::keys;

inline glm::vec4 pt(glm::vec2 p)
{
    return glm::vec4(p, 0.0f, 1.0f);
}

// The picture "character.png" of the folder meshed into its regions, of which it must have count.
inline std::vector<std::unique_ptr<meshTriPackage>> meshImage(const std::filesystem::path& folder, size_t count)
{
    meshGrid grid(31, 21);
    grid.setTextureFolder(folder.string());
    grid.setTextureFilename("character.png");
    grid.loadImageSize(true);
    meshTriangleImageSelectCriteria(grid.getTextureFilename(true)).applyToGrid(grid);
    grid.rebuildGridEntities(true);
    EXPECT_EQ(grid.getGridEntities().size(), count);

    std::vector<std::unique_ptr<meshTriPackage>> packages;
    for (const meshGridEntity& region : grid.getGridEntities()) {
        packages.push_back(region.makeTriPackage(grid, true));
    }
    return packages;
}

// The editor's side: the rig that owns its packages and bones, the posed rig built from it
// (sharing its bones), the clip's motors and the four caches the bake fills.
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
    meshBone* root = nullptr;
    // "arm_bone", then "arm_bone_2", "arm_bone_3", … each the child of the one before.
    std::vector<meshBone*> arm;

    // Meshes the image into its two regions, places the arm beside the body, lays a bone
    // through the body and a chain of armBones equal bones along the arm, and weights them:
    // where the arm meets the body its points are weighted sharedRootWeight to the root and
    // the rest to the arm bone over them.
    explicit editorCharacter(const std::filesystem::path& folder, int armBones = 1, float sharedRootWeight = 0.4f)
    {
        std::vector<std::unique_ptr<meshTriPackage>> packages = meshImage(folder, 2);
        // The body is the blob further left in the image.
        auto leftOf = [](const std::unique_ptr<meshTriPackage>& a, const std::unique_ptr<meshTriPackage>& b) {
            return a->getTriUvs()[0].x < b->getTriUvs()[0].x;
        };
        std::sort(packages.begin(), packages.end(), leftOf);
        meshTriPackage* body = packages[0].release();
        meshTriPackage* armRegion = packages[1].release();
        body->setName("body");
        armRegion->setName("arm");
        body->computeFinalPts();
        armRegion->computeFinalPts();

        // The root runs across the body through its middle; the arm is moved to start at the
        // root's end, and its bones run along it.
        const auto [bodyMin, bodyMax] = body->getBoundingBox();
        const auto [armMin, armMax] = armRegion->getBoundingBox();
        const float midY = 0.5f * (bodyMin.y + bodyMax.y);
        const glm::vec2 rootStart(bodyMin.x, midY);
        const glm::vec2 rootEnd(bodyMax.x, midY);
        armRegion->setTranslate(armRegion->getTranslate() +
                                glm::vec2(rootEnd.x - armMin.x, midY - 0.5f * (armMin.y + armMax.y)));
        armRegion->computeFinalPts();
        armEnd = glm::vec2(armRegion->getBoundingBox().second.x, midY);

        root = new meshBone("root", pt(rootStart), pt(rootEnd), glm::mat4(1.0f));
        root->setTagId(rig.nextBoneTagId());
        root->computeRestParentTransforms();
        const float step = (armEnd.x - rootEnd.x) / float(armBones);
        meshBone* parent = root;
        for (int i = 0; i < armBones; ++i) {
            const std::string name = i == 0 ? "arm_bone" : "arm_bone_" + std::to_string(i + 1);
            const glm::vec2 start(rootEnd.x + step * float(i), midY);
            auto* bone =
                new meshBone(name, pt(start), pt(start + glm::vec2(step, 0.0f)), parent->getRestEndMat());
            bone->setTagId(rig.nextBoneTagId());
            parent->addChild(bone);
            bone->computeRestParentTransforms();
            arm.push_back(bone);
            parent = bone;
        }
        rig.setRootBone(root);
        rig.addTriPackage(body);
        rig.addTriPackage(armRegion);
        rig.fillMissingBoneWeights();

        // The body follows the root; the arm's first quarter bone length is shared with the
        // root, which makes the skinning blend the two bones there; further out each point
        // follows the arm bone over it.
        body->getBoneWeights("root").assign(body->getFinalTriPts().size(), 1.0f);
        const float shared = rootEnd.x + 0.25f * step;
        std::vector<float>& armRoot = armRegion->getBoneWeights("root");
        armRoot.clear();
        for (meshBone* bone : arm) {
            armRegion->getBoneWeights(bone->getName()).clear();
        }
        for (const glm::vec2& p : armRegion->getFinalTriPts()) {
            const bool blended = p.x < shared;
            armRoot.push_back(blended ? sharedRootWeight : 0.0f);
            const int over = std::clamp(int((p.x - rootEnd.x) / step), 0, armBones - 1);
            for (int i = 0; i < armBones; ++i) {
                armRegion->getBoneWeights(arm[i]->getName())
                    .push_back(i != over ? 0.0f
                               : blended ? 1.0f - sharedRootWeight
                                         : 1.0f);
            }
        }

        buildPosed();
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

    void bake(meshDeformMotorManager* deformMotors = nullptr)
    {
        meshBoneUtil::computeAnimationCaches(0, kLastFrame, &boneCache, &motors, &displacementCache,
                                             &uvWarpCache, &opacityCache, deformMotors, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, posed->getRootBone(), posed->getBonesMap(),
                                             posed->getRegionsMap());
    }

    // The editor's skinned points at a frame, from its motors run afresh from the clip's start.
    std::vector<float> skinnedAtFrame(int frame)
    {
        meshBone* top = posed->getRootBone();
        top->resetToRest();
        top->computeParentTransforms();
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

    // The same with the baked displacements of the regions at that time.
    std::vector<float> drawnFromCache(float time)
    {
        boneCache.applyAtTime(posed->getBonesMap(), time);
        displacementCache.applyAtTime(posed->getRegionsMap(), time);
        return skin();
    }

    // The posed points as the bones alone place them, leaving the regions' displacements as
    // they were.
    std::vector<float> skinWithoutDisplacements()
    {
        std::vector<std::pair<bool, bool>> flags;
        for (meshRenderRegion* region : posed->getRegions()) {
            flags.emplace_back(region->getUseLocalDisplacements(), region->getUsePostDisplacements());
            region->setUseLocalDisplacements(false);
            region->setUsePostDisplacements(false);
        }
        std::vector<float> out = skin();
        for (size_t k = 0; k < flags.size(); ++k) {
            posed->getRegions()[k]->setUseLocalDisplacements(flags[k].first);
            posed->getRegions()[k]->setUsePostDisplacements(flags[k].second);
        }
        return out;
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

    // Where the arm ends at rest.
    glm::vec2 armEnd{0.0f};

protected:
    // For characters that build their rig their own way, then call buildPosed.
    editorCharacter() = default;

    // The posed rig made from the finished rig, at rest.
    void buildPosed()
    {
        builder.addRender(&rig);
        std::vector<meshRenderBoneComposition*> built;
        builder.buildRenderCompositions(built, false);
        posed.reset(built.at(0));

        root->resetToRest();
        root->computeParentTransforms();
    }
};

// The baked clip exported under a name and loaded back by the runtime player, which plays it.
struct playerCharacter {
    TarvickJSONData data;
    std::shared_ptr<TarvickModule::Tarvick> character;
    std::unique_ptr<TarvickModule::TarvickManager> player;

    playerCharacter(editorCharacter& editor, const std::filesystem::path& folder, const std::string& clip)
    {
        std::vector<meshBoneExportPacket> packets;
        packets.emplace_back(editor.boneCache, editor.displacementCache, editor.uvWarpCache,
                             editor.opacityCache, clip, 0, kLastFrame);
        const std::string path = (folder / "character_data.json").string();
        EXPECT_TRUE(writeRuntimeJSON(
            packets, *editor.posed, editor.builder.getNumIndices(), editor.builder.getNumPts(),
            reinterpret_cast<const int*>(editor.builder.getIndices().get()), editor.builder.getPoints().get(),
            1.0f, editor.builder.getUvs().get(), path, true, {}, anchorPointHolder(), false, 1));
        EXPECT_TRUE(LoadTarvickJSONData(path, data));
        character = std::make_shared<TarvickModule::Tarvick>(data);
        player = std::make_unique<TarvickModule::TarvickManager>(character);
        for (const std::string& name : character->GetAnimationNames()) {
            player->MakeAnimation(data, name);
        }
        player->SetActiveAnimationName(clip);
        player->SetIsPlaying(true);
    }

    // The way the exporters replay a clip: set the frame, step by nothing, read the points.
    const float* pointsAtFrame(int frame)
    {
        player->SetRunTime(float(frame));
        player->Update(0.0f);
        return character->GetRenderPts();
    }
};

// Largest distance in x and y between matching points of two arrays of 3 floats a point.
inline float largestGap(const float* a, const std::vector<float>& b)
{
    float gap = 0.0f;
    for (size_t i = 0; i + 2 < b.size(); i += 3) {
        gap = std::max({gap, std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1])});
    }
    return gap;
}

// A folder of its own for each test, holding the character's image.
class editorToPlayerTest : public runtimetest::scratchFolderTest {
protected:
    void SetUp() override
    {
        scratchFolderTest::SetUp();
        writeImage(path("character.png"));
    }
};

} // namespace editortest
