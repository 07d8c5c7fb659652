#pragma once

#include <glm/vec2.hpp>

// Local frames on a segment, shared by the chain and particle solvers: a point is given by its
// distance along the segment from its start and its signed distance across it (left positive).
// Coincident ends have no direction of their own; they are read in the unrotated frame (the x
// axis), so a chain or a constraint built on them stays finite instead of turning to NaN.
namespace physicsFrame {

// The unit direction from s to e; (1, 0) when they coincide.
glm::vec2 segmentAxis(const glm::vec2& s, const glm::vec2& e);
// p in the frame of the segment s -> e.
glm::vec2 pointInSegmentFrame(const glm::vec2& s, const glm::vec2& e, const glm::vec2& p);
// The point whose coordinates in the frame of the segment s -> e are local.
glm::vec2 pointFromSegmentFrame(const glm::vec2& s, const glm::vec2& e, const glm::vec2& local);

} // namespace physicsFrame
