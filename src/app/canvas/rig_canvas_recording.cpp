// The rig canvas's two recordings: a handle drag recorded in mode 110 and replayed as keys,
// and clip frames rendered off screen, one per drawn frame, for the export windows.

#include "app/canvas/rig_render_view.h"

#include "app/shell/app_access.h"
#include "app/shell/main_window_controller.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "render/gl_host.h"
#include "render/render_manager.h"
#include "render/render_offscreen_object.h"
#include "render/render_pose_mesh_entity.h"
#include "scene/body_manager.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRecordSupersampling = 4;

// The main window's menus and editing controls, locked while a drag is recorded; after the
// current frame or event.
void lockWindowForRecording(QObject* context, bool locked)
{
    QMetaObject::invokeMethod(
        context,
        [locked] {
            MainWindowController* window = getMainWindowController();
            if (!window) return;
            window->setAllowMenus(!locked);
            if (locked)
                window->startPlayBackWorker();
            else
                window->endPlayBackWorker();
        },
        Qt::QueuedConnection);
}

} // namespace

// ---- Motor transform recording ----

bool RigRenderView::canTransformRecord() const
{
    meshBonesMotor* motor = DrovaneUtilities::getSelectedBoneMotor();
    return dynamic_cast<meshFKMotor*>(motor) || dynamic_cast<meshIKMotor*>(motor);
}

void RigRenderView::startTransformRecord()
{
    if (!render_anim_pose) return;
    lockWindowForRecording(this, true);
    DrovaneUtilities::pushUndoState(DrovaneUtilities::UNDO_ANIMATION, true, true);
    setRigMode(rigModes::kBoneRecord);
    record_mouse_pos.clear();
}

void RigRenderView::processTransformRecord(const b2Vec2& point)
{
    if (!selected_motor || select_motor_transform_submode == 0) return;
    processTransformSubmodePosAndTime(point, float(DrovaneUtilities::getCurrentTime()));
    setRunSingleNonHistoryCompute(true);
    record_mouse_pos.push_back(point);
}

void RigRenderView::endTransformRecord(float speed)
{
    lockWindowForRecording(this, false);
    const auto [start, end] = DrovaneUtilities::getGlobalTimeRange();
    const std::vector<int32_t> frames =
        AppSideUtil::transformReplayFrames(DrovaneUtilities::getCurrentTime(), record_mouse_pos.size(), speed, end);
    if (selected_motor && render_anim_pose) {
        meshDeformMotor* deformMotor = DrovaneUtilities::getSelectedRegionDeformMotor();
        for (size_t i = 0; i < frames.size(); ++i) {
            processTransformSubmodePosAndTime(record_mouse_pos[i], float(frames[i]));
            bakeSingleFrame(frames[i], selected_motor, deformMotor);
        }
    }
    select_motor_transform_submode = 0;
    setFrameInfoMessage(rigModes::findMode(rigModes::kBones).caption);
    rig_mode = rigModes::kBones;
    setRunBlockRecomputeCache(true);
    hidePickerComponents();
}

void RigRenderView::bakeSingleFrame(int32_t frame, meshBonesMotor* boneMotor, meshDeformMotor* deformMotor)
{
    // The single frame poses the rig's bones here: no bake may run meanwhile.
    interruptBake();
    renderPoseMeshEntity& entity = *render_anim_pose;
    meshRenderBoneComposition& posed = *entity.getRenderCompositions().front();
    meshBoneUtil::computeSingleFrameCaches(DrovaneUtilities::getGlobalTimeRange().first, frame,
                                           entity.getBoneCacheManager(), entity.getBonesMotorManager(),
                                           entity.getDisplacementCacheManager(), entity.getUVWarpCacheManager(),
                                           entity.getDeformMotorManager(), boneMotor, posed.getRootBone(),
                                           deformMotor, posed.getBonesMap(), posed.getRegionsMap());
}

// ---- Frame recording ----

void RigRenderView::startRecord(int32_t size, int32_t startFrame, int32_t endFrame, float frameStep, bool focus,
                                bool mirror, bool fixedBox)
{
    runHoldingDrawLock([&] {
        const glContextScope glContext(*this);
        freeRecordBitmaps();
        record_error.clear();
        should_record = true;
        record_start_time = startFrame;
        record_end_time = endFrame;
        record_time = float(startFrame);
        // A step that never advances would record forever.
        record_time_delta = frameStep > 0.0f ? frameStep : 1.0f;
        record_with_focus = focus;
        should_mirror_y_record = mirror;
        record_fixed_box = fixedBox;
        record_size = size;
        record_width = record_height = 0;
        offscreen_render.reset();

        showBoneRenders(false);
        showAllRegions();
        showFrameInfoRender(false);
        showDirectUIControls(false);
        guide_lines_visible = false;

        // The bounds come from whole caches: with a bake running or asked for, the first frame
        // after it sets the recording up.
        record_setup_pending = true;
        if (!running_bake && !getRecomputeCache() && !restart_bake) setUpRecord();
    });
}

void RigRenderView::setUpRecord()
{
    record_setup_pending = false;
    record_box_low = record_box_high = b2Vec2(0.0f, 0.0f);
    if (render_anim_pose && render_anim_pose->getBoneCacheManager()->isAllReady()) {
        // The character posed at every recorded frame; its own frame back after.
        const float shown = render_anim_pose->getRenderTime();
        bool first = true;
        for (int32_t frame = record_start_time; frame <= record_end_time; ++frame) {
            render_anim_pose->setRenderTime(float(frame));
            render_anim_pose->updatePose();
            const auto [low, high] = render_anim_pose->getPointsBounds();
            if (first) {
                record_box_low = b2Vec2(low.x, low.y);
                record_box_high = b2Vec2(high.x, high.y);
                first = false;
            } else {
                record_box_low = b2Min(record_box_low, b2Vec2(low.x, low.y));
                record_box_high = b2Max(record_box_high, b2Vec2(high.x, high.y));
            }
        }
        render_anim_pose->setRenderTime(shown);
        render_anim_pose->updatePose();
    }
    if (record_fixed_box) AppSideUtil::squareRecordBox(record_box_low, record_box_high);

    float contentWidth = float(width()), contentHeight = float(height());
    if (record_with_focus) {
        contentWidth = record_box_high.x - record_box_low.x;
        contentHeight = record_box_high.y - record_box_low.y;
    }
    const AppSideUtil::recordSize size = AppSideUtil::computeRecordSize(record_size, contentWidth, contentHeight);
    record_width = std::max(size.width, 1);
    record_height = std::max(size.height, 1);
    offscreen_render =
        std::make_unique<renderOffScreenObject>(record_width, record_height, true, kRecordSupersampling);
}

void RigRenderView::updateRecord()
{
    if (!should_record) {
        if (offscreen_render || record_setup_pending) processStopRecord();
        return;
    }
    // Frames are taken from whole caches only.
    if (running_bake || restart_bake || getRecomputeCache() || !render_anim_pose) return;
    if (record_setup_pending) setUpRecord();
    if (!offscreen_render || !offscreen_render->isReady()) {
        record_error = "Could not make the off-screen buffer for the recorded frames";
        tvk::report() << "RigRenderView::updateRecord() - " << record_error;
        emit recordFailed(QString::fromStdString(record_error));
        stopRecord();
        return;
    }

    renderManager& manager = *render_manager;
    float viewport[4], view[4], limits[4];
    std::memcpy(viewport, manager.viewportRect, sizeof viewport);
    std::memcpy(view, manager.cameraView, sizeof view);
    std::memcpy(limits, manager.defaultView, sizeof limits);

    updateToTime(record_time);
    render_anim_pose->update(render_manager.get());

    const int32_t bufferWidth = offscreen_render->getWidth(), bufferHeight = offscreen_render->getHeight();
    const glm::vec4 clear = DrovaneUtilities::getGLClearColor();
    tvk::gl::bindTargetFramebuffer(offscreen_render->getFrameBuffer());
    tvk::gl::setViewport(0, 0, bufferWidth, bufferHeight);
    tvk::gl::clearColorAndDepth(clear.r, clear.g, clear.b, 1.0f);
    tvk::gl::bindHostFramebuffer();

    const float box[4] = {record_box_low.x, record_box_low.y, record_box_high.x, record_box_high.y};
    const float frame[4] = {0.0f, 0.0f, float(bufferWidth), float(bufferHeight)};
    std::memcpy(manager.viewportRect, frame, sizeof frame);
    if (record_with_focus) {
        std::memcpy(manager.cameraView, box, sizeof box);
        std::memcpy(manager.defaultView, box, sizeof box);
    }
    const b2Vec2 offset = manager.viewportOffset;
    manager.setViewportOffset(b2Vec2(0.0f, 0.0f));
    manager.drawFrame(body_manager.get(), offscreen_render->getFrameBuffer());
    const std::vector<uint8_t>& pixels = offscreen_render->readPixels(false);
    const bool written =
        addRecordBitmap(pixels.data(), offscreen_render->getOutputWidth(), offscreen_render->getOutputHeight());

    manager.setViewportOffset(offset);
    std::memcpy(manager.viewportRect, viewport, sizeof viewport);
    std::memcpy(manager.cameraView, view, sizeof view);
    std::memcpy(manager.defaultView, limits, sizeof limits);
    manager.applyViewport();
    if (!written) return;

    record_time += record_time_delta;
    if (record_time > float(record_end_time)) {
        post(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED);
        stopRecord();
    }
}

bool RigRenderView::addRecordBitmap(const uint8_t* rgba, int32_t width, int32_t height)
{
    const std::vector<uint8_t> upright = AppSideUtil::orientRecordedPixels(rgba, width, height, should_mirror_y_record);
    if (record_bitmaps.add(upright.data(), width, height, record_error)) return true;
    tvk::report() << "RigRenderView::addRecordBitmap() - " << record_error;
    emit recordFailed(QString::fromStdString(record_error));
    stopRecord();
    return false;
}

void RigRenderView::processStopRecord()
{
    offscreen_render.reset();
    record_setup_pending = false;
    showFrameInfoRender(true);
    updateToTime(float(DrovaneUtilities::getCurrentTime()));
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
