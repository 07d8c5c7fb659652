/*
 * Runs the editor's motion operations on the live clip: it collects managers, caches and the time
 * range from the engine state and hands them to the meshBoneUtil algorithms. The editing functions
 * run their checks first, bake where the algorithm reads baked motion, and push the undo snapshot
 * before the edit, so that a refused call leaves no empty undo step behind. The baking half has
 * two routes into computeAnimationCaches: one for a posed character that already exists, and one
 * that builds a short-lived character around the shared motor managers. The second route borrows
 * shared state, so it has to put links and the capture root back before it returns.
 */
#include "state/motion_tools.h"

#include <algorithm>

#include "foundation/vector_util.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone_cage.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/forward_bone_motors.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interp_utilities.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/loop_tools.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/assertion.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/motor_region_links.h"
#include "state/pose_cache_bakes.h"
#include "state/posed_character_mesh.h"

namespace tvk::engine_state {

namespace {

// Null for a null entity as well as for one without a rig, so a caller that gets a rig back may
// dereference the entity without testing it again.
meshRenderBoneComposition* posedRig(posedCharacterMesh* entity)
{
    if (!entity || entity->getRenderCompositions().empty()) return nullptr;
    return entity->getRenderCompositions().front();
}

// Belongs after a tool's last check and before its first write: earlier, a refusal would leave a
// step that undoes nothing; later, the snapshot would already hold part of the edit.
void pushAnimationUndo()
{
    pushUndoState(UNDO_ANIMATION, true, true);
}

} // namespace

// The manager comes from the engine state and the rig and cache from the posed character, so one
// can be set while the others are null. Callers test just the fields they need. The pointers are
// borrowed, which is why each tool asks for a new target instead of keeping one.
meshBoneUtil::fkConversionTarget getLiveConversionTarget()
{
    TVK_ASSERT_MAIN_THREAD();
    meshBoneUtil::fkConversionTarget clip;
    posedCharacterMesh* entity = getRenderPoseEntity();
    clip.manager = getGlobalBonesMotorManager();
    clip.posed = posedRig(entity);
    clip.cache = entity ? entity->getBoneCacheManager() : nullptr;
    std::tie(clip.startFrame, clip.endFrame) = getGlobalTimeRange();
    return clip;
}

// A cache that already covers the range returns true at once, without cancelling or baking
// anything.
bool bakeLiveCachesIfNeeded()
{
    TVK_ASSERT_MAIN_THREAD();
    posedCharacterMesh* entity = getRenderPoseEntity();
    meshRenderBoneComposition* posed = posedRig(entity);
    if (!posed) return false;
    const auto [start, end] = getGlobalTimeRange();
    if (meshBoneUtil::isCacheBakedOver(*entity->getBoneCacheManager(), start, end)) return true;
    // A bake the canvas left running would write under this one.
    meshBoneUtil::cancelCacheBakes();
    AppSideUtil::bakeCachesForPoseEntity(start, end, *entity);
    // The bake itself returns nothing and can leave early, so the cache is asked again and its
    // answer is the result.
    return meshBoneUtil::isCacheBakedOver(*entity->getBoneCacheManager(), start, end);
}

bool convertMotorToFK(meshBonesMotor* motor, bool useFreeFK, float detail)
{
    TVK_ASSERT_MAIN_THREAD();
    const meshBoneUtil::fkConversionTarget clip = getLiveConversionTarget();
    // The bake stands last in this chain because it is the costly test: a null motor, or one
    // belonging to another clip, is turned away before any frame is computed.
    if (!motor || !clip.manager || !clip.manager->containsMotor(motor) || !bakeLiveCachesIfNeeded()) return false;
    pushAnimationUndo();
    const bool done = meshBoneUtil::convertMotorToFK(clip, motor, nullptr, useFreeFK, detail);
    tvk::ui_bridge::setRigViewRecomputeCache();
    return done;
}

bool convertAllMotorsToFK(bool useFreeFK, float detail)
{
    TVK_ASSERT_MAIN_THREAD();
    const meshBoneUtil::fkConversionTarget clip = getLiveConversionTarget();
    // Only the manager is tested here, since the bake check fails by itself when there is no posed
    // rig.
    if (!clip.manager || !bakeLiveCachesIfNeeded()) return false;
    pushAnimationUndo();
    const bool done = meshBoneUtil::convertAllMotorsToFK(clip, useFreeFK, detail);
    tvk::ui_bridge::setRigViewRecomputeCache();
    return done;
}

bool makeAnimationLoop(int32_t blendFrames, float detail)
{
    TVK_ASSERT_MAIN_THREAD();
    // Not const, unlike in the other tools: makeAnimationLoop may move the start and end frames in
    // it, and they are read back below.
    meshBoneUtil::fkConversionTarget clip = getLiveConversionTarget();
    if (!clip.manager || !clip.posed || !bakeLiveCachesIfNeeded()) return false;
    // A blend that fits no loop changes nothing, and then takes no snapshot; a clip of FK
    // motors only needs no loop range.
    const auto& motors = clip.manager->getMotors();
    // all_of is true for an empty list, so a clip without bone motors also skips the loop range
    // test.
    const bool allFK = std::all_of(motors.begin(), motors.end(),
                                   [](meshBonesMotor* m) { return dynamic_cast<meshFKMotor*>(m) != nullptr; });
    int32_t loopStart = 0, loopEnd = 0;
    // The third argument is the frame where the blend begins: a clip of 0 to 30 with 10 blend
    // frames asks for a loop from frame 20. Only the yes or no matters here; the two frames
    // written to loopStart and loopEnd are not used further.
    if (!allFK && blendFrames > 0 &&
        !meshBoneUtil::loopRange(clip.startFrame, clip.endFrame, clip.endFrame - blendFrames, loopStart, loopEnd)) {
        return false;
    }
    pushAnimationUndo();
    const bool done = meshBoneUtil::makeAnimationLoop(clip, blendFrames, detail);
    // Stores the clip's possibly changed range as the global one, and only on success, so a failed
    // run leaves the user's range alone.
    if (done) setGlobalTimeRange(clip.startFrame, clip.endFrame);
    tvk::ui_bridge::setRigViewRecomputeCache();
    return done;
}

// The list must hold no null pointers, as each motor is dereferenced. True means the motors were
// processed, not that a curve really changed.
bool closeMotorCurveLoops(const std::vector<meshBonesMotor*>& motors)
{
    TVK_ASSERT_MAIN_THREAD();
    if (motors.empty()) return false;
    pushAnimationUndo();
    const auto [start, end] = getGlobalTimeRange();
    for (meshBonesMotor* motor : motors) meshBoneUtil::closeMotorCurveLoops(*motor, float(start), float(end));
    tvk::ui_bridge::setRigViewRecomputeCache();
    return true;
}

bool repeatMotorCurveRange(int32_t repeatCount, float startFrame, float endFrame)
{
    TVK_ASSERT_MAIN_THREAD();
    const std::vector<meshBonesMotor*> motors = getMotorsOfSelectedBones();
    const auto [start, end] = getGlobalTimeRange();
    // The conversion drops the fraction, so the range test compares whole frames: a start of 4.8
    // counts as 4. The helper below still receives the unrounded values.
    const int32_t first = int32_t(startFrame), last = int32_t(endFrame);
    // The stretch needs some length, so equal start and end frames are refused, and it must lie
    // inside the time range. All of this is settled before the snapshot.
    if (!(startFrame < endFrame) || motors.empty() || first < start || last > end || repeatCount < 1) return false;
    pushAnimationUndo();
    const bool done = meshBoneUtil::repeatMotorCurveRange(repeatCount, startFrame, endFrame, motors, start, end);
    tvk::ui_bridge::setRigViewRecomputeCache();
    return done;
}

// Works on the global bone composition instead of the posed character's rig and reads no baked
// motion, so unlike the conversions it needs neither a character nor a bake.
bool applyCapturedPoseToFK(const meshAnimPoseCapture& pose, float frame)
{
    TVK_ASSERT_MAIN_THREAD();
    meshBonesMotorManager* manager = getGlobalBonesMotorManager();
    meshBoneComposition* rig = getGlobalBoneComposition();
    if (!manager || !rig || !rig->getRootBone()) return false;
    pushAnimationUndo();
    meshBoneUtil::applyCapturedPoseToFK(pose.bone_data, frame, rig->getRootBone(), *manager);
    tvk::ui_bridge::setRigViewRecomputeCache();
    return true;
}

forwardMotorRefusal checkForwardBoneMotor(const forwardBoneMotor& motor)
{
    TVK_ASSERT_MAIN_THREAD();
    const std::vector<meshBone*>& selected = getSelectedBones();
    if (selected.empty()) return forwardMotorRefusal::noBoneSelected;
    const std::vector<meshBonesMotor*> motors = getMotorsOfSelectedBones();
    // Selected bones that no motor acts on give an empty list, which passes this test; only a
    // motor of another kind causes the refusal.
    if (!std::all_of(motors.begin(), motors.end(),
                     [](meshBonesMotor* m) { return dynamic_cast<meshFKMotor*>(m) != nullptr; })) {
        return forwardMotorRefusal::notAllFKMotors;
    }
    if (int(selected.size()) < motor.getMinBoneCount()) return forwardMotorRefusal::tooFewBones;
    return forwardMotorRefusal::none;
}

bool canRunForwardBoneMotor(const forwardBoneMotor& motor)
{
    return checkForwardBoneMotor(motor) == forwardMotorRefusal::none;
}

bool runForwardBoneMotor(forwardBoneMotor& motor, float startFrame, float endFrame, float detail)
{
    TVK_ASSERT_MAIN_THREAD();
    const meshBoneUtil::fkConversionTarget clip = getLiveConversionTarget();
    if (!clip.manager || !clip.cache || !canRunForwardBoneMotor(motor)) return false;
    // Two conditions for a motor that bakes: the clip's own range must be baked, and so must the
    // requested frames. With a clip of 0 to 60 baked just that far, a request for 50 to 70 passes
    // the first and fails the second. Other motors skip both, and the costly bake with them.
    if (motor.bakesCache() &&
        (!bakeLiveCachesIfNeeded() ||
         !meshBoneUtil::isCacheBakedOver(*clip.cache, int32_t(startFrame), int32_t(endFrame)))) {
        return false;
    }
    // Must come before run, which has no arguments and works from what is handed over here.
    motor.setup(clip.cache, clip.manager, getSelectedBones(), startFrame, endFrame, 0.0f, detail);
    pushAnimationUndo();
    const bool done = motor.run();
    tvk::ui_bridge::setRigViewRecomputeCache();
    return done;
}

bool applyBoneCage(meshBoneUtil::boneMeanValueCage& cage, meshBone* bone, float frame)
{
    TVK_ASSERT_MAIN_THREAD();
    posedCharacterMesh* entity = getRenderPoseEntity();
    meshRenderBoneComposition* posed = posedRig(entity);
    if (!posed || !bone) return false;
    // The target only borrows: the two maps are addresses inside the posed rig, so it must not
    // outlive this call. Caches and managers come from the same entity as the rig, which keeps the
    // keyed motors and the rebaked frame about one character.
    meshBoneUtil::cageFrameTarget target;
    target.boneCache = entity->getBoneCacheManager();
    target.boneMotors = entity->getBonesMotorManager();
    target.displacementCache = entity->getDisplacementCacheManager();
    target.deformMotors = entity->getDeformMotorManager();
    target.rootBone = posed->getRootBone();
    target.bonesMap = &posed->getBonesMap();
    target.regionsMap = &posed->getRegionsMap();
    target.startFrame = getGlobalTimeRange().first;
    cage.applyToBoneTree(bone, target, frame);
    return true;
}

} // namespace tvk::engine_state

namespace meshBoneUtil {

// Poses the entity once per frame, both ends included, so the cost grows with the range. Two
// corners per frame are enough, because the bounds of the frame boxes equal the bounds of all
// their points: frames 0 to 2 give six corners.
std::pair<glm::vec2, glm::vec2> getAnimationBounds(posedCharacterMesh& entity, int32_t firstFrame, int32_t lastFrame)
{
    const float kept = entity.getRenderTime();
    std::vector<glm::vec2> corners;
    for (int32_t f = firstFrame; f <= lastFrame; ++f) {
        entity.setRenderTime(float(f));
        entity.updatePose();
        const auto [low, high] = entity.getPointsBounds();
        corners.push_back(low);
        corners.push_back(high);
    }
    entity.setRenderTime(kept);
    // Resetting the time alone would leave the last visited frame's pose in place, so the pose is
    // computed again. With an empty range the loop never posed anything and this is skipped.
    if (firstFrame <= lastFrame) entity.updatePose();
    return VectorUtil::getMinMaxPts(corners);
}

} // namespace meshBoneUtil

namespace engine_state = tvk::engine_state;

namespace AppSideUtil {

bool unwrapFKAngleCurve()
{
    TVK_ASSERT_MAIN_THREAD();
    meshBonesMotor* motor = engine_state::getSelectedBoneMotor();
    if (!motor || motor->isNotFKMotor()) return false;
    // The cast gives null both for a missing curve and for one of another type, so a single test
    // covers both before the snapshot is taken.
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
    if (!angle) return false;
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    InterpUtilities::unwrapAngleKeys(*angle);
    tvk::ui_bridge::setRigViewRecomputeCache();
    return true;
}

// ---- Cache bakes for posed characters ----

namespace {

// The live clip's managers made where missing, as a clip switch leaves some slots empty.
void ensureLiveClipManagersForBake()
{
    // Each slot is tested before it is filled, so managers already present keep their motors and a
    // repeated call creates nothing.
    if (!engine_state::getGlobalBonesMotorManager()) engine_state::setGlobalBonesMotorManager(new meshBonesMotorManager());
    if (!engine_state::getGlobalDeformMotorManager()) engine_state::setGlobalDeformMotorManager(new meshDeformMotorManager());
    if (!engine_state::getGlobalUVMotorManager()) engine_state::setGlobalUVMotorManager(new meshUVMotorManager());
    if (!engine_state::getWarpMotorManager()) engine_state::setWarpMotorManager(new meshWarpMotorManager());
    if (!engine_state::getGlobalOpacityMotorManager()) engine_state::setGlobalOpacityMotorManager(new meshOpacityMotorManager());
    if (!engine_state::getGlobalForceFieldMotorManager()) engine_state::setGlobalForceFieldMotorManager(new forceFieldMotorManager());
}

} // namespace

// Bakes the first rig only, and does nothing without one. Motors and caches are the entity's own,
// except the controller motors, which come from the engine state.
void bakeCachesForPoseEntity(int startFrame, int endFrame, posedCharacterMesh& entity)
{
    if (entity.getRenderCompositions().empty()) return;
    meshRenderBoneComposition& posed = *entity.getRenderCompositions().front();
    meshBoneUtil::computeAnimationCaches(
        startFrame, endFrame, entity.getBoneCacheManager(), entity.getBonesMotorManager(),
        entity.getDisplacementCacheManager(), entity.getUVWarpCacheManager(), entity.getOpacityCacheManager(),
        entity.getDeformMotorManager(), entity.getUVMotorManager(), entity.getWarpMotorManager(),
        entity.getOpacityMotorManager(), entity.getForceFieldMotorManager(), engine_state::getControllerMotorManager().get(),
        posed.getRootBone(), posed.getBonesMap(), posed.getRegionsMap());
}

// Fills the caller's caches from the live clip without posing the entity, which serves only to
// link the shared motors back at the end. If the live rig has no root bone, or no posed rig can be
// built from it, the caches are left as they were.
void bakeCachesWithTemporaryPose(posedCharacterMesh* entity, int startFrame, int endFrame,
                                 meshBoneCacheManager* boneCache, meshDisplacementCacheManager* displacementCache,
                                 meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache)
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig || !rig->getRootBone()) return;
    posedCharacterMesh temporary;
    // The managers set below are the live clip's own. If the temporary owned them, its destruction
    // on return would take the clip's motors with it.
    temporary.setOwnsMotorManagers(false);
    temporary.setUpdateParents(false);
    {
        meshBoneRenderManager builder;
        builder.addRender(rig);
        temporary.initFromRenderManager(&builder, false, 1);
    }
    if (temporary.getRenderCompositions().empty()) return;
    meshRenderBoneComposition& posed = *temporary.getRenderCompositions().front();

    // Has to run before the managers are fetched, since bones and deforms are dereferenced below
    // without a null test.
    ensureLiveClipManagersForBake();
    meshBonesMotorManager* bones = engine_state::getGlobalBonesMotorManager();
    meshDeformMotorManager* deforms = engine_state::getGlobalDeformMotorManager();
    forceFieldMotorManager* fields = engine_state::getGlobalForceFieldMotorManager();
    temporary.setBonesMotorManager(bones);
    temporary.setDeformMotorManager(deforms);
    temporary.setUVMotorManager(engine_state::getGlobalUVMotorManager());
    temporary.setOpacityMotorManager(engine_state::getGlobalOpacityMotorManager());
    temporary.setForceFieldMotorManager(fields);
    temporary.setLayerMotorManager(engine_state::getLayerMotorManager().get());
    temporary.setWarpMotorManager(engine_state::getWarpMotorManager());
    temporary.setSkinSwapCollection(engine_state::getSkinSwapCollection());
    bones->setForceFieldManager(fields);
    bones->setPathMotorManager(engine_state::getPathMotorManager());
    deforms->setForceFieldManager(fields);
    meshAnimCaptureManager* captures = engine_state::getAnimCaptureManager();
    // The capture manager is shared too, so its current root is remembered before it is pointed at
    // the temporary rig.
    meshBone* replayRoot = captures ? captures->getRigRoot() : nullptr;
    bones->setAnimCaptureManager(captures);
    if (captures) captures->setRigRoot(posed.getRootBone());
    // Reads the managers from the character it is given, so it can only come after all the setters
    // above.
    linkMotorsToRenderRegions(temporary);

    meshBoneUtil::computeAnimationCaches(startFrame, endFrame, boneCache, bones, displacementCache, uvWarpCache,
                                         opacityCache, deforms, temporary.getUVMotorManager(),
                                         temporary.getWarpMotorManager(), temporary.getOpacityMotorManager(), fields,
                                         engine_state::getControllerMotorManager().get(), posed.getRootBone(),
                                         posed.getBonesMap(), posed.getRegionsMap());

    // The shared motors must not keep pointing into the regions about to go.
    if (entity) linkMotorsToRenderRegions(*entity);
    // The root set for the bake belongs to the temporary rig, which goes when this function
    // returns, so the earlier one must be back by then.
    if (captures) captures->setRigRoot(replayRoot);
}

} // namespace AppSideUtil
