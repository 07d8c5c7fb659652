/*
 * Runs a motion transfer inside the canvas's draw lock and, once the lock is released, tells
 * observers that curves and motor selection changed.
 */
#include "capture/mocap_transfer_bridge.h"

#include "capture/mocap_bind.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

namespace tvk::ui_bridge {

bool runMotionTransferLocked(MocapUtil::MocapBind& bind, int firstTarget, int lastTarget, int firstMotion,
                             int lastMotion, const float* scale, float detail, std::vector<meshBone*>& failedBones,
                             meshBone* singleBone)
{
    // The flag tells whether the locked block was entered, not whether keys were written:
    // runMotionTransfer returns nothing, so a transfer that stops at its own checks still clears
    // the selection and sends both notifications.
    const bool ran = runWithDrawLock("ui_bridge::runMotionTransferLocked()", [&] {
        bind.runMotionTransfer(firstTarget, lastTarget, firstMotion, lastMotion, scale, detail, failedBones,
                               singleBone);
        tvk::engine_state::setSelectedBoneMotor(nullptr);
        setRigViewRecomputeCache();
    });
    if (!ran) return false;
    // Delivered outside the lock: observers may ask the canvas for work that takes it.
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.postNotificationName(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, nullptr);
    centre.postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    return true;
}

} // namespace tvk::ui_bridge
