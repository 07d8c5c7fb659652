// The rig canvas's modes: plain mode changes and the three edit switches.

#include "app/canvas/rig_render_view.h"

#include "model/skin_swap_collection.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QMetaObject>

namespace {

// A missing collection counts as off, so the caption suffix needs both a collection and its
// enabled switch.
bool skinSwapOn()
{
    const SkinSwapCollection* swaps = tvk::engine_state::getSkinSwapCollection();
    return swaps && swaps->enabled;
}

} // namespace

// The result is false without a pose entity or for the deform editor, which needs a motor type
// this call does not carry. For path and warp editing, true means only that the request was handed
// to the switch: the warp switch still returns early when no warp is selected.
bool RigRenderView::setRigMode(int32_t mode)
{
    if (!render_anim_pose) return false;
    // An edit mode without its set-up would leave the canvas half in it.
    if (mode == rigModes::kPathEdit) {
        switchToPathEditRender(true);
        return true;
    }
    if (mode == rigModes::kWarpEdit) {
        switchToWarpEditRender(true);
        return true;
    }
    if (mode == rigModes::kDeformEdit) {
        tvk::report() << "RigRenderView::setRigMode() - Mode 101 is entered by editing a deform motor.";
        return false;
    }

    // The visibility changes and the new mode are made under one hold of the draw lock, so a frame
    // cannot be drawn with only part of them applied.
    runHoldingDrawLock([&] {
        // The table entry has three states per kind of render. An entry with bones shown and paths
        // unchanged calls showBoneRenders(true) and leaves the path renders exactly as the
        // previous mode had them.
        const rigModes::modeEntry& entry = rigModes::findMode(mode);
        using rigModes::partChange;
        if (entry.bones != partChange::unchanged) showBoneRenders(entry.bones == partChange::shown);
        if (entry.paths != partChange::unchanged) showPathRenders(entry.paths == partChange::shown);
        if (entry.forceFields != partChange::unchanged) showForceFieldRenders(entry.forceFields == partChange::shown);
        switch (mode) {
        case rigModes::kBones:
            setRefreshVisible(true);
            showAllRegions();
            break;
        case rigModes::kRegions:
            setShouldShowSelectedRegions(true);
            clearBoneMotorSelection();
            break;
        case rigModes::kPaths:
            setShouldShowSelectedRegions(false);
            break;
        case rigModes::kForceFields:
            clearBoneMotorSelection();
            break;
        default:
            break;
        }
        guide_lines_visible = true;
        // Set before the caption is refreshed, because refreshModeCaption looks the caption up
        // from rig_mode and would otherwise show the old mode's.
        rig_mode = mode;
        refreshModeCaption();
    });
    return true;
}

// A mode whose caption is null leaves the previous text standing. The skin suffix is read at the
// time of the call, so a change of the swap switch needs another call to show.
void RigRenderView::refreshModeCaption()
{
    if (const char* caption = rigModes::findMode(rig_mode).caption)
        info_overlays.setModeCaption(std::string(caption) + (skinSwapOn() ? rigModes::kSkinOnSuffix : ""));
}

void RigRenderView::switchToDeformEditRender(bool on, const std::string& motorType)
{
    if (!render_anim_pose) return;
    // The editor works on the selected region: without one there is nothing to edit.
    if (on && tvk::engine_state::getSelectedRegions().empty()) return;
    // Both calls take the draw lock themselves and finish with it before the block below takes it
    // for the pose and the mode.
    if (on)
        createDeformEditRender(motorType);
    else
        removeDeformEditRender();
    runHoldingDrawLock([&] {
        // Leaving makes the posed mesh visible again but does not bring back the bone renders
        // hidden on entry. It ends in the regions mode whatever mode came before.
        render_anim_pose->visible = !on;
        if (on) showBoneRenders(false);
        rig_mode = on ? rigModes::kDeformEdit : rigModes::kRegions;
    });
    if (on) tvk::report() << "RigRenderView::switchToDeformEditRender() - Editing a " << motorType;
    emit animationControlsEnabled(!on);
    post(on ? MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH : MAIN_NOTIFY_RIG_MODE_SWITCH);
}

void RigRenderView::switchToPathEditRender(bool on)
{
    if (!render_anim_pose) return;
    // This only queues the bar, so the bar opens after the mode below has been set. Leaving has no
    // matching removal here.
    if (on) createPathEditRender();
    runHoldingDrawLock([&] {
        if (on) showBoneRenders(false);
        rig_mode = on ? rigModes::kPathEdit : rigModes::kPaths;
    });
    post(on ? MAIN_NOTIFY_RIG_PATH_MODE_SWITCH : MAIN_NOTIFY_RIG_MODE_SWITCH);
}

void RigRenderView::switchToWarpEditRender(bool on)
{
    if (!render_anim_pose) return;
    // The editing works on the selected warp: without one there is nothing to edit.
    if (on && !tvk::engine_state::getSelectedWarpMotor()) return;
    if (on) {
        // The one undo step of the whole pass: keys and bindings made while editing push none.
        runHoldingDrawLock(
            [] { tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true); });
        // Built after the undo push, so the saved state predates whatever the editing sets up.
        createWarpEditRender();
    } else {
        removeWarpEditRender();
    }
    runHoldingDrawLock([&] {
        if (on) removeAnimationAnalysisUI();
        rig_mode = on ? rigModes::kWarpEdit : rigModes::kWarps;
        // While a warp is edited its manager stops updating the warps.
        if (meshWarpMotorManager* warps = tvk::engine_state::getWarpMotorManager()) warps->setActive(!on);
    });
    // The jump is queued and runs from the event loop once this call has returned, with the mode
    // already switched.
    if (on) {
        // Edited from the range's first frame.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The time is stored first, since updateToTime is given the stored value read
                // back.
                tvk::engine_state::setCurrentTime(tvk::engine_state::getGlobalTimeRange().first);
                updateToTime(float(tvk::engine_state::getCurrentTime()));
                emit playbackSkipToStart();
            },
            Qt::QueuedConnection);
        post(MAIN_NOTIFY_RIG_WARP_MODE_SWITCH);
    } else {
        // The warp manager was inactive during the edit and is active again by now, so the
        // recompute asked for here can include the warps.
        setRecomputeCache(true);
        post(MAIN_NOTIFY_RIG_MODE_SWITCH);
    }
}


