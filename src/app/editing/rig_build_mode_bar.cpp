/*
 * Drives the rig-building canvas from four groups of exclusive buttons and hides the groups that
 * do not apply to the present mode. Button ids are the canvas's own enum values, so a click passes
 * its id straight to the matching setter. The mode is kept in DrovaneUtilities, and the submode,
 * transform tool and weight style in the canvas; the bar reads them back instead of holding
 * copies. Weight painting also swaps a panel in the holder's tabs, which is why entering it runs
 * through setBoneSubmode and swapBoneSplitView.
 */
#include "app/editing/rig_build_mode_bar.h"

#include "app/editing/rig_build_view.h"
#include "app/editing/rig_build_weight_panel.h"
#include "app/shell/holder_views.h"
#include "state/drovane_utilities.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace DU = DrovaneUtilities;

rigBuildModeBar::rigBuildModeBar(BoneRenderView* canvas, BoneTabHolderView* holder, QWidget* parent)
    : QWidget(parent), canvas(canvas), holder(holder)
{
    // This layout has to exist before the first addSegments call, which appends to it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    boneModeControl = addSegments({"Regions", "Bones", "Test"}, BoneRenderView::kRegionRigMode);
    boneEditControl = addSegments({"Add", "Edit", "Weight"}, BoneRenderView::kAddBones);
    regionTransformControl = addSegments({"Move", "Turn", "Scale"}, rigTransformHandles::kMoveTool);
    weightControl = addSegments({"Brush", "Auto", "Smart"}, BoneRenderView::kBrushWeight);
    layout->addStretch(1);
    connect(boneModeControl, &QButtonGroup::idClicked, this, &rigBuildModeBar::setBoneEditMode);
    connect(boneEditControl, &QButtonGroup::idClicked, this, &rigBuildModeBar::setBoneSubmode);
    connect(regionTransformControl, &QButtonGroup::idClicked, this, &rigBuildModeBar::setTransformMode);
    connect(weightControl, &QButtonGroup::idClicked, this, &rigBuildModeBar::swapBoneSplitView);
    const int mode = DU::getBoneEditMode();
    // A stored mode outside 1 to 3, such as 0, checks the Regions button without changing the
    // stored value. Checking a button from code does not emit idClicked, so these four lines set
    // the look of the bar and call none of the setters.
    boneModeControl->button(mode >= 1 && mode <= 3 ? mode : BoneRenderView::kRegionRigMode)->setChecked(true);
    boneEditControl->button(canvas->getBoneSubmode())->setChecked(true);
    regionTransformControl->button(canvas->getTransformMode())->setChecked(true);
    weightControl->button(canvas->getBoneWeightStyle())->setChecked(true);
    updateControls();
}

// Ids run on from firstId in the order of the titles: three titles from 1 get 1, 2 and 3. The
// titles therefore have to follow the order of the enum they stand for.
QButtonGroup* rigBuildModeBar::addSegments(const QStringList& titles, int firstId)
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // The buttons of a group share this widget as parent, so updateControls can hide a whole group
    // through the parent of its first button.
    auto* segments = new QWidget(this);
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(segments);
        button->setText(titles[i]);
        button->setObjectName(titles[i]);
        button->setCheckable(true);
        group->addButton(button, firstId + i);
        row->addWidget(button);
    }
    static_cast<QHBoxLayout*>(layout())->addWidget(segments);
    return group;
}

// The weight styles need both the Bones mode and the Weight submode, so this has to run after a
// change of either.
void rigBuildModeBar::updateControls()
{
    const int mode = DU::getBoneEditMode();
    const bool bones = mode == BoneRenderView::kBoneRigMode;
    regionTransformControl->buttons().front()->parentWidget()->setVisible(mode ==
                                                                          BoneRenderView::kRegionRigMode);
    boneEditControl->buttons().front()->parentWidget()->setVisible(bones);
    weightControl->buttons().front()->parentWidget()->setVisible(bones && canvas->getBoneSubmode() ==
                                                                              BoneRenderView::kWeightBones);
}

void rigBuildModeBar::setBoneEditMode(int mode)
{
    if (QAbstractButton* button = boneModeControl->button(mode)) button->setChecked(true);
    // Stored before anything else is updated, because updateControls reads the mode back from
    // there.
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
    // The sizer belongs to one pairing, Bones with Edit; setBoneSubmode keeps the same rule when
    // the submode changes.
    canvas->setShowBoneSizer(mode == BoneRenderView::kBoneRigMode &&
                             canvas->getBoneSubmode() == BoneRenderView::kEditBones);
    // The submode survives a visit to another mode. Coming back to Bones with Weight still chosen
    // has to run its setup again, to show the weights and rebuild the panel; in all other cases
    // the weights are hidden.
    if (mode == BoneRenderView::kBoneRigMode && canvas->getBoneSubmode() == BoneRenderView::kWeightBones)
        setBoneSubmode(BoneRenderView::kWeightBones);
    else
        canvas->setBoneWeightVis(false);
    updateControls();
}

// Weight brings up the panel for the canvas's current style, while the other submodes turn the
// holder to tab 1.
void rigBuildModeBar::setBoneSubmode(int submode)
{
    if (QAbstractButton* button = boneEditControl->button(submode)) button->setChecked(true);
    canvas->setBoneSubmode(submode);
    canvas->setShowBoneSizer(submode == BoneRenderView::kEditBones);
    const bool weighting = submode == BoneRenderView::kWeightBones;
    canvas->setBoneWeightVis(weighting);
    if (weighting)
        swapBoneSplitView(canvas->getBoneWeightStyle());
    else
        holder->setTab(1);
    updateControls();
}

void rigBuildModeBar::setTransformMode(int mode)
{
    if (QAbstractButton* button = regionTransformControl->button(mode)) button->setChecked(true);
    canvas->setTransformMode(mode);
}

// The panel is rebuilt on each call, even for the style already shown, so its controls always
// match the style.
void rigBuildModeBar::swapBoneSplitView(int style)
{
    if (QAbstractButton* button = weightControl->button(style)) button->setChecked(true);
    canvas->setBoneWeightStyle(style);
    // The old panel is found by comparing pointers, so if the holder does not have it, nothing is
    // removed. The search stops after the removal, as the tab indexes have shifted by then.
    for (int i = holder->getTabCount() - 1; i >= 0; --i)
        if (holder->getTabSubview(i) == weight_view) {
            holder->removeHolderView(i);
            break;
        }
    weight_view = new BoneWeightView(canvas);
    // Any style other than Auto and Smart gets the manual controls, which covers Brush.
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
