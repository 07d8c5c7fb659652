#pragma once

// The bridge functions (see platform/ui_bridge.h) that work on the open project:
// renames with their rules, the loop-range offer, a new project from layered artwork, and
// the hot-key actions. Main thread only.

#include <cstdint>
#include <span>
#include <string>

namespace tvk::ui_bridge {

// Renames a motor of the active clip's bones manager. Refused (false, nothing changed, no
// undo snapshot, nothing posted) without a manager, when the old name names no motor, when
// the new name equals the old one or is a motor's name already, or when it is empty once
// trimmed. Otherwise: an animation undo snapshot, the rename, then
// "MAIN_NOTIFY_ANIM_RESYNC_INTERPS", "MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE" and
// "MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE" with no object.
bool renameBoneMotor(const std::string& oldName, const std::string& newName);
// Renames a bone of the rig under the same rules (bones found from the root bone). Otherwise:
// a full undo snapshot, the main canvas renames it, "MAIN_NOTIFY_ANIM_RESYNC_INTERPS" and
// "MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE" with no object, and the outlines reload.
bool renameBone(const std::string& oldName, const std::string& newName);

// Offers the range for the game-engine export of the active clip; on OK the active clip's
// entry of the export frame-range map gets (start, end). The clip name is not used.
void offerLoopFrameRange(const std::string& clipName, int32_t start, int32_t end);

// A new project in the folder from the artwork's image, with the PSD data files: the
// generated rig file when it is given, else the layer layout of the PSD file (an alert says
// when it could not be stored). False, with an error alert and nothing created, when both
// paths are empty. The status bar says it was made from madeFrom, else from the PSD file's
// layers.
bool createNewProjectFromPSD(const std::string& projectFolder, const std::string& imagePath,
                             const std::string& layoutJsonPath, const std::string& psdFilePath,
                             const std::string& generatedRigPath, const std::string& madeFrom = {});

// "Clear Animation" of the cage panel: when the selected region's deform motor is a cage,
// takes an animation undo snapshot, then leaves each of its point curves a single key at the
// start of the time range holding the rest cage. False, changing nothing, for any other motor
// or none.
bool clearCageAnimation();

// The nine hot-key actions, each sending the main window its menu action; while no key is
// bound at all, each is bound to its default key; then the stored keys are applied. Called
// once at start-up.
void registerHotKeyActions();

// An action name with its menu action and default key.
struct hotKeyDefault {
    const char* action;
    const char* menuAction;
    int32_t key;
};
// The nine, in binding order.
std::span<const hotKeyDefault> getHotKeyDefaults();

} // namespace tvk::ui_bridge
