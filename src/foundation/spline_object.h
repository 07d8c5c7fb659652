#pragma once

#include <vector>

#include <glm/vec2.hpp>

// Evaluates one Bezier curve of any degree by de Casteljau's construction. Keyframe curves
// and particle paths build one on the stack per evaluation, so it keeps a fixed working copy
// of the control values instead of allocating.
class Spline_Object {
public:
    static constexpr int MAX_SPLINE_COPY_POINTS = 600;

    // xs and ys must stay valid while the object is used. A count above the limit is refused
    // with a message; such an object (like one with no points) evaluates to nothing.
    Spline_Object(const float* xs, const float* ys, int count);

    // Writes the point at t. Returns false, writing (0, 0), when there is no curve to evaluate.
    bool evaluate(float& x, float& y, float t);
private:
    const float* xs_;
    const float* ys_;
    float workX_[MAX_SPLINE_COPY_POINTS];
    float workY_[MAX_SPLINE_COPY_POINTS];
    int count_;
};

// Unit normal (left of the direction of travel) at t, from a forward difference of 0.1.
glm::vec2 getSplineNormal(Spline_Object& spline, float t);

// n points of the Bezier curve whose control points are the given points, at t = 0,
// 1/(n - 1), ..., 1 (a single point at t = 0). Empty when n < 1 or the curve is refused.
void resampleSpline(std::vector<glm::vec2>& out, const std::vector<glm::vec2>& points, int n);
