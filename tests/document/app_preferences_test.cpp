/*
 * Checks how engine settings and hot keys pass between the engine state and the user defaults
 * store. The fixture installs an in-memory store as the standard one, so loads and saves in a test
 * go there. A test first sets engine values or stored entries, then calls the load, the save or
 * the hot key registration, and checks the other side. Engine values outlive a test, so the
 * fixture loads the defaults back at the end.
 */
#include "document/app_preferences.h"
#include "document/ui_bridge_edits.h"
#include "document/engine_values.h"
#include "platform/user_defaults.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_key_fixture.h"
#include "state/hot_keys.h"

#include <gtest/gtest.h>

namespace {

namespace engine_state = tvk::engine_state;

// A store of the test's own, installed for the test; the engine values are put back after.
class Preferences : public tvk::test::CleanHotKeys {
protected:
    void SetUp() override
    {
        CleanHotKeys::SetUp();
        tvk::setStandardUserDefaults(&store);
    }
    void TearDown() override
    {
        // Loading from an empty store puts the default values back into the engine. The last reset
        // is needed because fresh is a local and must not stay installed after it is gone.
        tvk::setStandardUserDefaults(nullptr);
        tvk::memoryUserDefaults fresh;
        tvk::setStandardUserDefaults(&fresh);
        loadAppPreferences();
        tvk::setStandardUserDefaults(nullptr);
        CleanHotKeys::TearDown();
    }

    tvk::memoryUserDefaults store;
};

TEST_F(Preferences, AFreshInstallationStartsFromTheDefaults)
{
    // These values differ from the defaults, so a load that skipped one would show: the undo limit
    // has to go from 3 to 20 and the speed from 4 to 0.
    engine_state::setGLClearColor(0, 0, 0, 1);
    engine_state::setUndoLimit(3);
    engine_state::setAnimPreview(false);
    engine_state::setPlaybackSpeed(4);
    loadAppPreferences();
    // The one-argument vec4 fills all four components, so alpha has to become 0.3 too.
    EXPECT_EQ(engine_state::getGLClearColor(), glm::vec4(0.3f));
    EXPECT_EQ(engine_state::getGhostPrevColor(), glm::vec3(1, 0, 0));
    EXPECT_EQ(engine_state::getGhostNextColor(), glm::vec3(0, 1, 1));
    EXPECT_EQ(engine_state::getUndoLimit(), 20);
    EXPECT_EQ(engine_state::getBackupLimit(), 15);
    EXPECT_FLOAT_EQ(engine_state::getBoneDrawSize(), 1.0f);
    EXPECT_EQ(engine_state::getPlaybackSpeed(), 0);
    EXPECT_TRUE(engine_state::getAnimPreview());
    EXPECT_EQ(getRecentOpenFile(), "");
}

TEST_F(Preferences, SavingWritesEveryKeyAndTheHotKeysWhichLoadBack)
{
    engine_state::setGLClearColor(0.1f, 0.2f, 0.4f, 0.8f);
    engine_state::setGhostPrevColor(0.5f, 0.25f, 0.0f);
    engine_state::setGhostNextColor(0.0f, 0.75f, 1.0f);
    engine_state::setUndoLimit(7);
    engine_state::setBackupLimit(3);
    engine_state::setBoneDrawSize(1.5f);
    engine_state::setPlaybackSpeed(2);
    engine_state::setAnimPreview(false);
    AppSideUtil::setHotKey('k', "Play/Stop Animation");
    saveAppPreferences();
    for (const char* key : {"GL_CLEAR_R", "GL_CLEAR_G", "GL_CLEAR_B", "GL_CLEAR_A", "GHOST_PREV_R", "GHOST_PREV_G",
                            "GHOST_PREV_B", "GHOST_NEXT_R", "GHOST_NEXT_G", "GHOST_NEXT_B", "UNDO_STACK_LIMIT",
                            "BACKUP_LIMIT", "BONE_SIZE", "PLAYBACK_SPEED", "ANIM_PREVIEW", "HOTKEYS"})
        EXPECT_TRUE(store.hasObject(key)) << key;
    // The live table maps a key to its action; the stored dictionary runs the other way, from
    // action name to key code.
    EXPECT_EQ(store.dictionaryForKey("HOTKEYS"), (tvk::userDefaults::integerDictionary{{"Play/Stop Animation", 'k'}}));

    engine_state::setGLClearColor(0, 0, 0, 0);
    engine_state::setUndoLimit(20);
    engine_state::setPlaybackSpeed(0);
    loadAppPreferences();
    EXPECT_EQ(engine_state::getGLClearColor(), glm::vec4(0.1f, 0.2f, 0.4f, 0.8f));
    EXPECT_EQ(engine_state::getGhostPrevColor(), glm::vec3(0.5f, 0.25f, 0.0f));
    EXPECT_EQ(engine_state::getGhostNextColor(), glm::vec3(0.0f, 0.75f, 1.0f));
    EXPECT_EQ(engine_state::getUndoLimit(), 7);
    EXPECT_EQ(engine_state::getBackupLimit(), 3);
    EXPECT_FLOAT_EQ(engine_state::getBoneDrawSize(), 1.5f);
    EXPECT_EQ(engine_state::getPlaybackSpeed(), 2);
    EXPECT_FALSE(engine_state::getAnimPreview());
}

TEST_F(Preferences, AStoredPlaybackSpeedOutsideTheSixSpeedsStartsAtTheFirst)
{
    // The valid speeds are 0 to 5, so -1 and 6 are the nearest values outside. Starting from 3
    // shows that the 0 comes from the load.
    for (int32_t stored : {-1, 6, 1000}) {
        store.setInteger("PLAYBACK_SPEED", stored);
        engine_state::setPlaybackSpeed(3);
        loadAppPreferences();
        EXPECT_EQ(engine_state::getPlaybackSpeed(), 0) << stored;
    }
}

TEST_F(Preferences, StoredHotKeysAreAppliedAndSwappedOnesFallBackToTheirDefaults)
{
    // A key moved to a free one is kept at the next start.
    store.setDictionary("HOTKEYS", {{"Play/Stop Animation", 'p'}});
    tvk::ui_bridge::registerHotKeyActions();
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('p'), "Play/Stop Animation");
    // The moved action must give up key 32, the space, and not sit on two keys.
    EXPECT_FALSE(AppSideUtil::getHotKeyTable().contains(32));
    EXPECT_EQ(AppSideUtil::getHotKeyTable().size(), 9u);

    // Two keys swapped: each is still held by the other's default when applied, so both stay.
    CleanHotKeys::clear();
    store.setDictionary("HOTKEYS", {{"Next Animation Frame", '1'}, {"Prev Animation Frame", '2'}});
    // Next asks for '1' while Prev still holds it, and Prev asks for '2' while Next holds that, so
    // neither request is applied.
    tvk::ui_bridge::registerHotKeyActions();
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('2'), "Next Animation Frame");
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('1'), "Prev Animation Frame");
}

TEST_F(Preferences, TheRecentFileIsStoredAlone)
{
    setRecentOpenFile("/projects/walker.tvkProj");
    EXPECT_EQ(getRecentOpenFile(), "/projects/walker.tvkProj");
    // The store began empty, so this key could only have come from setting the path.
    EXPECT_FALSE(store.hasObject("UNDO_STACK_LIMIT"));
}

} // namespace
