// The meshing page's windows and picture commands as a user meets them: the texture grid and
// regions list windows opened from the Tools menu, a region moved with its pixels, and the
// picture swapped for an edited copy whose regions are found again; checked on the grid, the
// rig, the picture's pixels and grabbed frames.
#include "app/editing/regions_list_view.h"
#include "app/editing/remesh_window.h"
#include "app/editing/texture_grid_window.h"
#include "app/editing/texture_regions_window.h"
#include "document/engine_values.h"
#include "document/picture_swap.h"
#include "document/project_files.h"
#include "foundation/file_util.h"
#include "meshing_page_fixture.h"
#include "render/components/picture_move_components.h"
#include "state/project_state.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QStatusBar>
#include <QTableWidget>

#include <cstdlib>

namespace {

namespace engine_state = tvk::engine_state;

// The picture's pixel (column x, row y from the top) as RGBA.
std::vector<int> pixelOf(const std::string& path, int x, int y)
{
    int w = 0, h = 0;
    unsigned char* pixels = loadAppleImage(path, w, h, false);
    if (!pixels || x < 0 || y < 0 || x >= w || y >= h) {
        std::free(pixels);
        return {};
    }
    const unsigned char* p = pixels + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
    std::vector<int> rgba(p, p + 4);
    std::free(pixels);
    return rgba;
}

const std::vector<int> kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

class MeshingWindows : public tvk::test::MeshingPage {
protected:
    static std::string picturePath()
    {
        bool renamed = false;
        return engine_state::getCharacterImagePath(renamed);
    }
    // The picture's colour under the middle of the rig region's UVs.
    static std::vector<int> colourUnder(const meshTriPackage& package)
    {
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const glm::vec2& uv : package.getTriUvs()) {
            lo = glm::min(lo, uv);
            hi = glm::max(hi, uv);
        }
        int w = 0, h = 0;
        readImageSize(picturePath(), w, h);
        const glm::vec2 middle = (lo + hi) * 0.5f;
        return pixelOf(picturePath(), int(middle.x * float(w)), int((1.0f - middle.y) * float(h)));
    }
    // The grid's regions named "red" and "blue", and the rig cut from them, weighted to a bone.
    void nameBarsAndBuildRig()
    {
        grid().getGridEntities()[std::size_t(red)].setName("red");
        grid().getGridEntities()[std::size_t(blue)].setName("blue");
        tvk::test::weightRegionsToOneBone();
        table->reloadData();
    }
    static meshTriPackage* rigRegion(const std::string& name)
    {
        return engine_state::getGlobalBoneComposition()->getTriPackageByName(name);
    }
};

} // namespace

TEST_F(MeshingWindows, TheTextureGridAndRegionsWindowsOpenFromTheToolsMenuAndShowTheRegionPicked)
{
    EXPECT_EQ(delegate.getTextureGridController(), nullptr);
    choose("toolActionsTextureGridWindow");
    TextureGridWindowController* gridWindow = delegate.getTextureGridController();
    ASSERT_NE(gridWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gridWindow, tvk::test::kWaitDeadlineMs));
    TextureGridRenderView* second = gridWindow->getRenderView();
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return second->getInitReady() && second->getNumRegions() == 2; }));
    EXPECT_EQ(second->size(), QSize(512, 512));
    EXPECT_LE(gridWindow->width(), 512);

    choose("toolActionsRegionsListWindow");
    TextureRegionsWindowController* list = delegate.getTextureRegionsController();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list, tvk::test::kWaitDeadlineMs));
    ASSERT_EQ(list->regionsListView->rowCount(), 2);
    EXPECT_EQ(list->regionsListView->item(blue, 0)->text().toStdString(),
              grid().getGridEntities()[std::size_t(blue)].getName());

    // Picking a row shows that region's wireframe alone on the window's canvas.
    QTest::mouseClick(list->regionsListView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->regionsListView->visualItemRect(list->regionsListView->item(blue, 0)).center());
    EXPECT_TRUE(second->getRegion(blue)->visible);
    EXPECT_FALSE(second->getRegion(red)->visible);
    QTest::mouseClick(list->regionsListView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->regionsListView->visualItemRect(list->regionsListView->item(red, 0)).center());
    EXPECT_TRUE(second->getRegion(red)->visible);
    EXPECT_FALSE(second->getRegion(blue)->visible);

    // A rename in the page's table reaches the list.
    table->getRegionsModel()->setData(table->getRegionsModel()->index(red, 0), "wing", Qt::EditRole);
    window->reloadRegionsDisplayTables();
    EXPECT_EQ(list->regionsListView->item(red, 0)->text(), "wing");

    ASSERT_TRUE(tvk::test::framesShown(second));
    // Each window as the user meets it once they have turned to it.
    EXPECT_TRUE(tvk::test::looksAsExpected("texture_grid_window", gridWindow));
    EXPECT_TRUE(tvk::test::looksAsExpected("regions_list_window", list));
}

TEST_F(MeshingWindows, ARegionMovesWithItsPixelsAsOneUndoStep)
{
    nameBarsAndBuildRig();
    const std::string before = picturePath();
    const std::vector<glm::vec2> rigUvs = rigRegion("red")->getTriUvs();

    // Nothing selected: the command says what it needs.
    auto refused = tvk::test::answerNextAlert("OK");
    choose("toolActionsMoveRegionPicture");
    EXPECT_EQ(refused->message, "Select one region to move");
    EXPECT_EQ(canvas->getMeshMode(), TextureGridRenderView::kSelect);

    click(0.5f, 0.75f);
    waitForShownSelection();
    choose("toolActionsMoveRegionPicture");
    ASSERT_EQ(canvas->getMeshMode(), TextureGridRenderView::kMovePicture);
    ASSERT_NE(canvas->getMovePictureRender(), nullptr);
    frame();
    const auto [lowBefore, highBefore] = grid().getGridEntities()[std::size_t(red)].computePackageBoundingBox(grid());
    const std::size_t steps = undoSteps();

    // Down by an eighth of the picture: 8 pixels.
    drag(0.5f, 0.75f, 0.5f, 0.625f);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return canvas->getMeshMode() == TextureGridRenderView::kSelect; }));
    EXPECT_EQ(undoSteps(), steps + 1);
    const std::string after = picturePath();
    EXPECT_NE(after, before) << "the moved pixels are a new picture of the project";
    EXPECT_EQ(pixelOf(before, 30, 8), kRed) << "the old picture is kept";
    EXPECT_EQ(pixelOf(after, 30, 8), kClear) << "the bar's old top rows are cleared";
    EXPECT_EQ(pixelOf(after, 30, 30), kRed) << "below its old bottom row";
    EXPECT_EQ(pixelOf(after, 30, 50), kBlue) << "the other bar stays";
    const auto [lowAfter, highAfter] = grid().getGridEntities()[std::size_t(red)].computePackageBoundingBox(grid());
    EXPECT_NEAR(lowAfter.y - lowBefore.y, -0.125f, 1e-3f) << "the mesh moves with the pixels";
    EXPECT_NEAR(lowAfter.x, lowBefore.x, 1e-4f);
    ASSERT_NE(rigRegion("red"), nullptr);
    EXPECT_EQ(colourUnder(*rigRegion("red")), kRed) << "the rig region shows the same artwork";
    EXPECT_NE(rigRegion("red")->getTriUvs(), rigUvs);
    EXPECT_EQ(canvas->getMeshTextureFilename(), engine_state::getCharacterImageName());
    const QImage moved = frame();
    EXPECT_GT(pixelAt(moved, 0.5f, 0.55f).red(), 200);
    const QColor cleared = pixelAt(moved, 0.5f, 0.85f);
    EXPECT_LT(std::abs(cleared.red() - cleared.green()), 30) << "the backdrop shows where the bar was";
    shot("meshing_region_moved.png");

    // A press beside the lifted pixels ends the move and changes nothing.
    choose("toolActionsMoveRegionPicture");
    ASSERT_EQ(canvas->getMeshMode(), TextureGridRenderView::kMovePicture);
    drag(0.05f, 0.05f, 0.2f, 0.2f);
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return canvas->getMeshMode() == TextureGridRenderView::kSelect; }));
    EXPECT_EQ(picturePath(), after);
    EXPECT_EQ(undoSteps(), steps + 1);

    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picturePath() == before; }));
    const auto [lowUndone, highUndone] = grid().getGridEntities()[std::size_t(red)].computePackageBoundingBox(grid());
    EXPECT_NEAR(lowUndone.y, lowBefore.y, 1e-5f);
}

TEST_F(MeshingWindows, ASwappedPictureHasItsRegionsFoundAgainKeepingTheRigOfThoseThatMatch)
{
    nameBarsAndBuildRig();
    // The edited copy: wider, the red bar moved left, the blue one right, and a green square
    // added beside them.
    const int w = 96, h = 64;
    std::vector<unsigned char> pixels(std::size_t(w * h) * 4, 0);
    const auto paint = [&](int x0, int x1, int y0, int y1, const std::vector<int>& colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 4; ++c)
                    pixels[(std::size_t(y) * w + std::size_t(x)) * 4 + std::size_t(c)] = (unsigned char)colour[std::size_t(c)];
    };
    paint(4, 52, 6, 26, kRed);
    paint(12, 60, 38, 58, kBlue);
    paint(70, 90, 20, 44, {0, 255, 0, 255});
    const std::string edited = path("edited.png");
    ASSERT_TRUE(saveAppleImage(edited, pixels.data(), w, h, false));

    // Import Single Image from the toolbar's image menu, and the remesh it offers.
    QToolButton* picture = window->getMainToolBar()
                               ->widgetForAction(window->getToolbarItem("MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID"))
                               ->findChild<QToolButton*>();
    tvk::test::answerNextFileDialog(QString::fromStdString(edited));
    auto offered = tvk::test::answerNextAlert("Yes");
    RemeshWindowController* sheet = delegate.getRemeshWindowController();
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(picture, Qt::LeftButton); }, "Import Single Image"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(offered->message, "Remesh because you just imported a new texture image?");
    EXPECT_TRUE(fileExists(AppSideUtil::getReferenceGridImagePath())) << "the old picture is kept to match against";
    EXPECT_TRUE(AppSideUtil::hasPendingRegionMatches());
    EXPECT_EQ(pixelOf(picturePath(), 80, 30), (std::vector<int>{0, 255, 0, 255}));

    auto synced = tvk::test::answerNextAlert("Ok");
    sheet->xResTextField->setText("48");
    sheet->yResTextField->setText("32");
    QTest::mouseClick(sheet->okBtn, Qt::LeftButton);
    tvk::test::runQueued();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getNumRegions() == 3; }));
    EXPECT_TRUE(synced->shown) << "the rig is offered to follow";
    EXPECT_FALSE(AppSideUtil::hasPendingRegionMatches());

    std::vector<std::string> names = regionNames();
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], "blue");
    EXPECT_EQ(names[2], "red");
    EXPECT_EQ(names[0].rfind("TextureMesh", 0), 0u) << "the added square gets a name of its own";
    // The regions that matched keep their rig regions and weights, now on the moved artwork.
    for (const auto& [name, colour] : {std::pair{"red", kRed}, std::pair{"blue", kBlue}}) {
        meshTriPackage* cut = rigRegion(name);
        ASSERT_NE(cut, nullptr) << name;
        EXPECT_EQ(colourUnder(*cut), colour) << name;
        ASSERT_EQ(cut->getWeightMap().count("root"), 1u) << name;
        EXPECT_EQ(cut->getWeightMap().at("root").size(), cut->getTriPts().size()) << name;
    }
    frame();
    canvas->visAllRegionRenders();
    frame();
    shot("meshing_picture_swapped.png");
}

TEST_F(MeshingWindows, APictureSwappedWithoutARemeshLeavesNoMatchesToTheNextProject)
{
    // Another project to open later: a copy of this one as it stands.
    const std::string other = path("other.tvkProj");
    std::filesystem::copy(engine_state::getProjectPath(), other, std::filesystem::copy_options::recursive);

    // The picture swapped, and the remesh it offers declined: its matches wait for a remesh.
    QToolButton* picture =
        window->getMainToolBar()
            ->widgetForAction(window->getToolbarItem("MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID"))
            ->findChild<QToolButton*>();
    tvk::test::answerNextFileDialog(QString::fromStdString(writeBarsImage()));
    auto declined =
        tvk::test::answerNextAlert("No", QString(), "Remesh because you just imported a new texture image?");
    ASSERT_TRUE(tvk::test::chooseFromMenu([&] { QTest::mouseClick(picture, Qt::LeftButton); },
                                          "Import Single Image"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return declined->shown; }));
    EXPECT_TRUE(AppSideUtil::hasPendingRegionMatches());

    // The other project opened, this one's changes not saved: its next remesh must not name
    // its regions after the matches of a picture swapped in another project.
    tvk::test::answerNextFileDialog(QString::fromStdString(other));
    auto unsaved = tvk::test::answerNextAlert("Don't Save");
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "File", "Open…"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == other; }));
    EXPECT_TRUE(unsaved->shown);
    EXPECT_FALSE(AppSideUtil::hasPendingRegionMatches());
}

TEST_F(MeshingWindows, AnAtlasSheetNamesTheRegionsFromTheToolsMenuAndAfterARemesh)
{
    nameBarsAndBuildRig();
    // Frames over the two bars of the 64 by 64 picture, named after layers.
    const auto sheetOf = [&](const char* name, const char* top, const char* bottom) {
        const std::string file = path(name);
        EXPECT_TRUE(writeStringToFile(file, std::string(R"({"meta": {"size": {"w": 64, "h": 64}}, "frames": [
            {"filename": ")") + top + R"(.png", "frame": {"x": 8, "y": 6, "w": 48, "h": 20}},
            {"filename": ")" + bottom + R"(.png", "frame": {"x": 8, "y": 38, "w": 48, "h": 20}}]})"));
        return file;
    };
    const std::size_t steps = undoSteps();
    engine_state::setPSDSourcePath("");

    // A sheet that is not one is refused with its reason and renames nothing.
    const std::string damaged = path("damaged.json");
    ASSERT_TRUE(writeStringToFile(damaged, R"({"meta": {"size": {"w": 64}}, "frames": []})"));
    tvk::test::answerNextFileDialog(QString::fromStdString(damaged));
    auto refused = tvk::test::answerNextAlert("OK");
    choose("toolActionsMeshPSDCreate");
    EXPECT_EQ(refused->message, "Could not Read Layout JSON File");
    EXPECT_NE(refused->informativeText.find("meta.size"), std::string::npos) << refused->informativeText;
    EXPECT_EQ(regionNames()[std::size_t(red)], "red");
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_EQ(engine_state::getPSDSourcePath(), "");

    // Each bar takes the name of the frame over it, as one undo step, and the sheet is kept.
    const std::string sheet = sheetOf("layers.json", "arm", "leg");
    tvk::test::answerNextFileDialog(QString::fromStdString(sheet));
    choose("toolActionsMeshPSDCreate");
    EXPECT_EQ(regionNames()[std::size_t(red)], "arm");
    EXPECT_EQ(regionNames()[std::size_t(blue)], "leg");
    EXPECT_EQ(table->getRegionsModel()->index(red, 0).data().toString(), "arm");
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(engine_state::getPSDSourcePath(), sheet);
    frame();
    shot("meshing_regions_named_from_sheet.png");
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return regionNames()[std::size_t(red)] == "red"; }));

    // A remesh with the project's layer layout names the new regions after its frames and
    // offers the rig to follow; the layout is then the project's PSD source.
    QToolButton* remesh = window->getMainToolBar()
                              ->widgetForAction(window->getToolbarItem("MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID"))
                              ->findChild<QToolButton*>();
    RemeshWindowController* remeshSheet = delegate.getRemeshWindowController();
    const auto remeshFromToolbar = [&] {
        QTest::mouseClick(remesh, Qt::LeftButton);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return remeshSheet->isVisible(); }));
        remeshSheet->xResTextField->setText("40");
        remeshSheet->yResTextField->setText("40");
        QTest::mouseClick(remeshSheet->okBtn, Qt::LeftButton);
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::processEventsUntil(
            [&] { return grid().getResX() == 40 && canvas->getNumRegions() == 2; }));
    };
    engine_state::setPSDSourcePath("");
    const std::string layout = engine_state::getPsdLayoutDataPath(false);
    ASSERT_TRUE(fileCopy(sheetOf("remeshed.json", "arm", "leg"), layout));
    auto synced = tvk::test::answerNextAlert("Cancel", QString(), "Sync and Re-create Region Meshes");
    remeshFromToolbar();
    std::vector<std::string> names = regionNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"arm", "leg"}));
    EXPECT_TRUE(synced->shown);
    EXPECT_EQ(engine_state::getPSDSourcePath(), layout);

    // An empty layout (a project made without layers writes one) names nothing: the new
    // regions are named after the rig's regions instead.
    ASSERT_TRUE(writeStringToFile(layout, ""));
    remeshFromToolbar();
    names = regionNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blue", "red"}));
    engine_state::setPSDSourcePath("");
}
