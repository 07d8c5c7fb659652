#include "app/editing/rig_build_modes.h"

#include "app/editing/rig_build_view.h"
#include "app/editing/rig_build_weight_panel.h"
#include "app/shell/holder_views.h"
#include "state/drovane_utilities.h"

namespace DU = DrovaneUtilities;

rigBuildModes::rigBuildModes(BoneRenderView* canvas, BoneTabHolderView* holder, QObject* parent)
    : QObject(parent), canvas(canvas), holder(holder)
{
}

void rigBuildModes::setBoneEditMode(int mode)
{
    DU::setBoneEditMode(mode);
    canvas->clearBoneSelection();
    canvas->delayInitSelectMeshRender(-1);
    canvas->setShowEditRenders(mode != BoneRenderView::kTestRigMode);
    if (mode == BoneRenderView::kTestRigMode)
        canvas->createPoseTestRender();
    else
        canvas->removePoseTestRender();
    canvas->showBoneRenders(mode != BoneRenderView::kRegionRigMode);
    canvas->setCanBoneRigCurve(mode == BoneRenderView::kBoneRigMode);
    if (mode == BoneRenderView::kBoneRigMode) {
        setBoneSubmode(BoneRenderView::kEditBones);
        return;
    }
    canvas->setShowBoneSizer(false);
    canvas->setBoneWeightVis(false);
    swapBoneSplitView(kNoWeighting);
}

void rigBuildModes::setBoneSubmode(int submode)
{
    canvas->setBoneSubmode(submode);
    canvas->setShowBoneSizer(submode == BoneRenderView::kEditBones);
    const bool weighting = submode == BoneRenderView::kWeightBones;
    canvas->setBoneWeightVis(weighting);
    if (weighting) {
        swapBoneSplitView(canvas->getBoneWeightStyle());
        return;
    }
    swapBoneSplitView(kNoWeighting);
    holder->setTab(1);
}

void rigBuildModes::swapBoneSplitView(int style)
{
    for (int i = holder->getTabCount() - 1; i >= 0; --i)
        if (holder->getTabSubview(i) == weight_view) {
            holder->removeHolderView(i);
            break;
        }
    weight_view = nullptr;
    if (style < BoneRenderView::kBrushWeight || style > BoneRenderView::kSmartWeight) return;
    canvas->setBoneWeightStyle(style);
    weight_view = new BoneWeightView(canvas);
    if (style == BoneRenderView::kAutoWeight)
        weight_view->createAutoWeightControls();
    else if (style == BoneRenderView::kSmartWeight)
        weight_view->createSmartWeightControls();
    else
        weight_view->createManualWeightControls();
    holder->addHolderView(weight_view, "BoneWeighting");
    holder->setTopTab();
    weight_view->refreshUI();
}
