/*
 * Works a saved project's sound asset window with simulated clicks and keys, and checks how
 * sounds, undo steps and files on disk move together. A test hands its work to inSoundWindow,
 * which opens the modal window from the menu, runs the work inside it and closes it. Answers to
 * file panels and prompts must be armed before the click that raises them. Outside the window, the
 * tests use menu actions and read the shared sound manager.
 */
#include "app/animate/sound_asset_window.h"
#include "app/window_project_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "sound/sound_asset_manager.h"
#include "support/tone_wav.h"

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;
using Rows = std::vector<std::string>;

// A saved project with a rig, on the Animate page, whose sound asset window is opened from the
// Animate menu as the user does.
class ProjectSounds : public tvk::test::WindowProject {
protected:
    void SetUp() override
    {
        WindowProject::SetUp();
        // A fatal failure in the base set-up returns only from that function, so without this
        // check the lines below would run on a window that may not exist.
        if (HasFatalFailure()) return;
        project = path("band.tvkProj");
        ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
        buildRig();
        choose("saveDocItem");
        ASSERT_FALSE(engine_state::getProjectChanged());
        tvk::test::showAnimatePage(*window);
        tone = path("tone.wav");
        ASSERT_TRUE(tvk::test::writeToneWav(tone));
    }

    static soundAssetManager& sounds() { return *engine_state::getSoundAssetManager(); }
    std::string soundFile(int id) const { return project + "/" + soundAssetManager::makeFilename(id); }

    // Opens the window from the menu, does the work in it and closes it.
    void inSoundWindow(const std::function<void(SoundAssetWindowController&)>& work)
    {
        // Set only after the work has run; if the menu never opens the window it stays false and
        // the check at the end fails. A fatal assertion inside the work leaves just that lambda,
        // so the window is still closed.
        bool worked = false;
        // Armed before the menu choice because the window is modal and the callback holds
        // references to locals of this function.
        tvk::test::answerNextModal<SoundAssetWindowController>("the sound asset window",
                                                               [&](SoundAssetWindowController& shown) {
                                                                   work(shown);
                                                                   worked = true;
                                                                   QTest::mouseClick(shown.closeBtn, Qt::LeftButton);
                                                               });
        choose("animateAnimSoundAssetItem");
        EXPECT_TRUE(worked);
    }
    void importAs(SoundAssetWindowController& shown, const QString& name)
    {
        answerNextFileDialog(QString::fromStdString(tone));
        answerNextAlert("OK", name, "Import Sound Asset");
        QTest::mouseClick(shown.importBtn, Qt::LeftButton);
    }
    static void selectRow(SoundAssetWindowController& shown, const QString& name)
    {
        const auto found = shown.assetList->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QRect cell = shown.assetList->visualItemRect(found.front());
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list widget.
        QTest::mouseClick(shown.assetList->viewport(), Qt::LeftButton, {}, cell.center());
    }
    static Rows rows(const SoundAssetWindowController& shown)
    {
        Rows names;
        for (int row = 0; row < shown.assetList->count(); ++row)
            names.push_back(shown.assetList->item(row)->text().toStdString());
        return names;
    }
    // The window's Undo (ctrl-z) or Redo (ctrl-shift-z) key, until the list shows what it should.
    static testing::AssertionResult pressUntil(SoundAssetWindowController& shown, bool undo, const Rows& wanted)
    {
        // The key would not reach a window that is not active, so that failure is reported as
        // itself and not as wrong rows.
        if (testing::AssertionResult active = tvk::test::shownAndActive(&shown); !active) return active;
        QTest::keyClick(&shown, Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        if (tvk::test::processEventsUntil([&] { return rows(shown) == wanted; })) return testing::AssertionSuccess();
        std::string shownRows;
        for (const std::string& row : rows(shown)) shownRows += " \"" + row + "\"";
        return testing::AssertionFailure() << (undo ? "undo" : "redo") << " left the rows" << shownRows;
    }
    // Play sets the selected sound playing; false when nothing plays.
    static bool plays(SoundAssetWindowController& shown, const QString& name)
    {
        selectRow(shown, name);
        const int before = unfinishedSoundFiles();
        QTest::mouseClick(shown.playBtn, Qt::LeftButton);
        // Counted before any events are processed, since the sound can finish once they run. With
        // none playing before, the click must make the count 1.
        const bool started = unfinishedSoundFiles() == before + 1;
        // The wait comes first in the condition so that it runs even when nothing new started, and
        // the next call begins with no unfinished sound.
        return tvk::test::processEventsUntil([] { return unfinishedSoundFiles() == 0; }) && started;
    }

    std::string project;
    std::string tone;
};

TEST_F(ProjectSounds, ImportRenameAndDeleteAreEachOneUndoStepOfThePage)
{
    inSoundWindow([&](SoundAssetWindowController& shown) {
        importAs(shown, "Drum");
        ASSERT_EQ(rows(shown), Rows{"Drum"});
        EXPECT_TRUE(engine_state::getProjectChanged());
        ASSERT_TRUE(pressUntil(shown, true, {}));
        ASSERT_TRUE(pressUntil(shown, false, {"Drum"}));
        // The redo gives the sound its first id back; it does not count as a new import.
        EXPECT_EQ(sounds().getSoundId("Drum"), 1);

        selectRow(shown, "Drum");
        answerNextAlert("OK", "Kick", "Rename Sound Asset");
        QTest::mouseClick(shown.renameBtn, Qt::LeftButton);
        ASSERT_EQ(rows(shown), Rows{"Kick"});
        ASSERT_TRUE(pressUntil(shown, true, {"Drum"}));
        ASSERT_TRUE(pressUntil(shown, false, {"Kick"}));

        selectRow(shown, "Kick");
        QTest::mouseClick(shown.deleteBtn, Qt::LeftButton);
        ASSERT_EQ(rows(shown), Rows{});
        ASSERT_TRUE(pressUntil(shown, true, {"Kick"}));
        EXPECT_TRUE(plays(shown, "Kick")) << "the undone delete left the file";
        // The list ends empty with all three steps done, so the two menu undos below go back over
        // the delete to Kick and over the rename to Drum, and the redo returns to Kick.
        ASSERT_TRUE(pressUntil(shown, false, {}));
    });

    // With the window closed the Edit menu takes the steps back as well.
    choose("undoMenuItem");
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return sounds().getSoundId("Kick") == 1; }));
    choose("undoMenuItem");
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return sounds().getSoundId("Drum") == 1; }));
    choose("redoMenuItem");
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return sounds().getSoundId("Kick") == 1; }));

    // An import after a delete takes a new file, so undoing both brings the deleted sound back
    // with its own.
    inSoundWindow([&](SoundAssetWindowController& shown) {
        selectRow(shown, "Kick");
        QTest::mouseClick(shown.deleteBtn, Qt::LeftButton);
        importAs(shown, "Bell");
        // Id 1 is not handed out again although the list was empty, because undoing the delete
        // will need the file of that id.
        EXPECT_EQ(sounds().getSoundId("Bell"), 2);
        ASSERT_TRUE(pressUntil(shown, true, {}));
        ASSERT_TRUE(pressUntil(shown, true, {"Kick"}));
        EXPECT_EQ(sounds().getSoundFilename(1, true), soundFile(1));
        EXPECT_TRUE(plays(shown, "Kick"));
    });
}

TEST_F(ProjectSounds, ADeletedSoundStaysUntilTheProjectIsSavedWithoutIt)
{
    inSoundWindow([&](SoundAssetWindowController& shown) { importAs(shown, "Drum"); });
    choose("saveDocItem");
    inSoundWindow([&](SoundAssetWindowController& shown) {
        selectRow(shown, "Drum");
        QTest::mouseClick(shown.deleteBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(fileExists(soundFile(1)));

    // Opened again without saving: the sound is listed and plays.
    answerNextFileDialog(QString::fromStdString(project));
    // The prompt appears because the delete changed the project; refusing to save drops the
    // delete.
    const auto asked = answerNextAlert("Don't Save", QString(), "Do you want to save the changes made to the project?");
    choose("openDocItem");
    EXPECT_TRUE(asked->shown);
    tvk::test::showAnimatePage(*window);
    inSoundWindow([&](SoundAssetWindowController& shown) {
        EXPECT_EQ(rows(shown), Rows{"Drum"});
        EXPECT_TRUE(plays(shown, "Drum"));
        // The call to plays has left Drum selected, so the delete acts on it without another
        // selection.
        QTest::mouseClick(shown.deleteBtn, Qt::LeftButton);
    });

    // Saved without it: the file stays while Edit > Undo can bring the sound back...
    choose("saveDocItem");
    // With no sounds left, a save leaves no sounds file behind, while the audio file itself
    // remains.
    EXPECT_FALSE(fileExists(project + "/sounds.data"));
    EXPECT_TRUE(fileExists(soundFile(1)));
    choose("undoMenuItem");
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return sounds().hasName("Drum"); }));
    inSoundWindow([&](SoundAssetWindowController& shown) { EXPECT_TRUE(plays(shown, "Drum")); });
    choose("redoMenuItem");
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return !sounds().hasName("Drum"); }));
    // The delete is done again and saved, but its undo step still exists and still holds on to the
    // file.
    choose("saveDocItem");
    EXPECT_TRUE(fileExists(soundFile(1)));

    // ...and goes with the project's undo steps, when another project replaces it.
    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), writeBarsImage()));
    EXPECT_FALSE(fileExists(soundFile(1)));
}

} // namespace
