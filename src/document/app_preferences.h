#pragma once

// The preferences kept in the user's defaults, copied into the engine state at start-up and
// written back whole whenever one changes, and the hot keys stored with them. Main thread
// only.
//
// Keys and their values when absent: "GL_CLEAR_R"/"_G"/"_B"/"_A" (0.3 each), "GHOST_PREV_R"/
// "_G"/"_B" (1, 0, 0), "GHOST_NEXT_R"/"_G"/"_B" (0, 1, 1), "UNDO_STACK_LIMIT" (20),
// "BACKUP_LIMIT" (15), "BONE_SIZE" (1.0), "PLAYBACK_SPEED" (0), "ANIM_PREVIEW" (true),
// "HOTKEYS" (action name -> key code), "APPLE_RECENT_OPEN_FILE" (empty).

#include <cstdint>
#include <string>

// Reads every preference but the hot keys and the recent file into the engine state. A stored
// playback speed outside the six speeds starts at the first.
void loadAppPreferences();
// Writes every preference from the engine state, then the hot keys.
void saveAppPreferences();
// "HOTKEYS" from the hot-key table.
void saveHotKeyPreferences();
// Binds the stored hot keys to the registered actions, in their registration order. A key held
// by another action already is refused, and the action keeps the key it had.
void loadHotKeyPreferences();

std::string getRecentOpenFile();
// Stored and written to permanent storage at once.
void setRecentOpenFile(const std::string& path);

// The playback speeds by index, as the general preferences list them.
inline constexpr const char* kPlaybackSpeedNames[] = {"60fps", "30fps", "20fps", "15fps", "12fps", "10fps"};

// The range a typed undo or backup limit must fall in.
inline constexpr int32_t kPreferenceLimitMin = 1;
inline constexpr int32_t kPreferenceLimitMax = 999;
