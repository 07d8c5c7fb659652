#pragma once

// Loops and keys from a clip's motion, on top of the FK bake: a crossfaded loop of the baked
// bone cache turned into FK keys over a shortened range (or FK curves given equal ends),
// a keyed stretch of motors repeated along the timeline, a captured pose keyed into the FK
// motors of the whole rig, and a dense curve refitted with fewer keys. Main thread, with the
// canvas's draw lock held; the callers take the undo snapshot and ask for a cache recompute.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_cache_managers.h"
#include "motors/fk_bake.h"

class bezierPathSplineInterpolator;
class meshBone;
class meshBonesMotor;
class meshBonesMotorManager;

// A bone cache holding a crossfaded loop of another: over loopStart..loopEnd it plays the
// source, and its last frames fade into the source's first frames, so that going from
// loopEnd back to loopStart makes no jump. Every frame is baked once built.
class loopBoneCacheManager : public meshBoneCacheManager {
public:
    // The blend runs from blendStartFrame to endFrame and must span more than 10 frames;
    // loopStart becomes startFrame + endFrame + 1 - blendStartFrame and loopEnd endFrame.
    // ok is false, and loopStart..loopEnd is startFrame..endFrame, when no loop fits.
    loopBoneCacheManager(const std::unordered_map<std::string, meshBone*>& bonesMap, meshBoneCacheManager& sourceCache,
                         int32_t startFrame, int32_t endFrame, int32_t blendStartFrame, int32_t& loopStart,
                         int32_t& loopEnd, bool& ok);
};

namespace meshBoneUtil {

// The loop range a crossfade from blendStartFrame to endFrame leaves of startFrame..endFrame:
// false, with startFrame..endFrame, when the blend spans 10 frames or fewer or leaves no frames.
bool loopRange(int32_t startFrame, int32_t endFrame, int32_t blendStartFrame, int32_t& loopStart, int32_t& loopEnd);

// A captured pose: per bone tag id, its world start and end.
using capturedPose = std::unordered_map<int, meshAnimPoseCapture::bonePoints>;

// Makes the clip loop. A clip of FK motors only gets equal end keys on every curve. Otherwise
// every motor becomes FK motors keyed from the baked motion: with blendFrames > 0 from the
// crossfaded loop, the clip's range then shrinking to the loop range; with none, from the
// cache as it stands, and then given equal end keys. False, with nothing changed, when the
// blend spans 10 frames or fewer, leaves no frames, or the cache has an unbaked frame.
bool makeAnimationLoop(fkConversionTarget& clip, int32_t blendFrames, float detail);

// Gives every key curve of the motor one value at both frames: the mean of its values there.
void closeMotorCurveLoops(meshBonesMotor& motor, float startFrame, float endFrame);

// Writes the keyed stretch startFrame..endFrame of the motors' key curves repeatCount more
// times after itself, each copy starting where the one before ended, as far as the clip's
// range start..end reaches. A curve keyed after endFrame is left as it is. False, with
// nothing changed, without motors, for an empty stretch, a stretch outside the clip's range
// or a count below 1.
bool repeatMotorCurveRange(int32_t repeatCount, float startFrame, float endFrame,
                           const std::vector<meshBonesMotor*>& motors, int32_t rangeStart, int32_t rangeEnd);

// Keys the pose at the frame into the FK motors of the tree below root: each bone's turn and
// offset from its rest relation to its parent, as the pose places the two. A bone whose first
// motor is no FK motor, or which the pose lacks, is skipped with its subtree.
void applyCapturedPoseToFK(const capturedPose& pose, float frame, meshBone* root, meshBonesMotorManager& manager);
void applyCapturedPoseToFKBone(meshBone* bone, meshBone* parent, meshBonesMotorManager& manager,
                               const capturedPose& pose, float frame);

// Replaces all the curve's points by a fit of its values at every frame startFrame..endFrame,
// smoothed first when asked (weights smoothBase^k out to smoothHalfWidth frames).
void refitCurveFromSamples(int32_t startFrame, int32_t endFrame, bezierPathSplineInterpolator& curve, bool smooth,
                           float detail, float smoothHalfWidth, float smoothBase);

} // namespace meshBoneUtil
