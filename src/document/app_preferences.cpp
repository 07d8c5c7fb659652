/*
 * Moves settings between the user's defaults and the engine state. Loading pushes each stored
 * value, or its fallback, through an engine setter; saving asks the engine getters, so the engine
 * state decides what is stored, and a save made before the load would replace the stored settings
 * with whatever the engine holds by then. Hot keys are saved along with the rest but loaded by a
 * call of their own, which goes through the registered actions. The recent file's path bypasses
 * the engine state.
 */
#include "document/app_preferences.h"

#include "document/ui_bridge_edits.h"
#include "document/engine_values.h"
#include "platform/user_defaults.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"

#include <iterator>

namespace {

constexpr const char* kHotKeys = "HOTKEYS";
constexpr const char* kRecentOpenFile = "APPLE_RECENT_OPEN_FILE";

// Asks hasObject first to tell a stored zero from a key that is absent: a stored GL_CLEAR_R of 0
// stays 0 and does not become 0.3.
float floatOr(const char* key, float fallback)
{
    const tvk::userDefaults& defaults = tvk::standardUserDefaults();
    return defaults.hasObject(key) ? defaults.floatForKey(key) : fallback;
}

int32_t integerOr(const char* key, int32_t fallback)
{
    const tvk::userDefaults& defaults = tvk::standardUserDefaults();
    return defaults.hasObject(key) ? defaults.integerForKey(key) : fallback;
}

// The same test keeps a stored false, which matters for ANIM_PREVIEW because its fallback is true.
bool boolOr(const char* key, bool fallback)
{
    const tvk::userDefaults& defaults = tvk::standardUserDefaults();
    return defaults.hasObject(key) ? defaults.boolForKey(key) : fallback;
}

} // namespace

void loadAppPreferences()
{
    namespace engine_state = tvk::engine_state;
    // The key names are spelled out again in saveAppPreferences; a key changed in one place alone
    // would make its setting fall back at the next load.
    const float clearR = floatOr("GL_CLEAR_R", 0.3f), clearG = floatOr("GL_CLEAR_G", 0.3f),
                clearB = floatOr("GL_CLEAR_B", 0.3f), clearA = floatOr("GL_CLEAR_A", 0.3f);
    engine_state::setGLClearColor(clearR, clearG, clearB, clearA);
    const float prevR = floatOr("GHOST_PREV_R", 1.0f), prevG = floatOr("GHOST_PREV_G", 0.0f),
                prevB = floatOr("GHOST_PREV_B", 0.0f);
    engine_state::setGhostPrevColor(prevR, prevG, prevB);
    const float nextR = floatOr("GHOST_NEXT_R", 0.0f), nextG = floatOr("GHOST_NEXT_G", 1.0f),
                nextB = floatOr("GHOST_NEXT_B", 1.0f);
    engine_state::setGhostNextColor(nextR, nextG, nextB);
    engine_state::setUndoLimit(integerOr("UNDO_STACK_LIMIT", 20));
    engine_state::setBackupLimit(integerOr("BACKUP_LIMIT", 15));
    engine_state::setBoneDrawSize(floatOr("BONE_SIZE", 1.0f));
    // The speed chosen last time is kept: the preference is stored for that.
    const int32_t speed = integerOr("PLAYBACK_SPEED", 0);
    // The bound comes from the name table, so it follows when a speed is added: with six names 5
    // is kept, while 6 and -1 become 0.
    engine_state::setPlaybackSpeed(speed >= 0 && speed < int32_t(std::size(kPlaybackSpeedNames)) ? speed : 0);
    engine_state::setAnimPreview(boolOr("ANIM_PREVIEW", true));
}

void saveAppPreferences()
{
    namespace engine_state = tvk::engine_state;
    tvk::userDefaults& defaults = tvk::standardUserDefaults();
    const glm::vec4 clear = engine_state::getGLClearColor();
    defaults.setFloat("GL_CLEAR_R", clear.r);
    defaults.setFloat("GL_CLEAR_G", clear.g);
    defaults.setFloat("GL_CLEAR_B", clear.b);
    defaults.setFloat("GL_CLEAR_A", clear.a);
    const glm::vec3 prev = engine_state::getGhostPrevColor();
    defaults.setFloat("GHOST_PREV_R", prev.r);
    defaults.setFloat("GHOST_PREV_G", prev.g);
    defaults.setFloat("GHOST_PREV_B", prev.b);
    const glm::vec3 next = engine_state::getGhostNextColor();
    defaults.setFloat("GHOST_NEXT_R", next.r);
    defaults.setFloat("GHOST_NEXT_G", next.g);
    defaults.setFloat("GHOST_NEXT_B", next.b);
    defaults.setInteger("UNDO_STACK_LIMIT", engine_state::getUndoLimit());
    defaults.setInteger("BACKUP_LIMIT", engine_state::getBackupLimit());
    defaults.setFloat("BONE_SIZE", engine_state::getBoneDrawSize());
    defaults.setInteger("PLAYBACK_SPEED", engine_state::getPlaybackSpeed());
    defaults.setBool("ANIM_PREVIEW", engine_state::getAnimPreview());
    saveHotKeyPreferences();
}

void saveHotKeyPreferences()
{
    tvk::userDefaults::integerDictionary stored;
    // The table runs from key code to action and is stored the other way round, since loading
    // looks keys up by action name. Were an action bound to two keys, the one visited last would
    // be stored.
    for (const auto& [keyCode, action] : AppSideUtil::getHotKeyTable())
        stored[action] = keyCode;
    tvk::standardUserDefaults().setDictionary(kHotKeys, stored);
}

void loadHotKeyPreferences()
{
    const tvk::userDefaults& defaults = tvk::standardUserDefaults();
    // With nothing stored the table is left exactly as it stands.
    if (!defaults.hasObject(kHotKeys)) return;
    const tvk::userDefaults::integerDictionary stored = defaults.dictionaryForKey(kHotKeys);
    // Going through the registered actions, not the stored entries, means that a stored name no
    // longer registered is ignored and an action without a stored key is left alone.
    for (const tvk::ui_bridge::hotKeyDefault& action : tvk::ui_bridge::getHotKeyDefaults()) {
        const auto key = stored.find(action.action);
        if (key != stored.end()) AppSideUtil::setHotKey(key->second, action.action);
    }
}

std::string getRecentOpenFile()
{
    return tvk::standardUserDefaults().stringForKey(kRecentOpenFile);
}

void setRecentOpenFile(const std::string& path)
{
    tvk::userDefaults& defaults = tvk::standardUserDefaults();
    defaults.setString(kRecentOpenFile, path);
    defaults.synchronize();
}
