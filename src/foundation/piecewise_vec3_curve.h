#pragma once

#include <utility>
#include <vector>

#include <glm/vec3.hpp>

// A piecewise-linear curve over [0, 1] through evenly spaced points.
// Call buildSegments after changing the points.
class piecewiseVec3Curve {
public:
    void buildSegments();
    // (0, 0, 0) outside [0, 1] or with fewer than two points.
    glm::vec3 evaluateAt(float x) const;

    std::vector<glm::vec3> points;
    std::vector<std::pair<float, float>> segments;
};
