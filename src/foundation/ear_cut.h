#pragma once

#include <array>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// Cuts a polygon into triangles by clipping ears. rings[0] is the outline and any further rings
// are holes inside it, each closing from its last point to its first, in either winding. Holes
// are joined to the outline by bridges first. The triangles are counter-clockwise and index the
// rings' points counted through the rings in order. No triangle is flat: a point on a straight
// run of the outline may be left out of the triangles.
//
// Returns false, with the triangles cut so far in tris, when the polygon cannot be cut
// completely: an outline that crosses or folds onto itself. Check outlines drawn by the user
// with borderProblem() first.
bool earCut(const std::vector<std::vector<glm::vec2>>& rings, std::vector<std::array<int, 3>>& tris);

} // namespace tvk
