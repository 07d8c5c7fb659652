#pragma once

// The weight overlays of the rig-building canvas's regions, coloured for one bone: each
// point's grey is the bone's weight there at half opacity; points no bone weights show red;
// regions the bone does not weight are clear. Writes the overlay meshes' colours; main thread,
// under the canvas's draw lock.

#include "app/canvas/rig_build/rig_build_packet.h"

#include <set>
#include <string>
#include <vector>

class meshBone;
class meshBoneComposition;

namespace AppSideUtil {

// regionNames, when not empty, and filter, when not empty, keep every other region clear;
// wireOverlay lets a shown overlay draw its wire edges; markUnweighted shows points no bone
// weights in red. Without a bone nothing changes.
void updateBoneWeightVis(meshBoneComposition* composition, meshBone* bone, std::vector<triPacketData>& packets,
                         const std::set<std::string>& regionNames, bool wireOverlay, bool markUnweighted,
                         const std::string& filter);

} // namespace AppSideUtil
