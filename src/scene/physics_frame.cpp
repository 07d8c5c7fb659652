/*
 * Converts points into a segment's frame and back; both directions share segmentAxis, so they undo
 * each other up to rounding.
 */
#include "scene/physics_frame.h"

#include <glm/geometric.hpp>

#include "foundation/vector_util.h"

namespace physicsFrame {

glm::vec2 segmentAxis(const glm::vec2& s, const glm::vec2& e)
{
    const glm::vec2 d = e - s;
    const float length = glm::length(d);
    return length > 0.0f ? d * (1.0f / length) : glm::vec2(1.0f, 0.0f);
}

glm::vec2 pointInSegmentFrame(const glm::vec2& s, const glm::vec2& e, const glm::vec2& p)
{
    const glm::vec2 along = segmentAxis(s, e);
    const glm::vec2 d = p - s;
    // For s (1, 1), e (1, 5) and p (0, 3), along is (0, 1) and the result (2, 1).
    return glm::vec2(glm::dot(d, along), glm::dot(d, VectorUtil::perpVec2(along)));
}

glm::vec2 pointFromSegmentFrame(const glm::vec2& s, const glm::vec2& e, const glm::vec2& local)
{
    const glm::vec2 along = segmentAxis(s, e);
    return s + along * local.x + VectorUtil::perpVec2(along) * local.y;
}

} // namespace physicsFrame
