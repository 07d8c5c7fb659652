// Reloading the bones outline of a large rig, as after every change the outline is told of,
// with and without the paint that follows. A frame at 60 Hz is about 16.7 ms.
#include "app/outline/outline_hosts.h"
#include "app/outline/parts_lists.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "state/engine_state.h"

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

// No canvas or panels around the outline: what it asks of them does nothing.
struct detachedOutlineHost final : animateCanvasForOutlines, animatePanelsForOutlines {
    void renameBone(meshBone*, const std::string&) override {}
    void renameRegion(meshRenderRegion*, const std::string&) override {}
    void underDrawLock(const std::function<void()>& work) override { work(); }
    void showPaths() override {}
    void showSelectedPath() override {}
    void showGuides() override {}
    void showSelectedGuide() override {}
    void setRigMode(int) override {}
    void showInKeysEditor(const std::vector<interpolatorManager*>&, const std::string&) override {}
    void showMotorPage(int) override {}
};

// The bones outline of a rig of that many bones, shown so that it lays its rows out as the
// window's would.
struct shownOutline {
    explicit shownOutline(int bones) : rig(makeRig(bones))
    {
        tvk::engine_state::setGlobalBoneComposition(rig);
        view.resize(400, 800);
        view.show();
        QApplication::processEvents();
    }
    ~shownOutline()
    {
        tvk::engine_state::setGlobalBoneComposition(nullptr);
        tvk::engine_state::freeBoneComposition(rig);
    }
    meshBoneComposition* rig;
    detachedOutlineHost host;
    RigPartsView view{host, host};
};

// The reload itself: items rebuilt, tree linked, model reset, the tree opened and the
// selection update the reload queues run; no frame is painted.
void BM_BonesOutlineReload(benchmark::State& state)
{
    shownOutline outline(int(state.range(0)));
    RigPartsView& view = outline.view;
    for (auto _ : state) {
        view.reloadData();
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
        benchmark::DoNotOptimize(view.getOutlineModel()->rowCount());
    }
    state.counters["bones"] = double(state.range(0));
}
BENCHMARK(BM_BonesOutlineReload)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The frame the user sees after a reload: the reload, then the pending events and a paint of
// the rows in view (their text asked of the outline).
void BM_BonesOutlineReloadAndPaint(benchmark::State& state)
{
    shownOutline outline(int(state.range(0)));
    RigPartsView& view = outline.view;
    for (auto _ : state) {
        view.reloadData();
        QApplication::processEvents();
        view.viewport()->repaint();
        benchmark::DoNotOptimize(view.getOutlineModel()->rowCount());
    }
    state.counters["bones"] = double(state.range(0));
}
BENCHMARK(BM_BonesOutlineReloadAndPaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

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
