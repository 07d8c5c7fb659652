// A project made from a layered PSD file as the user makes one: through the start screen's
// "Create from PSD File" and its window, then the rig regions placed from the project's layer
// layout with the PSD layer picker, and placed again from an edited PSD file.

#include "app/app_test_support.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/editing/psd_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app/start/create_project_psd_window.h"
#include "app/start/splash_screen.h"
#include "app/start/start_screen_module.h"
#include "document/ui_bridge_edits.h"
#include "document/engine_values.h"
#include "foundation/file_util.h"
#include "import/psd_util.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/region_layout.h"
#include "platform/platform_services.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "video/image_atlas_packer.h"
#include "widgets/button.h"

#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

// Only builds the path of a file in the `psd` folder of the test data; it does not check that the
// file exists.
std::string psdFixture(const std::string& name)
{
    return tvk::test::dataPath("psd/" + name).string();
}

// Writes the widget's picture to the screenshot path without comparing it to anything. Checks
// against a stored picture go through `looksAsExpected` instead.
void saveGrab(QWidget* widget, const std::string& name)
{
    widget->grab().toImage().save(QString::fromStdString(tvk::test::screenshotPath(name).string()));
}

// Sorting makes the comparison independent of the order in which the grid holds its entities.
std::vector<std::string> sortedGridNames()
{
    std::vector<std::string> names;
    for (const meshGridEntity& entity : engine_state::getGlobalMeshGrid()->getGridEntities()) names.push_back(entity.getName());
    std::sort(names.begin(), names.end());
    return names;
}

// Base for the tests here: it empties the project, character and PSD source paths, which live in
// global engine state, and gives each test its own settings file. Derived fixtures must call this
// `SetUp` before launching the delegate.
class PsdProject : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        engine_state::setPSDSourcePath("");
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        // The global takes a raw pointer while the fixture keeps ownership, so `TearDown` has to
        // reset it to null before `settings` is destroyed.
        tvk::setStandardUserDefaults(settings.get());
    }
    void TearDown() override
    {
        tvk::setStandardUserDefaults(nullptr);
        engine_state::setPSDSourcePath("");
        AppSession::TearDown();
    }

    // Declared before `delegate`, so it is destroyed after it: members go in reverse order of
    // declaration.
    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    // Null until the delegate has launched; the delegate hands it out, and the fixture never
    // deletes it.
    MainWindowController* window = nullptr;
};

TEST_F(PsdProject, TheStartScreenMakesAProjectWhoseRegionsAreTheLayers)
{
    // Has to come before the launch. The rig fixture below launches without this call and works in
    // the main window directly.
    delegate.setShowsStartScreen(true);
    delegate.applicationDidFinishLaunching();
    window = delegate.getMainWindowController();
    SplashScreenGLController* splash = delegate.getSplashScreenWindow();
    // Visibility alone is not enough: the click below goes through `getModule()`, so the wait also
    // lasts until the module is there.
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return splash->isVisible() && splash->getView()->getModule(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash, tvk::test::kWaitDeadlineMs));
    splash->getView()->grabFramebuffer();

    // The create tile's menu, then its PSD item.
    const auto clickCreateTile = [&] {
        // The menu opens from the first tile, clicked at its centre: a tile at (100, 50) sized 200
        // by 80 would be clicked at (200, 90).
        nanogui::Button* tile = splash->getView()->getModule()->getTiles()[0];
        const nanogui::Vector2i at = tile->absolutePosition() + tile->size() / 2;
        QTest::mouseClick(splash->getView(), Qt::LeftButton, {}, QPoint(at.x(), at.y()));
    };
    // The click is passed as a callable, so the helper itself opens the menu and then chooses the
    // item.
    ASSERT_TRUE(tvk::test::chooseFromMenu(clickCreateTile, "Create from PSD File"));
    CreateProjectPSDWindowController* creator = delegate.getCreateProjectPSDWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    EXPECT_EQ(creator->parentWidget(), splash);
    EXPECT_EQ(creator->projectBtn->text(), "<EMPTY>");
    EXPECT_FALSE(creator->createBtn->isEnabled());
    EXPECT_TRUE(tvk::test::looksAsExpected("create_project_psd_window", creator));

    // Create waits for both paths.
    const std::string project = path("figure.tvkProj");
    answerNextFileDialog(QString::fromStdString(project));
    // The dialog's answer is set before the click, because the click is what opens the dialog.
    // Every file choice in these tests keeps this order.
    QTest::mouseClick(creator->projectBtn, Qt::LeftButton);
    EXPECT_FALSE(creator->createBtn->isEnabled());
    answerNextFileDialog(QString::fromStdString(psdFixture("figure.psd")));
    QTest::mouseClick(creator->psdBtn, Qt::LeftButton);
    ASSERT_TRUE(creator->createBtn->isEnabled());

    // An atlas lower than the body layer: the alert, and the window stays with its settings.
    creator->resolutionText->setText("64");
    // The body layer is 60 by 80 pixels, so it cannot fit a height of 64. The returned object
    // records whether the alert came up and what it said, and must exist before the click that
    // raises it.
    auto refused = answerNextAlert("OK", QString(), "Could not Pack Images");
    QTest::mouseClick(creator->createBtn, Qt::LeftButton);
    ASSERT_TRUE(refused->shown);
    EXPECT_EQ(refused->informativeText, "Please pick a larger resolution!");
    EXPECT_TRUE(creator->isVisible());
    // A refused pack must leave no trace: the project path is still the empty one from `SetUp`.
    EXPECT_EQ(engine_state::getProjectPath(), "");
    // 256 with a padding of 16 are the same values the rig fixture below passes to the packer.
    creator->resolutionText->setText("256");
    creator->paddingText->setText("16");
    saveGrab(creator, "psd_create_project_window.png");

    QTest::mouseClick(creator->createBtn, Qt::LeftButton);
    // Asserted straight after the click with no waiting, so the project has to be complete by the
    // time the click returns.
    ASSERT_EQ(engine_state::getProjectPath(), project);
    EXPECT_FALSE(creator->isVisible());
    EXPECT_FALSE(splash->isShowing());
    EXPECT_TRUE(window->getAllowMenus());
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Made the project " + project + " from the layers of " + psdFixture("figure.psd"));

    // The sheet and the layer layout beside the project; one region per layer, named after it
    // and lying where the sheet put the layer's picture.
    const std::string sheet = engine_state::getPsdLayoutDataPath(true);
    ASSERT_FALSE(sheet.empty());
    // Compares the raw bytes, so key order, spacing and number format count as well as the values.
    // Here y grows downwards: the head covers 5 to 45 and the body 50 to 130. The top layer comes
    // first.
    EXPECT_EQ(tvk::test::fileBytes(engine_state::getPsdRigDataPath(true)),
              R"({"header":{"canvasWidth":200,"canvasHeight":160},"regions":[)"
              R"({"width":40,"height":40,"x":80,"y":5,"name":"head"},)"
              R"({"width":20,"height":60,"x":135,"y":55,"name":"arm"},)"
              R"({"width":60,"height":80,"x":70,"y":50,"name":"body"}]})");
    EXPECT_EQ(sortedGridNames(), (std::vector<std::string>{"arm", "body", "head"}));
    for (const meshBoneUtil::regionPlacement& frame :
         meshBoneUtil::matchAtlasFramesToGridEntities(sheet, *engine_state::getGlobalMeshGrid(), false)) {
        // `pos` is checked as an offset from the place the sheet gives, so a length under 0.02
        // means the region already lies there, give or take rounding.
        EXPECT_LT(glm::length(frame.pos), 0.02f) << frame.name;
    }
    ASSERT_TRUE(tvk::test::framesShown(window->getTextureRenderView()));
    saveGrab(window, "psd_project_made.png");
}

// Reaches a PSD project without the start screen, by calling the extract, pack and create steps
// directly, then opens the rig canvas on which the picker's regions are placed.
class PsdRigRegions : public PsdProject {
protected:
    void SetUp() override
    {
        PsdProject::SetUp();
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        // The project as the start screen's window makes it.
        const psdLayout layout = psdUtil::extractLayers(psdFixture("figure.psd"), getTempDirectory());
        std::vector<std::string> images;
        for (const psdLayerRegion& region : layout.regions) images.push_back(region.imagePath);
        // The packer returns the paths of both files it wrote; the project is created from these,
        // so packing has to come first.
        const auto [atlas, sheet] =
            AppSideUtil::packImagesToAtlasFiles(images, 256, 16, getTempDirectory(), "tvk_pack_01");
        ASSERT_TRUE(tvk::ui_bridge::createNewProjectFromPSD(path("rig.tvkProj"), atlas, sheet,
                                                             psdFixture("figure.psd"), ""));
        // The main mode set next is also the key under which `rigUndoCount` looks for undo steps.
        engine_state::setBoneEditMode(BoneRenderView::kRegionRigMode);
        engine_state::setMainMode(engine_state::MAIN_MODE_BODY_PART);
        window->focusSplitView();
        canvas = window->getBoneRenderView();
        ASSERT_TRUE(tvk::test::framesShown(canvas));
    }

    // The picker the menu item opens, after its file dialog.
    PSDWindowController* openPicker(const char* item, const std::string& file)
    {
        answerNextFileDialog(QString::fromStdString(file));
        window->getMenuItem(item)->trigger();
        PSDWindowController* picker = delegate.getPSDWindow();
        // An `EXPECT`, since a fatal assertion cannot be used in a function that returns a value.
        // The picker is therefore returned even when the wait fails.
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return picker->isVisible(); }));
        return picker;
    }
    // The canvas's regions in drawing order, with the box each one covers.
    std::vector<std::pair<std::string, std::pair<glm::vec2, glm::vec2>>> placed()
    {
        std::vector<std::pair<std::string, std::pair<glm::vec2, glm::vec2>>> out;
        // Each box is a pair of corners, the smallest x and y in `first` and the largest in
        // `second`.
        for (const AppSideUtil::triPacketData& packet : *canvas->getTriPackages())
            out.emplace_back(packet.package->getName(), packet.package->getBoundingBox());
        return out;
    }
    std::vector<std::string> placedNames()
    {
        std::vector<std::string> names;
        for (const auto& [name, box] : placed()) names.push_back(name);
        return names;
    }
    static size_t rigUndoCount()
    {
        auto& lists = engine_state::getUndoStates();
        // Uses `find` because indexing a map would add an empty list for the mode; a mode with no
        // list yet counts as 0.
        const auto found = lists.find(engine_state::MAIN_MODE_BODY_PART);
        return found == lists.end() ? 0 : found->second.size();
    }

    BoneRenderView* canvas = nullptr;
};

TEST_F(PsdRigRegions, ThePickerPlacesTheLayersInOrderAndAnEditedPsdMovesThem)
{
    // The project's layer layout: bottom layer first, every row chosen.
    PSDWindowController* picker = openPicker("toolActionsRigPSDCreate", engine_state::getPsdRigDataPath(true));
    // The reverse of the layout file, which lists head, arm, body.
    EXPECT_EQ(picker->getListData(), (std::vector<std::string>{"body", "arm", "head"}));
    EXPECT_EQ(picker->regionsList->selectedItems().size(), 3);
    EXPECT_TRUE(tvk::test::looksAsExpected("psd_layer_picker", picker));
    const size_t undos = rigUndoCount();
    QTest::mouseClick(picker->okBtn, Qt::LeftButton);
    EXPECT_FALSE(picker->isVisible());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getTriPackages()->size() == 3; }));
    // Placing three regions adds one undo step, not one for each region.
    EXPECT_EQ(rigUndoCount(), undos + 1);
    // Drawn bottom first; as on the PSD canvas, the head just above the body and the arm just
    // right of it, level with its upper part, none overlapping.
    ASSERT_EQ(placedNames(), (std::vector<std::string>{"body", "arm", "head"}));
    auto boxes = placed();
    // The names are references into `boxes`, so they must not be used after `boxes` is assigned
    // again further down.
    const auto& [body, arm, head] = std::tie(boxes[0].second, boxes[1].second, boxes[2].second);
    // On this canvas y grows upwards, unlike in the layout file. The 5 pixels between the head's
    // lower edge at 45 and the body's top at 50 must stay a gap, but one smaller than 1 unit.
    EXPECT_GT(head.first.y, body.second.y);
    EXPECT_LT(head.first.y - body.second.y, 1.0f);
    // The same gap sideways: the body ends at x 130 and the arm starts at 135.
    EXPECT_GT(arm.first.x, body.second.x);
    EXPECT_LT(arm.first.x - body.second.x, 1.0f);
    EXPECT_GT(arm.first.y, body.first.y);
    EXPECT_LT(arm.second.y, body.second.y);
    EXPECT_GT(head.first.x, body.first.x);
    EXPECT_LT(head.second.x, body.second.x);
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    canvas->grabFramebuffer().save(QString::fromStdString(tvk::test::screenshotPath("psd_rig_regions_placed.png").string()));

    // The edited PSD file, the arm moved to the body's left, the head left out by a ctrl-click.
    picker = openPicker("toolActionsRigDirectPSDCreate", psdFixture("figure_moved.psd"));
    // The top layer is the last row, hence index 2; the text check guards against clicking another
    // layer.
    QListWidgetItem* headRow = picker->regionsList->item(2);
    ASSERT_EQ(headRow->text(), "head");
    // `visualItemRect` gives viewport coordinates, so the click goes to the viewport and not to
    // the list. Control toggles this row alone; a plain click would leave only the head selected.
    QTest::mouseClick(picker->regionsList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      picker->regionsList->visualItemRect(headRow).center());
    EXPECT_EQ(picker->regionsList->selectedItems().size(), 2);
    QTest::mouseClick(picker->okBtn, Qt::LeftButton);
    // Falling from 3 regions to 2 shows that the new placement replaces the earlier one instead of
    // adding to it.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getTriPackages()->size() == 2; }));
    ASSERT_EQ(placedNames(), (std::vector<std::string>{"body", "arm"}));
    boxes = placed();
    // Index 1 is the arm and 0 the body: the arm's right edge now lies left of the body's left
    // edge.
    EXPECT_LT(boxes[1].second.second.x, boxes[0].second.first.x);
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    canvas->grabFramebuffer().save(QString::fromStdString(tvk::test::screenshotPath("psd_rig_regions_moved.png").string()));

    // A PSD file that is no PSD: said so, the regions stay.
    const std::string bad = path("bad.psd");
    ASSERT_TRUE(writeStringToFile(bad, "not layered"));
    auto refused = answerNextAlert("OK", QString(), "Could not Read PSD File");
    // Both answers are set before the trigger, as the dialog and the alert follow from it.
    // `openPicker` is not used because it expects the picker to appear.
    answerNextFileDialog(QString::fromStdString(bad));
    window->getMenuItem("toolActionsRigDirectPSDCreate")->trigger();
    ASSERT_TRUE(refused->shown);
    EXPECT_NE(refused->informativeText.find("not a PSD file"), std::string::npos) << refused->informativeText;
    EXPECT_EQ(placedNames(), (std::vector<std::string>{"body", "arm"}));
}

} // namespace
