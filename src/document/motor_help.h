#pragma once

// Help the interface shows: each motor type's documentation page and the shortcut tips the
// rig canvas overlays for the current editing mode.

#include <string>
#include <utility>
#include <vector>

namespace tvk::engine_state {

// The documentation folder's address, ending with "/". Empty by default: the help view then
// shows its content as offline and fetches nothing.
std::string getHelpSiteAddress();
void setHelpSiteAddress(const std::string& address);

// The help site address followed by the motor type's page path (for example
// "Animation/Bone_Motors/FK_Motor.html"); empty for a type without a page.
std::string getMotorHelpUrl(const std::string& motorType);

// (label, key text) pairs for a main-mode key ("ENGINE_MAIN_..._MODE") and an edit-mode key
// ("ENGINE_EDIT_MODE_..."). The key texts are display text only.
std::vector<std::pair<std::string, std::string>> getShortcutTips(const std::string& mainMode,
                                                                 const std::string& editMode);

} // namespace tvk::engine_state
