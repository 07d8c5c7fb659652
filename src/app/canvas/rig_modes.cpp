/*
 * Looks up what a plain mode change does to each kind of part render by scanning a small constant
 * table, and tells the edit modes from the rest.
 */
#include "app/canvas/rig_modes.h"

namespace rigModes {

namespace {

using enum partChange;

constexpr modeEntry kModes[] = {
    {kBones, "Bone Mode", shown, hidden, hidden},
    {kDeformEdit, nullptr, unchanged, unchanged, unchanged},
    {kRegions, "Region Mode", hidden, hidden, hidden},
    {kPaths, "Path Mode", hidden, shown, hidden},
    {kPathEdit, nullptr, unchanged, unchanged, unchanged},
    {kGuides, "Guide Mode", unchanged, unchanged, hidden},
    {kWarps, "Mesh Warp Mode", hidden, hidden, hidden},
    {kWarpEdit, nullptr, unchanged, unchanged, unchanged},
    {kForceFields, "Force Field Mode", hidden, hidden, shown},
    {kBoneRecord, "Bone Record Mode", unchanged, unchanged, unchanged},
};

// Static like the table, so the reference findMode returns stays valid.
constexpr modeEntry kNoMode{0, nullptr, unchanged, unchanged, unchanged};

} // namespace

const modeEntry& findMode(int32_t mode)
{
    for (const modeEntry& entry : kModes)
        if (entry.mode == mode) return entry;
    return kNoMode;
}

bool isEditMode(int32_t mode)
{
    // These are the table's rows without a caption; a new edit mode belongs in both places.
    return mode == kDeformEdit || mode == kPathEdit || mode == kWarpEdit;
}

} // namespace rigModes
