#pragma once

#include <array>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// A region mesh with fewer triangles: edges are collapsed by their quadric error (the plane
// quadrics of the triangles around them), cheapest first, until at most `target` triangles are
// left or no collapse can be made without turning a triangle over. Boundary points merge only
// with boundary points, so the outline keeps its corners; on flat meshes every collapse lands
// on the edge's midpoint. Points no triangle uses are dropped and the rest renumbered in order.
//
// Each call works on arrays of its own, so simplifications may run on several threads at once.
struct simplifiedMesh {
    std::vector<int> indices;
    std::vector<glm::vec2> points;
};

// aggressiveness sets how fast the error threshold grows over the passes (7 as the export
// uses it). Indices outside the points are refused with an empty result.
simplifiedMesh simplifyMesh(const std::vector<int>& indices, const std::vector<glm::vec2>& points, int target,
                            double aggressiveness = 7.0);

} // namespace tvk
