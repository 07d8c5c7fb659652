// The rig tool windows floating over the animating page close when the user switches to
// another page from the menu, and when the toolbar's or the File menu's Export opens the export
// chooser: the layout graph, layer order, controller and particle windows.
#include "app/export/export_main_mode_popover.h"
#include "app/graphs/graph_window_fixture.h"
#include "app/shell/main_mode_popover.h"
#include "support/display_picture.h"

#include <QAction>
#include <QMenu>

#include <functional>

namespace {

class ToolWindowsPageSwitch : public tvk::test::graphWindowProject {
protected:
    // Each rig tool opened from its Animate menu item; the windows, all shown.
    std::vector<QWidget*> openEveryRigTool()
    {
        const struct {
            const char* menuItem;
            const char* controller;
        } tools[] = {
            {"animateAnimRigLayoutItem", "AnimLayoutWindowController"},
            {"animateAnimLayerOrderItem", "AnimLayerOrderWindowController"},
            {"animateAnimControllerItem", "AnimControllerWindowController"},
            {"animateAnimParticlesToolItem", "ParticleGLWindowController"},
        };
        std::vector<QWidget*> shown;
        for (const auto& tool : tools) {
            openTool(tool.menuItem, tool.controller);
            shown.push_back(toolWindow);
        }
        for (QWidget* w : shown)
            EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
        return shown;
    }
};

TEST_F(ToolWindowsPageSwitch, TheRigToolWindowsCloseWhenThePageChanges)
{
    for (const char* page : {"meshingItem", "rigItem"}) {
        SCOPED_TRACE(page);
        window->getMenuItem("animateItem")->trigger();
        tvk::test::runQueued();
        const std::vector<QWidget*> shown = openEveryRigTool();
        QAction* item = window->getMenuItem(page);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        tvk::test::runQueued();
        for (QWidget* w : shown) EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
}

// Opened from the toolbar's Export button and from the File menu's Export.
TEST_F(ToolWindowsPageSwitch, TheRigToolWindowsCloseWhenTheExportChooserOpens)
{
    popover* chooser = window->getExportModePopover();
    const struct {
        const char* road;
        std::function<bool()> open;
    } roads[] = {
        {"toolbar", [&] { return tvk::test::openExportChooser(*window) != nullptr; }},
        {"File menu",
         [&] {
             QMenu* file = tvk::test::openMenuBarMenu(window, "File");
             QAction* item = window->getMenuItem("exportItem");
             if (!file || !item->isEnabled()) return false;
             QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->actionGeometry(item).center());
             return true;
         }},
    };
    std::vector<QImage> shots;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const std::vector<QWidget*> shown = openEveryRigTool();
        shots.push_back(tvk::test::displayedPicture(window));
        ASSERT_TRUE(road.open());
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return chooser->isVisible(); }));
        for (QWidget* w : shown)
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser, tvk::test::kWaitDeadlineMs));
        tvk::test::runQueued();
        shots.push_back(tvk::test::displayedPicture(window));
        chooser->close();
    }
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("export_chooser_over_rig_tools.png", shots, false));
}

} // namespace
