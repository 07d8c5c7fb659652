/*
 * Evaluates a Bezier curve by blending neighbouring control values until one is left, and builds
 * normals and resampling on top of that. The constructor only stores the caller's pointers;
 * evaluate() copies the values into the work arrays on every call, so one object can be evaluated
 * many times but not from two threads at once.
 */
#include "foundation/spline_object.h"

#include "foundation/vector_util.h"
#include "platform/report.h"

#include <cstring>

Spline_Object::Spline_Object(const float* xs, const float* ys, int count) : xs_(xs), ys_(ys), count_(count)
{
    if (count > MAX_SPLINE_COPY_POINTS) {
        tvk::report()
            << "Spline_Object::Spline_Object() - Exceeded MAX_SPLINE_COPY_POINTS! You are sending in: "
            << count << " points!";
        // The working arrays cannot hold the curve: evaluating it would overflow them.
        count_ = 0;
    }
    if (count_ < 0) count_ = 0;
}

bool Spline_Object::evaluate(float& x, float& y, float t)
{
    if (count_ == 0) {
        x = 0.0f;
        y = 0.0f;
        return false;
    }
    std::memcpy(workX_, xs_, sizeof(float) * count_);
    std::memcpy(workY_, ys_, sizeof(float) * count_);
    const float s = 1.0f - t;
    for (int level = count_ - 1; level >= 1; --level) {
        // Rising j lets the blend run in place, as slot j + 1 still holds the previous level: 0,
        // 2, 4 at t = 0.5 becomes 1, 3 and then 2.
        for (int j = 0; j < level; ++j) {
            workX_[j] = workX_[j + 1] * t + workX_[j] * s;
            workY_[j] = workY_[j + 1] * t + workY_[j] * s;
        }
    }
    x = workX_[0];
    y = workY_[0];
    return true;
}

glm::vec2 getSplineNormal(Spline_Object& spline, float t)
{
    float x0, y0, x1, y1;
    spline.evaluate(x0, y0, t);
    // Near the end t + 0.1 passes 1, where the same polynomial continues beyond the last control
    // point.
    spline.evaluate(x1, y1, t + 0.1f);
    return VectorUtil::normalizeVec2(VectorUtil::perpVec2(glm::vec2(x1 - x0, y1 - y0)));
}

void resampleSpline(std::vector<glm::vec2>& out, const std::vector<glm::vec2>& points, int n)
{
    out.clear();
    if (n < 1 || points.empty()) return;
    std::vector<float> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const glm::vec2& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    Spline_Object spline(xs.data(), ys.data(), int(points.size()));
    const float step = n > 1 ? 1.0f / float(n - 1) : 0.0f;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        glm::vec2 p;
        // Fails only when the constructor refused the count, since points is not empty here.
        if (!spline.evaluate(p.x, p.y, float(i) * step)) {
            out.clear();
            return;
        }
        out.push_back(p);
    }
}
