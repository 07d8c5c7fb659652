/*
 * Turns requests for a recompute into background bakes of the global time range, and follows each
 * one from frame to frame. Requests set flags under a lock; serve(), called per drawn frame, takes
 * them, starts or restarts a bake through start(), and lets follow() report progress until end()
 * closes the stretch. Restarts within a stretch keep one bakeBegan and one bakeEnded call for the
 * host. Work that touches the rig on the drawing thread calls interrupt() first, which cancels the
 * bake and has the next serve() begin it again.
 */
#include "app/canvas/rig_bake_service.h"

#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/notification_center.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"

rigBakeService::rigBakeService(rigBakeHost& host) : host(host) {}

rigBakeService::~rigBakeService() = default;

void rigBakeService::requestFull(bool on)
{
    underRequestLock([&] { full_requested = on; });
}

void rigBakeService::requestBlocked(bool on)
{
    underRequestLock([&] { blocked_requested = on; });
}

bool rigBakeService::isRequested() const
{
    std::lock_guard<std::mutex> lock(request_lock);
    return full_requested || blocked_requested;
}

void rigBakeService::underRequestLock(const std::function<void()>& work)
{
    // Declared before the lock and so destroyed after it: notifications go out once the lock is
    // free, and a receiver may make a request without deadlock.
    tvk::NotificationDeferral deferral;
    std::lock_guard<std::mutex> lock(request_lock);
    work();
}

bool rigBakeService::serve()
{
    bool full = false, blocked = false;
    underRequestLock([&] {
        full = full_requested;
        blocked = blocked_requested;
        // Cleared in the same locked step that reads them, so a request arriving a moment later
        // waits for the next frame instead of being lost.
        full_requested = blocked_requested = false;
    });
    // Without a character there is nothing to bake; building one asks for its own bake.
    renderPoseMeshEntity* character = host.bakedCharacter();
    if (!character || character->getRenderCompositions().empty()) {
        single_frame_requested = false;
        return false;
    }
    // A restart alone passes full as false; start() still remembers a full pass from the stopped
    // bake.
    if (full || blocked || restart) start(*character, full);
    follow(*character);
    return true;
}

bool rigBakeService::takeSingleFrameRequest()
{
    const bool requested = single_frame_requested;
    single_frame_requested = false;
    return requested;
}

void rigBakeService::start(renderPoseMeshEntity& character, bool fullPass)
{
    if (running) {
        // Waits for the frame being baked; the new bake must not start under it.
        meshBoneUtil::cancelCacheBakes();
        // A full pass asked for once in a stretch survives restarts: a full bake restarted by a
        // blocked request gives true || false, so bakeEnded still reports it.
        running_full = running_full || fullPass;
    } else {
        host.bakeBegan();
        running_full = fullPass;
        // Whatever bake another caller left running must not write under the new one.
        meshBoneUtil::cancelCacheBakes();
    }
    restart = false;

    meshRenderBoneComposition& posed = *character.getRenderCompositions().front();
    const auto [first, last] = tvk::engine_state::getGlobalTimeRange();
    // A new progress object for each bake, so the counts and end flag of the cancelled one cannot
    // be taken for this one's.
    running = std::make_shared<meshBoneUtil::cacheBakeProgress>();
    meshBoneUtil::recomputeCaches(
        first, last, character.getBoneCacheManager(), character.getBonesMotorManager(),
        character.getDisplacementCacheManager(), character.getUVWarpCacheManager(),
        character.getOpacityCacheManager(), character.getDeformMotorManager(), character.getUVMotorManager(),
        character.getWarpMotorManager(), character.getOpacityMotorManager(),
        character.getForceFieldMotorManager(), tvk::engine_state::getControllerMotorManager().get(),
        posed.getRootBone(), posed.getBonesMap(), posed.getRegionsMap(), false, running);
}

void rigBakeService::follow(renderPoseMeshEntity& character)
{
    if (!running) return;
    const float fraction = running->fraction();
    // shown_progress starts a stretch at -1, so even a first fraction of 0 is reported.
    if (fraction != shown_progress) {
        shown_progress = fraction;
        host.bakeProgressed(fraction);
    }
    if (!running->ended) return;
    // Stopped for work on this thread: baked again from the start.
    if (restart) {
        // serve() has already dealt with an earlier restart, so the flag can be set here only by
        // an interrupt() made from within bakeProgressed.
        start(character, running_full);
        return;
    }
    end();
}

// The results are copied and the state is reset before the host is told, so that inside bakeEnded
// the service already counts as idle.
void rigBakeService::end()
{
    const bool full = running_full;
    const bool completed = running->completed;
    const int stored = running->framesStored;
    running.reset();
    running_full = false;
    restart = false;
    shown_progress = -1.0f;
    host.bakeEnded(full, completed, stored);
}

// The interrupt comes before anything touches the bones. It also marks the whole range for another
// bake, as the stopped one is incomplete.
void rigBakeService::bakeFrame(int32_t frame, meshBonesMotor* boneMotor, meshDeformMotor* deformMotor)
{
    interrupt();
    renderPoseMeshEntity* character = host.bakedCharacter();
    if (!character || character->getRenderCompositions().empty()) return;
    meshRenderBoneComposition& posed = *character->getRenderCompositions().front();
    meshBoneUtil::computeSingleFrameCaches(
        tvk::engine_state::getGlobalTimeRange().first, frame, character->getBoneCacheManager(),
        character->getBonesMotorManager(), character->getDisplacementCacheManager(),
        character->getUVWarpCacheManager(), character->getDeformMotorManager(), boneMotor,
        posed.getRootBone(), deformMotor, posed.getBonesMap(), posed.getRegionsMap());
}

bool rigBakeService::isWorking() const
{
    return running && !running->ended;
}

bool rigBakeService::isPending() const
{
    return running || restart || isRequested();
}

float rigBakeService::progress() const
{
    return running ? running->fraction() : 1.0f;
}

void rigBakeService::interrupt()
{
    // A bake that has already ended needs no second run: its results stand, and follow() closes
    // it.
    if (!running || running->ended) return;
    meshBoneUtil::cancelCacheBakes();
    restart = true;
}

void rigBakeService::endNow()
{
    // Going through end() also drops a pending restart, which would have needed the character.
    if (running) end();
}
