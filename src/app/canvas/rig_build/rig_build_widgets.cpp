// The rig-building canvas's widget panels: the skin-swap window on the widget screen, which
// takes every pointer event first. Adding regions to a swap takes the canvas's selection;
// choosing one of the swap's regions selects it on the canvas.

#include "app/canvas/rig_build/rig_build_view.h"

#include "app/canvas/panels/canvas_widget_layer.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"

void BoneRenderView::createWidgetUI()
{
    if (!ctx) return;
    // The window calls these from inside the canvas's pointer handlers, under the draw lock.
    skinSwapCanvasLink link;
    // The selection is by place in the rig's region list.
    link.selectedRegionNames = [this] {
        std::vector<std::string> names;
        meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition();
        if (!rig) return names;
        const std::vector<meshTriPackage*>& packages = rig->getTriPackages();
        for (int index : getSelectedRegionIds())
            if (index >= 0 && index < int(packages.size()) && packages[size_t(index)])
                names.push_back(packages[size_t(index)]->getName());
        return names;
    };
    link.selectRegion = [this](const std::string& name) {
        meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition();
        if (!rig) return;
        const std::vector<meshTriPackage*>& packages = rig->getTriPackages();
        for (size_t i = 0; i < packages.size(); ++i)
            if (packages[i] && packages[i]->getName() == name) {
                delayInitSelectMeshRender(int(i));
                return;
            }
    };
    link.refreshVisibleRegions = [this] { setRefreshVisible(true); };
    widget_layer = std::make_unique<canvasWidgetLayer>(ctx, std::move(link));
}

std::shared_ptr<NanoAnimUI> BoneRenderView::getSkinSwapUI() const
{
    return widget_layer ? widget_layer->getAnimUI() : nullptr;
}

bool BoneRenderView::widgetPanelsShown() const
{
    return widget_layer && widget_layer->panelsShown();
}

std::vector<int> BoneRenderView::getSelectedRegionIds() const
{
    if (getGroupSelectMeshCount() < 2) return {select_tri_data_index};
    return getGroupSelectMeshIds();
}
