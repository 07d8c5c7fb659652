#pragma once

// Motors name the regions they act on by tag id (and deform motors by name too), never by a
// pointer into one posed copy of the rig. Each time a posed character is built from the rig,
// the motors of its managers are bound again to its own regions.

class posedCharacterMesh;

namespace AppSideUtil {

// Binds the character's deform, UV-swap, warp and opacity motors to the regions of its first
// posed rig and rebuilds its layer orders against them:
// - a deform motor takes the region of its id; else, when its kind may re-attach by name,
//   the region of its name that no other deform motor took; else it is unbound (region id -1);
//   a motor whose region is neither is left as it is;
// - deform, UV-swap and opacity motors whose region the posed rig lacks (unbound ones too)
//   are deleted with their keys;
// - every deform motor gets the posed rig's bone map;
// - UV-swap motors take the region of their id, which warps its UVs from then on;
// - warp motors keep, in their order, the regions of their ids that still exist;
// - opacity motors take the region of their id, and each region without one gets one;
// - each layer order keeps its ids that still have a region and appends the others;
// - the bones the clip's pose controllers move are collected afresh.
// Nothing happens without a posed rig. Ends with assertMotorsOnPosedCharacter.
void linkMotorsToRenderRegions(posedCharacterMesh& character);

// Asserts that every motor of the character's managers acts on bones and regions of its first
// posed rig (meshBoneUtil::findMotorOffPosedRig); nothing without a posed rig.
void assertMotorsOnPosedCharacter(posedCharacterMesh& character);

} // namespace AppSideUtil
