/*
 * Carries out edits requested from the user interface: renaming bones and bone motors, resetting a
 * cage, choosing a loop range, creating a project from layered art and binding hot keys. The edits
 * of project state check their input first, then push an undo state, and only then change
 * anything, so a refused request adds no undo step. Work that belongs to the window goes through
 * the interface host, which may be absent.
 */
#include "document/ui_bridge_edits.h"

#include "document/app_preferences.h"
#include "document/project_files.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"

namespace tvk::ui_bridge {

namespace {

// The action string ties the two hot key tables together: registerHotKeyActions stores the menu
// call under it and binds the key to it.
const hotKeyDefault kHotKeyDefaults[] = {
    {"Play/Stop Animation", "myAnimMenuPlayStepPlayStop", 32},
    {"Next Animation Frame", "myAnimMenuPlayStepForward", 50},
    {"Prev Animation Frame", "myAnimMenuPlayStepBackward", 49},
    {"Next Animation KeyFrame", "myAnimMenuJumpNextKeyFrame", 52},
    {"Prev Animation KeyFrame", "myAnimMenuJumpPrevKeyFrame", 51},
    {"Jump to Animation Start", "myAnimMenuJumpStart", 53},
    {"Jump to Animation End", "myAnimMenuJumpEnd", 54},
    {"Copy Animation Motor Values", "myAnimMenuCopySelectedMotor", 57},
    {"Paste Animation Motor Values", "myAnimMenuPasteSelectedMotor", 48},
};

void post(const char* name)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, nullptr);
}

// The rules both renames share: a new name that differs, is not blank and is not taken.
bool isAcceptableNewName(const std::string& oldName, const std::string& newName, bool taken)
{
    // Trimming works on a copy and serves only the blank test: "   " is refused, while " arm " is
    // accepted with its spaces.
    std::string trimmed = newName;
    return newName != oldName && !taken && !trimString(trimmed).empty();
}

} // namespace

bool renameBoneMotor(const std::string& oldName, const std::string& newName)
{
    meshBonesMotorManager* manager = tvk::engine_state::getGlobalBonesMotorManager();
    if (!manager) return false;
    meshBonesMotor* motor = manager->findMotorByName(oldName);
    if (!motor || !isAcceptableNewName(oldName, newName, manager->findMotorByName(newName) != nullptr))
        return false;
    // Taken before setName so that the snapshot still holds the old name.
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
    motor->setName(newName);
    // Posted after the rename, so observers that look the motor up find it under its new name.
    post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    return true;
}

bool renameBone(const std::string& oldName, const std::string& newName)
{
    meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition();
    // A missing rig and a rig without bones both end as a null root, refused by the one test
    // below.
    meshBone* root = rig ? rig->getRootBone() : nullptr;
    interfaceHost* host = getInterfaceHost();
    if (!root || !host) return false;
    meshBone* bone = root->findBoneByName(oldName);
    if (!bone || !isAcceptableNewName(oldName, newName, root->findBoneByName(newName) != nullptr))
        return false;
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, false, true);
    // The host does the renaming here, unlike renameBoneMotor, which sets the name itself; the
    // undo state must already be pushed.
    host->renameBoneOnCanvas(bone, newName);
    post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    post(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE);
    host->refreshRigDataView();
    return true;
}

bool clearCageAnimation()
{
    // The cast gives null both when no deform motor is selected and when the selected one is of
    // another kind; either way nothing is pushed.
    auto* cage = dynamic_cast<meshDeformMeanValueMotor*>(tvk::engine_state::getSelectedRegionDeformMotor());
    if (!cage) return false;
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
    // The rest cage is set at the first frame of the global time range.
    cage->resetToRestCage(float(tvk::engine_state::getGlobalTimeRange().first));
    return true;
}

void offerLoopFrameRange(const std::string& clipName, int32_t start, int32_t end)
{
    alertRequest request;
    request.style = alertStyle::informational;
    request.message = "Set Game Engine Export Looping Frame Range?";
    request.informativeText = "Found Best Looping Frame Range: " + std::to_string(start) + " - " +
                              std::to_string(end) + " . Set this Frame Range during Game Engine Export?";
    request.buttons = {"OK", "Cancel"};
    // The result is the index of the pressed button, so 0 is "OK"; any other answer leaves the
    // stored ranges alone.
    if (runAlert(request) != 0) return;
    tvk::engine_state::getExportFrameRangeMap()[tvk::engine_state::getActiveClipName()] = {start, end};
}

bool createNewProjectFromPSD(const std::string& projectFolder, const std::string& imagePath,
                             const std::string& layoutJsonPath, const std::string& psdFilePath,
                             const std::string& generatedRigPath, const std::string& madeFrom)
{
    // At least one source is needed. When both are given, the generated rig decides how the layer
    // data is stored and the PSD path can still describe the origin.
    if (psdFilePath.empty() && generatedRigPath.empty()) {
        showErrorAlert("Error Processing", "Neither a PSD file nor a generated rig file was given.");
        return false;
    }
    interfaceHost* host = getInterfaceHost();
    // A given madeFrom wins. If it is empty, "hero.psd" becomes "the layers of hero.psd"; with
    // only a generated rig the description stays empty.
    const std::string source =
        madeFrom.empty() && !psdFilePath.empty() ? "the layers of " + psdFilePath : madeFrom;
    // The project must exist before the layer data is stored, so a failure here ends the call
    // before any of that data is copied or imported.
    if (!host || !host->createProjectFromPath(projectFolder, imagePath, layoutJsonPath, source)) return false;
    if (!generatedRigPath.empty()) {
        tvk::engine_state::copyPsdDataFiles(layoutJsonPath, generatedRigPath);
    } else if (std::string why; !tvk::engine_state::importPsdData(layoutJsonPath, psdFilePath, &why)) {
        // The project is there; only the layer placement data is missing.
        showErrorAlert("Error Processing", "The layers of " + psdFilePath + " were not stored in the project: " + why + ".");
    }
    const std::string layoutPath = tvk::engine_state::getPsdLayoutDataPath(false);
    // Gives the project a layout file even when the import above failed; one that already exists
    // is not overwritten.
    if (!fileExists(layoutPath)) writeStringToFile(layoutPath, "");
    return true;
}

void registerHotKeyActions()
{
    auto& actions = AppSideUtil::getHotKeyActions();
    actions.clear();
    for (const hotKeyDefault& entry : kHotKeyDefaults) {
        const std::string menuAction = entry.menuAction;
        // The lambda owns its copy of the menu action and looks the host up at each key press, so
        // actions can be registered before a host exists and do nothing without one.
        actions[entry.action] = [menuAction] {
            if (interfaceHost* host = getInterfaceHost()) host->performMainWindowAction(menuAction);
        };
    }
    // Defaults fill only an empty table, so calling this again keeps bindings already made. The
    // preferences load last, after the defaults are in place.
    if (AppSideUtil::getHotKeyTable().empty())
        for (const hotKeyDefault& entry : kHotKeyDefaults)
            AppSideUtil::setHotKey(entry.key, entry.action);
    loadHotKeyPreferences();
}

std::span<const hotKeyDefault> getHotKeyDefaults()
{
    // The span views a static array, so it stays valid for the whole run.
    return kHotKeyDefaults;
}

} // namespace tvk::ui_bridge
