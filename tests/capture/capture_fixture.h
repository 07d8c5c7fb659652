#pragma once

// Motions written as BVH text for the capture tests, and a posed two-bone character whose
// bones the motions are bound to.

#include <cmath>
#include <functional>
#include <string>

#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/posed_character_fixture.h"
#include "state/engine_state.h"

namespace capturetest {

// An arm in the xy plane: "hip" (moving along x), "shoulder" at the hip turning by a degrees,
// "elbow" 10 further along, turning by b, and its end site 8 further. Frame f has hip x = x(f),
// shoulder angle a(f) and elbow angle b(f).
inline std::string armMotion(int frames, const std::function<float(int)>& x, const std::function<float(int)>& a,
                             const std::function<float(int)>& b)
{
    std::string text = "HIERARCHY\nROOT hip\n{\n OFFSET 0 0 0\n CHANNELS 3 Xposition Yposition Zposition\n"
                       " JOINT shoulder\n {\n  OFFSET 0 0 0\n  CHANNELS 1 Zrotation\n"
                       "  JOINT elbow\n  {\n   OFFSET 10 0 0\n   CHANNELS 1 Zrotation\n"
                       "   End Site\n   {\n    OFFSET 8 0 0\n   }\n  }\n }\n}\nMOTION\nFrames: " +
                       std::to_string(frames) + "\nFrame Time: 0.0333\n";
    for (int f = 0; f < frames; ++f)
        text += std::to_string(x(f)) + " 0 0 " + std::to_string(a(f)) + " " + std::to_string(b(f)) + "\n";
    return text;
}

// The fixture's character posed by an entity, its two bones ("root" from (-14, 0) to (4, 0),
// "arm" from (4, 0) to (20, 0)) driven by FK motors with key curves, over frames 0 to 10.
struct fkCharacter {
    fkCharacter()
    {
        character.bind(entity);
        tvk::engine_state::setGlobalTimeRange(0, kLastFrame);
        root = entity.getRenderCompositions().front()->getRootBone();
        arm = root->findBoneByName("arm");
        entity.setBonesMotorManager(&motors);
    }

    meshFKMotor* addFK(meshBone* bone)
    {
        auto* fk = new meshFKMotor();
        fk->setName("fk_" + bone->getName());
        fk->setBoneChain({bone});
        for (const char* curve : {"angle", "posX", "posY"})
            fk->setInterpolator(curve, new bezierPathSplineInterpolator(0.0f, 0.0f));
        motors.addMotor(fk);
        return fk;
    }

    // Poses every frame from the motors' curves.
    void bake()
    {
        meshRenderBoneComposition& composition = *entity.getRenderCompositions().front();
        meshBoneUtil::computeAnimationCaches(0, kLastFrame, entity.getBoneCacheManager(), &motors,
                                             entity.getDisplacementCacheManager(), entity.getUVWarpCacheManager(),
                                             entity.getOpacityCacheManager(), nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, composition.getRootBone(), composition.getBonesMap(),
                                             composition.getRegionsMap());
    }

    // The baked bone's world direction at the frame, in degrees, and its start.
    float angleAt(const meshBone& bone, int frame)
    {
        const auto [start, end] = entity.getBoneCacheManager()->interpolateBoneAtTime(bone.getName(), float(frame));
        return std::atan2(end.y - start.y, end.x - start.x) * 180.0f / float(M_PI);
    }
    glm::vec2 startAt(const meshBone& bone, int frame)
    {
        return glm::vec2(entity.getBoneCacheManager()->interpolateBoneAtTime(bone.getName(), float(frame)).first);
    }

    static constexpr int kLastFrame = 10;

    posedtest::twoRegionCharacter character;
    posedCharacterMesh entity;
    meshBonesMotorManager motors;
    meshBone* root = nullptr;
    meshBone* arm = nullptr;
};

} // namespace capturetest
