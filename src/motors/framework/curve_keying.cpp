/*
 * Edits key curves in bulk: from sampled values, from a tracked bone, through a formula, or by
 * keying and deleting over frames. Values are mostly gathered first and put into the curve
 * afterwards, so a formula that fails partway leaves the curve as it was. Changed points take
 * effect once rebuildCurve() has refreshed the sampled table. Curves that are not key curves are
 * passed over.
 */
#include "motors/framework/curve_keying.h"
#include "platform/report.h"

#include <cmath>

#include "foundation/bezier_fit.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/expression_evaluator.h"
#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_bones_motor.h"

namespace meshBoneUtil {

namespace {

bezierPathSplineInterpolator* keyCurveNamed(const interpolatorManager& motor, const std::string& name)
{
    return dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
}

// The formula's value for the current variables, or the reason it has none.
bool evaluateFinite(const std::string& expression, double& result, std::string& errorMessage)
{
    result = exprEvaluate(expression);
    // The error is read straight after the evaluation it belongs to, and before the result is
    // looked at.
    if (std::optional<std::string> error = exprLastError()) {
        errorMessage = *error;
        return false;
    }
    // A NaN or infinite value would poison every pose read from the curve.
    if (!std::isfinite(result)) {
        errorMessage = "not a finite number";
        return false;
    }
    return true;
}

bool rewritePoints(const std::string& expression, bezierPathSplineInterpolator& curve, int first, int last,
                   std::string& errorMessage)
{
    // Works on a copy that replaces the curve's points only after the last evaluation succeeds.
    // Keys and handles are treated alike by their own times: with a range of 0 to 10, a key at 10
    // changes but its handle at 13 does not. Times stay put, so the layout holds.
    std::vector<glm::vec2> points = curve.getPoints();
    for (glm::vec2& p : points) {
        exprSetVariable("x", p.y);
        double value = 0.0;
        if (!evaluateFinite(expression, value, errorMessage)) {
            return false;
        }
        if (float(first) <= p.x && p.x <= float(last)) {
            p.y = float(value);
        }
    }
    curve.getPoints() = std::move(points);
    if (curve.getPoints().size() > 1) {
        curve.rebuildCurve();
    }
    return true;
}

bool rewriteSamples(const std::string& expression, bezierPathSplineInterpolator& curve, int first, int last,
                    std::string& errorMessage, float tolerance, float fitError)
{
    // Also protects the reserve below, where a negative length cast to size_t would ask for a huge
    // block. Equal frames are fine and give one sample.
    if (last < first) {
        errorMessage = "the last frame lies before the first, so there is no frame to rewrite";
        return false;
    }
    // Written as a negation so that NaN is refused as well.
    if (!(fitError > 0.0f)) {
        errorMessage = "the fitting error must be greater than 0";
        return false;
    }
    std::vector<glm::vec2> samples;
    samples.reserve(size_t(last - first) + 1);
    for (int f = first; f <= last; ++f) {
        // valueAt gets the frame scaled by curve.step, while t and the new sample use the plain
        // frame number.
        const float x = curve.valueAt(float(f) * curve.step);
        exprSetVariable("t", f);
        exprSetVariable("x", x);
        double value = 0.0;
        if (!evaluateFinite(expression, value, errorMessage)) {
            return false;
        }
        samples.emplace_back(float(f), float(value));
    }
    replaceCurveWithFit(curve, samples, tolerance, fitError);
    return true;
}

} // namespace

// No samples leave the curve alone, one becomes a single key, and two or more are fitted. The
// result replaces all the curve's points, including those outside the span of the samples.
void replaceCurveWithFit(bezierPathSplineInterpolator& curve, const std::vector<glm::vec2>& samples,
                         float tolerance, float fitError, float valueOffset)
{
    if (samples.empty()) {
        return;
    }
    if (samples.size() == 1) {
        curve.resetToSingleKey(samples[0].x, samples[0].y + valueOffset);
        return;
    }
    std::vector<glm::vec2> points = fitBezierToSamples(samples, tolerance, fitError);
    // Keys and handles move by the same amount, which shifts the fitted curve without changing its
    // shape.
    for (glm::vec2& p : points) {
        p.y += valueOffset;
    }
    curve.getPoints() = std::move(points);
    curve.rebuildCurve();
}

void setCurveKeysFromSamples(interpolatorManager& motor, const std::string& curveName,
                             const std::vector<glm::vec2>& samples)
{
    bezierPathSplineInterpolator* curve = keyCurveNamed(motor, curveName);
    if (!curve) {
        tvk::report() << "meshBoneUtil::setCurveKeysFromSamples() - ERROR! " << curveName
                      << " is no key curve, nothing keyed.";
        return;
    }
    // Samples are merged in: a key within 0.001 of a sample's time takes its value, and keys at
    // other times remain.
    for (const glm::vec2& sample : samples) {
        curve->setKey(sample.x, sample.y);
    }
    curve->rebuildCurve();
}

void trackBoneIntoMotor(float offsetX, float offsetY, meshBonesMotor& motor, const meshBone& trackedBone,
                        meshBoneCacheManager& cache, int first, int last, bool boneSpace)
{
    std::vector<glm::vec2> xSamples;
    std::vector<glm::vec2> ySamples;
    for (int f = first; f <= last; ++f) {
        const auto [start, end] = cache.interpolateBoneAtTime(trackedBone.getName(), float(f));
        glm::vec2 offset(offsetX, offsetY);
        if (boneSpace) {
            const glm::vec2 u = VectorUtil::normalizeVec2(glm::vec2(end - start));
            // Turns the offset into the bone's frame, x along the bone and y across it. For a bone
            // with direction (0, 1), an offset of (2, 3) becomes (-3, 2).
            offset = glm::vec2(offsetX * u.x - offsetY * u.y, offsetX * u.y + offsetY * u.x);
        }
        xSamples.emplace_back(float(f), start.x + offset.x);
        ySamples.emplace_back(float(f), start.y + offset.y);
    }
    if (motor.acceptsKeySamples()) {
        motor.setKeysFromSamples(xSamples, ySamples);
    }
}

bool applyExpressionToCurve(const std::string& expression, basicInterpolator* curve, int first, int last,
                            bool timeAware, std::string& errorMessage, float tolerance, float fitError)
{
    auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve);
    // Null and other kinds of curve count as success, with the formula never evaluated.
    if (!keyed) {
        return true;
    }
    exprOpen();
    // The result is kept so that exprClose() runs after a failure too. Tolerance and fitting error
    // matter only to the time-aware form.
    const bool ok = timeAware ? rewriteSamples(expression, *keyed, first, last, errorMessage, tolerance, fitError)
                              : rewritePoints(expression, *keyed, first, last, errorMessage);
    exprClose();
    return ok;
}

void keyAllCurvesAtFrame(float frame, interpolatorManager& motor)
{
    for (const std::string& name : motor.getInterpolatorNames()) {
        if (bezierPathSplineInterpolator* curve = keyCurveNamed(motor, name)) {
            curve->keyCurrentValueAtFrame(frame);
            curve->rebuildCurve();
        }
    }
}

void removeKeysInRange(float first, float last, interpolatorManager& motor)
{
    for (auto& [name, basic] : motor.interpolators) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(basic);
        if (!curve) {
            continue;
        }
        // The casts drop fractions, so 2.7 to 5.9 visits frames 2 to 5. The index is looked up
        // anew for each frame because a removal shifts the points behind it.
        for (int f = int(first); f <= int(last); ++f) {
            const int index = curve->findKeyPointAtTime(float(f));
            if (index >= 0) {
                // False marks index as a position in the point list, not a key number.
                curve->removeKey(index, false);
            }
        }
    }
}

} // namespace meshBoneUtil
