#pragma once

// The rig modes of the main canvas, by number as projects and undo records store them. There is
// no mode 109.

#include <cstdint>

namespace rigModes {

constexpr int32_t kBones = 100;
constexpr int32_t kDeformEdit = 101;
constexpr int32_t kRegions = 102;
constexpr int32_t kPaths = 103;
constexpr int32_t kPathEdit = 104;
constexpr int32_t kGuides = 105;
constexpr int32_t kWarps = 106;
constexpr int32_t kWarpEdit = 107;
constexpr int32_t kForceFields = 108;
constexpr int32_t kBoneRecord = 110;

} // namespace rigModes
