#pragma once

// The regions picked on the texture canvas: indices into the global mesh grid's region list,
// in the order they were picked, each once. The regions table of the main window drives it;
// the texture canvas, its commands and the custom polygon tool read it. Indices are checked
// against the grid on every read, and revalidate drops the ones a changed grid no longer has.
// Main thread only.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

class meshGrid;

namespace AppSideUtil {

std::vector<int>& getSelectedTextureRegions();
// The names of the selected regions of the global grid that exist, in selection order.
std::vector<std::string> getSelectedTextureRegionNames();
// Appends each index not selected yet, in the given order.
void addSelectedTextureRegions(const std::vector<int>& indices);
void selectTextureRegion(int index);
void clearSelectedTextureRegions();
// Drops the indices the grid has no region for (every index without a grid).
void revalidateSelectedTextureRegions(const meshGrid* grid);
// The first selected index when the global grid has a region there, else -1.
int getFirstSelectedRegionIndex();

// Whether one of the indices (the selection when the list is empty) is a region meshed on a
// custom polygon grid of its own.
bool selectionHasPolyCustomRegion(const std::vector<int>& indices);
// The region's custom polygon grid; index -1 means the first selected region. Null for any
// other region or an index the grid does not have.
meshGrid* getPolyCustomGrid(int index);

// Removes the selected regions from the global grid; the selection is emptied in any case.
void removeSelectedMeshes();
// Merges the selected regions into one of the new name and empties the selection. Refused
// (false, nothing changed) with no selection, when a selected region has a grid of its own,
// or when another region bears the name.
bool canMergeSelectedMeshes(const std::string& newName);
bool mergeSelectedMeshes(const std::string& newName);

// The outline of the first selected region's private grid, cut in two by the polyline; both
// empty when there is no such region or the line does not cut it.
std::pair<std::vector<glm::vec2>, std::vector<glm::vec2>>
sliceSelectedRegionOutline(const std::vector<glm::vec2>& polyline);

} // namespace AppSideUtil
