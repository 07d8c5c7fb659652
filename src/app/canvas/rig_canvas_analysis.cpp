// The rig canvas's side of the loop analysis window: made over the posed character in the
// canvas's ImGui layer, and taken down when it asks or warp editing begins.

#include "app/canvas/rig_render_view.h"

#include "render/imgui_manager.h"

namespace {

constexpr const char* kAnalysisClient = "animation_analysis";

} // namespace

void RigRenderView::createAnimationAnalysisUI()
{
    runHoldingDrawLock([this] {
        auto* imgui = dynamic_cast<IMGuiManager::manager*>(im_manager.get());
        if (!imgui || !render_anim_pose) return;
        removeAnimationAnalysisUI();
        if (!host) return;
        win_analysis = host->makeAnalysisWindow(render_anim_pose);
        if (!win_analysis) return;
        imgui->addClient(kAnalysisClient, win_analysis);
        im_analysis_on = true;
    });
}

void RigRenderView::removeAnimationAnalysisUI()
{
    if (!im_analysis_on) return;
    // A preview left running would keep the playback controls disabled.
    if (win_analysis) win_analysis->stopTesting();
    if (auto* imgui = dynamic_cast<IMGuiManager::manager*>(im_manager.get())) imgui->removeClient(kAnalysisClient);
    win_analysis.reset();
    im_analysis_on = false;
}
