// The rig-building canvas's skin-swap panel as a user meets it: opened from the Rig menu,
// drawn over the regions, taking the presses that land on it before the canvas does, and
// editing the swaps with the canvas's region selection.
#include "app/canvas/panels/nano_anim_ui.h"
#include "model/mesh_tri_package.h"
#include "model/skin_swap_collection.h"
#include "render/render_general_triangles_entity.h"
#include "rig_build_fixture.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/listbox_panel.h"
#include "widgets/window.h"

#include <QMenu>
#include <QMenuBar>

#include <unordered_set>

namespace {

namespace engine_state = tvk::engine_state;

class RigBuildingPanels : public tvk::test::RigBuilding {
protected:
    void SetUp() override
    {
        RigBuilding::SetUp();
        ASSERT_NO_FATAL_FAILURE(placeBothBars());
    }
    void TearDown() override
    {
        engine_state::getSkinSwapCollection()->enabled = false;
        RigBuilding::TearDown();
    }
    // A press and release at the view point (y down), as the user clicks there.
    void clickView(const QPoint& point)
    {
        mouse(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
        frames();
    }
    void clickWidget(const nanogui::Widget* widget) { clickView(rectOf(widget).center()); }
    static QRect rectOf(const nanogui::Widget* widget)
    {
        const nanogui::Vector2i p = widget->absolutePosition();
        return QRect(p.x(), p.y(), widget->width(), widget->height());
    }
    const meshTriPackage& region(int index) const { return *(*canvas->getTriPackages())[std::size_t(index)].package; }
    bool regionShown(int index) const { return (*canvas->getTriPackages())[std::size_t(index)].render->visible; }
    // The share of the area's pixels that differ between the two pictures.
    static double changed(const QImage& a, const QImage& b, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return double(count) / double(area.width() * area.height());
    }
};

TEST_F(RigBuildingPanels, SkinSwapSetupShowsThePanelOverTheRegionsAndItsClicksEditTheSwaps)
{
    std::shared_ptr<NanoAnimUI> panels = canvas->getSkinSwapUI();
    ASSERT_TRUE(panels);
    EXPECT_FALSE(canvas->widgetPanelsShown());
    const QImage before = grab();
    // Selected before the panel opens: the panel may cover it.
    click(b2Vec2(region(0).getTranslate().x, region(0).getTranslate().y));
    ASSERT_EQ(canvas->getSelectTriDataIndex(), 0);

    QMenu* rig = window->menuBar()->findChild<QMenu*>("rigActionsMenu");
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { rig->popup(window->mapToGlobal(QPoint(300, 60))); }, "Skin Swap Setup"));
    ASSERT_TRUE(panels->isSkinSwapWindowVisible());
    EXPECT_TRUE(canvas->widgetPanelsShown());
    NanoSkinSwapWindow& swap = *panels->skinSwapWindow;
    const QImage shown = grab();
    const QRect panel = rectOf(swap.window);
    ASSERT_TRUE(QRect(0, 0, canvas->width(), canvas->height()).contains(panel)) << "kept inside the view";
    EXPECT_GT(changed(before, shown, panel), 0.5) << "the panel is drawn over the canvas";

    // The selected region joins the active swap, the rig page's one undo step; the press on the
    // button reaches no region.
    SkinSwapCollection& swaps = *engine_state::getSkinSwapCollection();
    ASSERT_EQ(swaps.activeSwapName, "Default");
    const size_t undos = undoCount() + 1;
    clickWidget(swap.addRegionButton);
    EXPECT_EQ(swaps.getSkinSwap("Default")->swapItems, (std::unordered_set<std::string>{regionName(0)}));
    ASSERT_EQ(swap.regionList->mListBox->getItemCount(), 1);
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 0);
    EXPECT_EQ(undoCount(), undos);

    // Swapping on shows only the swap's regions on the canvas.
    ASSERT_FALSE(swaps.enabled);
    clickWidget(swap.activeCheck);
    EXPECT_TRUE(swaps.enabled);
    EXPECT_TRUE(regionShown(0));
    EXPECT_FALSE(regionShown(1));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_skin_swap_panel.png", {shown, grab()}, false));

    // A drag that starts on the panel moves the panel, never a region.
    const b2Vec2 place(region(0).getTranslate().x, region(0).getTranslate().y);
    const nanogui::Vector2i at = swap.window->position();
    const QPoint grip(panel.center().x(), panel.top() + 10);
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        mouse(QEvent::MouseMove, grip + QPoint(10, 5) * step, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grip + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
    frames();
    EXPECT_EQ(swap.window->position(), nanogui::Vector2i(at + nanogui::Vector2i(40, 20)));
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 0) << "the canvas saw no press";
    EXPECT_EQ(region(0).getTranslate().x, place.x);
    EXPECT_EQ(region(0).getTranslate().y, place.y);
    EXPECT_EQ(undoCount(), undos);

    // Away from the panel a click drops the selection; the swap's row picks its region again.
    clickView(QPoint(canvas->width() - 5, canvas->height() - 5));
    ASSERT_EQ(canvas->getSelectTriDataIndex(), -1);
    clickWidget(swap.regionList->mListBox->getItem(0));
    clickWidget(swap.selectRegionButton);
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 0);

    clickWidget(swap.activeCheck);
    EXPECT_FALSE(swaps.enabled);
    EXPECT_TRUE(regionShown(1));
    clickWidget(swap.closeButton);
    EXPECT_FALSE(canvas->widgetPanelsShown());
    clickView(QPoint(canvas->width() - 5, canvas->height() - 5));
    EXPECT_LT(changed(before, grab(), rectOf(swap.window)), 0.02) << "nothing of the panel is left";
}

} // namespace
