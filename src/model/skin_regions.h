#pragma once

#include <cstdint>
#include <vector>

class meshRenderRegion;

namespace tvk::skin {

// About the fewest points worth a task of their own on the parallel loop: fewer cost less to
// skin than to hand to another thread.
constexpr int32_t kMinPointsPerTask = 32768;

// Skins regions prepared for a pass (meshRenderRegion::prepareFastPose or prepareFinalPose)
// into one point buffer, each at 3 x its first point index, then finishes their passes. The
// regions' blocks are cut into tasks of at least minPointsPerTask points for the dispatch
// layer's parallel loop, the calling thread taking part; with fewer points than that in all,
// everything runs on the calling thread.
void poseRegions(const std::vector<meshRenderRegion*>& regions, float* out,
                 int32_t minPointsPerTask = kMinPointsPerTask);

} // namespace tvk::skin
