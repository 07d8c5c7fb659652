#pragma once

// The rig modes of the main canvas: which parts of the character it draws and lets the user
// pick, and the caption its mode overlay shows. There is no mode 109.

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

// What a plain mode change does to one kind of part renders.
enum class partChange { unchanged, shown, hidden };

struct modeEntry {
    int32_t mode;
    // Null for the edit modes, which keep the caption before them.
    const char* caption;
    partChange bones;
    partChange paths;
    partChange forceFields;
};

// The entry of a mode; for a value that is no mode, one that changes nothing and has no
// caption.
const modeEntry& findMode(int32_t mode);
// Entered only through their switches, which set them up.
bool isEditMode(int32_t mode);

// " -Skin On" follows the caption while the active skin swap is on.
constexpr const char* kSkinOnSuffix = " -Skin On";

} // namespace rigModes
