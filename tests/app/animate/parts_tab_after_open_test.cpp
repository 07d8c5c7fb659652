// The animate page's parts tabs and the canvas's mode as a project opens: the page shows its
// "Bones" tab and the canvas is in the bones mode, whatever tab the user had chosen before.

#include "app/canvas/rig_render_view.h"
#include "app/outline/parts_view.h"
#include "app/rig_canvas_fixture.h"
#include "support/event_wait.h"

#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

class PartsTabAfterOpen : public tvk::test::rigCanvasProject {
protected:
    QTabWidget* tabs() const { return window->getPartsView()->getTabView(); }
    void clickTab(int index)
    {
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        drawFrame();
    }
    // The page and the canvas once the opened character has been posed.
    void expectBonesShown(const char* after)
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            drawFrame();
            return character() && canvas->getModeCaption() == "Bone Mode";
        })) << after
            << ": the canvas says \"" << canvas->getModeCaption() << "\"";
        EXPECT_EQ(tabs()->currentIndex(), 0) << after;
        EXPECT_EQ(tabs()->tabText(tabs()->currentIndex()), "Bones") << after;
        EXPECT_EQ(canvas->getRigMode(), PartsView::kTabs[0].rigMode) << after;
    }
    void openFromFileMenu()
    {
        tvk::test::answerNextFileDialog(QString::fromStdString(folder.string()));
        window->getMenuItem("openDocItem")->trigger();
        EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Opened " + folder.string());
    }
};

TEST_F(PartsTabAfterOpen, AReopenedProjectShowsTheBonesTabWithTheCanvasInBoneMode)
{
    start();
    expectBonesShown("the first open");

    // Each other tab the user had left the page on.
    for (int tab = 1; tab < int(PartsView::kTabs.size()); ++tab) {
        const PartsView::tabInfo& left = PartsView::kTabs[std::size_t(tab)];
        clickTab(tab);
        ASSERT_EQ(canvas->getRigMode(), left.rigMode) << left.name;
        openFromFileMenu();
        expectBonesShown(left.name);
    }
}

} // namespace
