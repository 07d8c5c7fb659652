#pragma once

// Turning baked bone motion into FK keys: any bone motor's motion, read frame by frame from a
// bone cache, becomes the "angle", "posX" and "posY" keys of one FK motor (pose relative to the
// parent) or free FK motor (pose in world space) per bone, fitted with as many keys as the
// detail asks for. The loop tools and the physics forward motor bake through the same core.
// Main thread, with the canvas's draw lock held; the callers take the undo snapshot and ask for
// a cache recompute afterwards.

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class bezierPathSplineInterpolator;
class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;
class meshBonesMotorManager;
class meshRenderBoneComposition;

namespace meshBoneUtil {

// The clip a conversion rewrites: its bone motor manager, the posed rig its motors hold, the
// cache of its baked motion and its frame range (inclusive).
struct fkConversionTarget {
    meshBonesMotorManager* manager = nullptr;
    meshRenderBoneComposition* posed = nullptr;
    meshBoneCacheManager* cache = nullptr;
    int32_t startFrame = 0;
    int32_t endFrame = 0;
};

struct fitTolerances {
    float simplification = 0.01f;
    float fitError = 0.2f;
};

// The detail (1 to 100, 50 by default; more detail keeps more keys) as the two tolerances of
// fitBezierToSamples. A tolerance that comes out not above 0 becomes floor.
fitTolerances detailToTolerances(float detail, float floor = 0.0001f);

// Fits keys to (frame, value) samples: fewer than two samples give themselves as keys.
std::vector<glm::vec2> fitSamplesAtDetail(const std::vector<glm::vec2>& samples, const fitTolerances& tolerances);
// Replaces the curve's points and rebuilds it; an empty list leaves the curve as it was.
void replaceCurvePoints(bezierPathSplineInterpolator& curve, const std::vector<glm::vec2>& points);

// Whether the cache holds a baked frame for every frame of start..end.
bool isCacheBakedOver(const meshBoneCacheManager& cache, int32_t startFrame, int32_t endFrame);

// Fits the motion the cache holds for the bones of chainList (element 0 the reference bone:
// the first chain bone's parent, or that bone itself when it has none) over the frames
// start..end into the "angle", "posX" and "posY" curves of the first motor holding each chain
// bone, when that is an FK or free FK motor with key curves. Adds and removes no motor.
void bakeFKCurvesFromCache(int32_t startFrame, int32_t endFrame, meshBone* referenceBone,
                           const std::vector<meshBone*>& chainList, meshBoneCacheManager& cache,
                           meshBonesMotorManager& manager, float detail, bool useFreeFK);

// Replaces the motor (deleted) by one FK or free FK motor per bone, keyed to reproduce the
// motion the cache holds over the target's range; cache null reads the target's cache. The
// rig is left at rest and the motors in hierarchy order. False, with nothing changed, when the
// cache has an unbaked frame in the range or the install is refused.
bool convertMotorToFK(const fkConversionTarget& clip, meshBonesMotor* motor, meshBoneCacheManager* cache,
                      bool useFreeFK, float detail);

// Converts every motor of the manager, last first: FK motors are kept unless useFreeFK is set.
// All read the target's cache as it stood before the first. False, with nothing changed, when
// the cache has an unbaked frame in the range.
bool convertAllMotorsToFK(const fkConversionTarget& clip, bool useFreeFK, float detail);

} // namespace meshBoneUtil
