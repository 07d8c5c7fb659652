#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// Two outline points closer than this count as one: triangulation output is turned back into
// indexed points with this tolerance, so closer points would fuse into one.
inline constexpr float kBorderPointTolerance = 1e-5f;

// Checks an outline drawn by the user before it is triangulated. Returns why it cannot be
// triangulated, or an empty string when it can: fewer than three points, a point repeated
// (two points within tolerance of each other), edges that cross or touch, or no enclosed area.
// The ring closes from its last point to its first; either winding is fine.
std::string borderProblem(const std::vector<glm::vec2>& ring, float tolerance = kBorderPointTolerance);

// The same for an outline with holes: each ring must pass on its own, no two rings may cross
// or touch, and each hole must lie inside the outline and outside the other holes.
std::string borderProblem(const std::vector<glm::vec2>& outline,
                          const std::vector<std::vector<glm::vec2>>& holes,
                          float tolerance = kBorderPointTolerance);

} // namespace tvk
