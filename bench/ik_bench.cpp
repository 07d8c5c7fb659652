// Solves an IK chain of 10 bones once per frame, as the bake steps it: the target sweeps keyed
// across the chain's reach over a clip of 240 frames, played over and over (each replay sets
// the motor up again, so its first frame searches from the straight chain). Reports the
// chains solved per second for each bend rule: any bend (FABRIK), counter-clockwise only
// (limited CCD continuing from the last frame) and the smooth chain's single bend.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_bone.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_smooth_ik_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"

#include "keyed_curve.h"

namespace {

constexpr int kBones = 10;
constexpr float kBoneLength = 8.0f;
constexpr int kFrames = 240;

enum class bendRule { any, positive, smooth };

struct ikScene {
    std::vector<meshBone*> chain;
    meshBonesMotorManager manager;

    explicit ikScene(bendRule rule)
    {
        meshBone* parent = nullptr;
        for (int b = 0; b < kBones; ++b) {
            const glm::vec4 start(kBoneLength * float(b), 0, 0, 1);
            const glm::vec4 end(kBoneLength * float(b + 1), 0, 0, 1);
            if (parent) parent->computeRestParentTransforms();
            auto* bone = new meshBone("bone_" + std::to_string(b), start, end,
                                      parent ? parent->getRestEndMat() : glm::mat4(1.0f));
            bone->setTagId(b + 1);
            if (parent) parent->addChild(bone);
            chain.push_back(bone);
            parent = bone;
        }
        chain.front()->computeRestParentTransforms();

        meshIKMotor* motor = rule == bendRule::smooth ? new meshSmoothIKMotor() : new meshIKMotor();
        motor->setName("motor_1");
        motor->setBoneChain(chain);
        motor->setIkFlip(rule == bendRule::any ? 0 : 1);
        // Around the upper half of the reach (80), in and out of it.
        motor->setInterpolator("targetX", keyed({{0, 70}, {60, 20}, {120, -40}, {180, 10}, {240, 70}}));
        motor->setInterpolator("targetY", keyed({{0, 10}, {60, 60}, {120, 30}, {180, 95}, {240, 10}}));
        if (rule == bendRule::smooth) motor->setInterpolator("bendRatio", keyed({{0, 0.3f}, {240, 0.7f}}));
        manager.addMotor(motor);
    }
    ~ikScene()
    {
        manager.deleteAllMotors();
        chain.front()->deleteChildren();
        delete chain.front();
    }

    void restart()
    {
        chain.front()->resetToRest();
        chain.front()->computeParentTransforms();
        manager.setStartTime(0.0f);
        manager.setTime(0.0f);
    }
};

void BM_IKChainSolve(benchmark::State& state)
{
    ikScene scene(static_cast<bendRule>(state.range(0)));
    int frame = kFrames;
    for (auto _ : state) {
        if (frame == kFrames) {
            scene.restart();
            frame = 0;
        }
        scene.manager.runStep();
        ++frame;
        benchmark::DoNotOptimize(scene.chain.back()->getWorldEndPt());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0   ? "any bend (FABRIK)"
                   : state.range(0) == 1 ? "counter-clockwise only (limited CCD)"
                                         : "smooth chain");
}
BENCHMARK(BM_IKChainSolve)->Arg(int(bendRule::any))->Arg(int(bendRule::positive))->Arg(int(bendRule::smooth));

} // namespace
