// The rig canvas's recompute requests, the bake they start and its end, playback, and the
// steps that pose the character at a time.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/sound_motor_manager.h"
#include "platform/notification_names.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "state/drovane_utilities.h"
#include "state/invalid_motor_marks.h"
#include "widgets/shortcut_tips.h"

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
    const auto [start, end] = DrovaneUtilities::getGlobalTimeRange();
    const QString clip = QString::fromStdString(DrovaneUtilities::getActiveClipName());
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
    runUnderRecomputeCacheLock([&] { recompute_cache = on; });
}

void RigRenderView::setRunBlockRecomputeCache(bool on)
{
    runUnderRecomputeCacheLock([&] { run_blocked_recompute_cache = on; });
}

void RigRenderView::setRunSingleNonHistoryCompute(bool on)
{
    run_single_non_history_compute = on;
}

bool RigRenderView::getRecomputeCache()
{
    bool requested = false;
    runUnderRecomputeCacheLock([&] { requested = recompute_cache || run_blocked_recompute_cache; });
    return requested;
}

float RigRenderView::getRecomputeProgress() const
{
    return running_bake ? running_bake->fraction() : 1.0f;
}

void RigRenderView::processRecomputeCache()
{
    bool full = false, blocked = false;
    runUnderRecomputeCacheLock([&] {
        full = recompute_cache;
        blocked = run_blocked_recompute_cache;
        recompute_cache = run_blocked_recompute_cache = false;
    });
    // Without a character there is nothing to bake; building one asks for its own bake.
    if (!render_anim_pose || render_anim_pose->getRenderCompositions().empty()) {
        run_single_non_history_compute = false;
        return;
    }
    if (full || blocked || restart_bake) startBake(full);
    serveBake();
    if (run_single_non_history_compute) processSingleFrameCompute();

    processCullBackface();
    // Framed once the bake has posed it at the current frame.
    if (center_on_pose && !running_bake) {
        centerCameraOnPose();
        center_on_pose = false;
    }
    if (exec_transform_record) {
        exec_transform_record = false;
        endTransformRecord(record_transform_speed);
    }
}

void RigRenderView::startBake(bool fullPass)
{
    // One busy stretch, one start and one end: a request while a bake runs restarts it.
    if (running_bake) {
        // Waits for the frame being baked; the new bake must not start under it.
        meshBoneUtil::cancelCacheBakes();
        running_bake_full = running_bake_full || fullPass;
    } else {
        post(MAIN_NOTIFY_ANIM_START_PLAYING);
        makeProgressIndicatorVisible();
        running_bake_full = fullPass;
        // Whatever bake another caller left running must not write under the new one.
        meshBoneUtil::cancelCacheBakes();
    }
    restart_bake = false;
    bone_renders_frozen = true;

    using namespace DrovaneUtilities;
    renderPoseMeshEntity& entity = *render_anim_pose;
    meshRenderBoneComposition& posed = *entity.getRenderCompositions().front();
    const auto [start, end] = getGlobalTimeRange();
    running_bake = std::make_shared<meshBoneUtil::cacheBakeProgress>();
    meshBoneUtil::recomputeCaches(
        start, end, entity.getBoneCacheManager(), entity.getBonesMotorManager(), entity.getDisplacementCacheManager(),
        entity.getUVWarpCacheManager(), entity.getOpacityCacheManager(), entity.getDeformMotorManager(),
        entity.getUVMotorManager(), entity.getWarpMotorManager(), entity.getOpacityMotorManager(),
        entity.getForceFieldMotorManager(), getControllerMotorManager().get(), posed.getRootBone(),
        posed.getBonesMap(), posed.getRegionsMap(), false, running_bake);
}

void RigRenderView::serveBake()
{
    if (!running_bake) return;
    const float progress = running_bake->fraction();
    if (progress != shown_progress) {
        shown_progress = progress;
        QMetaObject::invokeMethod(
            this, [this, progress] { emit progressValueChanged(progress); }, Qt::QueuedConnection);
    }
    if (!running_bake->ended) return;
    // Stopped for work on this thread: baked again from the start.
    if (restart_bake) {
        startBake(running_bake_full);
        return;
    }
    endBake();
}

void RigRenderView::endBake()
{
    const bool full = running_bake_full;
    const bool completed = running_bake->completed;
    const int stored = running_bake->framesStored;
    running_bake.reset();
    running_bake_full = false;
    restart_bake = false;
    shown_progress = -1.0f;
    bone_renders_frozen = false;
    if (render_anim_pose) {
        updateToTime(float(DrovaneUtilities::getCurrentTime()));
        render_anim_pose->update(render_manager.get());
        previewDeformMotor();
        if (full) {
            render_anim_pose->refreshLayerState();
            AppSideUtil::refreshInvalidMotorBones();
            // The motor handles are placed again on the new pose.
            motor_selection_change = true;
            if (soundMotorManager* sounds = DrovaneUtilities::getSoundMotorManager())
                sounds->resetForPlayback(float(DrovaneUtilities::getGlobalTimeRange().first));
        }
    }
    // The window's status bar shows it when the progress indicator goes; the bake that frames a
    // newly built character was not the user's and leaves the status bar alone.
    setProperty("bakeSummary", full && !center_on_pose ? fullBakeSummary(completed, stored) : QString());
    makeProgressIndicatorHidden();
    post(MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE);
    post(MAIN_NOTIFY_ANIM_END_PLAYING);
}

void RigRenderView::interruptBake()
{
    if (!running_bake || running_bake->ended) return;
    meshBoneUtil::cancelCacheBakes();
    restart_bake = true;
}

void RigRenderView::processSingleFrameCompute()
{
    run_single_non_history_compute = false;
    meshBonesMotor* boneMotor = nullptr;
    meshDeformMotor* deformMotor = nullptr;
    if (rig_mode == rigModes::kBones || rig_mode == rigModes::kBoneRecord) {
        boneMotor = selected_motor;
    } else if (rig_mode == rigModes::kDeformEdit) {
        deformMotor = DrovaneUtilities::getSelectedRegionDeformMotor();
        if (deformMotor) boneMotor = selected_motor;
    }
    if (!boneMotor && !deformMotor) return;

    bakeSingleFrame(DrovaneUtilities::getCurrentTime(), boneMotor, deformMotor);
    render_anim_pose->update(render_manager.get());
    previewDeformMotor(DrovaneUtilities::getCurrentTime());
}

void RigRenderView::processCullBackface()
{
    if (!render_anim_pose) return;
    cull_back_faces = !mayMirrorTriangles(render_anim_pose->getDeformMotorManager());
    render_anim_pose->setCullFaces(cull_back_faces);
}

void RigRenderView::updatePlayback()
{
    if (!playback.advance() && rig_mode == rigModes::kBones)
        AppSideUtil::drawShortcutTips(nvg_context, float(width()), float(height()));
}

std::pair<int32_t, int32_t> RigRenderView::playbackRange() const
{
    return DrovaneUtilities::getGlobalTimeRange();
}

int32_t RigRenderView::playbackFrame() const
{
    return DrovaneUtilities::getCurrentTime();
}

void RigRenderView::playbackMoveTo(int32_t frame)
{
    // Clamped into the range.
    DrovaneUtilities::setCurrentTime(frame);
    updateToTime(float(DrovaneUtilities::getCurrentTime()));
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
    soundMotorManager* sounds = DrovaneUtilities::getSoundMotorManager();
    if (!sounds) return;
    sounds->setTime(float(DrovaneUtilities::getCurrentTime()));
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
            !DrovaneUtilities::isItemVisible("main_animation", "show_playback_bones")) {
            if (on)
                showBoneRenders(false);
            else
                setRefreshVisible(true);
        }
        guide_lines_visible = !on;
    });
}

void RigRenderView::makeProgressIndicatorVisible()
{
    QMetaObject::invokeMethod(
        this, [this] { emit progressIndicatorShown(true); }, Qt::QueuedConnection);
}

void RigRenderView::makeProgressIndicatorHidden()
{
    QMetaObject::invokeMethod(
        this, [this] { emit progressIndicatorShown(false); }, Qt::QueuedConnection);
}
