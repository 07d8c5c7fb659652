/*
 * Adds to tab switching and the Delete command what the bones and regions lists need; qobject_cast
 * picks them out, so other panels get no extra step.
 */
#include "app/shell/holder_views.h"

#include "app/outline/rig_build_lists.h"

void BoneTabHolderView::setTab(int index)
{
    QWidget* view = getTabSubview(index);
    // Done before the base class switches tabs; the refreshes come after.
    if (auto* regions = qobject_cast<BoneRegionView*>(view)) regions->updateSplitView();
    holderTabView::setTab(index);
    if (auto* bones = qobject_cast<BoneBoneView*>(view)) bones->refreshUI();
    if (auto* regions = qobject_cast<BoneRegionView*>(view)) regions->refreshUI();
}

void BoneTabHolderView::triggerRemove()
{
    QWidget* view = getTabSubview(getSelectedTab());
    if (auto* bones = qobject_cast<BoneBoneView*>(view)) bones->removeClick();
    if (auto* regions = qobject_cast<BoneRegionView*>(view)) regions->removeClick();
}
