/*
 * Builds the tabbed parts panel and links it with the canvas in both directions. Choosing a tab
 * looks up its row in kTabs and passes the page to the motor editors and the mode to the canvas.
 * Mode notifications come back the other way and only show or hide the tab bar. The table, the
 * holders and the tab widget share one index, so their orders must match.
 */
#include "app/outline/parts_view.h"

#include "app/outline/outline_hosts.h"
#include "app/outline/parts_lists.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// Each row is the name, the rig mode and the motor page. Choosing the tab at index 2 shows motor
// page 2 and sets rig mode 103. The name serves both as the tab's title and as the holder's object
// name.
const std::array<PartsView::tabInfo, 6> PartsView::kTabs{{{"Bones", 100, 0},
                                                          {"Regions", 102, 1},
                                                          {"Paths", 103, 2},
                                                          {"Guides", 105, 3},
                                                          {"Warps", 106, 4},
                                                          {"Force Fields", 108, 5}}};

partsHolderView::partsHolderView(QWidget* list, QWidget* parent) : QWidget(parent), list(list)
{
    // Reparenting makes the holder the owner of the list, which is then deleted with it.
    list->setParent(this);
    refreshUI();
}

void partsHolderView::reloadData()
{
    if (auto* outline = dynamic_cast<partsOutlineView*>(list)) outline->reloadData();
}

void partsHolderView::refreshUI()
{
    // The top tenth stays empty.
    const int top = height() / 10;
    // Integer division leaves the remainder to the list: at a height of 605 the top is 60 and the
    // list gets 545. Below a height of 10 there is no gap at all.
    list->setGeometry(0, top, width(), height() - top);
}

void partsHolderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list is in no layout, so it has to be placed again at each resize.
    refreshUI();
}

RigPartsHolderView::RigPartsHolderView(RigPartsView* list, QWidget* parent) : partsHolderView(list, parent) {}

RigPartsView* RigPartsHolderView::getRigPartsView() const
{
    // The static cast holds because the constructor accepts only a RigPartsView and the list
    // pointer has no setter. The other typed holders rest on the same rule, so a new constructor
    // taking a plain QWidget would break it.
    return static_cast<RigPartsView*>(getList());
}

RegionPartsHolderView::RegionPartsHolderView(RegionPartsView* list, QWidget* parent) : partsHolderView(list, parent)
{
}

RegionPartsView* RegionPartsHolderView::getRegionPartsView() const
{
    return static_cast<RegionPartsView*>(getList());
}

PathPartsHolderView::PathPartsHolderView(PathPartsView* list, QWidget* parent) : partsHolderView(list, parent) {}

PathPartsView* PathPartsHolderView::getPathPartsView() const
{
    return static_cast<PathPartsView*>(getList());
}

GuidePartsHolderView::GuidePartsHolderView(GuidePartsView* list, QWidget* parent) : partsHolderView(list, parent) {}

GuidePartsView* GuidePartsHolderView::getGuidePartsView() const
{
    return static_cast<GuidePartsView*>(getList());
}

WarpPartsHolderView::WarpPartsHolderView(WarpPartsView* list, QWidget* parent) : partsHolderView(list, parent) {}

WarpPartsView* WarpPartsHolderView::getWarpPartsView() const
{
    return static_cast<WarpPartsView*>(getList());
}

ForcePartsHolderView::ForcePartsHolderView(ForcePartsView* list, QWidget* parent) : partsHolderView(list, parent) {}

ForcePartsView* ForcePartsHolderView::getForcePartsView() const
{
    return static_cast<ForcePartsView*>(getList());
}

PartsView::PartsView(const hosts& with, QWidget* parent)
    : QWidget(parent), canvas(with.canvas), panels(with.panels)
{
    setObjectName("PartsView");
    tab_view = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_view);
    // The holders are made without a parent; addTab below hands them to the tab widget.
    rig_parts_holder_view = new RigPartsHolderView(new RigPartsView(with.canvas, with.panels));
    region_parts_holder_view =
        new RegionPartsHolderView(new RegionPartsView(with.canvas, with.panels, with.rigBuild));
    path_parts_holder_view = new PathPartsHolderView(new PathPartsView(with.canvas));
    guide_parts_holder_view = new GuidePartsHolderView(new GuidePartsView(with.canvas));
    warp_parts_holder_view = new WarpPartsHolderView(new WarpPartsView);
    force_parts_holder_view = new ForcePartsHolderView(new ForcePartsView(with.panels));
    // Listed in the order of kTabs, since the loop pairs holder and table row by index alone.
    const std::array<QWidget*, 6> holders{rig_parts_holder_view,  region_parts_holder_view,
                                          path_parts_holder_view, guide_parts_holder_view,
                                          warp_parts_holder_view, force_parts_holder_view};
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        holders[i]->setObjectName(kTabs[i].name);
        tab_view->addTab(holders[i], kTabs[i].name);
    }
    // Connected only after the tabs are in, because adding the first tab already emits
    // currentChanged; constructing the panel therefore does not switch the canvas or the motor
    // page.
    connect(tab_view, &QTabWidget::currentChanged, this, &PartsView::didSelectTab);

    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    for (const char* name : {MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH, MAIN_NOTIFY_RIG_PATH_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_WARP_MODE_SWITCH, MAIN_NOTIFY_RIG_GUIDE_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_FORCE_FIELD_MODE_SWITCH})
        centre.addObserver(
            this, [this](const tvk::Notification&) { showTabs(false); }, name);
    // This is the one notification that brings the tab bar back after any of the modes above has
    // hidden it.
    centre.addObserver(
        this, [this](const tvk::Notification&) { showTabs(true); }, MAIN_NOTIFY_RIG_MODE_SWITCH);
}

PartsView::~PartsView()
{
    // The observers capture this view, so a later post must not find them.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void PartsView::enableView(bool flag)
{
    // Hides the outlines together with their tabs, and leaves the tab bar's own state from
    // showTabs untouched.
    tab_view->setVisible(flag);
}

bool PartsView::tabsShown() const
{
    // isHidden tells only whether the bar itself was hidden; isVisible would also be false while
    // the panel or its window is not showing.
    return !tab_view->tabBar()->isHidden();
}

void PartsView::showTabs(bool show)
{
    tab_view->tabBar()->setVisible(show);
}

void PartsView::didSelectTab(int index)
{
    // The tab widget reports -1 when it has no current tab, which must not index the table.
    if (index < 0 || index >= int(kTabs.size())) return;
    panels.showMotorPage(kTabs[std::size_t(index)].motorPage);
    canvas.setRigMode(kTabs[std::size_t(index)].rigMode);
}
