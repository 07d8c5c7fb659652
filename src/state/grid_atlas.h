#pragma once

// Operations on the character picture as an atlas of the mesh grid's regions, and on the
// names tied to it. Main thread only; callers hold the meshing canvas's draw lock.

#include <glm/vec2.hpp>

#include <string>
#include <vector>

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

// Gives the picture at the path a newWidth x newHeight canvas: its pixels stay at the top-left
// corner, unscaled, cropped where the canvas is smaller and transparent where it is larger,
// and the rig's UVs follow them there (scaleAllUVs). A size smaller than the rig's UVs reach
// grows to their extent. False, changing nothing, for a size of 0 or less or above the largest
// side (16384), or when the picture cannot be read or written.
bool resizeAtlasCanvas(const std::string& imagePath, int newWidth, int newHeight, meshBoneComposition& rig);
// Every rig UV's u times sx; v becomes 1 - (1 - v) x sy, keeping the picture's top edge.
void scaleAllUVs(meshBoneComposition& rig, float sx, float sy);

// The fully transparent columns and rows at each edge of a width x height RGBA picture, less
// one on each side (so one stays): how far a trim may cut. All 0 for a picture with no
// visible pixel.
struct transparentMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
};
transparentMargins findTransparentMargins(const unsigned char* pixels, int width, int height);
// The UVs (v up) of a width x height picture as UVs of the same pixels once the margins are
// cut off.
std::vector<glm::vec2> remapUVsToTrimmedImage(const std::vector<glm::vec2>& uvs, int width, int height,
                                              const transparentMargins& margins);

} // namespace AppSideUtil
