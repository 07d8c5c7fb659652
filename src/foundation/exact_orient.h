#pragma once

#include <cmath>

#include <glm/vec2.hpp>

namespace tvk {

namespace detail {
int exactOrientation(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c);
} // namespace detail

// The side of the line through a and b on which c lies: 1 on the left (a, b, c turn
// counter-clockwise), -1 on the right, 0 on the line. Exact whenever the coordinate products
// neither overflow nor underflow, as for any float input: a quick estimate is trusted when it
// clears its rounding error, and only the few cases close to the line are computed again
// without rounding.
inline int orientation(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c)
{
    // Bounds the error of the rounded determinant relative to the size of its two products
    // (3 + 16 eps) eps, eps being half the distance from 1 to the next double.
    constexpr double kErrorBound = 3.3306690738754716e-16;
    const double left = (b.x - a.x) * (c.y - a.y);
    const double right = (b.y - a.y) * (c.x - a.x);
    const double det = left - right;
    const double bound = kErrorBound * (std::abs(left) + std::abs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    if ((left == 0 && right == 0) || c == a || c == b) return 0;
    return detail::exactOrientation(a, b, c);
}

} // namespace tvk
