// The meshing page's edit bars as a user meets them: buttons clicked in the main window, their
// questions answered, the brush and polygon tool driven on the canvas; checked on the grid, the
// undo steps, the page's state and grabbed frames.
#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/controls/segmented_control.h"
#include "app/editing/texture_region_edit_view.h"
#include "app/editing/texture_region_poly_view.h"
#include "app/editing/texture_region_sculpt_view.h"
#include "meshing_page_fixture.h"
#include "render/components/deform_render_component.h"
#include "render/components/poly_border_component.h"
#include "render/render_general_triangles_entity.h"
#include "support/event_wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

namespace engine_state = tvk::engine_state;

class RegionBars : public tvk::test::MeshingPage {
protected:
    void SetUp() override
    {
        MeshingPage::SetUp();
        holder = window->getTextureRegionEditHolderView();
        bar = window->getTextureRegionEditView();
        ASSERT_NE(bar, nullptr);
        sculpt = qobject_cast<TextureRegionSculptView*>(holder->getTabSubview(2));
        poly = qobject_cast<TextureRegionPolyView*>(holder->getTabSubview(3));
        ASSERT_NE(sculpt, nullptr);
        ASSERT_NE(poly, nullptr);
    }
    static void press(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        tvk::test::runQueued();
    }
    std::size_t trianglesOf(int region) const { return grid().getGridEntities()[std::size_t(region)].getTable().size(); }
    // The page back in its normal state: bar 0, selection mode, the table taking clicks.
    void expectNormalPage()
    {
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return canvas->getMeshMode() == TextureGridRenderView::kSelect; }));
        EXPECT_EQ(holder->getSelectedTab(), 0);
        EXPECT_TRUE(table->isEnabled());
    }

    TextureRegionEditHolderView* holder = nullptr;
    TextureRegionEditView* bar = nullptr;
    TextureRegionSculptView* sculpt = nullptr;
    TextureRegionPolyView* poly = nullptr;
};

} // namespace

TEST_F(RegionBars, TheCommandsOfferedFollowTheSelectedRows)
{
    const struct {
        std::vector<int> rows;
        bool single, remove, merge;
    } cases[] = {{{}, false, false, false}, {{0}, true, true, false}, {{0, 1}, false, true, true}};
    for (const auto& c : cases) {
        selectRows(c.rows);
        for (QToolButton* single : {bar->growBtn, bar->subdivideBtn, bar->sculptBtn, bar->localRemeshBtn})
            EXPECT_EQ(single->isEnabled(), c.single) << c.rows.size() << " rows, " << single->toolTip().toStdString();
        EXPECT_EQ(bar->removeBtn->isEnabled(), c.remove) << c.rows.size();
        EXPECT_EQ(bar->mergeBtn->isEnabled(), c.merge) << c.rows.size();
        EXPECT_TRUE(bar->polyCustomBtn->isEnabled());
        EXPECT_TRUE(bar->newBtn->isEnabled());
    }
    shot("meshing_region_bar.png");
}

TEST_F(RegionBars, GrowAndSubdivideAskFirstAndAreOneUndoStepEach)
{
    selectRows({red});
    const std::size_t start = trianglesOf(red), steps = undoSteps();

    // Cancelled questions change nothing.
    tvk::test::answerNextAlert("Cancel", "3");
    press(bar->growBtn);
    tvk::test::answerNextAlert("Cancel");
    press(bar->subdivideBtn);
    EXPECT_EQ(trianglesOf(red), start);
    EXPECT_EQ(undoSteps(), steps);

    auto asked = tvk::test::answerNextAlert("OK", "2");
    press(bar->growBtn);
    EXPECT_TRUE(asked->shown);
    const std::size_t grown = trianglesOf(red);
    EXPECT_GT(grown, start);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(table->model()->index(red, 1).data().toInt(), int(grown)) << "the table shows the new count";

    tvk::test::answerNextAlert("OK");
    press(bar->subdivideBtn);
    EXPECT_EQ(trianglesOf(red), 4 * grown);
    EXPECT_EQ(undoSteps(), steps + 2);
    EXPECT_EQ(table->model()->index(red, 1).data().toInt(), int(4 * grown));
    frame();
    shot("meshing_bar_subdivided.png");

    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return trianglesOf(red) == grown; }));
}

TEST_F(RegionBars, SculptingARegionWithTheBrushIsOneUndoStep)
{
    selectRows({red});
    const std::size_t start = trianglesOf(red), steps = undoSteps();
    press(bar->sculptBtn);
    EXPECT_EQ(holder->getSelectedTab(), 2);
    EXPECT_EQ(canvas->getMeshMode(), TextureGridRenderView::kSculptAdd);
    EXPECT_FALSE(table->isEnabled());
    // The bar's controls stand centred across it, the button's lower edge 210 below its top.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        const QRect done = sculpt->doneBtn->geometry();
        return sculpt->isVisible() && std::abs(done.center().x() - sculpt->width() / 2) <= 1 &&
               done.bottom() + 1 == 210;
    })) << sculpt->doneBtn->geometry().x()
        << "," << sculpt->doneBtn->geometry().y() << " in " << sculpt->width() << "x" << sculpt->height();
    for (QWidget* control : std::initializer_list<QWidget*>{sculpt->radiusSlider, sculpt->sculptModeControl})
        EXPECT_LE(std::abs(control->geometry().center().x() - sculpt->width() / 2), 1);

    // The slider's ends give the brush's least and greatest radius.
    for (const auto& [value, radius] : {std::pair{100, 0.025f}, std::pair{30, 0.0075f}}) {
        sculpt->radiusSlider->setValue(value);
        EXPECT_FLOAT_EQ(canvas->getTrackCircleRadius(), radius) << value;
    }
    sculpt->radiusSlider->setValue(80);
    QTest::mouseClick(sculpt->sculptModeControl->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(canvas->getMeshMode(), TextureGridRenderView::kSculptRemove);
    drag(0.3f, 0.75f, 0.7f, 0.75f);
    drag(0.3f, 0.7f, 0.7f, 0.7f);
    const std::size_t carved = trianglesOf(red);
    EXPECT_LT(carved, start);
    frame();
    shot("meshing_sculpt_bar.png");

    press(sculpt->doneBtn);
    expectNormalPage();
    EXPECT_EQ(sculpt->sculptModeControl->selectedSegment(), 0);
    EXPECT_EQ(undoSteps(), steps + 1) << "the strokes are one step";
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return trianglesOf(red) == start; }));
}

TEST_F(RegionBars, ANewRegionIsPaintedAndFinishedAsOneUndoStep)
{
    // The blue bar's region removed: its picture is free for a new region to take.
    selectRows({blue});
    press(bar->removeBtn);
    ASSERT_EQ(grid().getGridEntities().size(), 1u);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Deleted 1 region; Edit > Undo brings it back");
    const std::size_t steps = undoSteps();
    const auto activeTris = [] {
        std::size_t count = 0;
        for (const meshGridTri& tri : grid().getGridTris())
            count += tri.getActive();
        return count;
    };
    const std::size_t active = activeTris();
    press(bar->newBtn);
    EXPECT_EQ(holder->getSelectedTab(), 2);
    ASSERT_NE(AppSideUtil::getNewMeshEdit(), nullptr);
    sculpt->radiusSlider->setValue(100);
    // Along the clear gap, then down onto the blue bar.
    drag(0.2f, 0.5f, 0.8f, 0.5f);
    drag(0.5f, 0.5f, 0.5f, 0.2f);
    ASSERT_GT(AppSideUtil::getNewMeshEntity()->getTable().size(), 10u);
    const std::size_t painted = AppSideUtil::getNewMeshEntity()->getTable().size();

    press(sculpt->doneBtn);
    expectNormalPage();
    EXPECT_EQ(AppSideUtil::getNewMeshEdit(), nullptr);
    ASSERT_EQ(grid().getGridEntities().size(), 2u);
    EXPECT_EQ(grid().getGridEntities().back().getTable().size(), painted);
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(undoSteps(), steps + 1);

    // One undo takes the region away and leaves the grid's triangles as they were.
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 1; }));
    EXPECT_EQ(activeTris(), active);
}

TEST_F(RegionBars, TheBrushShowsWhatItCoversAndWhatItChangedAndSaysWhyItPaintsNothing)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    press(bar->newBtn);
    sculpt->radiusSlider->setValue(100);
    // Magnified with the wheel, as a user looking closely would: over the whole picture the
    // brush is hardly wider than the glow at its centre.
    for (int notch = 0; notch < 8; ++notch) {
        const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0);
        QWheelEvent wheel(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    renderGeneralTrianglesEntity* overlay = canvas->getBrushOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->indices.empty()) << "a new region holds nothing and the pointer is off the canvas";
    // Points inside the brush's edge, away from the glow at its centre.
    const float gapX = 0.521f, gapY = 0.5f, redX = 0.521f, redY = 0.75f;
    const QImage untouched = frame();

    // Over the gap between the bars the brush shows in green the triangles a stroke would add.
    hover(0.5f, 0.5f);
    const QImage covering = frame();
    const QColor gapBefore = pixelAt(untouched, gapX, gapY), gapCovered = pixelAt(covering, gapX, gapY);
    EXPECT_GT(gapCovered.green() - gapBefore.green(), 60) << "green over the gap";
    EXPECT_GT(gapCovered.green(), gapCovered.red() + 40);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("meshing_brush_covers.png", {window->grab().toImage()}, false));

    // A stroke adds them: they show as the region's own, in blue, and none is offered again there.
    click(0.5f, 0.5f);
    const std::size_t painted = AppSideUtil::getNewMeshEntity()->getTable().size();
    ASSERT_GT(painted, 0u);
    const QImage stroked = frame();
    const QColor gapHeld = pixelAt(stroked, gapX, gapY);
    EXPECT_GT(gapHeld.blue() - gapBefore.blue(), 40) << "blue where the region now lies";
    EXPECT_LT(gapHeld.green(), gapCovered.green() - 40) << "no longer offered";

    // Over the red bar nothing can be added to a new region: no green, and a stroke says why.
    hover(0.5f, 0.75f);
    const QColor redOver = pixelAt(frame(), redX, redY), redBefore = pixelAt(untouched, redX, redY);
    EXPECT_LT(std::abs(redOver.green() - redBefore.green()), 20);
    window->statusBar()->clearMessage();
    click(0.5f, 0.75f);
    EXPECT_EQ(AppSideUtil::getNewMeshEntity()->getTable().size(), painted);
    EXPECT_EQ(window->statusBar()->currentMessage(), "A new region takes only triangles that no other region holds.");

    // Erasing shows in red what a stroke would take out of the region.
    QTest::mouseClick(sculpt->sculptModeControl->segmentButton(1), Qt::LeftButton);
    hover(0.5f, 0.5f);
    const QColor erasing = pixelAt(frame(), gapX, gapY);
    EXPECT_GT(erasing.red() - gapBefore.red(), 60) << "red over what the stroke would take out";
    EXPECT_GT(erasing.red(), erasing.green() + 40);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("meshing_brush_erases.png", {window->grab().toImage()}, false));

    // Off the canvas the brush offers nothing; the region still shows.
    QApplication::sendEvent(canvas, &leave);
    EXPECT_EQ(overlay->indices.size(), 3 * painted) << "the region's triangles alone";
    press(sculpt->doneBtn);
    expectNormalPage();
    EXPECT_EQ(canvas->getBrushOverlay(), nullptr) << "the overlay goes with the brush";
}

TEST_F(RegionBars, TheRegionsListFillsItsColumnAndShowsEachNewRegion)
{
    const auto shownRows = [&] { return table->viewport()->height() / TextureRegionsView::kRowHeight; };
    const auto rowShown = [&](int row) {
        return table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 0)));
    };
    // Above the bars, whose buttons all show, the list takes the rest of the column.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return table->isVisible() && bar->isVisible(); }));
    EXPECT_GE(shownRows(), 6) << "list " << table->height() << " high";
    for (QWidget* button : {bar->growBtn, bar->removeBtn})
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << button->toolTip().toStdString();

    // In a lower window, regions painted one after another over the blue bar, its own region
    // removed: the list shows each new one.
    window->resize(1200, 600);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return shownRows() < 5; }));
    selectRows({blue});
    press(bar->removeBtn);
    const int start = table->model()->rowCount();
    for (int i = 0; i < 6; ++i) {
        press(bar->newBtn);
        sculpt->radiusSlider->setValue(30);
        click(0.15f + 0.12f * float(i), 0.25f);
        press(sculpt->doneBtn);
        expectNormalPage();
        const int last = table->model()->rowCount() - 1;
        ASSERT_EQ(last, start + i);
        EXPECT_TRUE(rowShown(last)) << "region " << last << " of " << last + 1 << ", " << shownRows() << " rows shown";
    }
    EXPECT_FALSE(rowShown(0)) << "the list scrolled";
    // A region picked on the canvas comes into view in the list.
    const int redRow = regionAt(0.5f, 0.75f);
    click(0.5f, 0.75f);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return table->selectedRowIndexes() == std::vector<int>{redRow}; }));
    EXPECT_TRUE(rowShown(redRow));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("meshing_regions_list.png", {window->grab().toImage()}, false));
}

TEST_F(RegionBars, MergeAsksForANameAndRemoveTakesTheSelection)
{
    selectRows({0, 1});
    const std::size_t steps = undoSteps();
    auto asked = tvk::test::answerNextAlert("Cancel", "bars");
    press(bar->mergeBtn);
    EXPECT_EQ(asked->message, "Merge Name:");
    tvk::test::answerNextAlert("OK", "");
    press(bar->mergeBtn);
    EXPECT_EQ(grid().getGridEntities().size(), 2u);
    EXPECT_EQ(undoSteps(), steps);

    tvk::test::answerNextAlert("OK", "bars");
    press(bar->mergeBtn);
    EXPECT_EQ(regionNames(), std::vector<std::string>{"bars"});
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_FALSE(bar->mergeBtn->isEnabled()) << "the merge empties the selection";

    selectRows({0});
    press(bar->removeBtn);
    EXPECT_TRUE(grid().getGridEntities().empty());
    EXPECT_EQ(undoSteps(), steps + 2);
    EXPECT_FALSE(bar->removeBtn->isEnabled());
}

TEST_F(RegionBars, APolygonRegionIsDrawnFromTheBarAndEditedOrSlicedThroughIt)
{
    const std::size_t steps = undoSteps();
    press(bar->polyCustomBtn);
    EXPECT_EQ(holder->getSelectedTab(), 3);
    EXPECT_EQ(canvas->getMeshMode(), TextureGridRenderView::kPolyCustom);
    EXPECT_EQ(poly->tabView->currentIndex(), 0) << "a new polygon starts on Create";
    polyBorderComponent* tool = canvas->getPolyCustomRender();
    ASSERT_NE(tool, nullptr);
    poly->xResText->setText("5");
    poly->yResText->setText("2");
    EXPECT_EQ(tool->xRes, 5);
    EXPECT_EQ(tool->yRes, 2);

    const float corners[4][2] = {{0.2f, 0.44f}, {0.8f, 0.44f}, {0.8f, 0.56f}, {0.2f, 0.56f}};
    for (const auto& corner : corners) {
        hover(corner[0], corner[1]);
        click(corner[0], corner[1]);
    }
    hover(0.201f, 0.441f);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return tool->getClosing(); }));
    click(0.201f, 0.441f);
    ASSERT_EQ(grid().getGridEntities().size(), 3u);
    EXPECT_EQ(poly->tabView->currentIndex(), 1) << "a closed polygon shows the Edit page";
    EXPECT_EQ(poly->descrip1Label->text(), "Add Vertex: SHIFT + CLICK");
    EXPECT_EQ(poly->descrip2Label->text(), "Remove Vertex: CTRL + CLICK") << "the key that removes one here";
    // Editing now: a click beside the region's points changes nothing and says why.
    window->statusBar()->clearMessage();
    click(0.5f, 0.25f);
    EXPECT_EQ(grid().getGridEntities().size(), 3u);
    EXPECT_TRUE(window->statusBar()->currentMessage().endsWith("Back ends the editing."))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(undoSteps(), steps + 1);
    frame();
    shot("meshing_poly_bar.png");

    // Back ends the tool; Sculpt on the polygon region opens the polygon editor instead.
    press(poly->backBtn);
    expectNormalPage();
    EXPECT_EQ(canvas->getPolyCustomRender(), nullptr);
    selectRows({2});
    press(bar->sculptBtn);
    EXPECT_EQ(holder->getSelectedTab(), 3);
    EXPECT_EQ(poly->tabView->currentIndex(), 1);
    tool = canvas->getPolyCustomRender();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->mode, 1);

    // The Slice page slices along a drawn line; a line that misses keeps the page.
    poly->editTabView->setCurrentIndex(1);
    EXPECT_EQ(tool->mode, 2);
    click(0.5f, 0.7f);
    hover(0.5f, 0.65f);
    click(0.5f, 0.65f);
    press(poly->sliceBtn);
    EXPECT_EQ(holder->getSelectedTab(), 3);
    EXPECT_EQ(canvas->getMeshMode(), TextureGridRenderView::kPolyCustom);
    press(poly->backBtn);
    expectNormalPage();

    // Custom Poly on a polygon region offers to edit it.
    selectRows({2});
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(bar->polyCustomBtn, Qt::LeftButton); },
                                          "Edit Custom Poly Mesh"));
    tvk::test::runQueued();
    ASSERT_NE(canvas->getPolyCustomRender(), nullptr);
    poly->editTabView->setCurrentIndex(1);
    click(0.5f, 0.7f);
    hover(0.52f, 0.3f);
    click(0.52f, 0.3f);
    hover(0.7f, 0.2f);
    press(poly->sliceBtn);
    expectNormalPage();
    EXPECT_EQ(poly->editTabView->currentIndex(), 0);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 4; }));
    EXPECT_NE(regionAt(0.3f, 0.5f), regionAt(0.7f, 0.5f));
}
