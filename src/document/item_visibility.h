#pragma once

// Which bones, regions, paths, guides, warps and force fields the outline panels hid, per
// view. Panels write the flags on user actions while the canvases read them from their draw
// timers, so every call holds one lock. Not saved; opening or creating a project clears it.
//
// Categories: "rigBones", "rigRegions", "animateBones", "animateRegions", "animatePaths",
// "animateGuide", "animateWarps", "animateFields" (item: the part's name) and
// "main_animation" (item "show_playback_bones").

#include <string>
#include <unordered_map>

namespace tvk::engine_state {

using itemVisibilityTable = std::unordered_map<std::string, std::unordered_map<std::string, bool>>;

// True for an item or a category that has no flag.
bool isItemVisible(const std::string& category, const std::string& item);
void setItemVisible(const std::string& category, const std::string& item, bool flag);
void clearItemVisibility();
// A copy taken under the lock: the table itself may change while the caller looks.
itemVisibilityTable getItemVisibilityTable();

// Named one-shot flags, main thread only. False for a name never set; clear stores false after
// reading.
void setNamedFlag(const std::string& name, bool flag);
bool testNamedFlag(const std::string& name, bool clear);

} // namespace tvk::engine_state
