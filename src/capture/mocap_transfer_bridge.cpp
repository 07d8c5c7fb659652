#include "capture/mocap_transfer_bridge.h"

#include "capture/mocap_bind.h"
#include "platform/drovane_mac_layer.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/drovane_utilities.h"

namespace DrovaneMacLayer {

bool runMotionTransferLocked(MocapUtil::MocapBind& bind, int firstTarget, int lastTarget, int firstMotion,
                             int lastMotion, const float* scale, float detail, std::vector<meshBone*>& failedBones,
                             meshBone* singleBone)
{
    const bool ran = runWithDrawLock("DrovaneMacLayer::runMotionTransferLocked()", [&] {
        bind.runMotionTransfer(firstTarget, lastTarget, firstMotion, lastMotion, scale, detail, failedBones,
                               singleBone);
        DrovaneUtilities::setSelectedBoneMotor(nullptr);
        setRigViewRecomputeCache();
    });
    if (!ran) return false;
    // Delivered outside the lock: observers may ask the canvas for work that takes it.
    tvk::NotificationCenter& centre = tvk::NotificationCenter::defaultCenter();
    centre.postNotificationName(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, nullptr);
    centre.postNotificationName(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE, nullptr);
    return true;
}

} // namespace DrovaneMacLayer
