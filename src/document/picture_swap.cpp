/*
 * Carries region names across a change of picture in steps that share one table of boxes.
 * saveReferenceGridImage has to run while the old picture is still the character image;
 * matchRegionsToNewPicture then fills the table from that copy, and applyPendingRegionMatches uses
 * it up once the grid has its new regions.
 */
#include "document/picture_swap.h"

#include "document/project_files.h"
#include "foundation/file_util.h"
#include "state/engine_state.h"

namespace engine_state = tvk::engine_state;

namespace AppSideUtil {

namespace {

meshGrid::entityBoxTable& pendingRegionMatchTable()
{
    static meshGrid::entityBoxTable matches;
    return matches;
}

} // namespace

std::string getReferenceGridImagePath()
{
    return engine_state::getProjectPath() + "/ref_grid_image.png";
}

bool saveReferenceGridImage()
{
    bool renamed = false;
    return fileCopy(engine_state::getCharacterImagePath(renamed), getReferenceGridImagePath());
}

void matchRegionsToNewPicture(const std::string& newPicturePath, const std::function<void(float)>& progress)
{
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    // Without a grid an empty table is assigned, so matches from an earlier picture do not linger.
    pendingRegionMatchTable() =
        grid ? grid->matchRegionsToImage(getReferenceGridImagePath(), newPicturePath, progress) : meshGrid::entityBoxTable();
}

bool hasPendingRegionMatches()
{
    return !pendingRegionMatchTable().empty();
}

void applyPendingRegionMatches()
{
    if (pendingRegionMatchTable().empty()) return;
    if (meshGrid* grid = engine_state::getGlobalMeshGrid()) grid->renameEntitiesByBoxes(pendingRegionMatchTable());
    // Emptied even when there is no grid, so a set of matches is never applied twice.
    pendingRegionMatchTable().clear();
}

meshGrid::entityBoxTable getPendingRegionMatches()
{
    return pendingRegionMatchTable();
}

void clearPendingRegionMatches()
{
    pendingRegionMatchTable().clear();
}

} // namespace AppSideUtil
