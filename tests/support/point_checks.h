#pragma once

#include <cmath>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk::test {

// No coordinate is NaN or infinite.
inline bool allFinite(const std::vector<glm::vec2>& points)
{
    for (const glm::vec2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

} // namespace tvk::test
