// A key curve through (frame, value) pairs, for the benchmark scenes; at least one pair.
#pragma once

#include <initializer_list>
#include <utility>

#include "motors/framework/bezier_path_spline_interpolator.h"

inline bezierPathSplineInterpolator* keyed(std::initializer_list<std::pair<float, float>> keys)
{
    auto it = keys.begin();
    auto* curve = new bezierPathSplineInterpolator(it->first, it->second);
    for (++it; it != keys.end(); ++it)
        curve->setKey(it->first, it->second);
    return curve;
}
