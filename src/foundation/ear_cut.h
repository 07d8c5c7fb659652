#pragma once

#include <array>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// Cuts a polygon into triangles by clipping ears. rings[0] is the outline and any further rings
// are holes inside it, each closing from its last point to its first, in either winding. Rings
// may touch: share points, pass through one point more than once (a figure of eight), end a
// point on an edge, run along each other's edges. The triangles cover what lies inside the
// outline and outside the holes; they are counter-clockwise, never flat, and index the rings'
// points counted through the rings in order (of points at one position, the first). A point on
// a straight run of the edge, or with no area beside it, may be left out of the triangles.
//
// Returns false, with no triangles, when the rings do not make a polygon: edges that cross,
// places inside the outline twice or inside a hole but outside the outline, no area.
// O(n log n) for outlines whose ears are small against the whole.
bool earCut(const std::vector<std::vector<glm::vec2>>& rings, std::vector<std::array<int, 3>>& tris);

} // namespace tvk
