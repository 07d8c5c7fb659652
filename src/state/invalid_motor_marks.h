#pragma once

// The bones of the bones motors that lack bones, and those motors' names, kept for the whole
// program so that canvases and panels can mark them. Refreshed after every full bake of the
// rig canvas. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_set>

namespace AppSideUtil {

// Both sets emptied, then filled from the global bones motor manager's invalid motors.
void refreshInvalidMotorBones();
// Tag ids of every bone of every invalid motor.
const std::unordered_set<int32_t>& getInvalidMotorBoneIds();
const std::unordered_set<std::string>& getInvalidMotorNames();

} // namespace AppSideUtil
