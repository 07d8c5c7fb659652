#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;
class meshBonesMotorManager;
class meshDeformMotor;
class meshDeformMotorManager;
class meshDisplacementCacheManager;
class meshOpacityCacheManager;
class meshRenderRegion;
class meshUVWarpCacheManager;
class meshWarpMotorManager;
class steppedMotorManager;

// Baking a clip's motors into the bone, displacement, UV-warp and opacity caches that playback
// and the exporters read. One bake runs at a time, under a process-wide lock.
//
// Every manager and cache is taken explicitly and may be null: a null manager's stage is left
// out, a null cache is not stored. The bake owns none of them; they must outlive it (see
// cancelCacheBakes for background bakes).
namespace meshBoneUtil {

using bakeBonesMap = std::unordered_map<std::string, meshBone*>;
using bakeRegionsMap = std::unordered_map<std::string, meshRenderRegion*>;

// Seconds spent in each stage of the last frame-loop bake, for measuring.
struct cacheBakeTimes {
    double setup = 0.0;
    double controllers = 0.0;
    double forceFields = 0.0;
    double boneMotors = 0.0;
    double poseComposition = 0.0;
    double deformMotors = 0.0;
    double uvMotors = 0.0;
    double opacityMotors = 0.0;
    double store = 0.0;
    double warpPass = 0.0;
    int framesStored = 0;

    double total() const
    {
        return setup + controllers + forceFields + boneMotors + poseComposition + deformMotors + uvMotors +
               opacityMotors + store + warpPass;
    }
};

// What the caller of a bake watches while it runs elsewhere: the frames stored out of all it
// will store (the range, twice with warp motors), and its end: completed over the whole
// range, or stopped early, or dropped before it started. Written by the baking thread.
struct cacheBakeProgress {
    std::atomic<int> framesStored{0};
    std::atomic<int> framesTotal{0};
    std::atomic<bool> completed{false};
    std::atomic<bool> ended{false};

    // From 0 to 1; 1 once ended.
    float fraction() const;
};

// Bakes frames startFrame..endFrame inclusive on the calling thread, waiting for a bake that
// holds the lock. Stops early, after the current frame, once the run flag is cleared.
void computeAnimationCaches(int startFrame, int endFrame, meshBoneCacheManager* boneCache,
                            meshBonesMotorManager* boneMotors,
                            meshDisplacementCacheManager* displacementCache,
                            meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                            meshDeformMotorManager* deformMotors, steppedMotorManager* uvMotors,
                            meshWarpMotorManager* warpMotors, steppedMotorManager* opacityMotors,
                            steppedMotorManager* forceFields, steppedMotorManager* controllers,
                            meshBone* rootBone, const bakeBonesMap& bonesMap,
                            const bakeRegionsMap& regionsMap, cacheBakeTimes* times = nullptr,
                            cacheBakeProgress* progress = nullptr);

// The canvas's entry. Synchronous: computeAnimationCaches on this thread. Otherwise the bake
// is queued on the global queue: a bake still running stops after its current frame, a
// queued one that has not started is dropped, and the caches read empty at once unless a
// bake is still writing them (the new bake empties them itself then). Nothing is posted
// back: readers use each frame once it is marked ready, or watch the progress when given.
void recomputeCaches(int startFrame, int endFrame, meshBoneCacheManager* boneCache,
                     meshBonesMotorManager* boneMotors, meshDisplacementCacheManager* displacementCache,
                     meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache,
                     meshDeformMotorManager* deformMotors, steppedMotorManager* uvMotors,
                     meshWarpMotorManager* warpMotors, steppedMotorManager* opacityMotors,
                     steppedMotorManager* forceFields, steppedMotorManager* controllers, meshBone* rootBone,
                     const bakeBonesMap& bonesMap, const bakeRegionsMap& regionsMap, bool synchronous,
                     std::shared_ptr<cacheBakeProgress> progress = nullptr);

// Drops every queued bake, stops the running one and returns once none runs. Call it before
// the managers, caches, bones or regions a queued bake was given go away (a clip switched or
// deleted, the rig rebuilt).
void cancelCacheBakes();

// Runs the work holding the bake lock and returns true when no bake holds it; while one does,
// returns false at once without running it. For what shows the motors on the drawing thread
// between bakes (a deform editor's handles read state a bake rebuilds), which would rather
// keep what it showed than wait for a whole bake.
bool whileNoBakeRuns(const std::function<void()>& work);

// One frame of one bone motor (its bone tree) and one deform motor, either may be null, into
// the bone and displacement caches; physics motors are left out. For previews while editing.
void computeSingleFrameCaches(int startFrame, int frame, meshBoneCacheManager* boneCache,
                              meshBonesMotorManager* boneMotors,
                              meshDisplacementCacheManager* displacementCache,
                              meshUVWarpCacheManager* uvWarpCache, meshDeformMotorManager* deformMotors,
                              meshBonesMotor* boneMotor, meshBone* rootBone, meshDeformMotor* deformMotor,
                              const bakeBonesMap& bonesMap, const bakeRegionsMap& regionsMap);

// The displacements one deform motor alone gives its region (its post displacements when it
// uses them, else its local ones), at every frame of the range into an emptied map, or at one
// frame into the map as it is; the region's displacement lists and flags are left as they were.
// Under the bake lock: never beside a bake of the same motors.
using deformMotorFrames = std::map<int, std::vector<glm::vec2>>;
void bakeDeformMotorRange(int startFrame, int endFrame, meshDeformMotorManager* deformMotors,
                          meshDeformMotor* motor, deformMotorFrames& framesOut);
void bakeDeformMotorFrame(int startFrame, int frame, meshDeformMotorManager* deformMotors,
                          meshDeformMotor* motor, deformMotorFrames& framesOut);

void stopCacheBake();
void setCacheBakeRunFlag(bool value);
bool isBaking();
float framesToSeconds(float frames);

} // namespace meshBoneUtil
