#pragma once

// The bridge through which the retarget tool runs a motion transfer on the open project: under
// the main canvas's draw lock, so that no frame poses the rig while its motors are rewritten.

#include <vector>

class meshBone;

namespace MocapUtil {
class MocapBind;
}

namespace tvk::ui_bridge {

// Runs the bind's transfer (MocapBind::runMotionTransfer, same arguments) holding the main
// canvas's draw lock, clears the selected bone motor and asks the canvas to bake its caches
// again; after the lock is released the curve editors are cleared and the changed motors
// announced ("MAIN_NOTIFY_ANIM_CLEAR_INTERPS", "MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE").
// False, with nothing changed, when the lock cannot be taken (no host, or inside a frame).
bool runMotionTransferLocked(MocapUtil::MocapBind& bind, int firstTarget, int lastTarget, int firstMotion,
                             int lastMotion, const float* scale, float detail, std::vector<meshBone*>& failedBones,
                             meshBone* singleBone);

} // namespace tvk::ui_bridge
