#pragma once

// The rig modes of the main canvas: which parts of the character it draws and lets the user
// pick, and the caption its mode overlay shows.

#include "state/rig_mode_ids.h"

#include <cstdint>

namespace rigModes {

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
