/*
 * Drives the application's shell through real windows: start-up, opening and saving projects,
 * quitting, the alerts and the table of auxiliary windows. A folder passed to openFile before
 * start-up is only remembered; applicationDidFinishLaunching builds the main window, which opens
 * that folder later from the event loop, so the tests wait for the project path before they check
 * anything else. Once the window is up, openFile acts within the call. Alerts block the call that
 * raises them, so each answer is armed first. The open project lives in the global engine state,
 * which the fixture therefore resets; the registry test builds registries of its own instead.
 */
#include "app/animate/playback_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/capture/motion_capture_window.h"
#include "app/export/export_json_window.h"
#include "app/export/res_window_controller.h"
#include "app/motors/deform_motor_window.h"
#include "app/motors/motor_install_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "document/live_clip_fixture.h"
#include "foundation/file_util.h"
#include "model/mesh_grid.h"
#include "platform/ui_bridge.h"
#include "platform/version.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "state/project_state.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;

// Two project folders, "first" and "second", made through the main window; the engine state
// is emptied around each test.
class Delegate : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        first = path("first");
        second = path("second");
        // A window used only to write the two projects. It is destroyed when SetUp returns, before
        // any test starts the delegate, so the window a test works with is the delegate's own.
        MainWindowController maker;
        ASSERT_TRUE(maker.createProjectFromPath(second, ""));
        ASSERT_TRUE(maker.createProjectFromPath(first, ""));
        // Back to no project open and nothing unsaved, so that a path seen later in a test was put
        // there by the delegate and not by the making of the projects.
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        engine_state::setProjectChanged(false);
    }

    // Start-up with the first project given on the command line.
    void startWithFirstProject()
    {
        // False here means not opened yet: without a main window the path is kept as the start
        // file for start-up to use.
        EXPECT_FALSE(delegate.openFile(first));
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        // The start project is opened from the event loop, not inside
        // applicationDidFinishLaunching, so a test that went on at once could still find an empty
        // path.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == first; }));
    }

    // Full folder paths, set in SetUp; the folders exist on disk before the test body runs.
    std::string first, second;
    // Constructed with the fixture, so each test has a fresh one, but it is not registered as the
    // application's delegate until start-up has run.
    AppDelegate delegate;
    // Borrowed from the delegate, which hands it out; null until a test has run start-up.
    MainWindowController* window = nullptr;
};

TEST_F(Delegate, StartUpShowsTheMainWindowWhichOpensTheProjectGivenBeforeIt)
{
    EXPECT_EQ(getAppDelegate(), nullptr);
    EXPECT_FALSE(delegate.openFile(first));
    EXPECT_EQ(getStartFilePath(), first);
    EXPECT_EQ(engine_state::getProjectPath(), "");

    // Capture begins just before start-up and is taken right after it, so the search below sees
    // start-up's errors alone.
    tvk::test::captureErrorReports();
    delegate.applicationDidFinishLaunching();
    const std::string startUpErrors = tvk::test::takeErrorReports();
    EXPECT_EQ(startUpErrors.find("No window for"), std::string::npos) << startUpErrors;
    EXPECT_EQ(getAppDelegate(), &delegate);
    // Every window slot is filled, those made by their owner windows included.
    controllerRegistry& controllers = delegate.getControllers();
    EXPECT_TRUE(controllers.getMissingControllers().empty());
    auto* capture = qobject_cast<MotionCaptureWindowController*>(
        controllers.getController("MotionCaptureWindowController"));
    ASSERT_NE(capture, nullptr);
    // Pointers are compared, not just checked for null: the registry must hand out the very window
    // its owner made, not a second one of the same class.
    EXPECT_EQ(controllers.getController("MocapProgressWindowController"), capture->getProgressWindow());
    ExportJSONWindowController* exporter = delegate.getExportJSONWindowController();
    ASSERT_NE(exporter, nullptr);
    ResWindowController* resolution = exporter->getResWindowController();
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(controllers.getController("ResWindowController"), resolution);
    EXPECT_EQ(controllers.getController("ReductionWindowController"), resolution->reductionWindow);
    EXPECT_EQ(getMainWindowController(), delegate.getMainWindowController());
    EXPECT_EQ(QApplication::style()->name(), "fusion");
    // Lightness runs from 0 to 255, so a window colour below 80 means the dark palette is in
    // force.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    // The fixture empties this table before the test, so all nine entries come from this start-up.
    EXPECT_EQ(AppSideUtil::getHotKeyTable().size(), 9u);
    EXPECT_NE(delegate.getMotorInstallWindowController(), nullptr);
    EXPECT_NE(delegate.getDeformMotorInstallWindowController(), nullptr);
    EXPECT_NE(delegate.getAnimClipManagerWindowController(), nullptr);
    EXPECT_NE(delegate.getPreferencesWindowController(), nullptr);
    EXPECT_NE(delegate.getRestorePreviousWindowController(), nullptr);
    EXPECT_NE(delegate.getCreateProjectWindowController(), nullptr);
    EXPECT_NE(delegate.getDataInputWindow(), nullptr);
    EXPECT_NE(delegate.getRemeshWindowController(), nullptr);
    EXPECT_NE(delegate.getRepackAtlasWindow(), nullptr);

    window = delegate.getMainWindowController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
    // The paths are read only after the window has finished its first run, since that is when the
    // remembered folder is opened.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getFirstTimeRun(); }));
    EXPECT_EQ(engine_state::getProjectPath(), first);
    EXPECT_EQ(engine_state::getCharacterFilePath(), first + "/character.csf");
    // A project without a rig opens on the meshing page; the rig canvas does not draw there.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return window->getMainTabView()->currentIndex() == 0; }));
    EXPECT_FALSE(window->getRigRenderView()->getDrawActive());
}

TEST_F(Delegate, OpeningDuringPlaybackInTheFullBodyModeIsRefused)
{
    startWithFirstProject();
    RigRenderView* canvas = window->getRigRenderView();
    engine_state::setMainMode(engine_state::MAIN_MODE_FULL_BODY);
    // The refusal needs both conditions, the full body mode and playback, so the test sets both
    // before asking.
    canvas->setShouldPlayback(true);
    EXPECT_FALSE(delegate.openFile(second));
    EXPECT_EQ(engine_state::getProjectPath(), first);

    // In another mode, or with playback stopped, it opens.
    engine_state::setMainMode(engine_state::MAIN_MODE_BODY_PART);
    // Playback is still switched on here; changing the mode alone is enough to lift the refusal.
    EXPECT_TRUE(delegate.openFile(second));
    EXPECT_EQ(engine_state::getProjectPath(), second);
    canvas->setShouldPlayback(false);
}

TEST_F(Delegate, UnsavedChangesAreSavedLeftOrKeptOpenAsTheUserAnswers)
{
    startWithFirstProject();
    // The file as it was before the edit, to prove below that Save really rewrote it.
    const std::string savedBefore = tvk::test::fileBytes(first + "/character.csf");

    engine_state::addAnimClip(meshAnimClip("edited", 0, 10));
    // The flag is raised by hand, so the test does not rest on whether adding a clip raises it.
    engine_state::setProjectChanged(true);
    // Armed before openFile, because the alert opens and closes inside that call. The returned
    // record is filled in when the alert appears, so it is read only afterwards.
    auto asked = answerNextAlert("Cancel");
    EXPECT_FALSE(delegate.openFile(second));
    EXPECT_TRUE(asked->shown);
    EXPECT_EQ(asked->buttons, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_EQ(engine_state::getProjectPath(), first);
    // Cancel must leave the edit pending; the Save step below relies on the flag still being set.
    EXPECT_TRUE(engine_state::getProjectChanged());

    answerNextAlert("Save");
    EXPECT_TRUE(delegate.openFile(second));
    EXPECT_EQ(engine_state::getProjectPath(), second);
    EXPECT_NE(tvk::test::fileBytes(first + "/character.csf"), savedBefore);
    EXPECT_NE(tvk::test::fileBytes(first + "/character.csf").find("edited"), std::string::npos);
    EXPECT_TRUE(fileExists(first + "/archive.data"));
    // A name containing ".save-" would be a working file of the save that was not cleaned up. Only
    // the top level of the folder is looked at.
    for (const auto& entry : std::filesystem::directory_iterator(first))
        EXPECT_EQ(entry.path().filename().string().find(".save-"), std::string::npos) << "a save left " << entry.path();

    // The second project is the open one by now, so this clip belongs to it and its file is the
    // one that must stay as it was.
    engine_state::addAnimClip(meshAnimClip("dropped", 0, 10));
    engine_state::setProjectChanged(true);
    const std::string secondBefore = tvk::test::fileBytes(second + "/character.csf");
    answerNextAlert("Don't Save");
    EXPECT_TRUE(delegate.openFile(first));
    EXPECT_EQ(engine_state::getProjectPath(), first);
    EXPECT_EQ(tvk::test::fileBytes(second + "/character.csf"), secondBefore);
    EXPECT_FALSE(engine_state::getProjectChanged());
}

TEST_F(Delegate, QuittingWithUnsavedChangesAsksFirst)
{
    startWithFirstProject();
    engine_state::setProjectChanged(true);
    answerNextAlert("Cancel");
    window->close();
    // Cancel makes the window ignore the close, so it is still there for the second attempt.
    EXPECT_TRUE(window->isVisible());

    answerNextAlert("Don't Save");
    window->close();
    EXPECT_FALSE(window->isVisible());

    // Without changes nobody is asked.
    engine_state::setProjectChanged(false);
    // No answer is armed, so an alert raised here would have nobody to close it.
    EXPECT_TRUE(delegate.applicationShouldTerminate());
}

// File names are bytes on this system: a project folder whose name is not UTF-8 (Latin-1
// "café" and a lone 0xff byte) given on the command line opens with its picture.
TEST_F(Delegate, AProjectFolderWhoseNameIsNotUtf8OpensFromTheCommandLine)
{
    // A hex escape takes in every hex digit that follows it. The hyphen and the dot end the two
    // escapes here; a letter such as "a" in their place would change the byte.
    const std::string folder = path("caf\xe9-\xff.tvkProj");
    const std::string image = path("bars.png");
    ASSERT_TRUE(tvk::test::writeBarsImage(image));
    {
        MainWindowController maker;
        ASSERT_TRUE(maker.createProjectFromPath(folder, image));
    }
    engine_state::setProjectPath("");
    engine_state::setCharacterFilePath("");
    engine_state::setProjectChanged(false);

    // argv holds pointers to writable characters, so the arguments live in strings that outlast
    // the array. As in main, the program's name comes first and a null ends the list.
    std::string program = "tarvick", argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    ASSERT_EQ(AppDelegate::commandLineProjectFolder(2, argv), folder);
    // With a count of 1 only the program's name is given; the folder still in the array must not
    // be read.
    EXPECT_EQ(AppDelegate::commandLineProjectFolder(1, argv), "");
    EXPECT_FALSE(delegate.openFile(AppDelegate::commandLineProjectFolder(2, argv)));
    delegate.applicationDidFinishLaunching();
    window = delegate.getMainWindowController();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == folder; }));
    EXPECT_EQ(engine_state::getCharacterFilePath(), folder + "/character.csf");
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(fileExists(grid->getTextureFilename(true))) << "the picture is read from the folder";
}

TEST_F(Delegate, AFolderWithoutACharacterFileIsRefusedAndTheProjectStays)
{
    startWithFirstProject();
    std::filesystem::create_directories(path("empty"));
    auto alert = answerNextAlert("OK");
    // The result is true although the folder is refused: the refusal shows in the alert and in the
    // project path, which stays the same.
    EXPECT_TRUE(delegate.openFile(path("empty")));
    EXPECT_TRUE(alert->shown);
    EXPECT_EQ(alert->message, "Invalid Folder");
    EXPECT_EQ(alert->informativeText, "Could not find valid character.csf in folder.\n" + path("empty"));
    EXPECT_EQ(engine_state::getProjectPath(), first);

    // A damaged character file is refused as well, and changes nothing.
    std::filesystem::create_directories(path("damaged"));
    // Bytes count from 0: the brace is 0, the space 1, and the "n" where a quoted name should
    // begin is 2, the position the message reports.
    writeStringToFile(path("damaged") + "/character.csf", "{ not json");
    auto damaged = answerNextAlert("OK");
    EXPECT_TRUE(delegate.openFile(path("damaged")));
    EXPECT_EQ(damaged->informativeText, "Could not read character.csf in folder.\n" + path("damaged") +
                                            "/character.csf is not valid JSON: Missing a name for object member. "
                                            "(at byte 2).");
    EXPECT_EQ(engine_state::getProjectPath(), first);
    EXPECT_EQ(window->getRigRenderView()->getDrawActive(), engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY);
}

TEST_F(Delegate, SavingAnUnchangedProjectWritesOnlyIntoAnotherFolder)
{
    startWithFirstProject();
    tvk::test::captureReports();
    // A skipped save also returns true, so the report is what shows that nothing was written.
    EXPECT_TRUE(window->tryToSaveProject());
    EXPECT_NE(tvk::test::takeReports().find(
                  "MainWindowController::saveProjectFromPath() - Nothing changed so not saving."),
              std::string::npos);

    // Another folder is written even without changes, and the project then lives there: both paths
    // move to the copy.
    EXPECT_TRUE(window->saveProjectFromPath(path("copy")));
    EXPECT_TRUE(fileExists(path("copy") + "/character.csf"));
    EXPECT_TRUE(fileExists(path("copy") + "/archive.data"));
    EXPECT_TRUE(fileExists(path("copy") + "/" + engine_state::getCharacterImageName()));
    EXPECT_EQ(engine_state::getProjectPath(), path("copy"));
    EXPECT_EQ(engine_state::getCharacterFilePath(), path("copy") + "/character.csf");
}

TEST_F(Delegate, AboutNamesTheProgramAndItsVersion)
{
    delegate.applicationDidFinishLaunching();
    QAction* about = delegate.getMainWindowController()->findChild<QAction*>("aboutItem");
    ASSERT_NE(about, nullptr);
    bool shown = false;
    // Armed before the trigger, since the box runs modally inside it. The handler must close the
    // box, or trigger() would not return.
    tvk::test::answerNextModal<QMessageBox>("the about box", [&](QMessageBox& box) {
        shown = true;
        EXPECT_EQ(box.text().toStdString(), std::string(tvk::programName()) + " " + tvk::versionString());
        EXPECT_TRUE(tvk::test::looksAsExpected("about_window", &box));
        box.accept();
    });
    about->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(Delegate, PromptsAreModalDialogsAnsweredByTheUser)
{
    delegate.applicationDidFinishLaunching();
    auto typed = answerNextAlert("OK", "Blink");
    EXPECT_EQ(tvk::ui_bridge::runTextInputAlert("New Name:", "Skin1"), "Blink");
    EXPECT_EQ(typed->message, "New Name:");
    // The text is typed into the field before Cancel is pressed, so the empty result shows that
    // Cancel drops it and does not fall back to "Skin1".
    answerNextAlert("Cancel", "ignored");
    EXPECT_EQ(tvk::ui_bridge::runTextInputAlert("New Name:", "Skin1"), "");
    answerNextAlert("OK");
    EXPECT_TRUE(tvk::ui_bridge::runConfirmAlert("Remove SkinSwap", "Are you sure?"));
    // Hot keys reach the main window's menu actions by name; an action it lacks says so.
    PlaybackView* bar = delegate.getMainWindowController()->getPlaybackView();
    // The space key toggles playback, so the same key first starts and then stops it. Start-up
    // must have run, as it fills the hot key table.
    EXPECT_TRUE(AppSideUtil::runHotKeyAction(' '));
    EXPECT_TRUE(bar->isPlaying());
    EXPECT_TRUE(AppSideUtil::runHotKeyAction(' '));
    EXPECT_FALSE(bar->isPlaying());
    tvk::test::captureReports();
    EXPECT_FALSE(tvk::ui_bridge::getInterfaceHost()->performMainWindowAction("myNoSuchAction"));
    EXPECT_NE(tvk::test::takeReports().find("myNoSuchAction"), std::string::npos);
}

TEST(ControllerRegistry, SixtySlotsInTheirOrderCreatedWhenRegistered)
{
    const auto controllerSlots = getAuxiliaryControllerSlots();
    ASSERT_EQ(controllerSlots.size(), 60u);
    EXPECT_STREQ(controllerSlots.front().className, "MotorInstallWindowController");
    EXPECT_STREQ(controllerSlots[11].className, "PartsTransferWindowController");
    EXPECT_STREQ(controllerSlots[11].getter, "getPathTransferWindowController");
    EXPECT_STREQ(controllerSlots[35].className, "LipSyncwindowController");
    EXPECT_STREQ(controllerSlots[47].className, "CurveImportWIndowController");
    EXPECT_STREQ(controllerSlots.back().className, "AnimEaseGLViewController");

    controllerRegistry registry;
    std::vector<std::string> made;
    // Makes a factory that notes its name when it runs, so the list shows which windows were made
    // and in what order. The list is held by reference and must outlive the calls.
    auto factory = [&](const char* name) {
        return [&made, name] {
            made.push_back(name);
            return std::make_unique<QWidget>();
        };
    };
    // A class name without a slot is turned away at registration, so its factory never runs and
    // "none" stays out of the list.
    EXPECT_FALSE(registry.registerFactory("NoSuchWindowController", factory("none")));
    // Registered last slot first on purpose: the list below comes out in slot order, not in order
    // of registration.
    EXPECT_TRUE(registry.registerFactory("AnimEaseGLViewController", factory("AnimEaseGLViewController")));
    EXPECT_TRUE(registry.registerFactory("RemeshWindowController", factory("RemeshWindowController")));
    registry.createControllers();
    EXPECT_EQ(made, (std::vector<std::string>{"RemeshWindowController", "AnimEaseGLViewController"}));
    EXPECT_NE(registry.getController("RemeshWindowController"), nullptr);
    EXPECT_EQ(registry.getController("GhostingWindowController"), nullptr);
    const std::vector<std::string> missing = registry.getMissingControllers();
    // 60 slots less the two windows just made.
    EXPECT_EQ(missing.size(), 58u);
    EXPECT_EQ(missing.front(), "MotorInstallWindowController");

    // A window its owner makes is never made by the registry; it is found as the owner's child
    // of its class name, once the owner has made it.
    EXPECT_FALSE(registry.registerFactory("ReductionWindowController", factory("ReductionWindowController")));
    controllerRegistry owned;
    // Only a view of the child: its parent widget owns it, and the registry receives that parent
    // from the factory, so the pointer is good while the registry lives.
    QWidget* made_child = nullptr;
    EXPECT_TRUE(owned.registerFactory("MotionCaptureWindowController", [&made_child] {
        auto owner = std::make_unique<QWidget>();
        made_child = new QWidget(owner.get());
        made_child->setObjectName("MocapProgressWindowController");
        return owner;
    }));
    EXPECT_EQ(owned.getController("MocapProgressWindowController"), nullptr);
    owned.createControllers();
    EXPECT_EQ(owned.getController("MocapProgressWindowController"), made_child);
    const std::vector<std::string> stillMissing = owned.getMissingControllers();
    // One factory fills two slots, the owner's and its child's, so 60 less 2 are left.
    EXPECT_EQ(stillMissing.size(), 58u);
    EXPECT_EQ(std::count(stillMissing.begin(), stillMissing.end(), "MocapProgressWindowController"), 0);
    // Owned through a chain: the reduction window is the resolution window's part.
    EXPECT_EQ(owned.getController("ReductionWindowController"), nullptr);
}

} // namespace
