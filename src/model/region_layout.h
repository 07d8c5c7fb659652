#pragma once

// Placing the regions of a character cut from a layered picture or an image atlas: the layout
// file the layered-picture importer writes and an atlas sheet's frame list give each region's
// place, matched to the mesh grid's regions by name or by nearest centre. Both files come from
// outside: they are checked whole before anything is computed, and a damaged one gives no
// placement and a message naming the faulty member. Any thread; the grid is only read, except
// for the names the atlas matching may give its regions.

#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class meshGrid;

namespace meshBoneUtil {

struct regionPlacement {
    std::string name;
    glm::vec2 pos{0.0f, 0.0f};
};

// Positions for the grid regions named in the layout file: their centres on the canvas
// (in units of its longer side, y up) about the mean of the found ones, in reverse file order,
// then scaled to the grid's region sizes and by layoutScale. Names the grid lacks go to missing
// (cleared first). An unreadable or damaged file gives nothing and, when error is given, the
// reason there.
std::vector<regionPlacement> computeLayoutFromPSDFile(const std::string& path, const meshGrid& grid,
                                                      std::vector<std::string>& missing, float layoutScale,
                                                      std::string* error = nullptr);

// One record per atlas frame, in file order: the frame's file name without its extension and
// the offset from the frame's centre (in units of the sheet's shorter side) to the centre of the
// nearest grid region, which takes the frame's name when rename is set.
std::vector<regionPlacement> matchAtlasFramesToGridEntities(const std::string& path, meshGrid& grid, bool rename,
                                                            std::string* error = nullptr);

// For a grid meshed from an atlas picture: the regions lying in one frame of the sheet (their
// centre inside it, else nearest to its centre) become one region named after the frame, in
// frame order; a frame whose picture fell apart into islands is still one
// region. An unreadable or damaged sheet leaves the grid as it was and gives false (the reason in
// error when given).
bool gatherGridEntitiesIntoAtlasFrames(const std::string& path, meshGrid& grid, std::string* error = nullptr);

// The (min, max) corners of every grid region, in grid order. scale is (1, 1) for a square
// grid (or one without extent) and (1 / width, 1 / height) of the grid's points otherwise.
std::vector<std::pair<glm::vec2, glm::vec2>> computeGridEntityBoxes(const meshGrid& grid, glm::vec2& scale);

} // namespace meshBoneUtil
