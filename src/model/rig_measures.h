#pragma once

// Measures of a rig and its motion for the editor's tools: the bones of a selection that hang
// from no selected bone, and how far each frame of an animation lies from one of its frames,
// which the loop analysis shows to find where the motion comes back.

#include <vector>

class meshBone;

namespace meshBoneUtil {

// The bones, in list order, that are no direct child of another listed bone.
std::vector<meshBone*> getBonesWithoutListedParent(const std::vector<meshBone*>& bones);

// frames: one array per frame of x, y, z per point. For each frame from firstIndex on, the sum
// over the points of their distance (x and y) from the same point in frame firstIndex, divided
// by the square root of pointCount; points whose x is not a number in either frame count for
// nothing. Empty for a firstIndex past the frames or no points.
std::vector<float> computeLoopDistances(const std::vector<float*>& frames, int pointCount, int firstIndex);

// Frees every array (allocated with new[]) and empties the list.
void freeFrameArrays(std::vector<float*>& frames);

} // namespace meshBoneUtil
