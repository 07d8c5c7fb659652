// The meshing page as a user meets it: a project made from a picture of two bars, its canvas
// and regions table in the main window, driven by synthetic mouse, wheel and key events and
// by the commands the edit bars send; checked on the grid, the table and grabbed frames.
#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/remesh_window.h"
#include "app/editing/repack_atlas_window.h"
#include "app/editing/texture_boundary_remesh_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/preferences_window.h"
#include "app_test_support.h"
#include "document/live_clip_fixture.h"
#include "document/project_files.h"
#include "meshing_page_fixture.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/qt/qt_user_defaults.h"
#include "render/components/deform_render_component.h"
#include "render/components/poly_border_component.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "state/project_state.h"
#include "state/texture_grid_selection.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"
#include "window_project_fixture.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::MeshingPage;

} // namespace

TEST_F(MeshingPage, ThePictureShowsUprightAndClicksSelectRegionsThroughTheTable)
{
    EXPECT_EQ(window->getMainTabView()->currentIndex(), 0);
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), "Meshes");
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "Triangles");

    QImage image = frame();
    // Heights grow upwards in the positions these tests use: 0.75 is in the red upper bar, 0.25 in
    // the blue lower one and 0.5 in the gap between them.
    const QColor top = pixelAt(image, 0.5f, 0.75f), bottom = pixelAt(image, 0.5f, 0.25f);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
    // The rectangle lies wholly inside the red bar, and the bar's own colour, read from the same
    // frame, is handed in as the plain colour. The same rectangle is measured again after the
    // click, so 0 here and more than 20 there can come from nothing but the wireframe.
    EXPECT_EQ(linePixels(image, 0.3f, 0.65f, 0.7f, 0.85f, top), 0) << "no wireframe shows before a selection";

    // A click on a bar selects its row; the next frame shows its wireframe.
    click(0.5f, 0.75f);
    // The row is checked straight after the click, while the shared selection and the visible
    // flags of the region renders are read after the wait, since they follow the table later.
    EXPECT_EQ(table->selectedRowIndexes(), std::vector<int>{red});
    waitForShownSelection();
    image = frame();
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), std::vector<int>{red});
    EXPECT_TRUE(canvas->getRegion(red)->visible);
    EXPECT_FALSE(canvas->getRegion(blue)->visible);
    EXPECT_GT(linePixels(image, 0.3f, 0.65f, 0.7f, 0.85f, top), 20);
    shot("meshing_region_selected.png");

    // Ctrl adds to the selection; a click on no region changes nothing; a plain click replaces.
    click(0.5f, 0.25f, Qt::ControlModifier);
    click(0.5f, 0.5f);
    waitForShownSelection();
    // The two rows are written as 0 and 1 because which of them is the red bar is not fixed.
    EXPECT_EQ(table->selectedRowIndexes(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(canvas->getRegion(blue)->visible);
    click(0.5f, 0.25f);
    waitForShownSelection();
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), std::vector<int>{blue});

    // Wheel: a zero delta does nothing, a notch up zooms in by 1.1.
    const float width = canvas->getCameraWidth();
    // The delta goes in as the angle delta, where 120 is one notch of an ordinary wheel; the pixel
    // delta stays null. sendEvent delivers at once, so the camera can be read on the next line.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(100, 100), canvas->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    wheel(0);
    EXPECT_FLOAT_EQ(canvas->getCameraWidth(), width);
    wheel(120);
    // Zooming in narrows what the camera sees: a width of 1.1 would become 1.0.
    EXPECT_NEAR(canvas->getCameraWidth(), width / 1.1f, 1e-5f);

    // Dragging with the right button, or the left one with space held, moves the picture
    // along with the pointer and edits nothing.
    const b2Vec2 centre = canvas->getCameraPos();
    // The picture goes along with the pointer, so the camera goes the other way: a drag from 0.5
    // to 0.6 lowers its x by 0.1.
    drag(0.5f, 0.5f, 0.6f, 0.5f, Qt::RightButton);
    EXPECT_NEAR(canvas->getCameraPos().x, centre.x - 0.1f, 2e-3f);
    // Space has to stay down for the whole drag. The key is released before the checks so that it
    // does not change what later left clicks mean.
    QTest::keyPress(canvas, Qt::Key_Space);
    drag(0.5f, 0.5f, 0.5f, 0.6f);
    QTest::keyRelease(canvas, Qt::Key_Space);
    EXPECT_NEAR(canvas->getCameraPos().y, centre.y - 0.1f, 2e-3f);
    // Blue is still the one selected region, which shows that neither drag was also taken as a
    // click on the canvas.
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), std::vector<int>{blue});
}

TEST_F(MeshingPage, ANewRegionIsPaintedAroundTheOthersAndEndsAsOneUndoStep)
{
    // A hole carved in the red bar: picture that no region holds.
    selectRows({red});
    // The sculpting modes work on the selected region, so the red row is selected before the
    // carving and the selection is emptied after it.
    canvas->setMeshMode(TextureGridRenderView::kSculptRemove);
    canvas->setTrackCircleRadius(0.025f);
    click(0.5f, 0.7f);
    canvas->setMeshMode(TextureGridRenderView::kSelect);
    selectRows({});
    // Collected after the carving, so the triangles of the hole are not among them and the new
    // region may take those. The keys are indexes into the grid's triangles, as the check on the
    // painted region uses them.
    const std::set<int> redTris = [&] {
        std::set<int> keys;
        for (const auto& entry : grid().getGridEntities()[std::size_t(red)].getTable())
            keys.insert(entry.first);
        return keys;
    }();
    canvas->startNewMesh();
    canvas->setMeshMode(TextureGridRenderView::kSculptAdd);
    canvas->setTrackCircleRadius(0.025f);
    ASSERT_NE(AppSideUtil::getNewMeshEdit(), nullptr);
    // Copied by value, to be compared with whatever entity the accessor gives after the second
    // start. The bars hold the numbers 0 and 1, so the next free name ends in 2.
    const std::string name = AppSideUtil::getNewMeshEntity()->getName();
    EXPECT_EQ(name, "TextureMesh2");
    canvas->createNewMeshData();
    EXPECT_EQ(AppSideUtil::getNewMeshEntity()->getName(), name) << "a second start keeps the first edit";

    // Across the gap and on over the red bar: only free triangles are taken.
    drag(0.2f, 0.5f, 0.8f, 0.5f);
    // This stroke climbs from the gap at 0.45 through the red bar to 0.8 and passes the hole
    // carved at 0.7. It therefore meets both free triangles and triangles with an owner.
    drag(0.5f, 0.45f, 0.5f, 0.8f);
    const meshGridEntity& painted = *AppSideUtil::getNewMeshEntity();
    ASSERT_GT(painted.getTable().size(), 10u);
    for (const auto& entry : painted.getTable()) {
        EXPECT_EQ(redTris.count(entry.first), 0u) << "triangle " << entry.first << " belongs to the red bar";
        // Taking a triangle that no region holds is not enough: it must also be active in the
        // grid.
        EXPECT_TRUE(grid().getGridTris()[std::size_t(entry.first)].getActive());
    }
    EXPECT_EQ(AppSideUtil::getNewMeshRender()->triangleCount, int(painted.getTable().size()));
    shot("meshing_new_region_painted.png");

    // Erasing in the remove mode takes triangles out of the painted region again.
    canvas->setMeshMode(TextureGridRenderView::kSculptRemove);
    const std::size_t before = painted.getTable().size();
    // The first stroke began at this point, so there are painted triangles under the circle to
    // erase.
    click(0.2f, 0.5f);
    EXPECT_LT(AppSideUtil::getNewMeshEntity()->getTable().size(), before);
    const std::size_t kept = AppSideUtil::getNewMeshEntity()->getTable().size();

    // Counted after the painting and the erasing, so the difference below is the one step that
    // ending the edit adds, however many strokes went before.
    const std::size_t steps = undoSteps();
    canvas->endNewMesh(true);
    canvas->setMeshMode(TextureGridRenderView::kSelect);
    EXPECT_EQ(AppSideUtil::getNewMeshEdit(), nullptr);
    ASSERT_EQ(grid().getGridEntities().size(), 3u);
    EXPECT_EQ(grid().getGridEntities().back().getName(), name);
    EXPECT_EQ(grid().getGridEntities().back().getTable().size(), kept);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(canvas->getNumRegions(), 3);
    EXPECT_EQ(table->model()->rowCount(), 3);
    // The new region is appended, hence row 2, and column 1 holds its triangle count. The value
    // must be the count left after the erasing, not the one first painted.
    EXPECT_EQ(table->model()->index(2, 1).data().toInt(), int(kept));

    // An edit ended without painting adds nothing but is still an undo step.
    canvas->startNewMesh();
    canvas->endNewMesh(true);
    EXPECT_EQ(grid().getGridEntities().size(), 3u);
    EXPECT_EQ(undoSteps(), steps + 2);

    // Undo through the window with the painted region selected: the step without a region,
    // then the painted region goes, and with it its index from the selection.
    selectRows({2});
    window->myUndo();
    window->myUndo();
    // The canvas catches up with an undo through the event loop, so the test waits for its region
    // count before it looks at the selection.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 2; }));
    EXPECT_EQ(grid().getGridEntities().size(), 2u);
    // The selected index 2 no longer exists once the painted region is undone. Had it been left in
    // the selection, code using it as an index into the regions would read past the end; -1 says
    // that nothing is selected.
    EXPECT_EQ(AppSideUtil::getFirstSelectedRegionIndex(), -1);
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegions().empty());
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegionNames().empty());
}

TEST_F(MeshingPage, SculptingGrowingAndSubdividingChangeTheOneSelectedRegion)
{
    click(0.5f, 0.75f);
    waitForShownSelection();
    // The count before any edit. It serves twice: the carving must go below it, and the painting
    // must come back to it exactly.
    const std::size_t start = grid().getGridEntities()[std::size_t(red)].getTable().size();
    canvas->setMeshMode(TextureGridRenderView::kSculptRemove);
    canvas->setTrackCircleRadius(0.02f);
    drag(0.3f, 0.75f, 0.7f, 0.75f);
    const std::size_t carved = grid().getGridEntities()[std::size_t(red)].getTable().size();
    EXPECT_LT(carved, start);
    EXPECT_EQ(table->model()->index(red, 1).data().toInt(), int(carved)) << "the release reloads the counts";
    canvas->setMeshMode(TextureGridRenderView::kSculptAdd);
    // The same path with the same radius takes back just what was carved. The count can match
    // exactly because the stroke runs well inside the bar, at 0.75 with a radius of 0.02; near an
    // edge it would also pick up free triangles of the gap and end above the start.
    drag(0.3f, 0.75f, 0.7f, 0.75f);
    EXPECT_EQ(grid().getGridEntities()[std::size_t(red)].getTable().size(), start);
    canvas->setMeshMode(TextureGridRenderView::kSelect);

    // Growing by no steps only rebuilds; a step takes a ring of neighbours.
    for (int steps : {0, -3}) {
        canvas->growSelectedRegion(steps);
        EXPECT_EQ(grid().getGridEntities()[std::size_t(red)].getTable().size(), start) << steps;
    }
    canvas->growSelectedRegion(1);
    const std::size_t grown = grid().getGridEntities()[std::size_t(red)].getTable().size();
    EXPECT_GT(grown, start);
    EXPECT_TRUE(canvas->getRegion(red)->visible);
    canvas->subdivideSelectedRegion();
    // A subdivision splits each triangle into four, so a region of 150 triangles would end with
    // 600. The render's count is checked as well, since it has to be rebuilt from the changed
    // region.
    EXPECT_EQ(grid().getGridEntities()[std::size_t(red)].getTable().size(), 4 * grown);
    EXPECT_EQ(canvas->getRegion(red)->triangleCount, int(4 * grown));

    // With two regions selected neither works.
    click(0.5f, 0.25f, Qt::ControlModifier);
    waitForShownSelection();
    // Both commands need exactly one selected region. The step count is taken just before them to
    // show that a refused command leaves no empty step on the undo stack, besides leaving the
    // triangles alone.
    const std::size_t steps = undoSteps();
    canvas->growSelectedRegion(2);
    canvas->subdivideSelectedRegion();
    EXPECT_EQ(grid().getGridEntities()[std::size_t(red)].getTable().size(), 4 * grown);
    EXPECT_EQ(undoSteps(), steps);
    shot("meshing_subdivided.png");
}

TEST_F(MeshingPage, BoundaryRemeshCutsARegionAlongThePickedTriangles)
{
    canvas->setMeshMode(TextureGridRenderView::kBoundaryRemesh);
    // The render of the picked triangles belongs to the mode: it is there once the mode is entered
    // and null again after the return to selecting.
    ASSERT_NE(canvas->getBoundarySelectionRender(), nullptr);
    // Three strokes down the middle of the red bar, as the pick lands on one of the triangles
    // near the pointer.
    for (float x : {0.49f, 0.5f, 0.51f})
        drag(x, 0.92f, x, 0.58f, Qt::LeftButton, 80);
    // The strokes run from 0.92 down to 0.58 so that the picked band reaches both long edges of
    // the bar. A band that stopped short of one edge would leave the halves joined, and the region
    // count would not rise.
    EXPECT_FALSE(canvas->getRegionDefineTriangles().empty());
    frame();
    shot("meshing_boundary_picked.png");
    // The cut uses up the picked triangles but does not leave the mode, so the mode is set back by
    // hand below.
    canvas->remeshWithSelectedRegionTris();
    EXPECT_TRUE(canvas->getRegionDefineTriangles().empty());
    canvas->setMeshMode(TextureGridRenderView::kSelect);
    EXPECT_EQ(canvas->getBoundarySelectionRender(), nullptr);
    EXPECT_EQ(grid().getGridEntities().size(), 3u) << "the red bar falls apart in two";
    EXPECT_EQ(canvas->getNumRegions(), 3);
    EXPECT_EQ(table->model()->rowCount(), 3);
    // These points lie left and right of the cut at the same height. Before it both were in the
    // red bar; now they must belong to different regions.
    EXPECT_NE(regionAt(0.3f, 0.75f), regionAt(0.7f, 0.75f));

    // Entering the mode again starts with nothing picked; a cut with no pick still rebuilds.
    canvas->setMeshMode(TextureGridRenderView::kBoundaryRemesh);
    EXPECT_TRUE(canvas->getRegionDefineTriangles().empty());
    // With nothing picked the regions are still rebuilt, and the halves must not grow together
    // again: the count stays at 3.
    canvas->remeshWithSelectedRegionTris();
    canvas->setMeshMode(TextureGridRenderView::kSelect);
    EXPECT_EQ(grid().getGridEntities().size(), 3u);
}

// The toolbar's meshing commands through the window: the remesh sheet remeshes the picture and
// names the new regions after the rig's; boundary remesh holds the page until its bar ends it.
TEST_F(MeshingPage, TheToolbarRemeshesThePictureAndCutsAlongPickedTriangles)
{
    // The toolbar's widget for such an action is a holder around the real button, so the button is
    // searched for among its children.
    const auto toolbarButton = [&](const char* identifier) {
        return window->getMainToolBar()->widgetForAction(window->getToolbarItem(identifier))->findChild<QToolButton*>();
    };
    QToolButton* remeshButton = toolbarButton("MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID");
    QToolButton* boundaryButton = toolbarButton("MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID");
    ASSERT_TRUE(remeshButton->isEnabled());
    ASSERT_TRUE(boundaryButton->isEnabled());

    // The rig's regions, cut from the bars, carry names of their own.
    tvk::test::weightRegionsToOneBone();
    // This relies on the packages still bearing the names of the grid regions they were cut from:
    // the one named like the red bar becomes "red" and the other "blue". From here on the rig's
    // names differ from the grid's, so a remesh that took over the old grid names would be
    // noticed.
    for (meshTriPackage* package : engine_state::getGlobalBoneComposition()->getTriPackages())
        package->setName(package->getName() == grid().getGridEntities()[std::size_t(red)].getName() ? "red"
                                                                                                    : "blue");
    RemeshWindowController* sheet = delegate.getRemeshWindowController();
    // One full pass through the sheet: open it from the toolbar, check what it shows, fill it in
    // and press OK. It returns after the queued remesh has run, so the grid can be read right
    // after a call.
    const auto remeshAt = [&](const char* x, const char* y) {
        QTest::mouseClick(remeshButton, Qt::LeftButton);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return sheet->isVisible(); }));
        EXPECT_EQ(sheet->titleLabel->text(), "Remesh Texture");
        // The sheet opens with the resolution the grid really has. On the second pass that is 3,
        // the raised value, and not the 1 that was typed the first time.
        EXPECT_EQ(sheet->xResTextField->text(), QString::number(grid().getResX()));
        sheet->xResTextField->setText(x);
        sheet->yResTextField->setText(y);
        // Black with an alpha of 25 out of 255, about 0.1. Pixels at or below the background
        // colour yield no triangles, so the empty part of the picture is left out and the opaque
        // bars are kept.
        sheet->bgColorWell->setColor(QColor(0, 0, 0, 25));
        QTest::mouseClick(sheet->okBtn, Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        // The sheet hands the remesh to the event loop once it has closed.
        tvk::test::runQueued();
    };
    remeshAt("1", "2");
    EXPECT_EQ(grid().getResX(), 3) << "a resolution below 3 is raised to 3";
    EXPECT_EQ(grid().getResY(), 3);
    remeshAt("30", "24");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return grid().getResY() == 24; }));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 2; }));
    std::vector<std::string> names = regionNames();
    // Sorted because a remesh may give the regions in another order; which name belongs to which
    // place is checked separately below.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blue", "red"}));
    EXPECT_EQ(table->model()->rowCount(), 2);
    // Each grid region has the name of the rig region cut from the same place.
    for (const meshGridEntity& region : grid().getGridEntities()) {
        const meshTriPackage* cut = engine_state::getGlobalBoneComposition()->getTriPackageByName(region.getName());
        ASSERT_NE(cut, nullptr) << region.getName();
        const auto [low, high] = region.computePackageBoundingBox(grid());
        // The low corner starts at 1 and the high one at 0, the opposite ends of the UV range, so
        // the first UV replaces both. UVs from 0.2 to 0.8 give a centre of 0.5. The centres of the
        // two bars are about half a picture apart, so swapped names would miss the limit of 0.05
        // by far.
        glm::vec2 cutLow(1.0f), cutHigh(0.0f);
        for (const glm::vec2& uv : cut->getTriUvs()) {
            cutLow = glm::min(cutLow, uv);
            cutHigh = glm::max(cutHigh, uv);
        }
        EXPECT_LT(glm::distance((low + high) * 0.5f, (cutLow + cutHigh) * 0.5f), 0.05f) << region.getName();
    }

    // Cancel leaves the grid.
    const std::size_t steps = undoSteps();
    QTest::mouseClick(remeshButton, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return sheet->isVisible(); }));
    QTest::mouseClick(sheet->cancelBtn, Qt::LeftButton);
    // OK hands its remesh to the event loop, so the queue is emptied here too; otherwise a remesh
    // wrongly queued by Cancel would come after the checks.
    tvk::test::runQueued();
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_EQ(grid().getResY(), 24);

    // Boundary remesh: the page held to the boundary bar, every wireframe shown.
    const auto holder = window->getTextureRegionEditHolderView();
    QTest::mouseClick(boundaryButton, Qt::LeftButton);
    EXPECT_TRUE(boundaryButton->isChecked());
    // The button stays checked but disabled while the mode is on, so it cannot be pressed a second
    // time; the way out is through the bar's own buttons.
    EXPECT_FALSE(boundaryButton->isEnabled());
    EXPECT_FALSE(remeshButton->isEnabled());
    EXPECT_FALSE(table->isEnabled());
    // What is held off says why.
    for (QWidget* held : std::initializer_list<QWidget*>{remeshButton, table})
        EXPECT_TRUE(held->toolTip().endsWith("Finish the mesh edit first: the bar beside the canvas ends it."))
            << held->toolTip().toStdString();
    EXPECT_EQ(canvas->getMeshMode(), TextureGridRenderView::kBoundaryRemesh);
    EXPECT_EQ(holder->getSelectedTab(), 1);
    for (int i = 0; i < canvas->getNumRegions(); ++i)
        EXPECT_TRUE(canvas->getRegion(i)->visible) << i;
    // Tab 1 of the holder is the boundary bar. The cast checks its type and gives null for another
    // widget, and the pointer is used again for the Cancel pass further down.
    auto* bar = qobject_cast<TextureBoundaryRemeshView*>(holder->getTabSubview(1));
    ASSERT_NE(bar, nullptr);
    red = regionAt(0.5f, 0.75f);
    for (float x : {0.49f, 0.5f, 0.51f})
        drag(x, 0.92f, x, 0.58f, Qt::LeftButton, 80);
    frame();
    shot("meshing_boundary_bar.png");
    // The bar's button cuts and also ends the mode, which takes two calls when the canvas is
    // driven directly. The end of the mode is therefore what the test waits for.
    QTest::mouseClick(bar->remeshBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return canvas->getMeshMode() == TextureGridRenderView::kSelect; }));
    EXPECT_EQ(grid().getGridEntities().size(), 3u) << "the red bar falls apart in two";
    EXPECT_FALSE(boundaryButton->isChecked());
    EXPECT_TRUE(boundaryButton->isEnabled());
    EXPECT_TRUE(remeshButton->isEnabled());
    // The plain tooltip is back, without the sentence about finishing the mesh edit that was added
    // while the button was held.
    EXPECT_EQ(remeshButton->toolTip(), "Regenerate all the meshes with new parameters");
    EXPECT_TRUE(table->isEnabled());
    EXPECT_EQ(holder->getSelectedTab(), 0);

    // Cancel ends the mode and cuts nothing.
    QTest::mouseClick(boundaryButton, Qt::LeftButton);
    // This stroke runs over the blue bar, so there may be picked triangles to throw away when
    // Cancel is pressed; the count of 3 shows that they were not cut.
    drag(0.3f, 0.3f, 0.3f, 0.1f, Qt::LeftButton, 40);
    QTest::mouseClick(bar->cancelBtn, Qt::LeftButton);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return canvas->getMeshMode() == TextureGridRenderView::kSelect; }));
    EXPECT_EQ(grid().getGridEntities().size(), 3u);
    EXPECT_TRUE(remeshButton->isEnabled());
}

// The repack dialog, answered once it shows (compared with its expected picture first when one
// is named).
static void answerRepack(const QString& width, const QString& height, const char* picture = nullptr)
{
    // To be called before the action that opens the dialog. The finder returns null until the
    // dialog is visible, and then the answer types both sizes and presses OK. The captures are by
    // value because the answer runs after this function has returned; picture is a bare pointer,
    // so it must point to something lasting, such as a string literal.
    tvk::test::answerWhenOpen(
        "the size " + width.toStdString() + " by " + height.toStdString() + " in the repack dialog",
        []() -> QWidget* {
            RepackAtlasWindowController* dialog = getAppDelegate()->getRepackAtlasWindow();
            return dialog->isVisible() ? dialog : nullptr;
        },
        [width, height, picture](QWidget& shown) {
            // The cast holds because the finder above returns nothing but this dialog or null.
            auto& dialog = static_cast<RepackAtlasWindowController&>(shown);
            if (picture) {
                EXPECT_TRUE(tvk::test::looksAsExpected(picture, &dialog));
            }
            dialog.imageWidthText->setText(width);
            dialog.imageHeightText->setText(height);
            QTest::mouseClick(dialog.okBtn, Qt::LeftButton);
        });
}

// A repack that fails leaves the project as it was; one that fits makes a new picture of the
// project and asks for the remesh.
TEST_F(MeshingPage, TheAtlasIsRepackedIntoANewPictureOnlyWhenTheRegionsFit)
{
    tvk::test::weightRegionsToOneBone();
    const std::string folder = engine_state::getProjectPath();
    // A copy, not a reference, because it is compared twice: the refused repack must leave these
    // UVs equal, and the accepted one must change them.
    const std::vector<glm::vec2> uvs = engine_state::getGlobalBoneComposition()->getTriPackages().front()->getTriUvs();
    const std::size_t steps = undoSteps();
    // Cleared after the setup so that the flag read after the refused repack tells about that
    // repack alone.
    engine_state::setProjectChanged(false);

    // Both answers are set up before the click: one fills in a size too small for the regions, the
    // other closes the alert that follows.
    answerRepack("8", "8", "repack_atlas_window");
    auto refused = tvk::test::answerNextAlert("OK");
    window->repackAtlasClick();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refused->shown; }));
    EXPECT_EQ(refused->message, "Cannot repack atlas with these image size settings!");
    EXPECT_EQ(engine_state::getCharacterImageName(), "character.png");
    EXPECT_EQ(canvas->getMeshTextureFilename(), "character.png");
    // The picture of a first repack would have this name, so a refused attempt must not leave such
    // a file behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "/character_img_0.png"));
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_FALSE(engine_state::getProjectChanged());
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getTriPackages().front()->getTriUvs(), uvs);

    // Through the picture button's menu.
    QToolButton* picture = window->getMainToolBar()
                               ->widgetForAction(window->getToolbarItem("MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID"))
                               ->findChild<QToolButton*>();
    answerRepack("64", "64");
    EXPECT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(picture, Qt::LeftButton); }, "Repack Atlas Texture"));
    RemeshWindowController* sheet = delegate.getRemeshWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return sheet->isVisible(); }))
        << "the repack is followed by a remesh";
    EXPECT_EQ(engine_state::getCharacterImageName(), "character_img_0.png");
    EXPECT_EQ(canvas->getMeshTextureFilename(), "character_img_0.png");
    EXPECT_TRUE(std::filesystem::exists(folder + "/character.png")) << "the previous picture stays";
    // Read while the remesh sheet is still open, so this single step is the repack's own and does
    // not depend on how the sheet is answered.
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_NE(engine_state::getGlobalBoneComposition()->getTriPackages().front()->getTriUvs(), uvs);
    EXPECT_TRUE(tvk::test::looksAsExpected("remesh_window", sheet));
    QTest::mouseClick(sheet->cancelBtn, Qt::LeftButton);
}

TEST_F(MeshingPage, RemeshingTheWholePictureAndOneRegion)
{
    // Every pixel at or below white: no triangle is kept, so no region.
    canvas->remesh(3, 3, 1.0f, 1.0f, 1.0f, 1.0f);
    // The new resolution is taken over even though no region survives, and the canvas and the
    // table must both cope with an empty grid.
    EXPECT_EQ(grid().getResX(), 3);
    EXPECT_TRUE(grid().getGridEntities().empty());
    EXPECT_EQ(canvas->getNumRegions(), 0);
    EXPECT_EQ(table->model()->rowCount(), 0);

    canvas->remesh(30, 30, 0.0f, 0.0f, 0.0f, 0.1f);
    ASSERT_EQ(grid().getGridEntities().size(), 2u);
    // The region is looked up by its place because a remesh numbers the regions anew. A negative
    // result means that no region is there, so it is ruled out before the value serves as an
    // index.
    const int top = regionAt(0.5f, 0.75f);
    ASSERT_GE(top, 0);
    click(0.5f, 0.75f);
    waitForShownSelection();
    canvas->remeshLocal(12, 6, 0.0f, 0.0f, 0.0f, 0.1f);
    // Taken after the local remesh, which gives the selected region a grid of its own with 12
    // columns. The render must then be built from the points of that private grid, as the point
    // count below checks.
    const meshGridEntity& region = grid().getGridEntities()[std::size_t(top)];
    ASSERT_TRUE(region.hasPrivateGrid());
    EXPECT_EQ(region.getPrivateGrid()->getResX(), 12);
    EXPECT_EQ(canvas->getRegion(top)->pointCount, int(region.getPrivateGrid()->getGridPts().size()));
    frame();
    shot("meshing_local_remesh.png");
}

TEST_F(MeshingPage, RemovingAndMergingTheSelectedRegions)
{
    // Two bars merged into one region of the typed name.
    selectRows({0, 1});
    std::size_t steps = undoSteps();
    // An empty name is refused before anything is recorded: no region is merged and no undo step
    // is left.
    EXPECT_FALSE(canvas->mergeSelectedMeshes(""));
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_TRUE(canvas->mergeSelectedMeshes("bars"));
    EXPECT_EQ(regionNames(), std::vector<std::string>{"bars"});
    // The merge replaces the regions that were selected, so their old indexes must not stay in the
    // selection.
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegions().empty());
    EXPECT_EQ(canvas->getNumRegions(), 1);
    EXPECT_EQ(undoSteps(), steps + 1);

    // Remove always empties the selection, with one undo step.
    selectRows({0});
    canvas->removeSelectedMeshes();
    EXPECT_TRUE(grid().getGridEntities().empty());
    EXPECT_TRUE(AppSideUtil::getSelectedTextureRegions().empty());
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(undoSteps(), steps + 2);
    // One undo takes back the removal alone, so the merged region "bars" returns and not the two
    // bars from before the merge.
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 1; }));
    EXPECT_EQ(regionNames(), std::vector<std::string>{"bars"});
    EXPECT_GT(pixelAt(frame(), 0.5f, 0.25f).blue(), 200) << "the picture is shown again after the undo";
}

TEST_F(MeshingPage, APolygonRegionIsDrawnEditedWithItsOwnUndoAndSliced)
{
    // Set before the tool exists: the canvas holds both values to their range, keeps them and
    // hands them to the tool when it starts. Here -4 becomes 0 and 1000 becomes the maximum. The
    // second call, made while the tool runs, must reach it directly.
    canvas->setPolyCustomResolution(-4, 1000);
    canvas->runPolyCustom(0);
    polyBorderComponent* tool = canvas->getPolyCustomRender();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->xRes, 0) << "resolutions are held to their range";
    EXPECT_EQ(tool->yRes, TextureGridRenderView::kMaxPolyCustomResolution);
    canvas->setPolyCustomResolution(3, 3);
    EXPECT_EQ(tool->xRes, 3);

    // A rectangle 0.6 wide and 0.12 high around the gap at 0.5, given from its lower left corner
    // round by the lower right. The clicks and the slicing lines below depend on its long sides at
    // 0.44 and 0.56.
    const float corners[4][2] = {{0.2f, 0.44f}, {0.8f, 0.44f}, {0.8f, 0.56f}, {0.2f, 0.56f}};
    for (const auto& corner : corners) {
        hover(corner[0], corner[1]);
        click(corner[0], corner[1]);
    }
    // This is 0.001 away from the first corner in x and y, near enough to count as that corner.
    // Once the tool reports that it is closing, the click there ends the outline instead of adding
    // another point.
    hover(0.201f, 0.441f);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return tool->getClosing(); }));
    shot("meshing_polygon_drawn.png");
    click(0.201f, 0.441f);
    ASSERT_EQ(grid().getGridEntities().size(), 3u);
    // The closed outline is appended after the two bars, so its index is 2.
    const int polygon = 2;
    EXPECT_EQ(tool->mode, 1);
    waitForShownSelection();
    EXPECT_EQ(table->selectedRowIndexes(), std::vector<int>{polygon});
    EXPECT_EQ(AppSideUtil::getSelectedTextureRegions(), std::vector<int>{polygon});
    EXPECT_TRUE(canvas->getRegion(polygon)->visible);
    ASSERT_NE(AppSideUtil::getPolyCustomGrid(-1), nullptr);

    // Shift adds a point on the border; the window's Undo and Redo go to the tool.
    const std::size_t points = AppSideUtil::getPolyCustomGrid(-1)->getGridPts().size();
    // While the tool is open it keeps a history of its own. The project's step count is noted here
    // and must be the same after a point was added, undone and redone.
    const std::size_t projectSteps = undoSteps();
    // Halfway along the lower long side, which runs from 0.2 to 0.8 at height 0.44. The new point
    // goes into the polygon's private grid, and the region's render must take it up as well.
    click(0.5f, 0.44f, Qt::ShiftModifier);
    EXPECT_EQ(AppSideUtil::getPolyCustomGrid(-1)->getGridPts().size(), points + 1);
    EXPECT_EQ(canvas->getRegion(polygon)->pointCount, int(points + 1)) << "the wireframe follows";
    window->myUndo();
    EXPECT_EQ(AppSideUtil::getPolyCustomGrid(-1)->getGridPts().size(), points);
    window->myRedo();
    EXPECT_EQ(AppSideUtil::getPolyCustomGrid(-1)->getGridPts().size(), points + 1);
    EXPECT_EQ(undoSteps(), projectSteps);

    // Merging a polygon region is refused and leaves no undo step.
    selectRows({red, polygon});
    EXPECT_FALSE(canvas->mergeSelectedMeshes("joined"));
    EXPECT_EQ(grid().getGridEntities().size(), 3u);
    EXPECT_EQ(undoSteps(), projectSteps);

    // A line that crosses once does not slice; one across both long sides does.
    selectRows({polygon});
    // In this edit mode the clicks draw the slicing line. The first line starts above the polygon
    // at 0.7 and ends inside it at 0.5, so it crosses the upper side at 0.56 and no other; the
    // pointer then rests at a spot that is also inside.
    canvas->setPolyCustomEditMode(2);
    click(0.5f, 0.7f);
    hover(0.5f, 0.5f);
    click(0.5f, 0.5f);
    hover(0.6f, 0.5f);
    EXPECT_FALSE(canvas->runSlicePolygon());
    EXPECT_EQ(grid().getGridEntities().size(), 3u);
    canvas->finishPolyCustom();
    // Finishing and starting the tool again on the polygon, which is still selected, gives the
    // second line a fresh start. The value 1 is the mode the tool had after the outline was
    // closed, where 0 begins a new outline.
    canvas->runPolyCustom(1);
    canvas->setPolyCustomEditMode(2);
    click(0.5f, 0.7f);
    // From 0.7 down to 0.3 the line crosses both long sides, at 0.56 and at 0.44, so it parts the
    // polygon.
    hover(0.52f, 0.3f);
    click(0.52f, 0.3f);
    // The pointer moves on after the last click, as it would in use. The stretch from there to it
    // lies below the polygon and adds no crossing.
    hover(0.7f, 0.2f);
    frame();
    shot("meshing_polygon_slice.png");
    ASSERT_TRUE(canvas->runSlicePolygon());
    canvas->finishPolyCustom();
    EXPECT_EQ(canvas->getPolyCustomRender(), nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 4; }));
    EXPECT_EQ(grid().getGridEntities().size(), 4u);
    // The polygon gives way to two pieces at the indexes 2 and 3, and these are still polygon
    // regions with grids of their own.
    EXPECT_TRUE(AppSideUtil::selectionHasPolyCustomRegion({2, 3}));
    EXPECT_NE(regionAt(0.3f, 0.5f), regionAt(0.7f, 0.5f));

    // Undo is the project's again.
    window->myUndo();
    // The tool is closed, so Undo goes to the project's history, where the whole slice is one
    // step: four regions become three.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 3; }));
}

// The pointer comes onto the first point and presses at once, before the canvas draws again:
// the move alone turns the first point red, and the press closes the outline.
TEST_F(MeshingPage, APressOnTheFirstPointJustAsThePointerArrivesClosesThePolygon)
{
    canvas->runPolyCustom(0);
    polyBorderComponent* tool = canvas->getPolyCustomRender();
    ASSERT_NE(tool, nullptr);
    const float corners[4][2] = {{0.2f, 0.44f}, {0.8f, 0.44f}, {0.8f, 0.56f}, {0.2f, 0.56f}};
    for (const auto& corner : corners) {
        hover(corner[0], corner[1]);
        click(corner[0], corner[1]);
    }
    hover(0.201f, 0.441f);
    // Checked with no event processing after the move, unlike the test above that waits for it.
    // This must hold without a redraw, or a quick press would add a point beside the first one.
    EXPECT_TRUE(tool->getClosing());
    // Makes sure there is a marker before front() is used, as that is undefined on an empty list.
    ASSERT_FALSE(tool->markers.empty());
    EXPECT_FLOAT_EQ(tool->markers.front()->color[1], 0.0f) << "the first point is red";
    click(0.201f, 0.441f);
    ASSERT_EQ(grid().getGridEntities().size(), 3u) << "the outline closed into a region";
    EXPECT_EQ(tool->mode, 1);
    EXPECT_EQ(tool->getOutlinePoints().size(), 5u) << "no point was added";
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Made the region \"" + grid().getGridEntities().back().getName() +
                  "\" from the outline; drag its points to change it");
}

TEST_F(MeshingPage, TheRegionsTableRenamesAndDragsOneName)
{
    auto* model = table->getRegionsModel();
    const QModelIndex name = model->index(red, 0);
    const std::string blueName = grid().getGridEntities()[std::size_t(blue)].getName();
    const std::string redName = grid().getGridEntities()[std::size_t(red)].getName();
    const std::size_t steps = undoSteps();

    // The rows run in order on the same region, and each starts from the name the one before it
    // left. Outer spaces are trimmed, a blank name and the name of another region are refused, and
    // the region's own name is accepted again.
    const struct {
        const char* typed;
        bool accepted;
        std::string stored;
    } renames[] = {{"  wing  ", true, "wing"},
                   {"   ", false, "wing"},
                   {blueName.c_str(), false, "wing"},
                   {"wing", true, "wing"}};
    // Counts accepted renames alone, since a refused one must leave no undo step. Over the four
    // rows the steps grow by 1, 1, 1 and 2, so typing the same name again still records a step.
    std::size_t taken = 0;
    for (const auto& rename : renames) {
        EXPECT_EQ(model->setData(name, QString(rename.typed), Qt::EditRole), rename.accepted) << rename.typed;
        EXPECT_EQ(grid().getGridEntities()[std::size_t(red)].getName(), rename.stored) << rename.typed;
        taken += rename.accepted;
        EXPECT_EQ(undoSteps(), steps + taken) << rename.typed;
    }
    EXPECT_EQ(model->index(red, 0).data().toString(), "wing");
    EXPECT_FALSE(model->flags(model->index(red, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(name).testFlag(Qt::ItemIsEditable));

    // The caller owns what mimeData returns, hence the unique pointers. Two cells of one row stand
    // for one region and give its name; cells of two rows give no data, as one name is dragged at
    // a time.
    std::unique_ptr<QMimeData> one(model->mimeData({model->index(red, 0), model->index(red, 1)}));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->text(), "wing");
    std::unique_ptr<QMimeData> two(model->mimeData({model->index(0, 0), model->index(1, 0)}));
    EXPECT_EQ(two, nullptr);

    // A selection in the table is announced once.
    int announced = 0;
    // Only the address of this variable matters: it is the key under which the observer is added
    // and removed. The removal has to come before the end of the test because the callback holds a
    // reference to the local counter.
    const int observer = 0;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const tvk::Notification&) { ++announced; },
        MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE);
    table->selectRowIndexes({0, 1}, false);
    tvk::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(announced, 1);
    // Guards the first rename: had the region been called "wing" from the start, the accepted row
    // would have proved nothing.
    EXPECT_NE(redName, "wing");
}

// A name entered with Return and, at once, a Save or Quit typed before the event loop is back:
// the table has not yet taken the name in, yet it is what is saved and what Quit asks about.
TEST_F(MeshingPage, ANameEnteredJustBeforeSaveOrQuitIsSavedOrAskedAbout)
{
    tvk::test::giveKeyboard(window);
    // Types a name into the table as a user does and returns right after Return, without running
    // the event loop. Its assertions leave the lambda alone, which is why the calls are wrapped in
    // a check that stops the test.
    const auto enterName = [&](const char* name) {
        // Typed once the window is in front again: a save's progress sheet takes it for a while.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, tvk::test::kWaitDeadlineMs));
        table->setFocus();
        table->setCurrentIndex(table->model()->index(red, 0));
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // The keys below go to whichever widget has the focus, so it must be an editor inside the
        // table; otherwise the name would be typed somewhere else.
        ASSERT_TRUE(editor && table->isAncestorOf(editor)) << "F2 opened no editor";
        // Selects the old name so that the typed one replaces it instead of being added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    const auto saved = [&] { return tvk::test::fileBytes(engine_state::getCharacterFilePath()); };
    ASSERT_TRUE(window->saveProjectFromPath(engine_state::getProjectPath()));

    ASSERT_NO_FATAL_FAILURE(enterName("wing"));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    // The quotes are part of the search, so the file must hold the whole name as a string and not
    // merely a longer word with "wing" in it.
    EXPECT_NE(saved().find("\"wing\""), std::string::npos);
    EXPECT_FALSE(engine_state::getProjectChanged());

    ASSERT_NO_FATAL_FAILURE(enterName("tail"));
    // The answer has to be ready before the key is sent: the alert comes up while Ctrl+Q is being
    // handled, and its flag is read straight afterwards with no wait.
    auto asked = tvk::test::answerNextAlert("Save");
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(asked->shown);
    EXPECT_NE(saved().find("\"tail\""), std::string::npos);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MeshingPage, TheMeshedPictureIsSavedAndOpensAgain)
{
    // Three kinds of region go into the file: a subdivided one, a plain one and a polygon. The
    // first and the last hold more than a cut of the picture would give again, so a load that
    // merely remeshed the picture would be noticed.
    selectRows({red});
    canvas->subdivideSelectedRegion();
    canvas->runPolyCustom(0);
    for (const auto& corner : {std::pair{0.1f, 0.44f}, std::pair{0.4f, 0.44f}, std::pair{0.25f, 0.56f}}) {
        hover(corner.first, corner.second);
        click(corner.first, corner.second);
    }
    hover(0.101f, 0.441f);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getPolyCustomRender()->getClosing(); }));
    click(0.101f, 0.441f);
    canvas->finishPolyCustom();
    ASSERT_EQ(grid().getGridEntities().size(), 3u);
    // The polygon gets a name unlike the automatic ones, which shows that names are read from the
    // file and not numbered anew.
    ASSERT_TRUE(
        table->getRegionsModel()->setData(table->getRegionsModel()->index(2, 0), "fin", Qt::EditRole));

    const std::vector<std::string> names = regionNames();
    // Plain copies of the counts and names, as the regions they come from are replaced when the
    // other project opens.
    std::vector<std::size_t> counts;
    for (const meshGridEntity& region : grid().getGridEntities())
        counts.push_back(region.getTable().size());
    const std::string folder = path("bars.tvkProj");
    ASSERT_TRUE(window->saveProjectFromPath(folder));

    // An empty project comes in between, and the test waits until the canvas shows no region. What
    // appears after the load then comes from the file and is not left over from before the save.
    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), ""));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 0; }));
    ASSERT_TRUE(window->loadProjectFromPath(folder, false));
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return canvas->getDrawActive() && canvas->getNumRegions() == 3; }));
    EXPECT_EQ(regionNames(), names);
    for (std::size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(grid().getGridEntities()[i].getTable().size(), counts[i]) << names[i];
    // The polygon must come back with its own grid, not just with its name and triangles.
    ASSERT_TRUE(AppSideUtil::getPolyCustomGrid(2) != nullptr);
    EXPECT_EQ(table->model()->rowCount(), 3);
    selectRows({0, 1, 2});
    const QImage image = frame();
    // All three regions are selected here, so wireframes lie over the bar and its red is held to a
    // looser limit than in the bare picture.
    EXPECT_GT(pixelAt(image, 0.5f, 0.75f).red(), 150);
    shot("meshing_reopened.png");
}

TEST(MeshingCanvas, WithoutAProjectItShowsTheSamplePictureMeshed)
{
    // The grid that was open is put aside and the global one set to null, the state in which the
    // canvas makes a sample. It is put back at the end so that later tests find what they left.
    meshGrid* open = engine_state::getGlobalMeshGrid();
    engine_state::setGlobalMeshGrid(nullptr);
    engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
    {
        // The window lives in this inner block so that it is gone before the sample grid it draws
        // is deleted below.
        MainWindowController window;
        window.resize(1000, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
        window.focusSplitView();
        TextureGridRenderView* canvas = window.getTextureRenderView();
        // The sample is made while the canvas initialises, so the global grid is read after this
        // wait and not before.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getInitReady(); }));
        const meshGrid* sample = engine_state::getGlobalMeshGrid();
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->getResX(), 50);
        ASSERT_FALSE(sample->getGridEntities().empty());
        for (std::size_t i = 0; i < sample->getGridEntities().size(); ++i)
            EXPECT_EQ(sample->getGridEntities()[i].getName(), "TextureMesh" + std::to_string(i));
        EXPECT_EQ(canvas->getNumRegions(), int(sample->getGridEntities().size()));
        canvas->visAllRegionRenders();
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::saveScreenshotSheet("meshing_sample.png", {window.grab().toImage()}, false));
    }
    // The sample came into the global slot without another owner in this test, so it is deleted
    // here, before the slot is given back to the earlier grid.
    delete engine_state::getGlobalMeshGrid();
    engine_state::setGlobalMeshGrid(open);
}

// A character open before the meshing page is first shown keeps its grid and its picture.
class MeshingCanvasOpen : public tvk::test::LiveClip {};

TEST_F(MeshingCanvasOpen, ACharacterOpenBeforeTheCanvasKeepsItsGridAndPicture)
{
    const std::string image = path("bars.png");
    ASSERT_TRUE(tvk::test::writeBarsImage(image));
    const std::string folder = path("open.tvkProj");
    std::filesystem::create_directories(folder);
    engine_state::createNewProject(folder, image);
    // The pointer itself is kept: the canvas must go on with this very object and not put a sample
    // in its place, as it does when no grid is open.
    meshGrid* open = engine_state::getGlobalMeshGrid();
    ASSERT_EQ(open->getGridEntities().size(), 2u);
    const std::size_t triangles = open->getGridEntities()[0].getTable().size();
    engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
    {
        MainWindowController window;
        window.resize(1000, 700);
        // As opening a project asks before the page was ever shown.
        window.getTextureRenderView()->delaySwapNewTexture("character.png");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
        window.focusSplitView();
        TextureGridRenderView* canvas = window.getTextureRenderView();
        // Two conditions, because the canvas can be initialised before the renders of the open
        // character's regions have been built.
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return canvas->getInitReady() && canvas->getNumRegions() == 2; }));
        tvk::test::runQueued();
        EXPECT_EQ(engine_state::getGlobalMeshGrid(), open);
        EXPECT_EQ(open->getGridEntities()[0].getName(), "TextureMesh0");
        EXPECT_EQ(open->getGridEntities()[0].getTable().size(), triangles);
        EXPECT_EQ(open->getTextureFilename(false), "character.png");
        const QImage frame = canvas->grabFramebuffer();
        // Image rows count downwards, so half the height less a quarter is a quarter from the top:
        // row 100 of 400. That is the height 0.75 of the red bar in the other tests.
        const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2 - frame.height() / 4);
        EXPECT_GT(middle.red(), 200) << "the red bar above the middle";
    }
}
