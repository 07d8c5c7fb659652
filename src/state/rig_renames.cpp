/*
 * Renames bones, regions and texture grid regions while keeping the data that refers to them by
 * name in step. The bone and region renames change the object first, then carry the old name to
 * the new one through the editor's packages and, when a posed character exists, its compositions
 * and baked frames. They record no undo step themselves, whereas the grid rename checks its input
 * and pushes one.
 */
#include "state/rig_renames.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/motor_region_links.h"
#include "state/posed_character_mesh.h"

namespace AppSideUtil {

namespace {

// Entries are matched by name in every frame, and a missing cache manager is simply skipped, so
// callers can pass what the posed character returns unchecked.
template <typename Caches> void renameCacheEntries(Caches* caches, const std::string& oldName, const std::string& name)
{
    if (!caches) return;
    for (auto& frame : caches->getFrameCaches())
        for (auto& entry : frame)
            if (entry.name == oldName) entry.name = name;
}

} // namespace

void renameBone(meshBone* bone, const std::string& name)
{
    // A copy taken before setName, because every lookup below still has to match the old name.
    const std::string oldName = bone->getName();
    bone->setName(name);

    if (posedCharacterMesh* posed = tvk::engine_state::getRenderPoseEntity()) {
        for (meshRenderBoneComposition* composition : posed->getRenderCompositions()) {
            for (meshRenderRegion* region : composition->getRegions())
                region->renameWeightBone(oldName, name);
            // The maps are rebuilt only after the weights of all the composition's regions carry
            // the new name.
            composition->initBoneMap();
            composition->initRegionsMap();
        }
        if (meshBoneCacheManager* caches = posed->getBoneCacheManager()) {
            for (auto& frame : caches->getFrameCaches())
                for (meshBoneCache& entry : frame)
                    if (entry.name == oldName) entry.name = name;
        }
        assertMotorsOnPosedCharacter(*posed);
    }

    if (meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition())
        for (meshTriPackage* package : rig->getTriPackages())
            package->renameBoneWeights(oldName, name);
}

void renameRegion(meshRenderRegion* region, const std::string& name)
{
    const std::string oldName = region->getName();
    region->setName(name);
    if (meshBoneComposition* rig = tvk::engine_state::getGlobalBoneComposition())
        for (meshTriPackage* package : rig->getTriPackages())
            if (package->getName() == oldName) {
                package->setName(name);
                // Only the first package with the old name is renamed.
                break;
            }

    posedCharacterMesh* posed = tvk::engine_state::getRenderPoseEntity();
    // Without a posed character there are no maps or baked frames to update, so the rename ends
    // with the region and its package.
    if (!posed) return;
    for (meshRenderBoneComposition* composition : posed->getRenderCompositions()) {
        composition->initBoneMap();
        composition->initRegionsMap();
    }
    // Baked frames name their regions: they keep applying to the renamed one.
    renameCacheEntries(posed->getDisplacementCacheManager(), oldName, name);
    renameCacheEntries(posed->getUVWarpCacheManager(), oldName, name);
    renameCacheEntries(posed->getOpacityCacheManager(), oldName, name);
    assertMotorsOnPosedCharacter(*posed);
}

bool renameGridEntity(int index, const std::string& name)
{
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    if (!grid || index < 0 || index >= int(grid->getGridEntities().size()) || name.empty()) return false;
    const int holder = grid->findGridEntityIndex(name);
    // With regions "head" (0) and "arm" (1), naming region 1 "head" finds holder 0 and is refused,
    // while naming it "arm" finds itself and passes.
    if (holder >= 0 && holder != index) return false;
    // Pushed after the checks, so a refused rename leaves no undo step, and before setName, so the
    // snapshot still has the old name.
    tvk::engine_state::pushUndoState(tvk::engine_state::UNDO_TEXTURE, false, true);
    grid->getGridEntities()[std::size_t(index)].setName(name);
    return true;
}

} // namespace AppSideUtil
