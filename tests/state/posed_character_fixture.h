#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/editor_rig_fixture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/animation_cache_bake.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/keyed_curve.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "state/posed_character_mesh.h"

namespace posedtest {

inline glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.0f, 1.0f); }

// The mesh's posed points, three floats each.
inline std::vector<float> pointsOf(const posedCharacterMesh& mesh)
{
    return std::vector<float>(mesh.getPosedPoints(), mesh.getPosedPoints() + 3 * mesh.getPointCount());
}

// Where a rest point of a region weighted fully to one bone goes at time t: carried rigidly
// from the bone's rest line to its line in the bone cache.
inline glm::vec2 carried(const meshBone& bone, meshBoneCacheManager& cache, float t, glm::vec2 p)
{
    const auto [start, end] = cache.interpolateBoneAtTime(bone.getName(), t);
    const glm::vec2 restStart(bone.getWorldRestStartPt()), restEnd(bone.getWorldRestEndPt());
    const float turn = std::atan2(end.y - start.y, end.x - start.x) -
                       std::atan2(restEnd.y - restStart.y, restEnd.x - restStart.x);
    const glm::vec2 d = p - restStart;
    return glm::vec2(start) + glm::vec2(d.x * std::cos(turn) - d.y * std::sin(turn),
                                        d.x * std::sin(turn) + d.y * std::cos(turn));
}

// One quad region: corners bottom-left, bottom-right, top-right, top-left (counter-clockwise),
// its texture rectangle given in the picture's upright coordinates.
struct quadRegion {
    const char* name;
    int tagId;
    glm::vec2 min, max;
    glm::vec2 uvMin, uvMax;
};

// A character of two overlapping regions over a two-bone rig, as the project holds it: region
// "body" (tag 1) weighted to bone "root" from (-14, 0) to (4, 0); region "arm" (tag 2) weighted
// to bone "arm" from (4, 0) to (20, 0), lying over the body's right part. The body takes the
// left half of the picture, the arm the right half.
struct twoRegionCharacter {
    static constexpr quadRegion kBody{"body", 1, {-14, -10}, {6, 10}, {0.02f, 0.02f}, {0.48f, 0.98f}};
    static constexpr quadRegion kArm{"arm", 2, {0, -4}, {22, 4}, {0.52f, 0.02f}, {0.98f, 0.98f}};

    twoRegionCharacter()
    {
        root = new meshBone("root", pt(-14, 0), pt(4, 0), glm::mat4(1.0f));
        rig.setRootBone(root);
        root->computeRestParentTransforms();
        arm = new meshBone("arm", pt(4, 0), pt(20, 0), root->getRestEndMat());
        arm->setTagId(1);
        root->addChild(arm);
        root->computeRestParentTransforms();
        for (const auto& [quad, bone] : {std::pair(kBody, "root"), std::pair(kArm, "arm")}) {
            meshTriPackage* package = makePackage(quad, bone);
            rig.addTriPackage(package);
            // Adding numbers the package; the tests name regions by these ids.
            package->setTagId(quad.tagId);
        }
        renderManager.addRender(&rig);
    }

    static meshTriPackage* makePackage(const quadRegion& quad, const std::string& bone)
    {
        const std::vector<glm::vec2> corners{
            quad.min, {quad.max.x, quad.min.y}, quad.max, {quad.min.x, quad.max.y}};
        auto* package = new meshTriPackage(quad.name, corners, {0, 1, 2, 0, 2, 3}, glm::vec2(1.0f), false);
        package->getTriUvs() = {quad.uvMin, {quad.uvMax.x, quad.uvMin.y}, quad.uvMax, {quad.uvMin.x, quad.uvMax.y}};
        package->getWeightMap()[bone] = std::vector<float>(4, 1.0f);
        return package;
    }

    // Bound as the canvas binds its character: v flipped, as the picture is stored.
    void bind(posedCharacterMesh& entity) { entity.initFromRenderManager(&renderManager, false, 1); }

    // The clip: the arm turns 9 degrees a frame from frame 0 to 10; its opacity is keyed 100
    // at frame 0 and 50 at frame 10; the arm is drawn over the body until frame 5, under it
    // from then on.
    void animate(posedCharacterMesh& entity)
    {
        auto* fk = new meshFKMotor();
        fk->setName("turn");
        fk->setBoneChain({arm});
        fk->setInterpolator("angle", bonetest::keyedCurve(bonetest::ramp(kLastFrame + 1, 9.0f)));
        fk->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
        fk->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
        bonesMotors.addMotor(fk);

        meshRenderBoneComposition& composition = *entity.getRenderCompositions().front();
        meshOpacityMotor* fade = opacityMotors.addMotorForRegion(entity.findRegionByName("arm"));
        auto* opacity = static_cast<bezierPathSplineInterpolator*>(fade->getInterpolator("opacity"));
        opacity->setKey(0.0f, 100.0f);
        opacity->setKey(float(kLastFrame), 50.0f);
        opacity->rebuildCurve();

        layers.addMotor(0, composition);
        layers.addMotor(kSwitchFrame, composition);
        layers.findMotorByTime(kSwitchFrame)->setOrder({kArm.tagId, kBody.tagId});

        entity.setBonesMotorManager(&bonesMotors);
        entity.setOpacityMotorManager(&opacityMotors);
        entity.setLayerMotorManager(&layers);
    }

    // Bakes frames 0 … kLastFrame of the clip into the entity's caches.
    void bake(posedCharacterMesh& entity)
    {
        meshRenderBoneComposition& composition = *entity.getRenderCompositions().front();
        meshBoneUtil::computeAnimationCaches(
            0, kLastFrame, entity.getBoneCacheManager(), &bonesMotors, entity.getDisplacementCacheManager(),
            entity.getUVWarpCacheManager(), entity.getOpacityCacheManager(), nullptr, nullptr, nullptr,
            &opacityMotors, nullptr, nullptr, composition.getRootBone(), composition.getBonesMap(),
            composition.getRegionsMap());
    }

    static constexpr int kLastFrame = 10;
    static constexpr int kSwitchFrame = 5;

    rigtest::ownedComposition rig;
    meshBone* root = nullptr;
    meshBone* arm = nullptr;
    meshBoneRenderManager renderManager;
    meshBonesMotorManager bonesMotors;
    meshOpacityMotorManager opacityMotors;
    meshLayerMotorManager layers;
};

} // namespace posedtest
