// The rig tool windows floating over the animating page close when the user switches to
// another page from the menu: the layout graph, layer order, controller and particle windows.
#include "app/graphs/graph_window_fixture.h"

#include <QAction>

namespace {

class ToolWindowsPageSwitch : public tvk::test::graphWindowProject {};

TEST_F(ToolWindowsPageSwitch, TheRigToolWindowsCloseWhenThePageChanges)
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
    for (const char* page : {"meshingItem", "rigItem"}) {
        SCOPED_TRACE(page);
        window->getMenuItem("animateItem")->trigger();
        tvk::test::runQueued();
        std::vector<QWidget*> shown;
        for (const auto& tool : tools) {
            openTool(tool.menuItem, tool.controller);
            shown.push_back(toolWindow);
        }
        for (QWidget* w : shown) EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QAction* item = window->getMenuItem(page);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        tvk::test::runQueued();
        for (QWidget* w : shown) EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
}

} // namespace
