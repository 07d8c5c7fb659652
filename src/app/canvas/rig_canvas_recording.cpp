// The rig canvas's two recordings: a handle drag recorded in mode 110 and replayed as keys,
// and what the frame recorder (rig_frame_recorder.h) asks of the canvas.

#include "app/canvas/rig_render_view.h"

#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "platform/notification_names.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QMetaObject>

// ---- Motor transform recording ----

bool RigRenderView::canTransformRecord() const
{
    // With no motor selected both casts of the null pointer give null, so the answer is false,
    // just as for a motor that is neither of the two kinds.
    meshBonesMotor* motor = tvk::engine_state::getSelectedBoneMotor();
    return dynamic_cast<meshFKMotor*>(motor) || dynamic_cast<meshIKMotor*>(motor);
}

void RigRenderView::lockWindowForRecording(bool locked)
{
    // Queued, so the host's menus and editing lock change only after the current call has returned
    // to the event loop. Lock and unlock run in the order they were posted, and Qt drops the call
    // if the view is destroyed first. The host is tested when the call runs, not when it is
    // posted.
    QMetaObject::invokeMethod(
        this,
        [this, locked] {
            if (!host) return;
            host->allowMenus(!locked);
            host->lockEditing(locked);
        },
        Qt::QueuedConnection);
}

void RigRenderView::startTransformRecord()
{
    if (!render_anim_pose) return;
    lockWindowForRecording(true);
    // Pushed before the drag starts, ahead of the keys that endTransformRecord bakes.
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
    setRigMode(rigModes::kBoneRecord);
    // endTransformRecord leaves its points in place, so they are dropped here. Otherwise the
    // replay would begin with the previous drag.
    record_mouse_pos.clear();
}

void RigRenderView::processTransformRecord(const b2Vec2& point)
{
    // A point that comes without a motor or with submode 0 is neither applied nor stored, so the
    // replay holds just the points that moved something here.
    if (!selected_motor || select_motor_transform_submode == 0) return;
    // While recording, the points are applied at the current time. The same points go through the
    // same call again in endTransformRecord, then with the frame each one is keyed at.
    processTransformSubmodePosAndTime(point, float(tvk::engine_state::getCurrentTime()));
    setRunSingleNonHistoryCompute(true);
    record_mouse_pos.push_back(point);
}

void RigRenderView::endTransformRecord(float speed)
{
    lockWindowForRecording(false);
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    // The loop below reads one recorded point for each frame in this list, so the list must not be
    // longer than record_mouse_pos.
    const std::vector<int32_t> frames =
        AppSideUtil::transformReplayFrames(tvk::engine_state::getCurrentTime(), record_mouse_pos.size(), speed, end);
    // Also guards the message further down: the motor's name and the first and last frame are read
    // only when there is a motor and the list is not empty.
    const bool keyed = selected_motor && render_anim_pose && !frames.empty();
    if (keyed) {
        meshDeformMotor* deformMotor = tvk::engine_state::getSelectedRegionDeformMotor();
        for (size_t i = 0; i < frames.size(); ++i) {
            // The point has to be applied before bakeFrame runs, as the bake takes the motor as
            // this call leaves it for that frame.
            processTransformSubmodePosAndTime(record_mouse_pos[i], float(frames[i]));
            bake.bakeFrame(frames[i], selected_motor, deformMotor);
        }
    }
    bake_cause = keyed ? QString("Recorded the drag as keys of \"%1\" from frame %2 to %3.")
                             .arg(QString::fromStdString(selected_motor->getName()))
                             .arg(frames.front())
                             .arg(frames.back())
                       : QString("Recorded nothing: drag a handle of the selected motor while recording.");
    // Reset only after the replay, which goes through the same submode handling as the live drag.
    select_motor_transform_submode = 0;
    setFrameInfoMessage(rigModes::findMode(rigModes::kBones).caption);
    // Assigned directly, not through setRigMode as at the start, so the caption and the picker
    // components are dealt with here as well.
    rig_mode = rigModes::kBones;
    setRunBlockRecomputeCache(true);
    hidePickerComponents();
}

// ---- Frame recording ----

void RigRenderView::startRecord(int32_t size, int32_t startFrame, int32_t endFrame, float frameStep, bool focus,
                                bool mirror, bool fixedBox)
{
    // Starting can free the old off-screen buffer and make a new one, so the canvas's context has
    // to be current, and the lock is held around both.
    runHoldingDrawLock([&] {
        const glContextScope glContext(*this);
        recorder.start(size, startFrame, endFrame, frameStep, focus, mirror, fixedBox);
    });
}

bool RigRenderView::recordWaitsForBake()
{
    // The recorder asks this at its start and again in each update while recording, so a bake that
    // begins midway pauses the recording instead of ending it.
    return bake.isPending();
}

void RigRenderView::hideDecorationForRecord()
{
    showBoneRenders(false);
    showAllRegions();
    showFrameInfoRender(false);
    showDirectUIControls(false);
    guide_lines_visible = false;
}

void RigRenderView::restoreDecorationAfterRecord()
{
    showFrameInfoRender(true);
    // The recorder leaves the character at the last frame it rendered; this brings the canvas back
    // to the current time.
    updateToTime(float(tvk::engine_state::getCurrentTime()));
    guide_lines_visible = true;
    if (rig_mode == rigModes::kRegions) {
        showBoneRenders(false);
        setShouldShowSelectedRegions(true);
        hidePickerComponents();
    } else if (rig_mode == rigModes::kBones) {
        showBoneRenders(true);
        showAllRegions();
    }
}

void RigRenderView::recordRendered()
{
    post(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED);
}

void RigRenderView::recordingFailed(const std::string& message)
{
    emit recordFailed(QString::fromStdString(message));
}
