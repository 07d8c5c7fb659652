// Reloading the bones outline of a large rig: the items rebuilt from the rig, the tree linked
// and the view reset, as after every change the outline is told of. A frame at 60 Hz is about
// 16.7 ms.
#include "app/outline/parts_lists.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "state/drovane_utilities.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// A rig of count bones: chains of ten under the root, so the tree is both wide and deep.
meshBoneComposition* makeRig(int count)
{
    auto* rig = new meshBoneComposition();
    auto* root = new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1), glm::mat4(1.0f));
    rig->setRootBone(root);
    meshBone* parent = root;
    for (int i = 1; i < count; ++i) {
        if (i % 10 == 0) parent = root;
        auto* bone = new meshBone("bone_" + std::to_string(i), glm::vec4(float(i), 0, 0, 1),
                                  glm::vec4(float(i) + 1.0f, 0, 0, 1), glm::mat4(1.0f));
        parent->attachChild(bone);
        parent = bone;
    }
    root->computeRestParentTransforms();
    return rig;
}

void BM_BonesOutlineReload(benchmark::State& state)
{
    meshBoneComposition* rig = makeRig(int(state.range(0)));
    DrovaneUtilities::setGlobalBoneComposition(rig);
    RigPartsView view;
    view.resize(400, 800);
    view.show();
    for (auto _ : state) {
        view.reloadData();
        // The selection update the reload queued, and the rows the user would see laid out
        // and asked for their text.
        QApplication::processEvents();
        view.expandAll();
        benchmark::DoNotOptimize(view.getOutlineModel()->rowCount());
    }
    state.counters["bones"] = double(state.range(0));
    DrovaneUtilities::setGlobalBoneComposition(nullptr);
    DrovaneUtilities::freeBoneComposition(rig);
}
BENCHMARK(BM_BonesOutlineReload)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
