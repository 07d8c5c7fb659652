// The "Useful Shortcuts" panel: shown over the canvas of the present page by the Help menu's
// Show Shortcuts, listing that page's keys, and gone after a click into the canvas.
#include "app/canvas/panels/shortcut_tips.h"
#include "app/rig_build_fixture.h"
#include "app/rig_canvas_fixture.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>

namespace engine_state = tvk::engine_state;

namespace {

// Pixels of the panel's key colour (255, 255, 155): its title and key texts.
int keyTextPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() > 230 && c.green() > 230 && c.blue() > 120 && c.blue() < 190;
        }
    return count;
}

// The box of the panel's dark fill (30, 30, 30 over the canvas): the rows and columns that
// are mostly that grey, so a thin dark line elsewhere does not count.
QRect panelBox(const QImage& picture)
{
    auto isFill = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return c.red() < 40 && c.green() < 40 && c.blue() < 40;
    };
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        int count = 0;
        for (int x = 0; x < picture.width(); ++x)
            count += isFill(x, y);
        if (count > picture.width() / 4) top = std::min(top, y), bottom = std::max(bottom, y);
    }
    for (int x = 0; x < picture.width(); ++x) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            count += isFill(x, y);
        if (count > picture.height() / 4) left = std::min(left, x), right = std::max(right, x);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Every key text of the tips is the shortcut of an item of the window's menus.
void expectKeysOfMenuItems(MainWindowController& window)
{
    QList<QKeySequence> inForce;
    for (QAction* item : window.menuBar()->findChildren<QAction*>())
        if (!item->shortcut().isEmpty()) inForce << item->shortcut();
    for (const auto& [description, keys] : AppSideUtil::getShownShortcutTips()) {
        // "PGDN" is how the panel writes Page Down.
        const QString typed = QString::fromStdString(keys).replace("PGDN", "PgDown");
        EXPECT_TRUE(inForce.contains(QKeySequence(typed)))
            << description << " says " << keys << ", which no menu item answers to";
    }
}

class ShortcutTipsOnCanvas : public tvk::test::rigCanvasProject {
protected:
    void TearDown() override
    {
        AppSideUtil::setShortcutTipsMode(false, "", "", "");
        rigCanvasProject::TearDown();
    }
};

TEST_F(ShortcutTipsOnCanvas, ShowShortcutsShowsTheAnimateKeysUntilAClickInTheCanvas)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int before = keyTextPixels(drawFrame());

    window->getMenuItem("helpActionsShowShortcut")->trigger();
    const QImage shown = drawFrame();
    ASSERT_TRUE(AppSideUtil::getShortcutTipsShown());
    const auto tips = AppSideUtil::getShownShortcutTips();
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.front(), std::make_pair(std::string("Play/Stop"), std::string("SHIFT+SPACE")));
    expectKeysOfMenuItems(*window);
    EXPECT_GT(keyTextPixels(shown), before + 500);
    saveShot(shown, "shortcut_tips_animate.png");
    // A dozen keys on a small canvas: the whole panel is inside it.
    const QRect panel = panelBox(shown);
    EXPECT_TRUE(shown.rect().adjusted(1, 1, -1, -1).contains(panel))
        << "panel at " << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();

    // Not while playing: the frames are the animation's.
    canvas->setShouldPlayback(true);
    EXPECT_LT(keyTextPixels(drawFrame()), before + 50);
    canvas->setShouldPlayback(false);
    EXPECT_GT(keyTextPixels(drawFrame()), before + 500);

    sendAt(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPointF(20, 20));
    sendAt(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(20, 20));
    EXPECT_FALSE(AppSideUtil::getShortcutTipsShown());
    EXPECT_LT(keyTextPixels(drawFrame()), before + 50);
}

class ShortcutTipsOnRigPage : public tvk::test::RigBuilding {
protected:
    void TearDown() override
    {
        AppSideUtil::setShortcutTipsMode(false, "", "", "");
        RigBuilding::TearDown();
    }
    QImage picture()
    {
        frames();
        return canvas->grabFramebuffer();
    }
};

TEST_F(ShortcutTipsOnRigPage, EachBoneModeShowsItsOwnKeysAndTheModeControlHidesThem)
{
    window->getMenuItem("helpActionsShowShortcut")->trigger();
    ASSERT_TRUE(AppSideUtil::getShortcutTipsShown());
    auto tips = AppSideUtil::getShownShortcutTips();
    ASSERT_EQ(tips.size(), 7u);
    EXPECT_EQ(tips.front().first, "Cycle Transform");
    expectKeysOfMenuItems(*window);
    const QImage regions = picture();
    EXPECT_GT(keyTextPixels(regions), 500);

    // The bone mode chosen through the Rig menu: its control hides the panel; asked again, the
    // panel lists the bone tools.
    window->getMenuItem("rigActionsSwitchBoneItem")->trigger();
    tvk::test::runQueued();
    ASSERT_EQ(engine_state::getBoneEditMode(), BoneRenderView::kBoneRigMode);
    EXPECT_FALSE(AppSideUtil::getShortcutTipsShown());
    EXPECT_EQ(keyTextPixels(picture()), 0);
    window->getMenuItem("helpActionsShowShortcut")->trigger();
    tips = AppSideUtil::getShownShortcutTips();
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(tips.front(), std::make_pair(std::string("Bone Create"), std::string("ALT+C")));
    expectKeysOfMenuItems(*window);
    const QImage bones = picture();
    EXPECT_GT(keyTextPixels(bones), 300);
    tvk::test::saveScreenshotSheet("shortcut_tips_rig.png", {regions, bones}, false);

    // Test posing has no list: nothing is drawn.
    engine_state::setBoneEditMode(BoneRenderView::kTestRigMode);
    window->getMenuItem("helpActionsShowShortcut")->trigger();
    EXPECT_TRUE(AppSideUtil::getShownShortcutTips().empty());
    EXPECT_EQ(keyTextPixels(picture()), 0);
}

} // namespace
