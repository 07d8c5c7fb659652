/*
 * Implements the simple curves that motors step frame by frame. A caller places a curve with
 * setTime() and calls update(), which stores valueAt(t) in value and moves t on by step;
 * subclasses mostly supply just valueAt(). The time passed to valueAt() is a frame number times
 * step, and fixedValueInterpolator divides by step again to find its whole-frame entries.
 */
#include "motors/framework/basic_interpolator.h"

#include "foundation/fast_random.h"

#include <cmath>

float randomStepInRange(float lo, float hi)
{
    // The range is cut into hundredths: from 0 to 50 the possible values lie 0.5 apart.
    return lo + ((hi - lo) / 100.0f) * float(randomIntRange(0, 101));
}

float basicInterpolator::valueAtStep(float n)
{
    return valueAt(n * step);
}

float basicInterpolator::valueAt(float)
{
    return 0.0f;
}

void basicInterpolator::setTime(float x)
{
    t = x;
}

void basicInterpolator::update()
{
    // The value is read before t moves, so the first update after reset() gives the value at time
    // 0. The end rule drops any overshoot: t goes to exactly 0 or 1.
    value = valueAt(t);
    t += step;
    if (t > 1.0f && clampEnd) {
        t = loop ? 0.0f : 1.0f;
    }
}

bool basicInterpolator::isStateless()
{
    return true;
}

void basicInterpolator::reset()
{
    value = 0.0f;
    t = 0.0f;
}

constantInterpolator::constantInterpolator(float c) : constant(c) {}

float constantInterpolator::valueAt(float)
{
    return constant;
}

void constantInterpolator::setValue(float c)
{
    constant = c;
}

float constantInterpolator::getValue() const
{
    return constant;
}

randomConstantInterpolator::randomConstantInterpolator(float lo_in, float hi_in)
    : lo(lo_in), hi(hi_in), chosen(randomStepInRange(lo_in, hi_in))
{
}

float randomConstantInterpolator::valueAt(float)
{
    return chosen;
}

float randomConstantInterpolator::getValue() const
{
    return chosen;
}

linearInterpolator::linearInterpolator(float from_in, float to_in) : from(from_in), to(to_in) {}

float linearInterpolator::valueAt(float x)
{
    if (x <= 0.0f) {
        return from;
    }
    if (x >= 1.0f) {
        return to;
    }
    return from + (to - from) * x;
}

float splineInterpolator::valueAt(float x)
{
    const int m = int(samples.size());
    if (m == 0) {
        return 0.0f;
    }
    if (x >= 1.0f) {
        return samples.back();
    }
    if (x <= 0.0f) {
        return samples.front();
    }
    // Sample k sits at k / m, and the last one is held from there to 1. With samples 0, 10, 20,
    // 30, an x of 0.3 gives p = 1.2 and the value 12, while 0.75 and above gives 30.
    const float p = x * float(m);
    const int k = int(std::floor(p));
    if (k < m - 1) {
        return samples[k] + (samples[k + 1] - samples[k]) * (p - float(k));
    }
    return samples[k];
}

void splineInterpolator::addPoint(float x, float y)
{
    points.emplace_back(x, y);
    rebuildSamples();
}

void splineInterpolator::setPoint(int index, float x, float y)
{
    if (index < 0 || index >= int(points.size())) {
        return;
    }
    points[index] = glm::vec2(x, y);
    rebuildSamples();
}

void splineInterpolator::rebuildSamples()
{
    // A first point alone leaves the samples empty, and valueAt() then returns 0.
    if (points.size() < 2) {
        return;
    }
    samples.clear();
    for (const glm::vec2& p : points) {
        samples.push_back(p.y);
    }
}

fixedValueInterpolator::fixedValueInterpolator()
{
    // Frame times pass 1 after frame 100 at the default step, and the end rule would stop them
    // there.
    clampEnd = false;
}

float fixedValueInterpolator::valueAt(float x_in)
{
    const float x = x_in / step;
    // Rounding absorbs the float error of multiplying and dividing by step. It also means that
    // frame 19.6 already reads an entry at 20.
    const int r = int(std::roundf(x));
    auto hit = values.find(r);
    if (hit != values.end()) {
        return float(hit->second);
    }
    if (values.empty() || !(x > float(values.begin()->first))) {
        return 0.0f;
    }
    // The greatest frame strictly below x: frames are whole, so below ceil(x).
    auto it = values.lower_bound(int(std::ceil(x)));
    // Stepping back is valid even from end(), because the test above made sure an entry lies
    // before x. With entries at 10 and 20, frame 15 finds 20 and steps back to 10.
    --it;
    return float(it->second);
}

void fixedValueInterpolator::setTime(float x)
{
    t = x * step;
}

void fixedValueInterpolator::setValue(int frame, int v)
{
    values[frame] = v;
}

bool fixedValueInterpolator::removeValue(int frame)
{
    return values.erase(frame) > 0;
}

bool fixedValueInterpolator::hasValue(int frame) const
{
    return values.count(frame) > 0;
}

std::map<int, int>& fixedValueInterpolator::getValues()
{
    return values;
}

const std::map<int, int>& fixedValueInterpolator::getValues() const
{
    return values;
}

void fixedValueInterpolator::shiftFramesInRange(int from, int to, int delta)
{
    // The moved entries are gathered first, so a shifted frame cannot overwrite one that has yet
    // to be read.
    std::vector<std::pair<int, int>> moved;
    moved.reserve(values.size());
    for (const auto& [frame, v] : values) {
        moved.emplace_back(frame >= from && frame <= to ? frame + delta : frame, v);
    }
    values.clear();
    for (const auto& [frame, v] : moved) {
        values[frame] = v;
    }
}
