#pragma once

// Renaming a bone or a region everywhere its name is a key. A bone: the bone itself, the
// weights of the posed character's regions and of the editor's packages, and the posed
// character's baked bone frames. A region: the region, the editor's package of that name, the
// posed character's maps by name and its baked displacement, UV-warp and opacity frames. Main
// thread, with the canvas's drawing held off and no bake running. Also renaming a region of
// the texture grid, as one texture-page undo step.

#include <string>

class meshBone;
class meshRenderRegion;

namespace AppSideUtil {

void renameBone(meshBone* bone, const std::string& name);
void renameRegion(meshRenderRegion* region, const std::string& name);
// False, changing nothing, for an empty name, a name another grid region bears, an index
// outside the grid or no grid.
bool renameGridEntity(int index, const std::string& name);

} // namespace AppSideUtil
