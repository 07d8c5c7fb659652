#pragma once

#include <cstddef>
#include <vector>

#include "motors/framework/bezier_path_spline_interpolator.h"

namespace bonetest {

// A curve keyed at every frame 0..values-1, so that it reads exactly values[f] at frame f.
inline bezierPathSplineInterpolator* keyedCurve(const std::vector<float>& values)
{
    auto* curve = new bezierPathSplineInterpolator(0.0f, values[0]);
    for (std::size_t f = 1; f < values.size(); ++f)
        curve->setKey(float(f), values[f]);
    return curve;
}

// perFrame * f for f = 0..frames-1.
inline std::vector<float> ramp(int frames, float perFrame)
{
    std::vector<float> v;
    for (int f = 0; f < frames; ++f)
        v.push_back(perFrame * float(f));
    return v;
}

} // namespace bonetest
