#pragma once

// Operations on the character picture as an atlas of the mesh grid's regions, and on the
// names tied to it. Main thread only; callers hold the meshing canvas's draw lock.

#include <string>

class meshBoneComposition;
class meshGrid;

namespace AppSideUtil {

// Rewrites the picture at the path as a newWidth x newHeight atlas: every grid region's
// rectangle of pixels is packed anew (largest first, padding on each side) and copied, and the
// UVs of the rig regions cut from it follow it there. False, with the file and every UV left
// as they were, when a region does not fit or the picture cannot be read or written. With
// skipEmpty, regions that no rig region comes from are left out.
bool repackAtlas(const std::string& imagePath, int newWidth, int newHeight, meshGrid& grid,
                 meshBoneComposition& rig, int padding, bool skipEmpty);

// Names each grid region after the first rig region cut from it; a grid region no rig region
// comes from gets a fresh "TextureMesh" name.
void renameMeshesByRig(meshGrid& grid, meshBoneComposition& rig);

} // namespace AppSideUtil
