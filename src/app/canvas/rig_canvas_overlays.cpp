// The rig canvas's deform-motor editors (mode 101) and warp overlay (mode 107), and the
// operations that add and remove deform motors and warps.

#include "app/canvas/rig_render_view.h"

#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/components/deform_control_pts_render_component.h"
#include "render/components/deform_mean_value_render_component.h"
#include "render/components/deform_pbd_component.h"
#include "render/components/deform_points_edit_component.h"
#include "render/components/deform_xform_render_component.h"
#include "render/components/warp_render_component.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

namespace {

// The grid and poly editors' nodes at this share of their full size.
constexpr float kPointsEditorNodeSize = 0.3f;

// Each deform motor type's editor; the soft body's takes the plain texture as well.
deformRenderComponent* makeDeformEditor(const std::string& type, basicGame* game, textureObject* texture,
                                        textureObject* plain, meshRenderRegion* region)
{
    if (type == "meshDeformCageMotor") return new deformMeanValueRenderComponent(game, texture, region);
    if (type == "meshDeformXformMotor") return new deformXformRenderComponent(game, texture, region);
    if (type == "meshDeformGridMotor" || type == "meshDeformPolyMotor") {
        deformPointsEditComponent* editor = type == "meshDeformGridMotor"
                                                ? static_cast<deformPointsEditComponent*>(
                                                      new deformGridRenderComponent(game, texture, region))
                                                : new deformPolyRenderComponent(game, texture, region);
        editor->setNodeSizeFactor(kPointsEditorNodeSize);
        return editor;
    }
    if (type == "meshDeformControlPtsMotor") return new deformControlPtsRenderComponent(game, texture, region);
    if (type == "meshDeformPhysicsMotor") return new deformPBDComponent(game, texture, plain, region);
    return nullptr;
}

// The middle of the region's rest points' bounds.
b2Vec2 regionCentre(const meshRenderRegion& region)
{
    const float* points = region.getRestPts();
    b2Vec2 low(points[0], points[1]), high = low;
    for (int32_t i = 1; i < region.getNumPts(); ++i) {
        low = b2Min(low, b2Vec2(points[3 * i], points[3 * i + 1]));
        high = b2Max(high, b2Vec2(points[3 * i], points[3 * i + 1]));
    }
    return 0.5f * (low + high);
}

} // namespace

// ---- Deform editors ----

void RigRenderView::createDeformEditRender(const std::string& motorType)
{
    std::vector<meshRenderRegion*>& regions = tvk::engine_state::getSelectedRegions();
    if (regions.empty() || !regions.front()) return;
    meshRenderRegion* region = regions.front();
    bool madePanel = false;
    runHoldingDrawLock([&] {
        // At most one editor: an earlier one would stay in the scene, unowned.
        dropDeformEditRender();
        const dataExchangeWorker* descriptor = dataExchangeWorker::findWorker(dataExchangeWorker::getRegistry(), motorType);
        should_compute_deform_motor_mode = true;
        if (descriptor) {
            const auto& settings = descriptor->getAttributes();
            const auto compute = settings.find("MOTOR_EDIT_COMPUTE");
            should_compute_deform_motor_mode = compute == settings.end() || compute->second != "NO";
        }
        textureObject* texture = atlas_texture && region->getUseUvWarp() ? atlas_texture.get() : getPackageTexture();
        deform_edit_render = makeDeformEditor(motorType, basic_game.get(), texture, plain_texture, region);
        if (!deform_edit_render) return;
        basic_game->addToUi(deform_edit_render);
        deform_edit_render->currentFrame = float(tvk::engine_state::getCurrentTime());
        previewDeformMotor();
        setCameraPos(regionCentre(*region));
        madePanel = true;
    });
    if (!madePanel) return;
    // The panel is made after the lock, never inside a drawn frame.
    const auto addPanel = [this, motorType] {
        if (host) host->openDeformEditPanel(*this, motorType);
    };
    if (isInsideDrawnFrame())
        QMetaObject::invokeMethod(this, addPanel, Qt::QueuedConnection);
    else
        addPanel();
}

void RigRenderView::removeDeformEditRender()
{
    runHoldingDrawLock([this] { dropDeformEditRender(); });
}

void RigRenderView::dropDeformEditRender()
{
    if (!deform_edit_render) return;
    deform_edit_render->markedForRemoval = true;
    deform_edit_render = nullptr;
}

void RigRenderView::updateDeformEditRender()
{
    if (deform_edit_render) deform_edit_render->currentFrame = float(tvk::engine_state::getCurrentTime());
}

void RigRenderView::previewDeformMotor(int32_t onlyFrame)
{
    // The motor runs here, on the bones and region a bake poses: while a bake runs (queued or
    // baking, not yet stopped) its end previews again instead.
    if (!deform_edit_render || bake.isWorkingToItsEnd()) return;
    const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
    if (onlyFrame >= 0)
        AppSideUtil::previewDeformMotorFrame(deform_edit_render, start, onlyFrame);
    else
        AppSideUtil::previewDeformMotorRange(deform_edit_render, start, end);
}

void RigRenderView::deformGesture(gesturePhase phase, const b2Vec2& point, uint32_t modifiers)
{
    if (!deform_edit_render) return;
    // The editor picks from its motor and keys it, which a running bake reads on its own
    // thread: the bake is stopped first and bakes again in the next frame.
    bake.interrupt();
    deform_edit_render->onMouse(phase, modifiers & rigCanvasInput::kShiftKeyMask,
                                modifiers & rigCanvasInput::kCommandKeyMask, point.x, point.y);
    if (phase == gesturePhase::drag && deform_edit_render->liveRecompute &&
        deform_edit_render->wantsLiveRecompute())
        setRunSingleNonHistoryCompute(true);
    if (phase == gesturePhase::release && should_compute_deform_motor_mode) setRunBlockRecomputeCache(true);
}

void RigRenderView::deformHover(hoverPhase phase, const b2Vec2& viewPoint)
{
    if (!init_ready || rig_mode != rigModes::kDeformEdit) return;
    withDrawLock([&] {
        if (!deform_edit_render) return;
        const b2Vec2 world = getWorldPosFromScreen(viewPoint);
        deform_edit_render->onMouseTrack(phase, world.x, world.y);
    });
}

void RigRenderView::removeDeformMotor(meshDeformMotor* motor)
{
    if (!motor) return;
    runHoldingDrawLock([&] {
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        meshDeformMotorManager* motors = tvk::engine_state::getGlobalDeformMotorManager();
        // A motor the clip does not hold is not ours to delete.
        if (!motors || std::find(motors->getMotors().begin(), motors->getMotors().end(), motor) ==
                           motors->getMotors().end())
            return;
        if (meshRenderRegion* region = motor->getRegion()) {
            region->setUseLocalDisplacements(false);
            region->setUsePostDisplacements(false);
        }
        motors->removeMotor(motor);
        // The undo state holds the motor; nothing else does now.
        delete motor;
        setRecomputeCache(true);
        post(MAIN_NOTIFY_REGION_NEW_CHANGE);
        post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS);
    });
}

// ---- Warps ----

void RigRenderView::addWarp()
{
    runHoldingDrawLock([] {
        meshWarpMotorManager* warps = tvk::engine_state::getWarpMotorManager();
        if (!warps) return;
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        meshBoneUtil::installWarpMotor(float(tvk::engine_state::getCurrentTime()), warps, "meshSphereWarpMotor");
    });
}

void RigRenderView::removeWarp(meshWarpMotor* motor)
{
    runHoldingDrawLock([&] {
        tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_ANIMATION, true, true);
        // The overlay must not outlive the warp it draws.
        if (warp_render && motor && motor == tvk::engine_state::getSelectedWarpMotor()) dropWarpRender();
        if (meshWarpMotorManager* warps = tvk::engine_state::getWarpMotorManager(); warps && motor) {
            const std::vector<meshWarpMotor*>& list = warps->getMotors();
            if (std::find(list.begin(), list.end(), motor) != list.end()) {
                warps->removeMotor(motor);
                delete motor;
            }
        }
        tvk::engine_state::setSelectedWarpMotor(nullptr);
        setRecomputeCache(true);
    });
}

void RigRenderView::addWarpRender()
{
    runHoldingDrawLock([this] {
        meshWarpMotor* motor = tvk::engine_state::getSelectedWarpMotor();
        if (!motor) return;
        dropWarpRender();
        warp_render = new warpRenderComponent(basic_game.get(), motor);
        basic_game->addToUi(warp_render);
        warp_render->setShown(true);
        addWarpEditModule();
    });
}

void RigRenderView::removeWarpRender()
{
    runHoldingDrawLock([this] { dropWarpRender(); });
}

void RigRenderView::dropWarpRender()
{
    dropWarpEditModule();
    if (!warp_render) return;
    warp_render->markedForRemoval = true;
    basic_game->removeMarkedProcessObjects();
    warp_render = nullptr;
}
