/*
 * Changes settings through the controls of the preferences window and checks where they end up: in
 * the engine state, the hot-key table and a settings file in the test's folder. The fixture makes
 * that file the standard user defaults, loads the preferences from it and then registers the
 * hot-key actions, and restart repeats this with a new object on the same file. These stores are
 * global, so the tear-down puts back defaults and empties the tables and undo stacks. Prompts are
 * answered by arming an answer before the call that opens them.
 */
#include "app/shell/app_delegate.h"
#include "app/shell/preferences_window.h"
#include "app_test_support.h"
#include "document/app_preferences.h"
#include "document/ui_bridge_edits.h"
#include "document/engine_values.h"
#include "document/project_fixture.h"
#include "document/undo_snapshots.h"
#include "platform/qt/qt_user_defaults.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextAlert;

// The preferences in a settings file of the test's own, the nine hot-key actions registered
// with their default keys.
class PreferencesWindow : public tvk::test::ProjectFolder {
protected:
    void SetUp() override
    {
        ProjectFolder::SetUp();
        // Shown in the application's own theme, as the delegate sets it at start-up.
        AppHelper::HelperApplyTheme();
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        // Installed before the load, because the preferences are read from the standard defaults.
        // Only a raw pointer is passed; the fixture keeps the object.
        tvk::setStandardUserDefaults(settings.get());
        AppSideUtil::getHotKeyTable().clear();
        loadAppPreferences();
        tvk::ui_bridge::registerHotKeyActions();
    }
    void TearDown() override
    {
        // Loading from a store with nothing in it takes the engine back to its default settings
        // for the next test.
        tvk::memoryUserDefaults fresh;
        tvk::setStandardUserDefaults(&fresh);
        loadAppPreferences();
        // The store is local to this function, so the pointer to it has to go before the function
        // returns.
        tvk::setStandardUserDefaults(nullptr);
        AppSideUtil::getHotKeyTable().clear();
        AppSideUtil::getHotKeyActions().clear();
        engine_state::clearUndoStacks();
        ProjectFolder::TearDown();
    }

    // The settings as the next start reads them from the file.
    void restart()
    {
        // Pending changes must reach the disk before the new object reads the same file.
        settings->synchronize();
        // The assignment destroys the old object while it is still the installed one, so the new
        // one is installed before anything reads the defaults.
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
        AppSideUtil::getHotKeyTable().clear();
        // The engine values are overwritten first: an undo limit that reads 42 afterwards, and not
        // 1, was loaded from the file.
        engine_state::setGLClearColor(0, 0, 0, 0);
        engine_state::setUndoLimit(1);
        engine_state::setBackupLimit(1);
        engine_state::setPlaybackSpeed(0);
        loadAppPreferences();
        tvk::ui_bridge::registerHotKeyActions();
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    tvk::test::InstalledQtHost bridge;
    PreferencesWindowController window;
};

TEST_F(PreferencesWindow, ThreePanesWhoseChangesRoundTripThroughTheSettingsFile)
{
    QStringList labels;
    for (QAction* item : window.getToolbar()->actions())
        labels << item->text();
    EXPECT_EQ(labels, (QStringList{"General", "Colors", "Custom HotKeys"}));
    EXPECT_EQ(window.windowTitle(), "Preferences");

    auto* general = static_cast<PreferencesGeneralViewController*>(window.getPane("GeneralPreferences"));
    // The handler reads the control, so the choice is set before it is called. Index 3 comes back
    // as playback speed 3 after the restart.
    general->fpsBtn->setCurrentIndex(3);
    general->fpsBtnClick();
    // The slider counts in percent: 150 is stored as a draw size of 1.5.
    general->boneSizeSlider->setValue(150);
    general->boneSizeClick();
    answerNextAlert("OK", "42");
    general->setUndoLevelClick();
    answerNextAlert("OK", "9");
    general->setBackupLimitClick();
    EXPECT_EQ(general->setUndoLevelsBtn->text(), "42");
    EXPECT_EQ(general->backupLimitBtn->text(), "9");

    // The colour panel offers the opacity too.
    auto* colours = static_cast<PreferencesColourViewController*>(window.getPane("ColorPreferences"));
    tvk::test::answerNextModal<QColorDialog>("a half-clear blue in the colour panel", [](QColorDialog& panel) {
        EXPECT_TRUE(panel.testOption(QColorDialog::ShowAlphaChannel));
        // Channels are stored as fractions of 255: 51 gives 0.2, 102 gives 0.4, 204 gives 0.8 and
        // 128 about 0.502, and the checks below allow a small tolerance.
        panel.setCurrentColor(QColor(51, 102, 204, 128));
        QMetaObject::invokeMethod(&panel, "accept");
    });
    colours->bgColorWell->click();

    auto* hotKeys = static_cast<PreferencesHotKeysController*>(window.getPane("CustomHotKeys"));
    window.selectPane("CustomHotKeys");
    const auto rows = PreferencesHotKeysController::getHotKeyRows();
    const int play = int(std::find_if(rows.begin(), rows.end(), [](const auto& row) {
                             return row.first == "Play/Stop Animation";
                         }) - rows.begin());
    hotKeys->hotKeyList->selectRow(play);
    hotKeys->hotKeyText->setText("k");
    hotKeys->hotKeyBtn->click();

    // The three panes as the user sees them.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    std::vector<QImage> panes;
    for (const char* pane : {"GeneralPreferences", "ColorPreferences", "CustomHotKeys"}) {
        window.selectPane(pane);
        // Work queued by the pane switch is run, and the window left to settle, before the picture
        // is taken.
        tvk::test::runQueued();
        ASSERT_TRUE(tvk::test::settledForPicture(&window));
        panes.push_back(window.grab().toImage());
        EXPECT_TRUE(tvk::test::matchesExpectedPicture(std::string("preferences_window_") + pane, panes.back()));
    }
    window.hide();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("preferences_window.png", panes, false));

    restart();
    EXPECT_EQ(engine_state::getPlaybackSpeed(), 3);
    EXPECT_FLOAT_EQ(engine_state::getBoneDrawSize(), 1.5f);
    EXPECT_EQ(engine_state::getUndoLimit(), 42);
    EXPECT_EQ(engine_state::getBackupLimit(), 9);
    const glm::vec4 background = engine_state::getGLClearColor();
    EXPECT_NEAR(background.r, 0.2f, 1e-3f);
    EXPECT_NEAR(background.g, 0.4f, 1e-3f);
    EXPECT_NEAR(background.b, 0.8f, 1e-3f);
    EXPECT_NEAR(background.a, 128 / 255.0f, 1e-3f);
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('k'), "Play/Stop Animation");
    // The new key replaces the old one, so the space bar is left without an action.
    EXPECT_FALSE(AppSideUtil::getHotKeyTable().contains(' '));
}

TEST_F(PreferencesWindow, TypedLimitsAreCheckedAndAnUnchangedUndoLimitKeepsTheUndoLists)
{
    auto* general = static_cast<PreferencesGeneralViewController*>(window.getPane("GeneralPreferences"));
    // This undo state is a marker: whether it survives shows if a change of limit emptied the
    // lists.
    engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    // Zero, a negative number, a word, a number that is too large and digits with a letter after
    // them are all refused, and the limit stays at 20.
    for (const QString typed : {"0", "-5", "abc", "1000", "12x"}) {
        answerNextAlert("OK", typed);
        auto refused = answerNextAlert("OK", QString(), "Invalid limit");
        general->setUndoLevelClick();
        EXPECT_EQ(refused->message, "Invalid limit") << typed.toStdString();
        EXPECT_EQ(engine_state::getUndoLimit(), 20);
    }
    // The same number again: nothing is cleared.
    answerNextAlert("OK", "20");
    general->setUndoLevelClick();
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_TEXTURE));
    // Cancel changes nothing; a new number empties the lists.
    answerNextAlert("Cancel", "30");
    general->setUndoLevelClick();
    EXPECT_EQ(engine_state::getUndoLimit(), 20);
    auto asked = answerNextAlert("OK", "30");
    general->setUndoLevelClick();
    EXPECT_EQ(asked->message, "Set new undo/redo limit (This will clear current undo/redo stack):");
    EXPECT_EQ(engine_state::getUndoLimit(), 30);
    EXPECT_FALSE(engine_state::hasUndoState(engine_state::UNDO_TEXTURE));
    EXPECT_EQ(settings->integerForKey("UNDO_STACK_LIMIT"), 30);

    // A new backup limit clears nothing.
    engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    answerNextAlert("OK", "4");
    general->setBackupLimitClick();
    EXPECT_EQ(engine_state::getBackupLimit(), 4);
    EXPECT_TRUE(engine_state::hasUndoState(engine_state::UNDO_TEXTURE));
}

TEST_F(PreferencesWindow, AKeyTakenByAnotherActionIsRefused)
{
    auto* hotKeys = static_cast<PreferencesHotKeysController*>(window.getPane("CustomHotKeys"));
    window.selectPane("CustomHotKeys");
    const auto rows = PreferencesHotKeysController::getHotKeyRows();
    ASSERT_EQ(hotKeys->hotKeyList->rowCount(), 9);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    const int play = int(std::find_if(rows.begin(), rows.end(), [](const auto& row) {
                             return row.first == "Play/Stop Animation";
                         }) - rows.begin());
    // The space bar shows by name in the list and as a space in the key field.
    EXPECT_EQ(hotKeys->hotKeyList->item(play, 1)->text(), "<SPACE>");
    hotKeys->hotKeyList->selectRow(play);
    EXPECT_EQ(hotKeys->hotKeyLabel->text(), "Play/Stop Animation");
    EXPECT_EQ(hotKeys->hotKeyText->text(), " ");

    // For each text put in the key field: what the field keeps, and whether the button may apply
    // it. The check for a taken key uses the lower case, so Q counts as q.
    const struct {
        const char* typed;
        const char* kept;
        bool applicable;
    } cases[] = {
        {"1", "1", false},   // "Prev Animation Frame" has it
        {"qz", "q", true},   // one character only
        {"Q", "Q", true},    // free in lower case
        {"", "", false},
    };
    for (const auto& typing : cases) {
        hotKeys->hotKeyText->setText(typing.typed);
        EXPECT_EQ(hotKeys->hotKeyText->text(), typing.kept) << typing.typed;
        EXPECT_EQ(hotKeys->hotKeyBtn->isEnabled(), typing.applicable) << typing.typed;
    }
    // The last case left the field empty, so the key is entered again.
    hotKeys->hotKeyText->setText("Q");
    hotKeys->hotKeyBtn->click();
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('q'), "Play/Stop Animation");
    // Stored under the action's name as the character code, in lower case: 113 for q.
    EXPECT_EQ(settings->dictionaryForKey("HOTKEYS").at("Play/Stop Animation"), 'q');
    EXPECT_FALSE(hotKeys->hotKeyBtn->isEnabled()) << "q is now taken";
}

} // namespace
