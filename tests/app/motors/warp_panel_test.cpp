// The warp panel through the main window: warps added from the panel and listed in the warps
// outline, one picked there and set up over the regions in its editing pass, removed, and
// the changes undone one step at a time and read back after saving and opening again.
#include "../outline_test_support.h"
#include "app/motors/warp_edit_view.h"
#include "app/motors/warp_node_edit_view.h"
#include "app/outline/parts_lists.h"
#include "app/outline/parts_view.h"
#include "motor_panel_fixture.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "support/event_wait.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace engine_state = tvk::engine_state;

namespace {

class WarpPanel : public tvk::test::motorPanelProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedWarpMotor(nullptr);
        motorPanelProject::TearDown();
    }
    WarpEditView* panel() const { return window->getWarpEditView(); }
    WarpPartsView* outline() const { return window->getPartsView()->getWarpPartsHolderView()->getWarpPartsView(); }
    WarpNodeEditView* bar() const { return qobject_cast<WarpNodeEditView*>(canvas->getWarpEditView()); }

    void showWarps()
    {
        QTabBar* tabs = window->getPartsView()->getTabView()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Warps")
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        settle();
        ASSERT_EQ(holder()->getSelectedTab(), 4);
    }
    static std::vector<std::string> warpNames()
    {
        std::vector<std::string> names;
        for (const meshWarpMotor* warp : engine_state::getWarpMotorManager()->getMotors()) names.push_back(warp->getName());
        return names;
    }
    static meshWarpMotor* warp(const std::string& name) { return engine_state::getWarpMotorManager()->findMotorByName(name); }
    void undoOnce()
    {
        const size_t undos = animationUndoCount();
        window->myUndo();
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 1 && character(); }));
        settle();
    }
};

TEST_F(WarpPanel, WarpsAreAddedSetUpOverTheRegionsAndRemovedEachAsOneUndoStep)
{
    start();
    showWarps();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->installMotorBtn->geometry(), QRect(5, 60, 156, 45));
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->editMotorBtn->isHidden());

    // Two warps, listed in the outline in their order with their boxes ticked.
    const std::vector<std::string> before = warpNames();
    size_t undos = animationUndoCount();
    clickWidget(panel()->installMotorBtn);
    clickWidget(panel()->installMotorBtn);
    EXPECT_EQ(animationUndoCount(), undos + 2);
    const std::vector<std::string> names = warpNames();
    ASSERT_EQ(names.size(), before.size() + 2);
    const std::string first = names[names.size() - 2], second = names.back();
    EXPECT_EQ(first.rfind("mesh_warp_", 0), 0u) << first;
    for (const std::string& name : {first, second}) {
        ASSERT_TRUE(outline()->indexOfKey(name, "motorNameData").isValid()) << name;
        EXPECT_EQ(outline()->indexOfKey(name, "visible").data(Qt::CheckStateRole).toInt(), Qt::Checked) << name;
    }

    // Picked in the outline, the warp is set up over every region in one editing pass.
    tvk::test::clickRow(outline(), first);
    settle();
    ASSERT_EQ(engine_state::getSelectedWarpMotor(), warp(first));
    EXPECT_TRUE(panel()->removeMotorBtn->isEnabled());
    ASSERT_TRUE(panel()->editMotorBtn->isVisible());
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("warp_panel.png", {window->grab().toImage()}, false));
    undos = animationUndoCount();
    clickWidget(panel()->editMotorBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar() && bar()->isVisible(); }));
    settle();
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "WARP_EDIT_MODE");
    EXPECT_FALSE(outline()->isEnabled()) << "the warp edited cannot change under the bar";
    clickWidget(bar()->selectAllBtn);
    const size_t regionCount = character()->getRenderCompositions().front()->getRegions().size();
    EXPECT_EQ(warp(first)->getRegionIds().size(), regionCount);
    clickWidget(bar()->okBtn);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return holder()->getSelectedTab() == 4; }));
    settle();
    EXPECT_TRUE(outline()->isEnabled());
    EXPECT_EQ(animationUndoCount(), undos + 1) << "the whole pass is one step";

    // Removed: gone from the outline, nothing selected.
    tvk::test::clickRow(outline(), second);
    settle();
    undos = animationUndoCount();
    clickWidget(panel()->removeMotorBtn);
    settle();
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(warp(second), nullptr);
    EXPECT_EQ(engine_state::getSelectedWarpMotor(), nullptr);
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->editMotorBtn->isHidden());
    EXPECT_FALSE(outline()->indexOfKey(second, "motorNameData").isValid());

    // Undone, the removed warp is back; saved and opened again, the set-up warp keeps its regions.
    undoOnce();
    EXPECT_NE(warp(second), nullptr);
    window->saveDocument();
    ASSERT_TRUE(window->loadProjectFromPath(folder.string(), false));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return character() && !canvas->isRecomputing(); }));
    ASSERT_NE(warp(first), nullptr);
    EXPECT_EQ(warp(first)->getRegionIds().size(), regionCount);
    EXPECT_NE(warp(second), nullptr);
}

} // namespace
