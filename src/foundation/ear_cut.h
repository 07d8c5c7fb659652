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
// Rings that do not make a polygon (edges that cross, places inside the outline twice or inside
// a hole but outside the outline), as outlines traced from pictures and map borders may be,
// are mended, with a message saying how: twists of two neighbouring points are undone, holes
// that cross another ring are left out, and what crosses even then is cut as drawn (crossings
// of neighbouring edges cut off as triangles, the rest split; a part that resists is left
// uncovered). The triangles are kept only when they cover the rings' region (what the outline
// winds around, however often, outside the holes) but for 0.3% of its area; otherwise the rings
// are refused with a message.
//
// Returns false, with no triangles, when there is nothing to cut (fewer than three points, no
// area, a point that is no finite number) or crossing rings were refused. O(n log n) for
// outlines whose ears are small against the whole, with or without holes.
bool earCut(const std::vector<std::vector<glm::vec2>>& rings, std::vector<std::array<int, 3>>& tris);

} // namespace tvk
