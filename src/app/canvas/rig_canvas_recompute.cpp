// The rig canvas's side of its bakes (rig_bake_service.h): the requests, what a bake's start
// and end change on the canvas; playback, and the steps that pose the character at a time.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/sound_motor_manager.h"
#include "platform/notification_names.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"
#include "state/invalid_motor_marks.h"

#include <QMetaObject>

#include <cmath>

namespace {

// Flap and transform deformers can turn triangles over; their regions must show both faces.
bool mayMirrorTriangles(meshDeformMotorManager* deformMotors)
{
    if (!deformMotors) return false;
    for (meshDeformMotor* motor : deformMotors->getMotors())
        if (motor->getTypeName() == "meshDeformFlapMotor" || motor->getTypeName() == "meshDeformXformMotor")
            return true;
    return false;
}

// The status bar's line for a full bake that has ended, completed or stopped early.
QString fullBakeSummary(bool completed, int framesStored)
{
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    const QString clip = QString::fromStdString(tvk::engine_state::getActiveClipName());
    QString message = completed ? QString("Baked frames %1 to %2 of \"%3\"").arg(start).arg(end).arg(clip)
                                : QString("Bake of \"%1\" stopped after %2 of %3 frames")
                                      .arg(clip)
                                      .arg(framesStored)
                                      .arg(end - start + 1);
    if (const size_t invalid = AppSideUtil::getInvalidMotorNames().size(); invalid > 0)
        message += QString("; %1 bone motor%2 lost %3 bones (Animate > Motors/Swaps/Effects > Fix Invalid Bone Motors)")
                       .arg(invalid)
                       .arg(invalid == 1 ? "" : "s")
                       .arg(invalid == 1 ? "its" : "their");
    return message + ".";
}

} // namespace

void RigRenderView::setRecomputeCache(bool on)
{
    bake.requestFull(on);
    if (on) requestFrame();
}

void RigRenderView::bakeAfter(const QString& done)
{
    bake_cause = done;
    setRecomputeCache(true);
}

void RigRenderView::setRunBlockRecomputeCache(bool on)
{
    bake.requestBlocked(on);
    if (on) requestFrame();
}

void RigRenderView::setRunSingleNonHistoryCompute(bool on)
{
    bake.requestSingleFrame(on);
    if (on) requestFrame();
}

bool RigRenderView::getRecomputeCache()
{
    return bake.isRequested();
}

void RigRenderView::runUnderRecomputeCacheLock(const std::function<void()>& work)
{
    bake.underRequestLock(work);
}

void RigRenderView::processRecomputeCache()
{
    if (!bake.serve()) return;
    if (bake.takeSingleFrameRequest()) processSingleFrameCompute();

    processCullBackface();
    // Framed once the bake has posed it at the current frame.
    if (center_on_pose && !bake.isRunning()) {
        centerCameraOnPose();
        center_on_pose = false;
    }
    if (exec_transform_record) {
        exec_transform_record = false;
        endTransformRecord(record_transform_speed);
    }
}

void RigRenderView::bakeBegan()
{
    post(MAIN_NOTIFY_ANIM_START_PLAYING);
    QMetaObject::invokeMethod(
        this, [this] { emit progressIndicatorShown(true); }, Qt::QueuedConnection);
}

void RigRenderView::bakeProgressed(float fraction)
{
    QMetaObject::invokeMethod(
        this, [this, fraction] { emit progressValueChanged(fraction); }, Qt::QueuedConnection);
}

void RigRenderView::bakeEnded(bool fullPass, bool completed, int framesStored)
{
    if (render_anim_pose) {
        updateToTime(float(tvk::engine_state::getCurrentTime()));
        render_anim_pose->update(render_manager.get());
        previewDeformMotor();
        if (fullPass) {
            render_anim_pose->refreshLayerState();
            AppSideUtil::refreshInvalidMotorBones();
            // The motor handles are placed again on the new pose.
            motor_selection_change = true;
            if (soundMotorManager* sounds = tvk::engine_state::getSoundMotorManager())
                sounds->resetForPlayback(float(tvk::engine_state::getGlobalTimeRange().first));
        }
    }
    // The window's status bar shows it when the progress indicator goes; the bake that frames a
    // newly built character was not the user's and leaves the status bar alone.
    QString summary = fullPass && !center_on_pose ? fullBakeSummary(completed, framesStored) : QString();
    // What the user did comes first; the bake follows from it.
    if (!bake_cause.isEmpty()) {
        summary = summary.isEmpty() ? bake_cause : bake_cause + " " + summary;
        bake_cause.clear();
    }
    setProperty("bakeSummary", summary);
    QMetaObject::invokeMethod(
        this, [this] { emit progressIndicatorShown(false); }, Qt::QueuedConnection);
    post(MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE);
    post(MAIN_NOTIFY_ANIM_END_PLAYING);
    // The editors kept their handles while the bake held the motors, and the preview just made
    // shows from the next frame.
    requestFrame();
}

void RigRenderView::processSingleFrameCompute()
{
    meshBonesMotor* boneMotor = nullptr;
    meshDeformMotor* deformMotor = nullptr;
    if (rig_mode == rigModes::kBones || rig_mode == rigModes::kBoneRecord) {
        boneMotor = selected_motor;
    } else if (rig_mode == rigModes::kDeformEdit) {
        deformMotor = tvk::engine_state::getSelectedRegionDeformMotor();
        if (deformMotor) boneMotor = selected_motor;
    }
    if (!boneMotor && !deformMotor) return;

    bake.bakeFrame(tvk::engine_state::getCurrentTime(), boneMotor, deformMotor);
    render_anim_pose->update(render_manager.get());
    previewDeformMotor(tvk::engine_state::getCurrentTime());
}

void RigRenderView::processCullBackface()
{
    if (!render_anim_pose) return;
    cull_back_faces = !mayMirrorTriangles(render_anim_pose->getDeformMotorManager());
    render_anim_pose->setCullFaces(cull_back_faces);
}

void RigRenderView::updatePlayback()
{
    playback.advance(tvk::engine_state::getPlaybackSpeed());
}

std::pair<int32_t, int32_t> RigRenderView::playbackRange() const
{
    return tvk::engine_state::getGlobalTimeRange();
}

int32_t RigRenderView::playbackFrame() const
{
    return tvk::engine_state::getCurrentTime();
}

void RigRenderView::playbackMoveTo(int32_t frame)
{
    // Clamped into the range.
    tvk::engine_state::setCurrentTime(frame);
    updateToTime(float(tvk::engine_state::getCurrentTime()));
    updateSoundPlayback();
    post(MAIN_NOTIFY_FRAME_CHANGE);
}

void RigRenderView::updateToTime(float frame)
{
    // The render time only: posing happens in the character's update, once its caches are
    // whole, so that no bake is posing the same bones meanwhile.
    if (render_anim_pose) render_anim_pose->setRenderTime(frame);
}

void RigRenderView::updateSoundPlayback()
{
    soundMotorManager* sounds = tvk::engine_state::getSoundMotorManager();
    if (!sounds) return;
    sounds->setTime(float(tvk::engine_state::getCurrentTime()));
    sounds->runStep();
}

void RigRenderView::safeUpdateRenderPose()
{
    runHoldingDrawLock([this] {
        if (!render_anim_pose) return;
        render_anim_pose->update(render_manager.get());
        render_anim_pose->refreshLayerState();
    });
}

void RigRenderView::setShouldPlayback(bool on)
{
    runHoldingDrawLock([&] {
        playback.setPlaying(on);
        if (rig_mode == rigModes::kBones &&
            !tvk::engine_state::isItemVisible("main_animation", "show_playback_bones")) {
            if (on)
                showBoneRenders(false);
            else
                setRefreshVisible(true);
        }
        guide_lines_visible = !on;
    });
    // A canvas at rest draws nothing until asked; playing (or stopping) must be drawn.
    requestFrame();
}
