/*
 * Holds the texture canvas's selection as one file-local list of region indices and runs the
 * queries, removal, merge and outline cut that work on it. The list does not follow changes to the
 * grid by itself, so the functions that look up regions test each index against the global grid
 * first. Removing and merging hand the grid names instead of indices and then empty the selection,
 * since the indices may no longer mean the same regions.
 */
#include "state/texture_grid_selection.h"

#include "foundation/vector_util_polygon.h"
#include "model/mesh_grid.h"
#include "state/engine_state.h"

#include <algorithm>

namespace AppSideUtil {

namespace {

std::vector<int> selected_texture_regions;

// False for any index when the grid is null, so callers need no null test of their own.
bool isRegionOf(const meshGrid* grid, int index)
{
    return grid && index >= 0 && index < int(grid->getGridEntities().size());
}

bool isPolyCustomRegion(const meshGridEntity& region)
{
    // The private grid is looked into only after hasPrivateGrid has confirmed there is one.
    return region.hasPrivateGrid() && region.getPrivateGrid()->mesh_type == 1;
}

} // namespace

// Hands out the list itself: changes made through the reference skip the duplicate check in
// selectTextureRegion.
std::vector<int>& getSelectedTextureRegions()
{
    return selected_texture_regions;
}

// Indices without a region are left out, so the result can be shorter than the selection and its
// positions need not line up with it.
std::vector<std::string> getSelectedTextureRegionNames()
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    std::vector<std::string> names;
    for (int index : selected_texture_regions)
        if (isRegionOf(grid, index)) names.push_back(grid->getGridEntities()[std::size_t(index)].getName());
    return names;
}

void addSelectedTextureRegions(const std::vector<int>& indices)
{
    for (int index : indices)
        selectTextureRegion(index);
}

// Does not test the index against the grid; that is left to the readers and to
// revalidateSelectedTextureRegions. With 2 and 0 selected, adding 0 changes nothing and adding 3
// gives 2, 0, 3.
void selectTextureRegion(int index)
{
    if (std::find(selected_texture_regions.begin(), selected_texture_regions.end(), index) ==
        selected_texture_regions.end())
        selected_texture_regions.push_back(index);
}

void clearSelectedTextureRegions()
{
    selected_texture_regions.clear();
}

void revalidateSelectedTextureRegions(const meshGrid* grid)
{
    std::erase_if(selected_texture_regions, [grid](int index) { return !isRegionOf(grid, index); });
}

int getFirstSelectedRegionIndex()
{
    if (selected_texture_regions.empty()) return -1;
    const int first = selected_texture_regions.front();
    // A first index that is out of range gives -1 even when later ones are valid; the search does
    // not move on.
    return isRegionOf(tvk::engine_state::getGlobalMeshGrid(), first) ? first : -1;
}

bool selectionHasPolyCustomRegion(const std::vector<int>& indices)
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    for (int index : indices.empty() ? selected_texture_regions : indices)
        if (isRegionOf(grid, index) && isPolyCustomRegion(grid->getGridEntities()[std::size_t(index)]))
            return true;
    return false;
}

meshGrid* getPolyCustomGrid(int index)
{
    meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    // Any negative index means the first selected region. If there is none it stays -1 and the
    // next check returns null.
    if (index < 0) index = getFirstSelectedRegionIndex();
    if (!isRegionOf(grid, index)) return nullptr;
    const meshGridEntity& region = grid->getGridEntities()[std::size_t(index)];
    // The region keeps ownership of the grid behind this pointer.
    return isPolyCustomRegion(region) ? region.getPrivateGrid().get() : nullptr;
}

void removeSelectedMeshes()
{
    if (meshGrid* grid = tvk::engine_state::getGlobalMeshGrid(); grid && !selected_texture_regions.empty())
        grid->removeGridEntities(getSelectedTextureRegionNames());
    clearSelectedTextureRegions();
}

bool canMergeSelectedMeshes(const std::string& newName)
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    const std::vector<std::string> names = getSelectedTextureRegionNames();
    // The names are also empty when every selected index is out of range.
    if (!grid || names.empty() || newName.empty()) return false;
    // The names were just read from this grid, so the lookup finds a region for each.
    for (const std::string& name : names)
        if (grid->findGridEntity(name)->hasPrivateGrid()) return false;
    // The grid keeps an existing region of that name unless it is one of the merged.
    return std::find(names.begin(), names.end(), newName) != names.end() || !grid->findGridEntity(newName);
}

bool mergeSelectedMeshes(const std::string& newName)
{
    if (!canMergeSelectedMeshes(newName)) return false;
    // The names must be collected before the selection is cleared below.
    tvk::engine_state::getGlobalMeshGrid()->mergeGridEntities(getSelectedTextureRegionNames(), newName);
    clearSelectedTextureRegions();
    return true;
}

std::pair<std::vector<glm::vec2>, std::vector<glm::vec2>>
sliceSelectedRegionOutline(const std::vector<glm::vec2>& polyline)
{
    const meshGrid* grid = tvk::engine_state::getGlobalMeshGrid();
    const int index = getFirstSelectedRegionIndex();
    // A valid index also proves that the global grid exists, so it is not tested for null again.
    if (index < 0) return {};
    const meshGridEntity& region = grid->getGridEntities()[std::size_t(index)];
    if (!region.hasPrivateGrid()) return {};
    const meshGrid& own = *region.getPrivateGrid();
    std::vector<glm::vec2> outline;
    // The boundary loop yields point indices, turned here into the coordinates that the slicing
    // works on.
    for (int point : meshGrid::getBoundaryLoop(-1, own.getGridTris(), false))
        outline.push_back(own.getGridPts()[std::size_t(point)]);
    if (outline.empty()) return {};
    return VectorUtil::slicePolygon(polyline, outline);
}

} // namespace AppSideUtil
