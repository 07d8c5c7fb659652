#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/alert_dialog.h"
#include "app/outline/rig_build_lists.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/create_project_window.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/restore_previous_window.h"
#include "app/shell/split_view.h"
#include "app_test_support.h"
#include "document/archiver_doc.h"
#include "document/engine_values.h"
#include "document/live_clip_fixture.h"
#include "document/project_files.h"
#include "document/project_fixture.h"
#include "document/project_restore.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_guide_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/qt/qt_user_defaults.h"
#include "render/preview_draw.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/engine_state_side_files.h"
#include "state/hot_keys.h"
#include "support/black_png.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/global_queue_hold.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"
#include "support/test_paths.h"
#include "support/tone_wav.h"
#include "window_project_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>

#include <unistd.h>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::WindowProject;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;

// The road of a user through the window's menus: a project from a picture, saved, replaced by
// another and opened again, a key changed, undone and redone, saved as a new checkpoint, and
// an earlier checkpoint restored; the files on disk are checked after each step.
TEST_F(WindowProject, AProjectIsMadeSavedReopenedEditedAndRestoredThroughTheWindow)
{
    const std::string image = writeBarsImage();
    const std::string project = path("walker.tvkProj");

    // New Project: the dialog, a folder and the picture.
    choose("createNewDocItem");
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return creator->isVisible(); }));
    answerNextFileDialog(QString::fromStdString(project));
    creator->projDirBtn->click();
    EXPECT_FALSE(creator->createBtn->isEnabled()) << "a folder alone is not enough";
    answerNextFileDialog(QString::fromStdString(image));
    creator->projImgBtn->click();
    ASSERT_TRUE(creator->createBtn->isEnabled());
    creator->createBtn->click();
    EXPECT_FALSE(creator->isVisible());
    EXPECT_EQ(engine_state::getProjectPath(), project);
    EXPECT_TRUE(fileExists(project + "/character.csf"));
    EXPECT_TRUE(fileExists(project + "/character.png"));
    EXPECT_EQ(checkpoints(project).size(), 1u);
    EXPECT_EQ(settings->stringForKey("APPLE_RECENT_OPEN_FILE"), project);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getMainTabView()->currentIndex() == 0; }));

    // The rig is built and saved: a second checkpoint, the file holds the motor.
    buildRig();
    ASSERT_TRUE(engine_state::getProjectChanged());
    choose("saveDocItem");
    EXPECT_FALSE(engine_state::getProjectChanged());
    for (const auto& entry : std::filesystem::directory_iterator(project))
        EXPECT_EQ(entry.path().filename().string().find(".save-"), std::string::npos) << "a save left " << entry.path();
    const std::string rigged = tvk::test::fileBytes(project + "/character.csf");
    EXPECT_NE(rigged.find("turn"), std::string::npos);
    EXPECT_EQ(checkpoints(project).size(), 2u);

    // Another project replaces it; Open brings it back from disk.
    const std::string other = path("other.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(other, ""));
    EXPECT_EQ(turnAngle(), nullptr);
    answerNextFileDialog(QString::fromStdString(project));
    choose("openDocItem");
    EXPECT_EQ(engine_state::getProjectPath(), project);
    ASSERT_NE(turnAngle(), nullptr);
    EXPECT_EQ(checkpoints(project).size(), 2u) << "opening writes nothing";
    EXPECT_EQ(tvk::test::fileBytes(project + "/character.csf"), rigged);

    // Animating: a key is added at frame 10, then undone and redone from the Edit menu.
    tvk::test::showAnimatePage(*window);
    EXPECT_EQ(window->getMainTabView()->currentIndex(), 2);
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    turnAngle()->setKey(10.0f, 123.25f);
    ASSERT_TRUE(window->validateMenuItem(window->getMenuItem("undoMenuItem")));
    EXPECT_FALSE(window->validateMenuItem(window->getMenuItem("redoMenuItem")));
    // Editing a path holds undo off.
    RigRenderView* canvas = window->getRigRenderView();
    canvas->switchToPathEditRender(true);
    EXPECT_FALSE(window->validateMenuItem(window->getMenuItem("undoMenuItem")));
    canvas->switchToPathEditRender(false);
    choose("undoMenuItem");
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return turnAngle() && !turnAngle()->hasKeyAtTime(10.0f); }));
    EXPECT_TRUE(window->validateMenuItem(window->getMenuItem("redoMenuItem")));
    // ...but not redo.
    canvas->switchToPathEditRender(true);
    EXPECT_TRUE(window->validateMenuItem(window->getMenuItem("redoMenuItem")));
    canvas->switchToPathEditRender(false);
    choose("redoMenuItem");
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return turnAngle() && turnAngle()->hasKeyAtTime(10.0f); }));
    EXPECT_TRUE(window->getRigRenderView()->getDrawActive());
    EXPECT_EQ(tvk::test::fileBytes(project + "/character.csf"), rigged) << "nothing is written before a save";

    // Saved: a third checkpoint, and the file holds the key.
    ASSERT_TRUE(engine_state::getProjectChanged());
    choose("saveDocItem");
    const std::string keyed = tvk::test::fileBytes(project + "/character.csf");
    EXPECT_NE(keyed.find("123.25"), std::string::npos);
    EXPECT_EQ(checkpoints(project).size(), 3u);

    // Restore Previous lists the three; the second (the rig without the key) is restored.
    choose("restorePreviousItem");
    RestorePreviousWindowController* restorer = delegate.getRestorePreviousWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return restorer->isVisible(); }));
    ASSERT_EQ(restorer->changeListView->rowCount(), 3);
    EXPECT_FALSE(restorer->restoreBtn->isEnabled());
    restorer->changeListView->selectRow(1);
    ASSERT_TRUE(restorer->restoreBtn->isEnabled());
    auto confirmed = answerNextAlert("OK");
    restorer->restoreBtn->click();
    EXPECT_EQ(confirmed->message, "Restore to selected Checkpoint?");
    EXPECT_FALSE(restorer->isVisible());
    ASSERT_NE(turnAngle(), nullptr);
    EXPECT_FALSE(turnAngle()->hasKeyAtTime(10.0f));
    EXPECT_EQ(engine_state::getCharacterFilePath(), project + "/character.csf");
    // Written at once, as the newest checkpoint: closing now loses nothing.
    EXPECT_FALSE(engine_state::getProjectChanged());
    const std::string restored = tvk::test::fileBytes(project + "/character.csf");
    EXPECT_EQ(restored.find("123.25"), std::string::npos);
    EXPECT_NE(restored.find("turn"), std::string::npos);
    EXPECT_EQ(checkpoints(project).size(), 4u);
}

// The animate page's preview inset plays the clip a frame further with each draw, so its pose
// depends on how many frames were drawn before the grab: its box is filled flat for the
// comparison (the inset's own test looks inside it).
void coverPreviewInset(MainWindowController* window, QImage& page)
{
    const RigRenderView* canvas = window->getRigRenderView();
    const PreviewDraw* inset = canvas->getPreviewRender();
    ASSERT_NE(inset, nullptr);
    ASSERT_TRUE(inset->enabled) << "the page shows its inset";
    const QPoint corner = canvas->mapTo(window, QPoint(0, 0));
    const qreal pixels = page.devicePixelRatio();
    QPainter painter(&page);
    painter.fillRect(QRectF(corner.x(), corner.y(), inset->width / pixels, inset->height / pixels),
                     Qt::magenta);
}

// The three pages, each as the user sees it after picking its mode, as expected and in one
// picture.
TEST_F(WindowProject, EachModeShowsItsPageAndOnlyItsCanvasDraws)
{
    ASSERT_TRUE(window->createProjectFromPath(path("pages.tvkProj"), writeBarsImage()));
    buildRig();
    resizeWindow(1200, 760);
    std::vector<QImage> pages;
    const struct {
        int32_t mode;
        bool regionsList;
        const char* page;
    } modes[] = {{engine_state::MAIN_MODE_TEXTURE, false, "texture"},
                 {engine_state::MAIN_MODE_BODY_PART, true, "rig"},
                 {engine_state::MAIN_MODE_FULL_BODY, false, "animate"}};
    for (const auto& mode : modes) {
        engine_state::pushUndoState(engine_state::undoContextOfMode(mode.mode), false, true);
        engine_state::setMainMode(mode.mode);
        window->focusSplitView();
        EXPECT_EQ(window->getMainTabView()->currentIndex(), mode.mode);
        EXPECT_FALSE(engine_state::hasUndoState(engine_state::undoContextOfMode(mode.mode))) << "a mode switch empties the undo lists";
        EXPECT_EQ(window->getRigRenderView()->getDrawActive(), mode.mode == engine_state::MAIN_MODE_FULL_BODY);
        EXPECT_EQ(window->getTextureRenderView()->getDrawActive(), mode.mode == engine_state::MAIN_MODE_TEXTURE);
        if (mode.regionsList) {
            EXPECT_TRUE(window->getBoneRegionView()->isVisible()) << "the regions list shows on the rig page";
            // The list fills once the page's canvas has loaded the character.
            ASSERT_TRUE(tvk::test::processEventsUntil(
                [&] { return window->getBoneRegionView()->getOutlineView()->model()->rowCount() == 2; }));
        } else if (mode.mode == engine_state::MAIN_MODE_TEXTURE) {
            EXPECT_TRUE(window->getTextureRenderView()->isVisible());
            ASSERT_TRUE(tvk::test::processEventsUntil(
                [&] { return window->getTextureRenderView()->getNumRegions() == 2; }));
        } else {
            waitForRigCanvasIdle();
        }
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::settledForPicture(window));
        pages.push_back(window->grab().toImage());
        if (mode.mode == engine_state::MAIN_MODE_FULL_BODY) coverPreviewInset(window, pages.back());
        EXPECT_TRUE(tvk::test::matchesExpectedPicture(std::string("main_window_page_") + mode.page, pages.back()));
    }
    EXPECT_EQ(window->getBoneTabHolderView()->getSelectedTab(), 2) << "the rig page opens on its regions";

    // Dividers: the side columns keep 450 from the far edge, the property column's at 200; the
    // canvas stands 500 high over the timeline but for the 190 the timeline keeps in a window
    // this short.
    const int width = window->frameGeometry().width();
    EXPECT_EQ(window->getRigSplitView()->getPosition(0), width - 450);
    EXPECT_EQ(window->getRigPropSplitView()->getPosition(0), 200);
    EXPECT_EQ(window->getRigCanvasSplitView()->getPosition(0), window->getRigCanvasSplitView()->height() - 190);
    EXPECT_LT(window->getRigCanvasSplitView()->getPosition(0), 500);

    ASSERT_TRUE(tvk::test::saveScreenshotSheet("main_window_pages.png", pages, true));
}

TEST_F(WindowProject, TheWindowAndItsDividersKeepTheirLimits)
{
    resizeWindow(300, 200);
    EXPECT_GE(window->width(), 800);
    EXPECT_GE(window->height(), 600);

    resizeWindow(1200, 760);
    engine_state::setMainMode(engine_state::MAIN_MODE_FULL_BODY);
    window->focusSplitView();
    tvk::test::runQueued();
    splitView* rig = window->getRigSplitView();
    EXPECT_EQ(window->splitViewConstrainMaxCoordinate(rig, 5000, 0), window->frameGeometry().width() - 450);
    EXPECT_EQ(window->splitViewConstrainMaxCoordinate(rig, 300, 0), 300);
    EXPECT_EQ(window->splitViewConstrainMaxCoordinate(window->getRigPropSplitView(), 5000, 0),
              window->frameGeometry().height() - 450);
    EXPECT_EQ(window->splitViewConstrainMaxCoordinate(window->getRigCanvasSplitView(), 5000, 0), 5000)
        << "the canvas over the timeline has no such limit";

    // Dragged by the user, the outer divider stops at both limits.
    QSplitterHandle* handle = rig->handle(1);
    const auto drag = [&](int x) {
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip), handle->mapToGlobal(QPointF(grip)) + QPointF(x, 0),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    };
    drag(-2000);
    EXPECT_EQ(rig->getPosition(0), 100);
    drag(+2000);
    EXPECT_EQ(rig->getPosition(0), window->frameGeometry().width() - 450);
}

TEST_F(WindowProject, MenuItemsFollowTheModeThePlaybackAndTheWindowsState)
{
    ASSERT_TRUE(window->createProjectFromPath(path("menus.tvkProj"), ""));
    const auto allowed = [&](const char* item) { return window->validateMenuItem(window->getMenuItem(item)); };
    EXPECT_TRUE(allowed("openDocItem"));
    EXPECT_TRUE(allowed("saveDocItem"));
    EXPECT_FALSE(allowed("undoMenuItem")) << "nothing to undo";

    // Testing the rig locks the project commands; so does playing an animation.
    engine_state::setMainMode(engine_state::MAIN_MODE_BODY_PART);
    engine_state::setBoneEditMode(3);
    for (const char* item : {"openDocItem", "saveDocItem", "saveAsDocItem", "restorePreviousItem"})
        EXPECT_FALSE(allowed(item)) << item;
    EXPECT_TRUE(allowed("createNewDocItem"));
    engine_state::setBoneEditMode(1);
    engine_state::setMainMode(engine_state::MAIN_MODE_FULL_BODY);
    window->getRigRenderView()->setShouldPlayback(true);
    EXPECT_FALSE(allowed("saveDocItem"));
    EXPECT_FALSE(allowed("createNewDocItem"));
    window->getRigRenderView()->setShouldPlayback(false);
    EXPECT_TRUE(allowed("saveDocItem"));

    // Without a project folder there is nothing to save into; with the menus held, nothing goes.
    engine_state::setProjectPath("");
    EXPECT_FALSE(allowed("saveDocItem"));
    EXPECT_TRUE(allowed("saveAsDocItem"));
    window->setAllowMenus(false);
    EXPECT_FALSE(allowed("preferencesItem"));
    window->setAllowMenus(true);

    // An open menu shows the rules; closed, its items stay enabled for their shortcuts.
    QMenu* edit = window->menuBar()->findChild<QMenu*>("editMenu");
    ASSERT_NE(edit, nullptr);
    QMetaObject::invokeMethod(edit, "aboutToShow");
    EXPECT_FALSE(window->getMenuItem("undoMenuItem")->isEnabled());
    EXPECT_TRUE(window->getMenuItem("preferencesItem")->isEnabled());
    QMetaObject::invokeMethod(edit, "aboutToHide");
    EXPECT_TRUE(window->getMenuItem("undoMenuItem")->isEnabled());
}

// A custom undo takes the place of the project's snapshots while it is set.
TEST_F(WindowProject, ACustomUndoCallbackTakesUndoAndRedo)
{
    ASSERT_TRUE(window->createProjectFromPath(path("custom.tvkProj"), ""));
    tvk::test::runQueued(); // the switch to the new project's page, which empties the undo lists
    engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    std::vector<bool> calls;
    window->setCustomUndoRedoCallback([&](bool undo) { calls.push_back(undo); });
    window->myUndo();
    window->myRedo();
    tvk::test::runQueued();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_TEXTURE));
    window->clearCustomUndoRedoCallback();
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return !engine_state::hasUndoState(engine_state::UNDO_TEXTURE); }));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WindowProject, AFailedSaveSaysSoAndKeepsTheProjectUnsaved)
{
    const std::string project = path("kept.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, ""));
    const std::string saved = tvk::test::fileBytes(project + "/character.csf");
    engine_state::addAnimClip(meshAnimClip("edited", 0, 10));
    engine_state::setProjectChanged(true);

    // A folder inside a plain file cannot be made.
    writeStringToFile(path("plain"), "x");
    auto alert = answerNextAlert("OK");
    EXPECT_FALSE(window->saveProjectFromPath(path("plain") + "/copy.tvkProj"));
    EXPECT_EQ(alert->message, "Unable to Save");
    EXPECT_TRUE(engine_state::getProjectChanged());
    EXPECT_EQ(engine_state::getProjectPath(), project);
    EXPECT_EQ(tvk::test::fileBytes(project + "/character.csf"), saved);

    // Save As into a new folder writes the project there even once nothing is left unsaved.
    ASSERT_TRUE(window->saveProjectFromPath(project));
    EXPECT_FALSE(engine_state::getProjectChanged());
    const std::string copy = path("copy.tvkProj");
    answerNextFileDialog(QString::fromStdString(copy));
    choose("saveAsDocItem");
    EXPECT_TRUE(fileExists(copy + "/character.csf"));
    EXPECT_EQ(engine_state::getProjectPath(), copy);
    EXPECT_EQ(checkpoints(copy).size(), 1u);

    // A number no document can hold (an edit gone wrong) stops Save As, which says why and leaves
    // no folder behind; the project stays where it was, unsaved.
    const float kept = engine_state::getGlobalMeshGrid()->getGridPts()[0].x;
    engine_state::getGlobalMeshGrid()->getGridPts()[0].x = std::numeric_limits<float>::quiet_NaN();
    engine_state::setProjectChanged(true);
    const std::string notANumber = path("nan.tvkProj");
    auto refused = answerNextAlert("OK");
    answerNextFileDialog(QString::fromStdString(notANumber));
    choose("saveAsDocItem");
    EXPECT_EQ(refused->message, "Unable to Save");
    EXPECT_EQ(refused->informativeText, "The project could not be written to " + notANumber + ".\n" + notANumber +
                                            "/character.csf: the document holds a NaN or infinite number.");
    EXPECT_FALSE(std::filesystem::exists(notANumber));
    EXPECT_EQ(engine_state::getProjectPath(), copy);
    EXPECT_TRUE(engine_state::getProjectChanged());
    engine_state::getGlobalMeshGrid()->getGridPts()[0].x = kept;
}

// Save As into a new folder takes along each kind of file the project keeps in its folder (the
// sprite atlas, the PSD data, the particle cache list and a cache it names, a pose capture's
// picture, a sound and a guide's picture); the copy, opened alone once the original is gone,
// finds each of them in its own folder. One that cannot be copied stops the Save As, saying so.
TEST_F(WindowProject, SaveAsCarriesEveryFileTheProjectKeepsInItsFolder)
{
    const std::string project = path("original.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    const std::string cache = "particles_cache_1.0.pcache";
    const std::string meta = R"({"ParticlesCache": {")" + engine_state::getActiveClipName() + R"(": {"Files": {"1": ")" +
                             cache + R"("}}}})";
    const std::pair<std::string, std::string> written[] = {
        {"atlas.json", "{}"}, {"atlas.png", "png"}, {"psd_layout_data.json", "{}"}, {"psd_rig_data.json", "{}"},
        {"particles_meta.json", meta}, {cache, "cache"}, {"pose_0.png", "pose"}, {"asset..guide1.png", "guide"}};
    for (const auto& [name, text] : written) ASSERT_TRUE(writeStringToFile(project + "/" + name, text)) << name;
    engine_state::getPoseCaptureManager()->addCapture(meshAnimPoseCapture("pose", "pose_0.png"));
    engine_state::getGuideMotorManager()->addMotor(new meshGuideImage(nullptr, project + "/asset..guide1.png"), true);
    const std::string tone = path("tone.wav");
    ASSERT_TRUE(tvk::test::writeToneWav(tone));
    ASSERT_TRUE(engine_state::getSoundAssetManager()->addSound("tone", tone));
    const int sound = engine_state::getSoundAssetManager()->getSoundId("tone");
    const std::string soundFile = engine_state::getSoundAssetManager()->getSoundFilename(sound, false);
    engine_state::setProjectChanged(true);
    ASSERT_TRUE(window->saveProjectFromPath(project));

    // A file that cannot be copied stops the Save As: the alert names it, the project stays
    // where it was with its guide, unsaved changes and all.
    const std::string copy = path("copy.tvkProj");
    std::filesystem::create_directories(copy + "/atlas.png/kept");
    engine_state::setProjectChanged(true);
    auto refused = answerNextAlert("OK");
    EXPECT_FALSE(window->saveProjectFromPath(copy));
    EXPECT_EQ(refused->informativeText, "The project could not be written to " + copy + "/character.csf.\n" + project +
                                            "/atlas.png could not be copied there.");
    EXPECT_EQ(engine_state::getProjectPath(), project);
    EXPECT_TRUE(engine_state::getProjectChanged());
    EXPECT_EQ(engine_state::getGuideMotorManager()->getMotors()[0]->getAssetFilename(), project + "/asset..guide1.png");
    EXPECT_FALSE(fileExists(copy + "/character.csf"));
    std::filesystem::remove_all(copy);

    answerNextFileDialog(QString::fromStdString(copy));
    choose("saveAsDocItem");
    ASSERT_EQ(engine_state::getProjectPath(), copy);
    for (const auto& [name, text] : written) EXPECT_EQ(tvk::test::fileBytes(copy + "/" + name), text) << name;
    EXPECT_EQ(tvk::test::fileBytes(copy + "/" + soundFile), tvk::test::fileBytes(tone));
    std::filesystem::remove_all(project);

    ASSERT_TRUE(window->loadProjectFromPath(copy, false));
    EXPECT_EQ(engine_state::getPsdLayoutDataPath(true), copy + "/psd_layout_data.json");
    EXPECT_EQ(engine_state::getPsdRigDataPath(true), copy + "/psd_rig_data.json");
    EXPECT_EQ(engine_state::getParticleCacheFileNames(), std::vector<std::string>{cache});
    ASSERT_EQ(engine_state::getPoseCaptureManager()->getCaptures().size(), 1u);
    EXPECT_EQ(engine_state::getPoseCaptureManager()->getCaptures()[0].img_filename, "pose_0.png");
    ASSERT_EQ(engine_state::getGuideMotorManager()->getMotors().size(), 1u);
    EXPECT_EQ(engine_state::getGuideMotorManager()->getMotors()[0]->getAssetFilename(), copy + "/asset..guide1.png");
    EXPECT_EQ(engine_state::getSoundAssetManager()->getSoundFilename(sound, true), copy + "/" + soundFile);
    EXPECT_EQ(engine_state::getProjectFolderFileNames().size(), std::size(written) + 1) << "each file found in the copy";
}

// A folder that took the name of a side file stops the save before the document is replaced:
// the alert names it, no file changes, no checkpoint is added and the project stays unsaved.
TEST_F(WindowProject, ASaveThatCannotBeWholeChangesNothingAndNamesTheFileInTheWay)
{
    for (const char* side : {"project_meta.json", "sounds.data"}) {
        SCOPED_TRACE(side);
        const std::string project = path(std::string("blocked_") + side + ".tvkProj");
        ASSERT_TRUE(window->createProjectFromPath(project, ""));
        ASSERT_TRUE(window->saveProjectFromPath(project));
        const std::string saved = tvk::test::fileBytes(project + "/character.csf");
        const std::vector<std::string> dates = checkpoints(project);
        std::filesystem::remove(project + "/" + side);
        std::filesystem::create_directories(project + "/" + side + "/kept");
        engine_state::addAnimClip(meshAnimClip("edited", 0, 10));
        engine_state::setProjectChanged(true);

        auto alert = answerNextAlert("OK");
        choose("saveDocItem");
        EXPECT_EQ(alert->message, "Unable to Save");
        EXPECT_EQ(alert->informativeText, "The project could not be written to " + project + ".\n" + project +
                                              "/" + side + " is a folder, not a file.");
        EXPECT_TRUE(engine_state::getProjectChanged());
        EXPECT_EQ(tvk::test::fileBytes(project + "/character.csf"), saved);
        EXPECT_EQ(checkpoints(project), dates);
        for (const auto& entry : std::filesystem::directory_iterator(project))
            EXPECT_EQ(entry.path().filename().string().find(".save-"), std::string::npos) << entry.path();
        EXPECT_TRUE(std::filesystem::is_directory(project + "/" + side + "/kept"));
    }
}

// A save with room for the document but not for the rewritten checkpoint archive stands, and
// says its checkpoint is missing; the archive keeps the checkpoints it had.
TEST_F(WindowProject, ASaveWithoutRoomForItsCheckpointSaysSo)
{
    const std::string project = path("full.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, ""));
    // Room for twice the document; the archive's earlier checkpoints (of a larger project, in
    // text that packs badly) take more.
    const std::size_t room = 2 * tvk::test::fileBytes(project + "/character.csf").size() + 4096;
    const std::string archive = project + "/archive.data";
    std::mt19937 noise(7);
    std::string earlier(room * 3 / 2, ' ');
    for (char& c : earlier)
        c = char('!' + noise() % 90);
    ASSERT_TRUE(writeStringToFile(path("earlier.csf"), earlier));
    {
        VersionArchiver::archiverDoc archiver;
        archiver.setNewBaseData(path("earlier.csf"), archive);
    }
    const std::string archived = tvk::test::fileBytes(archive);
    ASSERT_GT(archived.size(), room);
    engine_state::addAnimClip(meshAnimClip("edited", 0, 10));
    engine_state::setProjectChanged(true);

    auto alert = answerNextAlert("OK");
    {
        tvk::test::FileSizeLimit limit(room);
        choose("saveDocItem");
    }
    EXPECT_TRUE(alert->shown);
    EXPECT_EQ(alert->message, "Checkpoint Not Written");
    EXPECT_EQ(alert->informativeText,
              "The project was saved, but its checkpoint could not be written to " + archive + ".");
    EXPECT_FALSE(engine_state::getProjectChanged());
    EXPECT_NE(tvk::test::fileBytes(project + "/character.csf").find("edited"), std::string::npos);
    EXPECT_EQ(tvk::test::fileBytes(archive), archived);
}

// A project whose picture file is gone opens with a word naming the file, and its character is
// drawn plain: never in another texture (the font sheet showed in its place).
TEST_F(WindowProject, AProjectWithoutItsPictureNamesTheFileAndDrawsItsCharacterPlain)
{
    const std::string project = path("lost.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    buildRig();
    ASSERT_TRUE(window->saveProjectFromPath(project));
    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), ""));
    ASSERT_TRUE(std::filesystem::remove(project + "/character.png"));

    // File > Open, the folder picked in the dialog.
    answerNextFileDialog(QString::fromStdString(project));
    auto told = answerNextAlert("OK");
    ASSERT_TRUE(tvk::test::settledForPicture(window));
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "File", "Open…"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return told->shown; }));
    EXPECT_EQ(engine_state::getProjectPath(), project);
    EXPECT_EQ(told->message, "Missing Picture");
    EXPECT_NE(told->informativeText.find(project + "/character.png"), std::string::npos) << told->informativeText;

    // Edit > Animate: the posed character fills its regions with one flat grey.
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Animate"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    waitForRigCanvasIdle();
    RigRenderView* canvas = window->getRigRenderView();
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    ASSERT_TRUE(tvk::test::pointerOffWindow(window));
    const QImage shown = tvk::test::displayedPicture(canvas);
    shown.save(QString::fromStdString(tvk::test::screenshotPath("missing_picture_animate.png").string()));
    // Pixels inside a flat patch of the stand-in grey: a texture (the font sheet's glyphs on
    // their clear ground) has none.
    const QRgb plain = qRgb(150, 150, 150);
    const auto isPlain = [&](int x, int y) { return tvk::test::channelDifference(shown.pixel(x, y), plain) <= 2; };
    int flatPixels = 0;
    for (int y = 2; y < shown.height() - 2; ++y)
        for (int x = 2; x < shown.width() - 2; ++x) {
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy)
                for (int dx = -2; dx <= 2 && flat; ++dx) flat = isPlain(x + dx, y + dy);
            flatPixels += flat;
        }
    EXPECT_GT(flatPixels, 20000) << "both bars are drawn in the flat stand-in grey";
}

// A sprite atlas description nested far deeper than any atlas is refused with a word naming the
// file when the Animate page first draws the character; the page draws on, without sprites.
TEST_F(WindowProject, ADeeplyNestedAtlasIsRefusedWhenTheAnimatePageDraws)
{
    const std::string project = path("nested.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    buildRig();
    ASSERT_TRUE(window->saveProjectFromPath(project));
    const int levels = 1 << 20;
    std::string nested = R"({"width":64,"height":64,"MemberList":)";
    nested += std::string(levels, '[') + std::string(levels, ']') + "}";
    ASSERT_TRUE(writeStringToFile(project + "/atlas.json", nested));

    tvk::test::captureReports();
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Animate"));
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    waitForRigCanvasIdle();
    RigRenderView* canvas = window->getRigRenderView();
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    const std::string reports = tvk::test::takeReports();
    EXPECT_NE(reports.find("Could not read " + project + "/atlas.json"), std::string::npos) << reports;
    EXPECT_NE(reports.find("nested deeper than"), std::string::npos) << reports;
    for (const auto& [tag, image] : engine_state::getGlobalUVMotorManager()->getImages())
        EXPECT_GE(tag, 0) << "no sprite came from the refused atlas";

    // The character stands on the canvas in its own picture's red and blue.
    ASSERT_TRUE(tvk::test::pointerOffWindow(window));
    const QImage shown = tvk::test::displayedPicture(canvas);
    shown.save(QString::fromStdString(tvk::test::screenshotPath("nested_atlas_animate.png").string()));
    int red = 0, blue = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_GT(red, 2000);
    EXPECT_GT(blue, 2000);
}

// A folder whose character document is cut short is refused with an alert, behind which the
// canvas shows nothing of the character left open (here the sample one, no project being
// open); once the alert is answered, the canvas draws that character again.
TEST_F(WindowProject, AProjectThatCannotBeReadShowsNothingBehindItsAlert)
{
    TextureGridRenderView* canvas = window->getTextureRenderView();
    ASSERT_TRUE(tvk::test::framesShown(canvas));
    ASSERT_TRUE(tvk::test::settledForPicture(window));
    const QImage before = tvk::test::displayedPicture(canvas);
    const glm::vec4 clear = engine_state::getGLClearColor();
    const QColor background = QColor::fromRgbF(clear.r, clear.g, clear.b);
    int drawn = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            drawn += tvk::test::channelDifference(before.pixel(x, y), background.rgb()) > 2;
    ASSERT_GT(drawn, 0) << "the sample character is drawn";

    const std::string cut = path("cut.tvkProj");
    std::filesystem::create_directories(cut);
    writeStringToFile(cut + "/character.csf", R"({"version":1,"MeshGrid":{"res_x":50,)");
    answerNextFileDialog(QString::fromStdString(cut));
    bool answered = false;
    tvk::test::answerNextModal<alertDialog>(
        "OK to the alert of a project that cannot be read", [&](alertDialog& alert) {
            EXPECT_EQ(alert.findChild<QLabel*>("alertMessage")->text().toStdString(), "Invalid Folder");
            EXPECT_TRUE(tvk::test::displayShowsOnly("cut_project_alert_canvas", canvas, background, &alert));
            EXPECT_TRUE(tvk::test::displayCaughtUp(&alert));
            EXPECT_TRUE(tvk::test::saveScreenshotSheet("cut_project_alert.png",
                                                       {tvk::test::displayedPicture(window)}, false));
            for (QPushButton* button : alert.findChildren<QPushButton*>())
                if (button->text() == "OK") button->click();
            answered = true;
        });
    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "File", "Open…"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return answered; }));
    EXPECT_EQ(engine_state::getProjectPath(), "");

    QImage after;
    EXPECT_TRUE(tvk::test::processEventsUntil([&] {
        after = tvk::test::displayedPicture(canvas);
        return bool(tvk::test::picturesMatch(after, before));
    })) << "the sample character is drawn again";
}

// The folder picked in File > Open, as the user does it; true once the window has decided.
bool openThroughMenu(MainWindowController* window, const std::string& folder)
{
    answerNextFileDialog(QString::fromStdString(folder));
    return tvk::test::chooseMenuItem(window, "File", "Open…");
}

// A file of that size that takes no room on the disk.
void makeSparse(const std::string& file, long long size)
{
    std::ofstream(file, std::ios::app).close();
    ASSERT_EQ(::truncate(file.c_str(), size), 0) << file;
}

// Character documents that cannot be read, each refused with the alert's text and, on a line of
// its own, why; the project open before stays open.
TEST_F(WindowProject, ADocumentThatCannotBeReadIsRefusedSayingWhy)
{
    const std::string open = path("open.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(open, writeBarsImage()));
    buildRig();
    ASSERT_TRUE(window->saveProjectFromPath(open));
    const std::string saved = tvk::test::fileBytes(open + "/character.csf");
    ASSERT_FALSE(engine_state::getProjectChanged());
    std::string keyTime = saved;
    const std::size_t times = keyTime.find("\"times\":[");
    ASSERT_NE(times, std::string::npos);
    keyTime.insert(times + 9, "1e308,");

    const struct {
        const char* what;
        std::string text;
        long long sparseSize;
        std::string reason;
    } cases[] = {
        {"a document of 1.5 GB", saved, 3LL << 29, " is 1.5 GB, more than the 1 GB a file of its kind can be."},
        {"NaN and Infinity", R"({"version":1,"MeshGrid":{"res_x":NaN,"res_y":Infinity}})", 0,
         " is not valid JSON: Invalid value. (at byte 33)."},
        {"a clip of 10 million frames",
         R"({"version":1,"AnimClips":{"anim_clips":[{"name":"long","start_time":0,"end_time":10000000}]}})", 0,
         " is damaged: Clip long has a frame out of range: 10000000."},
        {"a key time of 1e308", keyTime, 0,
         " is damaged: \"times\" holds 1e+308, more than the largest number a value can have (3.40282e+38)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = path(std::string("refused_") + std::to_string(&c - cases) + ".tvkProj");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(writeStringToFile(folder + "/character.csf", c.text));
        if (c.sparseSize) makeSparse(folder + "/character.csf", c.sparseSize);
        auto alert = answerNextAlert("OK");
        ASSERT_TRUE(openThroughMenu(window, folder));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return alert->shown; }));
        EXPECT_EQ(alert->message, "Invalid Folder");
        EXPECT_THAT(alert->informativeText,
                    testing::StartsWith("Could not read character.csf in folder.\n" + folder + "/character.csf" +
                                        c.reason));
        EXPECT_EQ(engine_state::getProjectPath(), open);
        EXPECT_FALSE(engine_state::getProjectChanged());
        EXPECT_NE(turnAngle(), nullptr) << "the open project's rig and keys stay";
    }
}

// Side files far larger than any project makes (sparse files of gigabytes) are set aside when
// the project opens, each named with its size in one alert; the project opens without them, the
// Animate page draws, and a save writes them anew beside the ones set aside.
TEST_F(WindowProject, SideFilesTooLargeToReadAreSetAsideWhenTheProjectOpens)
{
    const std::string project = path("big_sides.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    buildRig();
    ASSERT_TRUE(window->saveProjectFromPath(project));
    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), ""));
    const struct {
        const char* name;
        long long size;
        const char* limit;
    } sides[] = {{"project_meta.json", 40LL << 30, "256 MB"},
                 {"sounds.data", 5LL << 30, "64 MB"},
                 {"particles_meta.json", 5LL << 30, "64 MB"},
                 {"guide_canvas.data", 3LL << 30, "256 MB"},
                 {"atlas.json", 40LL << 30, "64 MB"}};
    for (const auto& side : sides)
        makeSparse(project + "/" + side.name, side.size);

    auto told = answerNextAlert("OK", QString(), "Files Set Aside");
    ASSERT_TRUE(openThroughMenu(window, project));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return told->shown; }));
    EXPECT_EQ(engine_state::getProjectPath(), project);
    for (const auto& side : sides) {
        SCOPED_TRACE(side.name);
        const std::string file = project + "/" + side.name;
        EXPECT_NE(told->informativeText.find(file + " is " + describeByteCount(side.size) + ", more than the " +
                                             side.limit + " a file of its kind can be; it was set aside as " +
                                             file + ".damaged."),
                  std::string::npos)
            << told->informativeText;
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(std::filesystem::file_size(file + ".damaged"), std::uintmax_t(side.size));
    }

    ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Animate"));
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    waitForRigCanvasIdle();
    ASSERT_TRUE(tvk::test::framesShown(window->getRigRenderView()));
    engine_state::addAnimClip(meshAnimClip("edited", 0, 10));
    engine_state::setProjectChanged(true);
    choose("saveDocItem");
    EXPECT_FALSE(engine_state::getProjectChanged());
    EXPECT_LT(std::filesystem::file_size(project + "/project_meta.json"), 4096u);
    for (const auto& side : sides)
        EXPECT_EQ(std::filesystem::file_size(project + "/" + side.name + ".damaged"), std::uintmax_t(side.size));
}

// A picture that is there but larger than any picture read is named with its size and the limit,
// not as missing.
TEST_F(WindowProject, APictureTooLargeToReadIsNamedWithItsSizeAndTheLimit)
{
    const std::string project = path("tall.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    ASSERT_TRUE(window->saveProjectFromPath(project));
    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), ""));
    ASSERT_TRUE(writeStringToFile(project + "/character.png", tvk::test::blackPng(1, 100000000)));

    auto told = answerNextAlert("OK");
    ASSERT_TRUE(openThroughMenu(window, project));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return told->shown; }));
    EXPECT_EQ(engine_state::getProjectPath(), project);
    EXPECT_EQ(told->message, "Unreadable Picture");
    EXPECT_EQ(told->informativeText, "The project's picture cannot be read: " + project +
                                         "/character.png is 1 x 100000000 pixels, more than the 67108864 pixels "
                                         "(8192 x 8192) a picture can have. The regions are drawn plain until it is "
                                         "replaced.");
}

// A checkpoint history that cannot be read (cut in the middle, or larger than any archive) is set
// aside by the next save, which says so and where; the new history starts with that save.
TEST_F(WindowProject, ACheckpointHistoryThatCannotBeReadIsSetAsideAndTheUserIsTold)
{
    const struct {
        const char* what;
        bool cut;
        std::string reason;
    } cases[] = {{"cut in the middle", true, " is cut short or damaged"},
                 {"3 GB", false, " is 3 GB, more than the 1 GB a file of its kind can be"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string project = path(std::string("history_") + (c.cut ? "cut" : "large") + ".tvkProj");
        ASSERT_TRUE(window->createProjectFromPath(project, ""));
        engine_state::addAnimClip(meshAnimClip("first", 0, 10));
        engine_state::setProjectChanged(true);
        choose("saveDocItem");
        ASSERT_EQ(checkpoints(project).size(), 2u);
        const std::string archive = project + "/archive.data";
        const std::string whole = tvk::test::fileBytes(archive);
        if (c.cut)
            ASSERT_TRUE(writeStringToFile(archive, whole.substr(0, whole.size() / 2)));
        else
            makeSparse(archive, 3LL << 30);
        const std::uintmax_t damagedSize = std::filesystem::file_size(archive);

        engine_state::addAnimClip(meshAnimClip("second", 0, 10));
        engine_state::setProjectChanged(true);
        auto told = answerNextAlert("OK");
        choose("saveDocItem");
        EXPECT_TRUE(told->shown);
        EXPECT_EQ(told->message, "Checkpoint History Set Aside");
        EXPECT_EQ(told->informativeText, "The project was saved, but its checkpoint history could not be read (" +
                                             archive + c.reason + "). It was set aside as " + archive +
                                             ".damaged, and a new history starts with this save.");
        EXPECT_FALSE(engine_state::getProjectChanged());
        EXPECT_EQ(std::filesystem::file_size(archive + ".damaged"), damagedSize);
        EXPECT_EQ(checkpoints(project).size(), 1u);
    }
}

// Nothing of the open project is given up for a new one that cannot be made, nor, without
// asking, for one that can.
TEST_F(WindowProject, ANewProjectThatCannotBeMadeLeavesTheOpenOneAsItWas)
{
    const std::string project = path("open.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    engine_state::addAnimClip(meshAnimClip("unsaved", 0, 10));
    engine_state::setProjectChanged(true);
    const size_t regions = engine_state::getGlobalMeshGrid()->getGridEntities().size();

    writeStringToFile(path("not-a-picture.png"), "text");
    writeStringToFile(path("plain"), "x");
    const struct {
        std::string folder, image, alert;
    } cases[] = {
        {path("a.tvkProj"), path("not-a-picture.png"), "Invalid Image"},
        {path("b.tvkProj"), path("missing.png"), "Invalid Image"},
        {path("plain") + "/c.tvkProj", "", "Unable to Create Project"},
    };
    for (const auto& attempt : cases) {
        auto alert = answerNextAlert("OK");
        EXPECT_FALSE(window->createProjectFromPath(attempt.folder, attempt.image));
        EXPECT_EQ(alert->message, attempt.alert) << attempt.folder;
        EXPECT_EQ(engine_state::getProjectPath(), project);
        EXPECT_TRUE(engine_state::hasAnimClip("unsaved"));
        EXPECT_TRUE(engine_state::getProjectChanged());
        EXPECT_EQ(engine_state::getGlobalMeshGrid()->getGridEntities().size(), regions);
        EXPECT_FALSE(std::filesystem::exists(attempt.folder)) << "nothing is written";
    }

    // Create from the dialog asks about the unsaved changes first; Cancel keeps the dialog.
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    creator->initUI();
    answerNextFileDialog(QString::fromStdString(path("d.tvkProj")));
    creator->projDirClick();
    creator->blankProjCheckbox->setChecked(true);
    creator->showAsSheetOn(window);
    auto asked = answerNextAlert("Cancel");
    creator->createBtn->click();
    EXPECT_EQ(asked->message, "Do you want to save the changes made to the project?");
    EXPECT_TRUE(creator->isVisible());
    EXPECT_EQ(engine_state::getProjectPath(), project);
    // Saved, then replaced: the edit is in the old folder's file.
    answerNextAlert("Save");
    creator->createBtn->click();
    EXPECT_FALSE(creator->isVisible());
    EXPECT_EQ(engine_state::getProjectPath(), path("d.tvkProj"));
    EXPECT_NE(tvk::test::fileBytes(project + "/character.csf").find("unsaved"), std::string::npos);
}

TEST_F(WindowProject, ACheckpointThatCannotBeReadIsRefusedAndTheProjectStays)
{
    const std::string project = path("damaged.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, ""));
    engine_state::addAnimClip(meshAnimClip("kept", 0, 10));
    engine_state::setProjectChanged(true);
    auto alert = answerNextAlert("OK");
    window->restoreProject(project + "/archive.data", 7);
    EXPECT_EQ(alert->message + " / " + alert->informativeText,
              "Unable to restore to Checkpoint / Could not restore to the checkpoint, archive corrupted.");
    EXPECT_TRUE(engine_state::hasAnimClip("kept"));
    EXPECT_TRUE(engine_state::getProjectChanged());
}

// A checkpoint of a rig nothing is weighted to, restored on the animating page: the save that
// follows it is over, its status and banner gone, before the canvas's alert about the weighting
// opens; the alert opened inside the save's wait would hold the save until it was closed, and
// the save's dialog would come up over it.
TEST_F(WindowProject, ARestoreFinishesItsSaveBeforeTheAlertItCausesOpens)
{
    const tvk::test::PumpedMainQueue pump;
    const std::string project = path("unweighted.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    buildRig();
    for (meshTriPackage* region : engine_state::getGlobalBoneComposition()->getTriPackages())
        for (auto& [bone, weights] : region->getWeightMap())
            std::fill(weights.begin(), weights.end(), 0.0f);
    choose("saveDocItem");
    auto warned = answerNextAlert("OK", QString(), "No Bone Weighting");
    choose("animateItem");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return warned->shown; }));
    const std::size_t before = checkpoints(project).size();

    choose("restorePreviousItem");
    RestorePreviousWindowController* restorer = delegate.getRestorePreviousWindowController();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return restorer->isVisible(); }));
    restorer->changeListView->selectRow(restorer->changeListView->rowCount() - 1);

    // The save's file work waits until its progress dialog shows: an alert opened inside the
    // save's wait opens before.
    auto held = std::make_unique<tvk::test::globalQueueHold>();
    ASSERT_TRUE(held->everyWorkerTaken());
    struct releaseOnProgress : QObject {
        tvk::test::globalQueueHold* hold = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == "longOperationProgress") hold->release();
            return false;
        }
    } release;
    release.hold = held.get();
    qApp->installEventFilter(&release);

    struct seen {
        bool busy, progressShown;
        std::string banner;
        std::size_t checkpoints;
    };
    std::optional<seen> atAlert;
    tvk::test::answerNextModal<alertDialog>(
        "the OK to the weighting alert after the restore",
        [&](alertDialog& dialog) {
            atAlert = seen{window->isBusy(), window->getProgressIndicatorShown(),
                           window->getRigRenderView()->getBusyBannerText(), checkpoints(project).size()};
            dialog.accept();
        },
        [](alertDialog& dialog) {
            return dialog.findChild<QLabel*>("alertMessage")->text() == "No Bone Weighting";
        });
    auto confirmed = answerNextAlert("OK", QString(), "Restore to selected Checkpoint?");
    restorer->restoreBtn->click();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return atAlert.has_value(); }));
    qApp->removeEventFilter(&release);
    EXPECT_FALSE(atAlert->busy);
    EXPECT_FALSE(atAlert->progressShown) << "the status bar still says the save goes on";
    EXPECT_EQ(atAlert->banner, "");
    EXPECT_EQ(atAlert->checkpoints, before + 1) << "the save is written before the alert";
    EXPECT_FALSE(engine_state::getProjectChanged());
}

TEST_F(WindowProject, TheRestoreWindowListsCheckpointsAndCompactsThem)
{
    RestorePreviousWindowController* restorer = delegate.getRestorePreviousWindowController();
    // No archive: an empty list, and Compact does nothing.
    restorer->loadChangeList(path("none/archive.data"));
    EXPECT_EQ(restorer->changeListView->rowCount(), 0);
    restorer->compactClick();
    EXPECT_FALSE(restorer->compactBtn->isEnabled());

    const std::string project = path("listed.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, ""));
    engine_state::setProjectChanged(true);
    ASSERT_TRUE(window->saveProjectFromPath(project));
    restorer->loadChangeList(project + "/archive.data");
    ASSERT_EQ(restorer->changeListView->rowCount(), 2);
    // The dates as stored, line feed included.
    EXPECT_EQ(restorer->changeListView->item(0, 0)->text().toStdString(), checkpoints(project)[0]);
    EXPECT_TRUE(restorer->changeListView->item(0, 0)->text().endsWith('\n'));

    restorer->changeListView->selectRow(0);
    auto cancelled = answerNextAlert("Cancel");
    restorer->compactBtn->click();
    EXPECT_EQ(cancelled->message, "Remove all backups to save disk space?");
    EXPECT_TRUE(fileExists(project + "/archive.data"));
    answerNextAlert("OK");
    restorer->compactBtn->click();
    EXPECT_FALSE(fileExists(project + "/archive.data"));
    EXPECT_EQ(restorer->changeListView->rowCount(), 0);
    EXPECT_FALSE(restorer->restoreBtn->isEnabled());
    EXPECT_FALSE(restorer->compactBtn->isEnabled());

    // From the File menu over a project whose archive is the committed one, whose dates are
    // the same in every run.
    const std::string dated = path("dated.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(dated, ""));
    std::filesystem::copy_file(tvk::test::dataPath("formats/archive/archive.data"), dated + "/archive.data",
                               std::filesystem::copy_options::overwrite_existing);
    choose("restorePreviousItem");
    ASSERT_TRUE(tvk::test::shownAndActive(restorer));
    ASSERT_EQ(restorer->changeListView->rowCount(), int(checkpoints(dated).size()));
    restorer->changeListView->selectRow(0);
    EXPECT_TRUE(tvk::test::looksAsExpected("restore_previous_window", restorer));
    restorer->cancelBtn->click();
    EXPECT_FALSE(restorer->isVisible());
}

TEST_F(WindowProject, TheNewProjectDialogShowsTheChosenFolderAndPicture)
{
    // Paths of fixed names, as the picture shows them.
    const std::string image = tvk::test::placeAtFixedPath(writeBarsImage()).string();
    const std::string project = (std::filesystem::path(image).parent_path() / "walker.tvkProj").string();
    choose("createNewDocItem");
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    ASSERT_TRUE(tvk::test::shownAndActive(creator));
    answerNextFileDialog(QString::fromStdString(project));
    creator->projDirBtn->click();
    answerNextFileDialog(QString::fromStdString(image));
    creator->projImgBtn->click();
    ASSERT_EQ(creator->projDirBtn->toolTip().toStdString(), project);
    ASSERT_TRUE(creator->createBtn->isEnabled());
    // Once active again after the file dialogs.
    EXPECT_TRUE(tvk::test::looksAsExpected("new_project_dialog", creator));
    creator->cancelBtn->click();
    EXPECT_FALSE(creator->isVisible());
    EXPECT_FALSE(std::filesystem::exists(project)) << "nothing is made before Create";
}

TEST_F(WindowProject, CreateIsEnabledByAFolderWithAnImageOrABlankStart)
{
    CreateProjectWindowController* creator = delegate.getCreateProjectWindowController();
    creator->initUI();
    EXPECT_EQ(creator->projDirBtn->text(), "<EMPTY>");
    EXPECT_EQ(creator->projImgBtn->text(), "<EMPTY>");
    EXPECT_FALSE(creator->createBtn->isEnabled());

    const std::string project = path("blank.tvkProj");
    answerNextFileDialog(QString::fromStdString(path("blank")));
    creator->projDirClick();
    EXPECT_EQ(creator->projDirBtn->toolTip().toStdString(), project) << "the suffix is added";
    EXPECT_FALSE(creator->createBtn->isEnabled());
    creator->blankProjCheckbox->setChecked(true);
    EXPECT_TRUE(creator->createBtn->isEnabled());
    creator->blankProjCheckbox->setChecked(false);
    EXPECT_FALSE(creator->createBtn->isEnabled());

    // An image chosen, then the blank box ticked: the project starts blank all the same.
    answerNextFileDialog(QString::fromStdString(writeBarsImage()));
    creator->projImgClick();
    EXPECT_TRUE(creator->createBtn->isEnabled());
    creator->blankProjCheckbox->setChecked(true);
    creator->createClick();
    EXPECT_EQ(engine_state::getProjectPath(), project);
    EXPECT_TRUE(fileExists(project + "/tarvick_blank_1_img.png"));
    EXPECT_TRUE(engine_state::getGlobalMeshGrid()->getGridEntities().empty());
}

} // namespace
