// The rig tool windows floating over the animating page close when the user switches to
// another page from the menu, and when the toolbar's Export opens its chooser: the layout
// graph, layer order, controller and particle windows.
#include "app/export/export_main_mode_popover.h"
#include "app/graphs/graph_window_fixture.h"
#include "app/shell/main_mode_popover.h"
#include "support/display_picture.h"

#include <QAction>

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

TEST_F(ToolWindowsPageSwitch, TheRigToolWindowsCloseWhenTheExportChooserOpens)
{
    const std::vector<QWidget*> shown = openEveryRigTool();
    const QImage before = tvk::test::displayedPicture(window);
    ExportMainModeViewController* chooser = tvk::test::openExportChooser(*window);
    ASSERT_NE(chooser, nullptr);
    for (QWidget* w : shown)
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->getExportModePopover(), tvk::test::kWaitDeadlineMs));
    tvk::test::runQueued();
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("export_chooser_over_rig_tools.png",
                                               {before, tvk::test::displayedPicture(window)}, false));
}

} // namespace
