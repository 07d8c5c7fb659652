/*
 * Splits [0, 1] into equal parameter ranges, one per pair of neighbouring points, then finds the
 * range holding x and blends its two end points.
 */
#include "foundation/piecewise_vec3_curve.h"

void piecewiseVec3Curve::buildSegments()
{
    segments.clear();
    if (points.size() < 2) return;
    const std::size_t count = points.size() - 1;
    const float step = 1.0f / static_cast<float>(count);
    float low = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // Summed step by step; the last segment is pinned to 1 so rounding cannot leave a gap.
        const float high = (i + 1 == count) ? 1.0f : low + step;
        segments.emplace_back(low, high);
        low = high;
    }
}

glm::vec3 piecewiseVec3Curve::evaluateAt(float x) const
{
    for (std::size_t i = 0; i < segments.size() && i + 1 < points.size(); ++i) {
        const auto [low, high] = segments[i];
        // Both ends count, so a shared boundary goes to the earlier segment. With five points, x =
        // 0.375 lies in 0.25 to 0.5, giving t = 0.5.
        if (low <= x && x <= high) {
            const float t = (x - low) / (high - low);
            return points[i] * (1.0f - t) + points[i + 1] * t;
        }
    }
    return glm::vec3(0.0f);
}
