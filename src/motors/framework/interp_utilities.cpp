/*
 * Eases the stretch between two keys and turns the result into Bezier points. Each easing shape
 * maps a time t within the duration d to a value that starts at b and changes by c in total.
 * buildEasedKeys samples a shape at whole frames and fits the samples, and applyEaseToCurve
 * splices that fit into a curve and rebuilds it. The shapes divide by d, so it must not be zero;
 * buildEasedKeys ensures this by returning early. unwrapAngleKeys works independently of the
 * shapes and removes superfluous full turns between neighbouring keys.
 */
#include "motors/framework/interp_utilities.h"

#include "foundation/bezier_fit.h"
#include "motors/framework/bezier_path_spline_interpolator.h"

#include <cmath>

namespace InterpUtilities {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kBackIn = 1.70158f;
constexpr float kBackInOut = 2.5949094f; // 1.70158 x 1.525

float cube(float x)
{
    return x * x * x;
}

// The damped sine of the elastic shape, with w = u - 1 (in) or w = u (out).
double elasticWave(double power, double w, double d, double p)
{
    // w * d and the period p are both in frames. The quarter-period shift makes the sine -1 at w =
    // 0, which is what lets the callers' formulas meet b, b + c or the midpoint there.
    return std::pow(2.0, power) * std::sin((w * d - p / 4.0) * kTwoPi / p);
}

} // namespace

EaseFunction::EaseFunction(std::string name_in) : name(std::move(name_in)) {}

const std::string& EaseFunction::getName() const
{
    return name;
}

EaseCubic::EaseCubic() : EaseFunction("Cubic") {}

float EaseCubic::easeIn(float t, float b, float c, float d) const
{
    return c * cube(t / d) + b;
}

float EaseCubic::easeOut(float t, float b, float c, float d) const
{
    return c * (cube(t / d - 1.0f) + 1.0f) + b;
}

float EaseCubic::easeInOut(float t, float b, float c, float d) const
{
    // v runs from 0 to 2, one unit per half. At v = 1 both formulas give c / 2 + b, so the halves
    // join without a step.
    const float v = t / (d / 2.0f);
    if (v < 1.0f) {
        return c / 2.0f * cube(v) + b;
    }
    return c / 2.0f * (cube(v - 2.0f) + 2.0f) + b;
}

EaseBack::EaseBack() : EaseFunction("Back") {}

float EaseBack::easeIn(float t, float b, float c, float d) const
{
    // The value first runs backwards: at u = 0.42 it is about b - 0.1 * c, and at u = 1 the
    // bracket is 1, giving b + c.
    const float u = t / d;
    return c * u * u * ((kBackIn + 1.0f) * u - kBackIn) + b;
}

float EaseBack::easeOut(float t, float b, float c, float d) const
{
    const float w = t / d - 1.0f;
    return c * (w * w * ((kBackIn + 1.0f) * w + kBackIn) + 1.0f) + b;
}

float EaseBack::easeInOut(float t, float b, float c, float d) const
{
    const float v = t / (d / 2.0f);
    if (v < 1.0f) {
        return c / 2.0f * (v * v * ((kBackInOut + 1.0f) * v - kBackInOut)) + b;
    }
    const float w = v - 2.0f;
    return c / 2.0f * (w * w * ((kBackInOut + 1.0f) * w + kBackInOut) + 2.0f) + b;
}

EaseElastic::EaseElastic() : EaseFunction("Elastic") {}

float EaseElastic::easeIn(float t, float b, float c, float d) const
{
    // The damped sine has not quite died out at the start: without this test t = 0 would give
    // about b - 0.0005 * c instead of b.
    if (t == 0.0f) {
        return b;
    }
    const float u = t / d;
    if (u == 1.0f) {
        return b + c;
    }
    const double w = double(u) - 1.0;
    return float(-(double(c) * elasticWave(10.0 * w, w, d, 0.3 * double(d)))) + b;
}

float EaseElastic::easeOut(float t, float b, float c, float d) const
{
    if (t == 0.0f) {
        return b;
    }
    const float u = t / d;
    // Here the leftover of the wave is at the end, about 0.0005 * c, so the last value is set
    // exactly.
    if (u == 1.0f) {
        return b + c;
    }
    return float(double(c) * elasticWave(-10.0 * double(u), u, d, 0.3 * double(d))) + c + b;
}

float EaseElastic::easeInOut(float t, float b, float c, float d) const
{
    if (t == 0.0f) {
        return b;
    }
    const float v = t / (d / 2.0f);
    if (v == 2.0f) {
        return b + c;
    }
    const double p = 0.45 * double(d);
    // w is 0 at the middle, where the wave is -1: the first half arrives at b + c / 2 and the
    // second starts from there.
    const double w = double(v) - 1.0;
    if (v < 1.0f) {
        return float(-0.5 * double(c) * elasticWave(10.0 * w, w, d, p)) + b;
    }
    return float(0.5 * double(c) * elasticWave(-10.0 * w, w, d, p)) + c + b;
}

EaseBounce::EaseBounce() : EaseFunction("Bounce") {}

float EaseBounce::easeIn(float t, float b, float c, float d) const
{
    // The bounce out played backwards and turned upside down. It is computed from base 0 so that b
    // is added only once.
    return c - easeOut(d - t, 0.0f, c, d) + b;
}

float EaseBounce::easeOut(float t, float b, float c, float d) const
{
    // Four parabolas of equal steepness, each reaching the full change c where it meets the next.
    // The second, for example, dips to 0.75 * c at u = 1.5 / 2.75 and is back at c at u = 2 /
    // 2.75.
    const float u = t / d;
    if (u < 1.0f / 2.75f) {
        return c * (7.5625f * u * u) + b;
    }
    if (u < 2.0f / 2.75f) {
        const float w = u - 1.5f / 2.75f;
        return c * (7.5625f * w * w + 0.75f) + b;
    }
    if (u < 2.5f / 2.75f) {
        const float w = u - 2.25f / 2.75f;
        return c * (7.5625f * w * w + 0.9375f) + b;
    }
    const float w = u - 2.625f / 2.75f;
    return c * (7.5625f * w * w + 0.984375f) + b;
}

float EaseBounce::easeInOut(float t, float b, float c, float d) const
{
    // Each half runs a whole shape at double speed and half height. With d = 10, t = 7 becomes
    // time 4 of the bounce out, added on top of c / 2.
    if (t < d / 2.0f) {
        return easeIn(t * 2.0f, 0.0f, c, d) * 0.5f + b;
    }
    return easeOut(t * 2.0f - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

void buildEaseFunctionList(std::vector<std::unique_ptr<EaseFunction>>& list)
{
    // Appends without clearing, so a second call on the same list adds the four shapes again.
    list.push_back(std::make_unique<EaseCubic>());
    list.push_back(std::make_unique<EaseBack>());
    list.push_back(std::make_unique<EaseElastic>());
    list.push_back(std::make_unique<EaseBounce>());
}

std::vector<glm::vec2> buildEasedKeys(const EaseFunction& function, int kind, glm::vec2 startKey,
                                      glm::vec2 endKey, float smoothing)
{
    // Fractions of a frame are cut off while the values stay: keys at 3.8 and 10.2 are eased over
    // frames 3 to 10, which is d = 7 and eight samples.
    const int startFrame = int(startKey.x);
    const int endFrame = int(endKey.x);
    // A stretch shorter than a frame has no duration to ease over (and nothing to fit).
    if (endFrame <= startFrame) {
        return {};
    }
    const float b = startKey.y;
    const float c = endKey.y - startKey.y;
    const float d = float(endFrame - startFrame);
    std::vector<glm::vec2> samples;
    samples.reserve(size_t(endFrame - startFrame) + 1);
    for (int f = startFrame; f <= endFrame; ++f) {
        const float t = float(f - startFrame);
        float v = 0.0f;
        switch (kind) {
        case EASE_IN:
            v = function.easeIn(t, b, c, d);
            break;
        case EASE_OUT:
            v = function.easeOut(t, b, c, d);
            break;
        case EASE_IN_OUT:
            v = function.easeInOut(t, b, c, d);
            break;
        default:
            break;
        }
        samples.emplace_back(float(f), v);
    }

    // More smoothing means a closer fit. a falls from 2 at smoothing 0 to 0 at 100; the tolerance
    // is 1.01 at 0, 0.515 at 25 and 0.01 at 50, while the fitting error goes from 0.4 to 0.2 at
    // 50.
    const float a = 2.0f - smoothing / 50.0f;
    float tolerance =
        smoothing < 50.0f ? (50.0f - smoothing) / 50.0f + (1.0f + smoothing / 50.0f) * 0.01f : 0.01f * a;
    float fitError = 0.2f * a;
    // At smoothing 100 both limits reach 0, and beyond it they turn negative; the fit gets small
    // positive ones instead. The negated comparison catches NaN as well.
    if (!(tolerance > 0.0f)) {
        tolerance = 0.001f;
    }
    if (!(fitError > 0.0f)) {
        fitError = 0.01f;
    }
    return fitBezierToSamples(samples, tolerance, fitError);
}

void applyEaseToCurve(const EaseFunction& function, bezierPathSplineInterpolator& curve, int kind,
                      glm::vec2 startKey, glm::vec2 endKey, float smoothing)
{
    const std::vector<glm::vec2> eased = buildEasedKeys(function, kind, startKey, endKey, smoothing);
    if (eased.empty()) {
        return;
    }
    // The range to replace comes from the fitted points, whose frames were truncated, not from the
    // keys passed in.
    const float easedFirst = eased.front().x;
    const float easedLast = eased.back().x;
    std::vector<glm::vec2>& points = curve.getPoints();
    std::vector<glm::vec2> spliced;
    spliced.reserve(points.size() + eased.size());
    // Points on either end of the eased range are dropped, so the fit's own end points do not
    // double them. Stopping at the first point not before the range relies on the points being in
    // time order.
    for (const glm::vec2& p : points) {
        if (!(p.x < easedFirst)) {
            break;
        }
        spliced.push_back(p);
    }
    spliced.insert(spliced.end(), eased.begin(), eased.end());
    for (const glm::vec2& p : points) {
        if (p.x > easedLast) {
            spliced.push_back(p);
        }
    }
    points = std::move(spliced);
    curve.rebuildCurve();
}

void unwrapAngleKeys(bezierPathSplineInterpolator& curve)
{
    std::vector<glm::vec2>& points = curve.getPoints();
    // Keys sit at every third index with two handles between them, so fewer than four points hold
    // no second key to compare.
    if (points.size() < 4) return;
    for (size_t k = 3; k < points.size(); k += 3) {
        // This key has already been unwrapped, so turns add up along the curve: 350, 10, 30
        // becomes 350, 370, 390.
        const glm::vec2 previous = points[k - 3];
        glm::vec2& key = points[k];
        // remainder lands in [-180, 180]: the shortest turn from the previous key.
        key.y = previous.y + std::remainder(key.y - previous.y, 360.0f);
        // The old handles belonged to the old angles. With both on the midpoint the segment is a
        // straight line between its keys, and its earlier shape is lost.
        const glm::vec2 middle = (previous + key) * 0.5f;
        points[k - 2] = middle;
        points[k - 1] = middle;
    }
    curve.rebuildCurve();
}

} // namespace InterpUtilities
