#pragma once

#include <glm/vec2.hpp>

#include <utility>
#include <vector>

// Turns densely sampled channels (x = time in frames, y = value) back into editable keyframed
// curves: a polyline simplification, then a least-squares cubic Bezier fit of what is kept.
// Curves are laid out key, handle, handle, key, ..., key: points 0, 3, 6, ... are keys and the
// two points between two keys are the earlier key's outgoing and the later key's incoming handle.

// Keys on whole frames and handles strictly between their keys. Throws std::invalid_argument
// "error value must be greater than 0.0" when error is not greater than 0.
std::vector<glm::vec2> fitBezierToSamples(const std::vector<glm::vec2>& samples, float epsilon, double error);

// The points further than epsilon from the chords; first and last always kept (a single point
// comes back twice).
std::vector<glm::vec2> simplifyPolyline(const std::vector<glm::vec2>& points, float epsilon);

// Fits points first .. count - 1 with cubic segments whose interior points lie within error
// (a squared distance). Throws as fitBezierToSamples does.
std::vector<glm::vec2> fitBezierCurve(const std::vector<glm::vec2>& points, int first, int count,
                                      double error);

// The control points before and after p1 of a smooth curve through p0, p1, p2.
std::pair<glm::vec2, glm::vec2> smoothControlPoints(const glm::vec2& p0, const glm::vec2& p1,
                                                    const glm::vec2& p2, float tension);

// Distance from p to the infinite line through a and b.
float distanceToLine(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b);
