/*
 * Steps the motors through a range of frames and stores the resulting poses, displacements, UV
 * warps and opacities in caches, on the calling thread or on a background queue. Smaller entry
 * points compute a single frame or preview one deform motor. All of them pose the same bones and
 * regions, so they share one lock. A queued bake also carries a generation number: a newer request
 * or a cancel raises the current one, which makes a waiting bake return and a running one leave
 * its frame loop after the frame in hand.
 */
#include "motors/animation_cache_bake.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/stepped_motor_manager.h"
#include "platform/assertion.h"
#include "platform/dispatch.h"

namespace meshBoneUtil {

namespace {

// Times are handed to the motors in frames, while this step is one 24th; framesToSeconds divides
// by the same 24.
constexpr float kFrameStep = 1.0f / 24.0f;

// A mutex that knows the thread holding it, so code that must run under it can say so.
class ownedMutex {
public:
    // The owner is written only after the mutex is taken, so two threads never write it at once.
    void lock()
    {
        mutex.lock();
        owner = std::this_thread::get_id();
    }
    bool try_lock()
    {
        // A failed try leaves owner alone, as it names the thread that does hold the mutex.
        if (!mutex.try_lock()) return false;
        owner = std::this_thread::get_id();
        return true;
    }
    void unlock()
    {
        // Cleared before the release: afterwards another thread may already have stored its id,
        // and this write would wipe it out.
        owner = std::thread::id();
        mutex.unlock();
    }
    // Exact for the calling thread without the mutex: only this thread ever stores its own id, so
    // no change made by another can turn the answer true.
    bool heldHere() const { return owner.load() == std::this_thread::get_id(); }

private:
    std::mutex mutex;
    // Atomic because heldHere reads it without holding the mutex.
    std::atomic<std::thread::id> owner;
};

// Taken by bakes and previews alike. It is not recursive, so a thread that holds it must not call
// an entry point that locks it again.
ownedMutex& bakeMutex()
{
    static ownedMutex lock;
    return lock;
}

// Written by the canvas thread, read by the baking one.
std::atomic<bool> runFlag{false};
// Raised and lowered by the bake under the lock, and read by isBaking without it.
std::atomic<bool> bakingFlag{false};
// Every queued bake carries the generation it was queued under and runs only while it is
// still current: a newer request or a cancel supersedes it.
std::atomic<uint64_t> bakeGeneration{0};

// Filled by position in two places, so a member added or moved here must be moved there too; the
// four steppedMotorManager pointers share a type, and swapping them would still compile. A null
// pointer leaves its stage out. A queued bake copies only the pointers, so what they point to must
// live until that bake has ended or been cancelled.
struct bakeInputs {
    int startFrame = 0;
    int endFrame = 0;
    meshBoneCacheManager* boneCache = nullptr;
    meshBonesMotorManager* boneMotors = nullptr;
    meshDisplacementCacheManager* displacementCache = nullptr;
    meshUVWarpCacheManager* uvWarpCache = nullptr;
    meshOpacityCacheManager* opacityCache = nullptr;
    meshDeformMotorManager* deformMotors = nullptr;
    steppedMotorManager* uvMotors = nullptr;
    meshWarpMotorManager* warpMotors = nullptr;
    steppedMotorManager* opacityMotors = nullptr;
    steppedMotorManager* forceFields = nullptr;
    steppedMotorManager* controllers = nullptr;
    meshBone* rootBone = nullptr;
};

// Adds the time since the last call to one stage's total.
class stageClock {
public:
    // Each call closes one interval and opens the next, so no time falls between stages. With the
    // clock made at 0 ms, a charge to setup at 5 ms and one to controllers at 7 ms, setup gets 5
    // ms and controllers 2 ms.
    void charge(double& stage)
    {
        const auto now = std::chrono::steady_clock::now();
        stage += std::chrono::duration<double>(now - last).count();
        last = now;
    }

private:
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

void prepareStepped(steppedMotorManager* manager, float start)
{
    if (manager) manager->resetAllToTime(start);
}

void setSteppedTime(steppedMotorManager* manager, float t)
{
    if (manager) manager->setTime(t);
}

void setSteppedStep(steppedMotorManager* manager, float s)
{
    if (manager) manager->setStep(s);
}

void runStepped(steppedMotorManager* manager)
{
    if (manager) manager->runStep();
}

// Marks the progress ended however the bake leaves.
class progressEnd {
public:
    explicit progressEnd(cacheBakeProgress* progress) : progress(progress) {}
    ~progressEnd()
    {
        if (progress) progress->ended = true;
    }
    progressEnd(const progressEnd&) = delete;
    progressEnd& operator=(const progressEnd&) = delete;

private:
    cacheBakeProgress* progress;
};

// A bake edits no curve: over its frames the deform motors step their curves flat, and
// the curves are brought up to date however the bake leaves.
class flatSteppingScope {
public:
    explicit flatSteppingScope(meshDeformMotorManager* motors) : motors(motors)
    {
        if (motors) motors->setFlatStepping(true);
    }
    ~flatSteppingScope()
    {
        if (motors) motors->setFlatStepping(false);
    }
    flatSteppingScope(const flatSteppingScope&) = delete;
    flatSteppingScope& operator=(const flatSteppingScope&) = delete;

private:
    meshDeformMotorManager* motors;
};

void countStoredFrame(cacheBakeProgress* progress)
{
    if (progress) ++progress->framesStored;
}

// ticket: the generation a queued bake runs under, 0 for a direct call.
void bakeLocked(const bakeInputs& in, const bakeBonesMap& bonesMap, const bakeRegionsMap& regionsMap,
                cacheBakeTimes* times, uint64_t ticket, cacheBakeProgress* progress)
{
    TVK_ASSERT(bakeMutex().heldHere(), "a bake runs under the bake lock");
    // Declared before flatCurves and so destroyed after it: the curves are up to date again, and
    // completed has been written, by the time ended is set.
    const progressEnd endOfBake(progress);
    cacheBakeTimes spent;
    stageClock clock;

    // Done here even when recomputeCaches has already done it, because that call skips the step
    // while another bake holds the lock.
    if (in.boneCache) in.boneCache->initFrameRange(in.startFrame, in.endFrame);
    if (in.displacementCache) in.displacementCache->initFrameRange(in.startFrame, in.endFrame);
    if (in.uvWarpCache) in.uvWarpCache->initFrameRange(in.startFrame, in.endFrame);
    if (in.opacityCache) in.opacityCache->initFrameRange(in.startFrame, in.endFrame);

    // Raising the flag would undo a cancel that came just before; the generation test in
    // keepRunning still catches that one.
    runFlag = true;
    bakingFlag = true;
    // A bake queued under ticket 4 stops once the generation is 5, whatever runFlag says. Tickets
    // are taken after an increment from 0, so the first is 1 and 0 is free to mark a direct call,
    // which only runFlag can stop.
    auto keepRunning = [ticket] {
        return runFlag.load() && (ticket == 0 || bakeGeneration.load() == ticket);
    };

    if (in.rootBone) {
        in.rootBone->resetToRest();
        in.rootBone->computeParentTransforms();
    }

    if (in.deformMotors) {
        std::vector<meshRenderRegion*> regions;
        regions.reserve(regionsMap.size());
        for (const auto& entry : regionsMap)
            regions.push_back(entry.second);
        in.deformMotors->applyDisableDq(regions);
    }
    // Displacements left by an earlier bake or preview would otherwise be carried into the first
    // frame.
    for (const auto& entry : regionsMap) {
        entry.second->clearLocalDisplacements();
        entry.second->clearPostDisplacements();
    }

    const float start = float(in.startFrame);
    if (in.boneMotors) in.boneMotors->setStartTime(start);
    // On before the deform motors' curves are reset, which builds their flat tables.
    const flatSteppingScope flatCurves(in.deformMotors);
    if (in.deformMotors) in.deformMotors->prepareForBake(start);
    prepareStepped(in.uvMotors, start);
    if (in.warpMotors) in.warpMotors->resetMotors(start);
    prepareStepped(in.opacityMotors, start);
    prepareStepped(in.forceFields, start);
    prepareStepped(in.controllers, start);

    // Every manager is reset to the start before any time or step is set, so all of them enter the
    // loop at the same frame.
    if (in.boneMotors) in.boneMotors->setTime(start);
    if (in.deformMotors) in.deformMotors->setTime(start);
    setSteppedTime(in.uvMotors, start);
    if (in.warpMotors) in.warpMotors->setTime(start);
    setSteppedTime(in.opacityMotors, start);
    setSteppedTime(in.forceFields, start);
    setSteppedTime(in.controllers, start);

    if (in.boneMotors) in.boneMotors->setTimeStep(kFrameStep);
    if (in.deformMotors) in.deformMotors->setTimeStep(kFrameStep);
    setSteppedStep(in.uvMotors, kFrameStep);
    if (in.warpMotors) in.warpMotors->setStep(kFrameStep);
    setSteppedStep(in.opacityMotors, kFrameStep);
    setSteppedStep(in.forceFields, kFrameStep);
    setSteppedStep(in.controllers, kFrameStep);

    // Warping needs a second pass over the frames, since the first only gathers the input for it.
    const bool warping = in.warpMotors && !in.warpMotors->getMotors().empty();
    if (progress) {
        const int frames = std::max(0, in.endFrame - in.startFrame + 1);
        // With warping each frame is stored twice, once in each pass: frames 10 to 19 give a total
        // of 20. A range that ends before it starts counts as 0.
        progress->framesTotal = warping ? 2 * frames : frames;
    }
    if (warping) {
        in.warpMotors->collectUnwarpedRegions(regionsMap);
        for (const auto& entry : regionsMap)
            entry.second->buildFastWeights(bonesMap);
    }
    clock.charge(spent.setup);

    // One below the range means nothing stored. Stopped before the first frame of 5 to 10, it
    // stays 4, so the warp pass has no frames and completed is false. For the empty range 5 to 4
    // it is also 4, which counts as completed.
    int lastStored = in.startFrame - 1;
    if (in.startFrame <= in.endFrame && keepRunning()) {
        // The stop test sits at the bottom, so a frame once begun is stored in all caches before
        // the loop can end. frame is the absolute number the caches use, j the offset from the
        // start that the warp cache takes.
        for (int j = 0;; ++j) {
            const int frame = in.startFrame + j;
            // Controllers and force fields step ahead of the bone motors, and the deform motors
            // come after the bones are posed, so each stage runs on this frame's results and not
            // on the last frame's.
            runStepped(in.controllers);
            clock.charge(spent.controllers);
            runStepped(in.forceFields);
            clock.charge(spent.forceFields);
            if (in.boneMotors) in.boneMotors->runStep();
            clock.charge(spent.boneMotors);
            if (in.rootBone) {
                in.rootBone->computeWorldDeltaTransforms();
                // A dual quaternion and its negative stand for the same transform, yet an equal
                // blend of the two cancels to zero. The signs are therefore settled against the
                // root's before the deform motors run and the frame is stored.
                const auto reference = in.rootBone->getWorldDq();
                in.rootBone->fixDqSigns(reference);
            }
            clock.charge(spent.poseComposition);
            if (in.deformMotors) in.deformMotors->runStep();
            clock.charge(spent.deformMotors);
            runStepped(in.uvMotors);
            clock.charge(spent.uvMotors);
            runStepped(in.opacityMotors);
            clock.charge(spent.opacityMotors);
            if (in.rootBone) in.rootBone->computeParentTransforms();
            // Charged a second time in the frame; charge adds, so the stage total covers both
            // parts of the pose work.
            clock.charge(spent.poseComposition);

            // Storing waits until every motor has run and the parent transforms are recomputed, so
            // the caches agree on one state of the frame.
            if (in.boneCache) in.boneCache->storeFrame(frame, bonesMap);
            if (in.displacementCache) in.displacementCache->storeFrame(frame, regionsMap);
            if (in.uvWarpCache) in.uvWarpCache->storeFrame(frame, regionsMap);
            if (in.opacityCache) in.opacityCache->storeFrame(frame, regionsMap);
            if (warping) in.warpMotors->cacheFrame(regionsMap, j);
            lastStored = frame;
            ++spent.framesStored;
            countStoredFrame(progress);
            clock.charge(spent.store);

            // The end is tested first, so a stop that arrives during the last frame changes
            // nothing: the range is already complete.
            if (frame >= in.endFrame || !keepRunning()) break;
        }
    }

    if (warping) {
        // Only over the frames the loop reached: past them the warp cache holds frames of an
        // earlier bake, which must not be stored as this one's.
        if (in.displacementCache) in.displacementCache->initFrameRange(in.startFrame, in.endFrame);
        for (int frame = in.startFrame; frame <= lastStored; ++frame) {
            // The warp motors were set to the start but not stepped in the main loop, so this
            // first step belongs to startFrame. The pass has no stop test of its own: a cancel
            // made now waits until it is through.
            in.warpMotors->runStep();
            in.warpMotors->applyUnwarpedRegions(in.startFrame, in.endFrame, frame);
            // Replaces the displacements stored in the first pass by those with the warp applied.
            if (in.displacementCache) in.displacementCache->storeFrame(frame, regionsMap);
            countStoredFrame(progress);
        }
        clock.charge(spent.warpPass);
    }

    // A stopped bake also reaches ended, so completed is what tells a full range from a partial
    // one.
    if (progress) progress->completed = lastStored >= in.endFrame;
    bakingFlag = false;
    if (times) *times = spent;
}

// Both displacement lists and both use flags of a region, to put back after a preview.
struct regionDisplacementState {
    // The lists are copied, not referenced, because running the motor overwrites the region's own.
    explicit regionDisplacementState(meshRenderRegion& region)
        : useLocal(region.getUseLocalDisplacements()), usePost(region.getUsePostDisplacements()),
          local(region.getLocalDisplacements()), post(region.getPostDisplacements())
    {
    }

    void restore(meshRenderRegion& region) const
    {
        region.setUseLocalDisplacements(useLocal);
        region.setUsePostDisplacements(usePost);
        region.getLocalDisplacements() = local;
        region.getPostDisplacements() = post;
    }

    bool useLocal;
    bool usePost;
    std::vector<glm::vec2> local;
    std::vector<glm::vec2> post;
};

// The motor's own output only: nothing carried over from a bake or an earlier frame, and no
// use flag left on that this motor does not set itself.
void runMotorAlone(meshRenderRegion& region, meshDeformMotor& motor)
{
    region.clearLocalDisplacements();
    region.clearPostDisplacements();
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(false);
    motor.updateAndRun();
}

// Relies on runMotorAlone having lowered both use flags: a raised post flag is then the motor's
// own doing. If the motor raises both, the post list is the one kept.
void storeMotorFrame(meshRenderRegion& region, int frame, deformMotorFrames& framesOut)
{
    framesOut[frame] =
        region.getUsePostDisplacements() ? region.getPostDisplacements() : region.getLocalDisplacements();
}

// The motor is reset before onInstall, and the manager's time is set last, so the first
// updateAndRun starts from startFrame.
void prepareMotorPreview(int startFrame, meshDeformMotorManager* deformMotors, meshDeformMotor& motor)
{
    motor.resetAllToTime(float(startFrame));
    motor.onInstall();
    if (deformMotors) {
        deformMotors->setTime(float(startFrame));
        deformMotors->setTimeStep(kFrameStep);
    }
}

} // namespace

// Goes by frames stored: 5 of 20 gives 0.25. It is 0 until the bake has set a total, and 1 once
// ended, even for a bake that was cancelled or dropped.
float cacheBakeProgress::fraction() const
{
    if (ended) return 1.0f;
    // Read once, so the zero test and the division see the same value while a bake may be writing
    // it.
    const int total = framesTotal;
    return total > 0 ? std::clamp(float(framesStored) / float(total), 0.0f, 1.0f) : 0.0f;
}

// Waits for the lock and then bakes on the calling thread, so it must not be called from work
// passed to whileNoBakeRuns, which already holds the lock.
void computeAnimationCaches(int startFrame, int endFrame, meshBoneCacheManager* boneCache,
                            meshBonesMotorManager* boneMotors,
                            meshDisplacementCacheManager* displacementCache,
                            meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                            meshDeformMotorManager* deformMotors, steppedMotorManager* uvMotors,
                            meshWarpMotorManager* warpMotors, steppedMotorManager* opacityMotors,
                            steppedMotorManager* forceFields, steppedMotorManager* controllers,
                            meshBone* rootBone, const bakeBonesMap& bonesMap,
                            const bakeRegionsMap& regionsMap, cacheBakeTimes* times,
                            cacheBakeProgress* progress)
{
    const bakeInputs in{startFrame,    endFrame,     boneCache,    boneMotors, displacementCache,
                        uvWarpCache,   opacityCache, deformMotors, uvMotors,   warpMotors,
                        opacityMotors, forceFields,  controllers,  rootBone};
    std::lock_guard<ownedMutex> lock(bakeMutex());
    bakeLocked(in, bonesMap, regionsMap, times, 0, progress);
}

void recomputeCaches(int startFrame, int endFrame, meshBoneCacheManager* boneCache,
                     meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                     meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                     meshDeformMotorManager* deformMotors, steppedMotorManager* uvMotors,
                     meshWarpMotorManager* warpMotors, steppedMotorManager* opacityMotors,
                     steppedMotorManager* forceFields, steppedMotorManager* controllers, meshBone* rootBone,
                     const bakeBonesMap& bonesMap, const bakeRegionsMap& regionsMap, bool synchronous,
                     std::shared_ptr<cacheBakeProgress> progress)
{
    // The synchronous path queues nothing and takes no ticket; it returns when the bake has ended.
    if (synchronous) {
        computeAnimationCaches(startFrame, endFrame, boneCache, boneMotors, displacementCache, uvWarpCache,
                               opacityCache, deformMotors, uvMotors, warpMotors, opacityMotors, forceFields,
                               controllers, rootBone, bonesMap, regionsMap, nullptr, progress.get());
        return;
    }

    // Two signals are needed: the flag stops a direct bake, which ignores the generation, and the
    // new generation supersedes the queued ones.
    runFlag = false;
    const uint64_t ticket = ++bakeGeneration;
    {
        // A stopping bake may still be storing its current frame: emptying the caches under
        // it would hand its stale frame to the new range. The new bake empties them then.
        std::unique_lock<ownedMutex> lock(bakeMutex(), std::try_to_lock);
        // Nothing is lost when the lock is taken, as bakeLocked sets the frame ranges itself
        // before it stores anything.
        if (lock.owns_lock()) {
            if (boneCache) boneCache->initFrameRange(startFrame, endFrame);
            if (displacementCache) displacementCache->initFrameRange(startFrame, endFrame);
            if (uvWarpCache) uvWarpCache->initFrameRange(startFrame, endFrame);
        }
    }

    const bakeInputs in{startFrame,    endFrame,     boneCache,    boneMotors, displacementCache,
                        uvWarpCache,   opacityCache, deformMotors, uvMotors,   warpMotors,
                        opacityMotors, forceFields,  controllers,  rootBone};
    // The maps are copied: the caller's may change before the bake starts.
    tvk::dispatch::globalQueue().async([in, bones = bonesMap, regions = regionsMap, ticket, progress] {
        // Covers the early return below, where bakeLocked never runs: whoever watches the progress
        // still sees it end. The captured shared pointer keeps the progress alive until then.
        const progressEnd dropped(progress.get());
        std::lock_guard<ownedMutex> lock(bakeMutex());
        // Tested after the wait for the lock, since newer requests may arrive meanwhile. If
        // tickets 2 and 3 are queued while 1 runs, 2 returns here and 3 bakes.
        if (bakeGeneration.load() != ticket) return;
        bakeLocked(in, bones, regions, nullptr, ticket, progress.get());
    });
}

// On return no bake queued earlier will touch the bones, regions or caches: a running one has let
// go of the lock, and those still waiting find their ticket out of date.
void cancelCacheBakes()
{
    // It waits for the lock: from under it, it would wait for itself.
    TVK_ASSERT(!bakeMutex().heldHere(), "a bake cannot be cancelled from inside a bake");
    // Raised before the wait below; the other way round, waiting bakes could each take the lock
    // and run in full first.
    ++bakeGeneration;
    runFlag = false;
    std::lock_guard<ownedMutex> wait(bakeMutex());
}

// Does not wait for a bake: false means the work was not run, and the caller has to try again
// later.
bool whileNoBakeRuns(const std::function<void()>& work)
{
    // Work started from inside a bake, or from other such work, already has the lock; trying a
    // std::mutex the thread itself holds is undefined.
    if (bakeMutex().heldHere()) {
        work();
        return true;
    }
    std::unique_lock<ownedMutex> lock(bakeMutex(), std::try_to_lock);
    if (!lock.owns_lock()) return false;
    work();
    return true;
}

void computeSingleFrameCaches(int startFrame, int frame, meshBoneCacheManager* boneCache,
                              meshBonesMotorManager* boneMotors,
                              meshDisplacementCacheManager* displacementCache, meshUVWarpCacheManager*,
                              meshDeformMotorManager* deformMotors, meshBonesMotor* boneMotor,
                              meshBone* rootBone, meshDeformMotor* deformMotor, const bakeBonesMap& bonesMap,
                              const bakeRegionsMap& regionsMap)
{
    // The bones and regions are the ones a bake poses: never both at once.
    std::lock_guard<ownedMutex> lock(bakeMutex());

    if (boneMotor && boneMotors) {
        boneMotors->setTime(float(frame));
        boneMotors->setTimeStep(kFrameStep);
        boneMotors->resetMotorsForBoneTree(boneMotor, true, float(startFrame));
        if (rootBone) rootBone->computeParentTransforms();
        // Jumps straight to the frame instead of running those between: from start 1, frame 10
        // takes 10 advances, one for each frame including the first.
        boneMotors->advanceInterpolators(frame - startFrame + 1);
        boneMotors->runMotorsForBoneTree(boneMotor, true, true);
        if (!boneMotor->getBones().empty()) boneMotor->getBones().front()->computeParentTransforms();
        if (boneCache) boneCache->storeFrame(frame, bonesMap);
    }

    // The bone part is already stored at this point. Physics motors are left out of this path,
    // which reaches a frame by advancing interpolators and running the motor once.
    if (!deformMotor || deformMotor->isPhysicsMotor() || !deformMotor->getRegion()) return;
    if (deformMotors) {
        deformMotors->setTime(float(frame));
        deformMotors->setTimeStep(kFrameStep);
    }
    deformMotor->resetAllToTime(float(startFrame));
    // One advance fewer than for the bones, as in bakeDeformMotorFrame: updateAndRun below
    // accounts for the frame itself.
    if (deformMotors) deformMotors->advanceInterpolators(frame - startFrame);
    deformMotor->getRegion()->clearLocalDisplacements();
    deformMotor->getRegion()->clearPostDisplacements();
    deformMotor->updateAndRun();
    if (displacementCache) displacementCache->storeFrame(frame, regionsMap);
}

void bakeDeformMotorRange(int startFrame, int endFrame, meshDeformMotorManager* deformMotors,
                          meshDeformMotor* motor, deformMotorFrames& framesOut)
{
    // Cleared before the tests, so a null motor or one without a region gives an empty result and
    // not the last one's frames.
    framesOut.clear();
    if (!motor || !motor->getRegion()) return;
    std::lock_guard<ownedMutex> lock(bakeMutex());
    meshRenderRegion& region = *motor->getRegion();
    // Taken before the preview alters the region and put back while the lock is still held, so no
    // bake sees the motor's solo output.
    const regionDisplacementState saved(region);

    prepareMotorPreview(startFrame, deformMotors, *motor);
    for (int frame = startFrame; frame <= endFrame; ++frame) {
        runMotorAlone(region, *motor);
        storeMotorFrame(region, frame, framesOut);
    }
    saved.restore(region);
}

void bakeDeformMotorFrame(int startFrame, int frame, meshDeformMotorManager* deformMotors,
                          meshDeformMotor* motor, deformMotorFrames& framesOut)
{
    // Unlike the range version this does not clear framesOut: the one frame is added or replaced
    // and the others stay.
    if (!motor || !motor->getRegion()) return;
    std::lock_guard<ownedMutex> lock(bakeMutex());
    meshRenderRegion& region = *motor->getRegion();
    const regionDisplacementState saved(region);

    prepareMotorPreview(startFrame, deformMotors, *motor);
    if (deformMotors) deformMotors->setTime(float(frame));
    // Matches the range version, where a frame n past the start is the result of n + 1 calls of
    // updateAndRun. From start 10, frame 13 takes 3 interpolator updates here and one updateAndRun
    // after them.
    for (int n = 0; n < frame - startFrame; ++n)
        motor->updateInterpolators();
    runMotorAlone(region, *motor);
    storeMotorFrame(region, frame, framesOut);
    saved.restore(region);
}

// Only lowers the flag and returns at once. The bake may still be finishing a frame, and a queued
// one raises the flag again when it starts; cancelCacheBakes deals with both and waits.
void stopCacheBake()
{
    runFlag = false;
}

void setCacheBakeRunFlag(bool value)
{
    runFlag = value;
}

// True only while a bake is at work: one still queued or waiting for the lock does not count, and
// neither do the single-frame and motor previews.
bool isBaking()
{
    return bakingFlag;
}

// At 24 frames a second, 36 frames give 1.5.
float framesToSeconds(float frames)
{
    return frames / 24.0f;
}

} // namespace meshBoneUtil
