#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/fk_bake.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/keyed_curve.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"

namespace bakedclip {

// The small rig (r -> a -> b -> c, s under r) posed by a clip's bone motors, baked into
// bone caches with the real bake.
class bakedClipTest : public bonetest::smallRigTest {
protected:
    void SetUp() override
    {
        bonetest::smallRigTest::SetUp();
        posed.setRootBone(r);
        posed.initBoneMap();
    }

    void bake(meshBoneCacheManager& into, int start, int end)
    {
        meshBoneUtil::computeAnimationCaches(start, end, &into, &manager, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, r, posed.getBonesMap(),
                                             posed.getRegionsMap());
    }

    meshBoneUtil::fkConversionTarget target(int start, int end)
    {
        return {&manager, &posed, &cache, start, end};
    }

    // An FK motor on the bone whose angle reads angles[f] at frame f.
    meshFKMotor* fk(meshBone* bone, const std::vector<float>& angles)
    {
        std::string message;
        EXPECT_TRUE(meshBoneUtil::installBoneMotor(0.0f, &manager, "meshFKMotor", {bone}, message));
        auto* motor = dynamic_cast<meshFKMotor*>(manager.getMotors().back());
        motor->setInterpolator("angle", bonetest::keyedCurve(angles));
        return motor;
    }

    // A bend motor on the chain whose "bend" reads degrees[f] at frame f.
    bonetest::testBendMotor* bend(const std::vector<meshBone*>& chain, const std::vector<float>& degrees)
    {
        auto* motor = new bonetest::testBendMotor();
        motor->setName(manager.makeUniqueMotorName());
        EXPECT_TRUE(motor->setBoneChain(chain));
        motor->setInterpolator("bend", bonetest::keyedCurve(degrees));
        manager.addMotor(motor);
        return motor;
    }

    bezierPathSplineInterpolator* curveOf(meshBonesMotor* motor, const char* name)
    {
        return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
    }

    // Largest distance between the two caches' start and end points of every bone over frames.
    float largestDifference(meshBoneCacheManager& x, meshBoneCacheManager& y, int first, int last)
    {
        float worst = 0.0f;
        for (int f = first; f <= last; ++f) {
            for (const auto& [name, bone] : posed.getBonesMap()) {
                const auto [xs, xe] = x.interpolateBoneAtTime(name, float(f));
                const auto [ys, ye] = y.interpolateBoneAtTime(name, float(f));
                worst = std::max({worst, glm::distance(xs, ys), glm::distance(xe, ye)});
            }
        }
        return worst;
    }

    meshRenderBoneComposition posed;
    meshBonesMotorManager manager;
    meshBoneCacheManager cache;
};

} // namespace bakedclip
