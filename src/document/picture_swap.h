#pragma once

// Keeping the regions on their artwork when the character's picture is replaced by another:
// the old picture is kept as the project's reference grid image, each region's patch of it is
// found again in the new picture, and the boxes found wait as pending matches until the next
// remesh of the whole picture names its new regions after them. Main thread only.

#include "model/mesh_grid.h"

#include <functional>
#include <string>

namespace AppSideUtil {

// The project folder + "/ref_grid_image.png".
std::string getReferenceGridImagePath();
// Copies the character picture there, over an older copy; false when it cannot.
bool saveReferenceGridImage();
// The pending matches become, for every region of the global grid, where its patch of the
// reference image lies in the new picture (replacing earlier ones); progress gets the fraction
// matched. Nothing is pending when the reference or the new picture cannot be read.
void matchRegionsToNewPicture(const std::string& newPicturePath, const std::function<void(float)>& progress);
bool hasPendingRegionMatches();
// Names the global grid's regions after the pending matches (the region nearest each box takes
// its name, the others fresh ones), then empties them. Nothing pending changes nothing.
void applyPendingRegionMatches();
meshGrid::entityBoxTable getPendingRegionMatches();
void clearPendingRegionMatches();

} // namespace AppSideUtil
