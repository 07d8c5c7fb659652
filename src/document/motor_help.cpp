/*
 * Answers the interface's lookups from fixed tables: a motor type gives a page path that is
 * appended to a settable site address, and a pair of mode keys gives a list of shortcut labels.
 * The address is the only state that changes, and no lock guards it. It is read on each call, so a
 * new address affects only the URLs built after it is set.
 */
#include "document/motor_help.h"

#include <unordered_map>

namespace tvk::engine_state {

namespace {

std::string helpSiteAddress;

const std::unordered_map<std::string, std::string>& motorHelpPages()
{
    // Built on the first call and const from then on, so the returned reference stays valid. Keys
    // are matched exactly, case included.
    static const std::unordered_map<std::string, std::string> pages = {
        {"meshFKMotor", "Animation/Bone_Motors/FK_Motor.html"},
        {"meshIKMotor", "Animation/Bone_Motors/IK_Motor.html"},
        {"meshIKRotateMotor", "Animation/Bone_Motors/IK_Rotate_Motor.html"},
        {"meshSmoothIKMotor", "Animation/Bone_Motors/Smooth_IK_Motor.html"},
        {"meshSmoothIKRotateMotor", "Animation/Bone_Motors/Smooth_IK_Rotate_Motor.html"},
        {"meshRotateCycleMotor", "Animation/Bone_Motors/Rotate_Cycle_Motor.html"},
        {"meshMoveBounceMotor", "Animation/Bone_Motors/Move_Bounce_Motor.html"},
        {"meshBendPhysicsMotor", "Animation/Bone_Motors/Bend_Physics_Motor.html"},
        {"meshSmoothBendPhysicsMotor", "Animation/Bone_Motors/Smooth_Bend_Physics_Motor.html"},
        {"meshPinRopePhysicsMotor", "Animation/Bone_Motors/Pin_Rope_Physics_Motor.html"},
        {"meshDeformBlinkMotor", "Animation/Deform_Motors/Blink_Motor.html"},
        {"meshDeformCageMotor", "Animation/Deform_Motors/Cage_Motor.html"},
        {"meshDeformControlPtsMotor", "Animation/Deform_Motors/Control_Points_Motor.html"},
        {"meshDeformFlapMotor", "Animation/Deform_Motors/Flap_Motor.html"},
        {"meshDeformPhysicsMotor", "Animation/Deform_Motors/Physics_Motor.html"},
    };
    return pages;
}

} // namespace

std::string getHelpSiteAddress()
{
    return helpSiteAddress;
}

void setHelpSiteAddress(const std::string& address)
{
    helpSiteAddress = address;
}

std::string getMotorHelpUrl(const std::string& motorType)
{
    const auto& pages = motorHelpPages();
    auto found = pages.find(motorType);
    if (found == pages.end()) return "";
    // Plain concatenation that adds no slash: an address of "docs" would turn "meshFKMotor" into
    // "docsAnimation/Bone_Motors/FK_Motor.html". With an empty address a known type still gives
    // its bare relative path, so an empty result means an unknown type, not an unset address.
    return helpSiteAddress + found->second;
}

std::vector<std::pair<std::string, std::string>> getShortcutTips(const std::string& mainMode,
                                                                 const std::string& editMode)
{
    // In this mode the edit mode picks the list; one that matches neither key below gets an empty
    // list.
    if (mainMode == "ENGINE_MAIN_BODYRIG_MODE") {
        if (editMode == "ENGINE_EDIT_MODE_BONE_REGION") {
            return {{"Cycle Transform", "ALT+A"}, {"Nudge Down", "SHIFT+DOWN"},   {"Nudge Up", "SHIFT+UP"},
                    {"Nudge Left", "SHIFT+LEFT"}, {"Nudge Right", "SHIFT+RIGHT"}, {"Move Back", "SHIFT+PGUP"},
                    {"Move Front", "SHIFT+PGDN"}};
        }
        if (editMode == "ENGINE_EDIT_MODE_BONE_EDIT")
            return {{"Bone Create", "ALT+C"}, {"Bone Select", "ALT+S"}, {"Bone Weight", "ALT+W"}};
        return {};
    }
    // editMode is not looked at here, so each edit mode gets the same tips.
    if (mainMode == "ENGINE_MAIN_ANIMATE_MODE") {
        return {{"Play/Stop", "SHIFT+SPACE"},
                {"Step Forwards", "."},
                {"Step Backwards", ","},
                {"Jump to End", "SHIFT+."},
                {"Jump to Start", "SHIFT+,"},
                {"Next Keyframe", "ALT+."},
                {"Prev Keyframe", "ALT+,"},
                // The Animate menu's key for it.
                {"Select Current Frame Anim Knots", "SHIFT+K"},
                {"Copy Motor Values", "CTRL+SHIFT+D"},
                {"Paste Motor Values", "CTRL+SHIFT+A"},
                {"Select Bone Children", "CTRL+M"},
                {"Select Bone Parent", "SHIFT+N"}};
    }
    return {};
}

} // namespace tvk::engine_state
