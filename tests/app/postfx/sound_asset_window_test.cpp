/*
 * Tests the sound asset window on its own, without the main window, by clicking its real widgets.
 * Window and tests share the engine's one sound manager: the set-up empties it, points it at the
 * test's folder and reloads the list, and the tear-down empties it again. An import arms the file
 * panel's answer, then the name prompt's, then clicks. The tests follow sounds from import to file
 * copy, list row and saved sounds file, check what is refused, and read the pick the window leaves
 * when it closes.
 */
#include "app/animate/sound_asset_window.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/app_test_support.h"
#include "app/shell/app_delegate.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"
#include "support/tone_wav.h"
#include "support/picture_compare.h"

namespace fs = std::filesystem;

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;
using tvk::test::answerNextFileDialog;
using tvk::test::writeToneWav;

class SoundAssetWindow : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        // The look the application gives itself at start-up, whichever test ran before.
        AppHelper::HelperApplyTheme();
        sounds().clearSounds();
        sounds().setFolder(dir.string());
        // The source lies in a subfolder, so the copy that an import puts in the sound folder can
        // be told from it.
        fs::create_directories(dir / "picked");
        tone = (dir / "picked" / "tone.wav").string();
        ASSERT_TRUE(writeToneWav(tone));
        // The window was built with the fixture, before the manager was emptied, so its list has
        // to be read again.
        window.reloadData();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    }
    void TearDown() override
    {
        sounds().clearSounds();
        sounds().setFolder("");
        AppSession::TearDown();
    }

    static soundAssetManager& sounds() { return *engine_state::getSoundAssetManager(); }

    // The user's road: the import button, the panel, the name prompt.
    std::shared_ptr<tvk::test::AnsweredAlert> importAs(const std::string& file, const QString& name)
    {
        answerNextFileDialog(QString::fromStdString(file));
        auto asked = answerNextAlert("OK", name, "Import Sound Asset");
        QTest::mouseClick(window.importBtn, Qt::LeftButton);
        return asked;
    }
    void selectRow(const QString& name)
    {
        const auto found = window.assetList->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QRect cell = window.assetList->visualItemRect(found.front());
        QTest::mouseClick(window.assetList->viewport(), Qt::LeftButton, {}, cell.center());
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < window.assetList->count(); ++row)
            names.push_back(window.assetList->item(row)->text().toStdString());
        return names;
    }
    bool editButtonsEnabled() const
    {
        return window.renameBtn->isEnabled() && window.deleteBtn->isEnabled() && window.playBtn->isEnabled() &&
               window.setBtn->isEnabled();
    }
    // Not the plain opposite of editButtonsEnabled, which is already false when one button is off;
    // here all four must be.
    bool editButtonsDisabled() const
    {
        return !window.renameBtn->isEnabled() && !window.deleteBtn->isEnabled() && !window.playBtn->isEnabled() &&
               !window.setBtn->isEnabled();
    }

    // Declared before the window so that it is constructed first and destroyed after it.
    tvk::test::InstalledQtHost host;
    SoundAssetWindowController window;
    std::string tone;
};

TEST_F(SoundAssetWindow, ImportsPlaysRenamesRemovesAndReopensFromTheSoundsFile)
{
    EXPECT_TRUE(editButtonsDisabled());
    EXPECT_TRUE(window.importBtn->isEnabled());

    const auto asked = importAs(tone, "Drum");
    EXPECT_EQ(asked->informativeText, "Enter New Sound Asset Name:");
    EXPECT_EQ(asked->buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(rows(), std::vector<std::string>{"Drum"});
    EXPECT_TRUE(engine_state::getProjectChanged());
    const std::string copy = path("tarvick_sound_1.wav");
    ASSERT_TRUE(fileExists(copy));
    EXPECT_EQ(tvk::test::fileBytes(copy), tvk::test::fileBytes(tone));
    // The second import gets id 2, which is looked up again after the reload.
    importAs(tone, "Snare");

    // Play decodes the copy and plays it through on the null device.
    selectRow("Drum");
    EXPECT_TRUE(editButtonsEnabled());
    const int before = unfinishedSoundFiles();
    QTest::mouseClick(window.playBtn, Qt::LeftButton);
    EXPECT_EQ(unfinishedSoundFiles(), before + 1);
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return unfinishedSoundFiles() == 0; }));

    answerNextAlert("OK", "Kick", "Rename Sound Asset");
    QTest::mouseClick(window.renameBtn, Qt::LeftButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kick", "Snare"}));
    // A rename keeps the id, and with it the copied file.
    EXPECT_EQ(sounds().getSoundId("Kick"), 1);
    EXPECT_TRUE(tvk::test::looksAsExpected("sound_asset_window", &window));

    selectRow("Kick");
    QTest::mouseClick(window.deleteBtn, Qt::LeftButton);
    EXPECT_EQ(rows(), std::vector<std::string>{"Snare"});
    EXPECT_TRUE(fileExists(copy)) << "kept for an undo until the project is saved without it";
    // Snare is still listed, but the delete leaves no row selected, so the four buttons go off.
    EXPECT_TRUE(editButtonsDisabled());

    // Saved with the project and read back as a project load does.
    ASSERT_TRUE(engine_state::saveSoundAssets(path("sounds.data")));
    sounds().clearSounds();
    window.reloadData();
    EXPECT_TRUE(rows().empty());
    engine_state::setProjectPath(dir.string());
    engine_state::loadSoundAssets(path("sounds.data"));
    window.reloadData();
    EXPECT_EQ(rows(), std::vector<std::string>{"Snare"});
    // Snare is now the only sound yet still has id 2, so ids are stored with the sounds and not
    // counted anew.
    EXPECT_EQ(sounds().getSoundFilename(2, true), path("tarvick_sound_2.wav"));
}

TEST_F(SoundAssetWindow, RefusesAFileThatIsNoSoundAndNamesInUse)
{
    // The name ends in .wav but the content is text, so the refusal has to come from reading the
    // file.
    const std::string notSound = path("picked/notes.wav");
    ASSERT_TRUE(writeStringToFile(notSound, "these are words, not samples"));
    answerNextFileDialog(QString::fromStdString(notSound));
    // No name prompt is armed: an unreadable file is turned away before a name is asked for.
    const auto refused = answerNextAlert("OK", QString(), "Cannot import Sound Asset");
    QTest::mouseClick(window.importBtn, Qt::LeftButton);
    EXPECT_TRUE(refused->shown);
    EXPECT_EQ(refused->informativeText, "The file could not be read as a sound:\n" + notSound);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(sounds().getSounds().empty());
    EXPECT_FALSE(engine_state::getProjectChanged());

    // The preset name, taken twice; then a rename onto the asset's own name.
    importAs(tone, "New Sound Asset");
    answerNextFileDialog(QString::fromStdString(tone));
    // No text is typed, so the name already in the prompt is accepted. The prompt and the refusal
    // after it are armed together, as one click raises both.
    answerNextAlert("OK", QString(), "Import Sound Asset");
    const auto duplicate = answerNextAlert("OK", QString(), "Cannot import Sound Asset");
    QTest::mouseClick(window.importBtn, Qt::LeftButton);
    EXPECT_EQ(duplicate->informativeText, "Name already exists!");
    selectRow("New Sound Asset");
    answerNextAlert("OK", QString(), "Rename Sound Asset");
    const auto renamed = answerNextAlert("OK", QString(), "Cannot import Sound Asset");
    QTest::mouseClick(window.renameBtn, Qt::LeftButton);
    EXPECT_EQ(renamed->informativeText, "Name already exists!");
    EXPECT_EQ(rows(), std::vector<std::string>{"New Sound Asset"});
    EXPECT_EQ(sounds().getSounds().size(), 1u);
}

TEST_F(SoundAssetWindow, SetPicksTheSelectedSoundAndCloseLeavesNone)
{
    importAs(tone, "Drum");
    importAs(tone, "Bell");
    selectRow("Bell");
    QTest::mouseClick(window.setBtn, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getPickVal(), 1);
    // The pick is the sound's id: Bell was imported second, so 2.
    EXPECT_EQ(window.getPickSoundToken(), 2);

    // Shown again after a pick, to prove that Close wipes the earlier choice: 1 and 2 become 0 and
    // -1.
    window.show();
    QTest::mouseClick(window.closeBtn, Qt::LeftButton);
    EXPECT_EQ(window.getPickVal(), 0);
    EXPECT_EQ(window.getPickSoundToken(), -1);
}

} // namespace
