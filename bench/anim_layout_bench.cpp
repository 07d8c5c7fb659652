// The animation layout graph of a rig of 300 bones (a root and chains of ten fanning out)
// driven by 600 motors (an FK motor on every bone, and a rotate-cycle motor over each pair of
// neighbouring bones along a chain): building both views from the motors, and drawing each
// view at 1920 x 1080 with the vector renderer, timed to glFinish.

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "model/mesh_bone.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/platform_services.h"
#include "render/vg/nanovg.h"
#include "support/gl_context.h"
#include "tools/anim_layout/qv_anim_layout_module.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBones = 300, kChainLength = 10;

struct layoutRig {
    std::vector<std::unique_ptr<meshBone>> bones;
    meshBonesMotorManager motors;

    layoutRig()
    {
        bones.push_back(std::make_unique<meshBone>("root", glm::vec4(0, 0, 0, 1), glm::vec4(0, 10, 0, 1), glm::mat4(1)));
        meshBone* root = bones.front().get();
        meshBone* parent = root;
        for (int i = 1; i < kBones; ++i) {
            // Every chain of ten starts again at the root.
            if ((i - 1) % kChainLength == 0) parent = root;
            auto bone = std::make_unique<meshBone>("bone_" + std::to_string(i), glm::vec4(0, 0, 0, 1),
                                                   glm::vec4(0, 5, 0, 1), glm::mat4(1));
            bone->setTagId(i);
            parent->addChild(bone.get());
            parent = bone.get();
            bones.push_back(std::move(bone));
        }
        for (int i = 0; i < kBones; ++i) {
            auto* fk = new meshFKMotor();
            fk->setName("fk_" + std::to_string(i));
            fk->setBoneChain({bones[size_t(i)].get()});
            motors.addMotor(fk);
        }
        for (int i = 0; i < kBones; ++i) {
            auto* cycle = new meshRotateCycleMotor();
            cycle->setName("cycle_" + std::to_string(i));
            meshBone* bone = bones[size_t(i)].get();
            // A chain of two where the bone has a child, else the bone alone.
            std::vector<meshBone*> chain{bone};
            if (!bone->getChildren().empty()) chain.push_back(bone->getChildren().front());
            cycle->setBoneChain(chain);
            motors.addMotor(cycle);
        }
    }
};

layoutRig& rig()
{
    static layoutRig built;
    return built;
}

void BM_LayoutGraphBuild(benchmark::State& state)
{
    layoutRig& r = rig();
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildMotorGraph(r.motors));
        benchmark::DoNotOptimize(buildBoneHierarchy(r.motors, r.bones.front().get()));
    }
    state.counters["rows"] = double(buildBoneHierarchy(r.motors, r.bones.front().get())->entities.size());
}

// mode 0 draws the motor-class tree, mode 2 the bone hierarchy.
void BM_LayoutGraphDraw(benchmark::State& state)
{
    tvk::test::OffscreenGLContext gl(kWidth, kHeight);
    if (!gl.valid()) {
        state.SkipWithError(gl.error().c_str());
        return;
    }
    layoutRig& r = rig();
    QVAnimLayoutModule graph;
    graph.nvgContext = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    setResourceFolder(TVK_RESOURCE_DIR);
    std::vector<unsigned char> font = readFileToVector(getResourcePathString("Font-Bold.ttf", ""), fileLimits::kFont);
    nvgCreateFontMem(graph.nvgContext, "sans-bold", font.data(), int(font.size()), 0);
    graph.rootNode = buildMotorGraph(r.motors);
    graph.hierarchy = buildBoneHierarchy(r.motors, r.bones.front().get());
    graph.mode = int(state.range(0));
    graph.applyViewTransform();
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        graph.drawGraph(kWidth, kHeight);
        glFinish();
    };
    frame(); // glyphs into the atlas
    for (auto _ : state) frame();
}

} // namespace

BENCHMARK(BM_LayoutGraphBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutGraphDraw)->Arg(QVAnimLayoutModule::modeMotorClass)->Arg(QVAnimLayoutModule::modeHierarchy)
    ->Unit(benchmark::kMillisecond);
