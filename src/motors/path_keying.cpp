/*
 * Turns a drawn path into keys on bone motor curves in one of two ways. For an FK motor the path
 * is sampled at each frame of its range, as headings for the angle and as offsets for the
 * position, and curves are fitted to the samples. For IK targets, pins and added FK angles, each
 * path point becomes one curve point instead. The functions that write curves first check the
 * motor's kind and that the path has points, and they gather the new points in full before
 * replacing the old ones.
 */
#include "motors/path_keying.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_cache_managers.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_keying.h"
#include "motors/scene/mesh_path_motor.h"

namespace meshBoneUtil {

namespace {

// Null both for a name the motor has no curve for and for a curve of another kind, so callers need
// one test.
bezierPathSplineInterpolator* keyCurveNamed(meshBonesMotor& motor, const char* name)
{
    return dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
}

bool hasLength(const glm::vec2& v)
{
    // The tolerance is held against the squared length. Code that divides by a length asks this
    // first.
    return glm::dot(v, v) > VectorUtil::normalizeTolerance;
}

// The path's direction of travel at frame tf of its range [first, last]: one-sided at the ends,
// the mean of the unit steps before and after in between; fallback where it has none.
glm::vec2 pathDirection(const meshPathMotor& path, const std::vector<int>& times, int tf, int first, int last,
                        const glm::vec2& fallback)
{
    const glm::vec2 p = path.getPosAtTime(tf, times);
    glm::vec2 d;
    if (tf <= first) {
        d = path.getPosAtTime(first + 1, times) - p;
    } else if (tf >= last) {
        d = p - path.getPosAtTime(last - 1, times);
    } else {
        const glm::vec2 forward = path.getPosAtTime(tf + 1, times) - p;
        const glm::vec2 backward = p - path.getPosAtTime(tf - 1, times);
        if (!hasLength(forward) || !hasLength(backward)) {
            return fallback;
        }
        // Each step is cut to unit length before the sum, so a fast frame does not outweigh a slow
        // one: steps (4, 0) and (0, 1) give (1, 1), a heading of 45 degrees, where the plain sum
        // (4, 1) would give about 14.
        d = forward / glm::length(forward) + backward / glm::length(backward);
    }
    // A path that doubles back sums to zero, as (1, 0) and (-1, 0) do, and takes the fallback. An
    // infinite sum would pass the length test and divide to NaN, hence the finite test.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !hasLength(d)) {
        return fallback;
    }
    return d / glm::length(d);
}

// (frame, angle in degrees) for every frame of the range. Each angle adds the turn from the
// previous direction, so the curve runs on past 180 instead of jumping back.
std::vector<glm::vec2> pathAngleSamples(const meshPathMotor& path, int first, int last, float timeOffset,
                                        meshBoneCacheManager& cache, const meshBone* parentBone)
{
    const std::vector<int> times = path.getTimes();
    std::vector<glm::vec2> samples;
    glm::vec2 direction(0.0f);
    glm::vec2 previous(0.0f);
    double angle = 0.0;
    for (int t = first; t <= last; ++t) {
        // The last direction is its own fallback, so frames where the path stands still keep the
        // heading it arrived with; until the path first moves it is zero.
        direction = pathDirection(path, times, int(float(t) - timeOffset), first, last, direction);
        glm::vec2 d = direction;
        if (parentBone) {
            const auto [start, end] = cache.interpolateBoneAtTime(parentBone->getName(), float(t));
            const glm::vec2 u = VectorUtil::normalizeVec2(glm::vec2(end - start));
            // Projects the heading on the parent's unit axis u and on its perpendicular. With the
            // parent pointing up, u = (0, 1), a path heading up becomes (1, 0), which is angle 0
            // in the parent's frame.
            d = glm::vec2(glm::dot(d, u), glm::dot(d, glm::vec2(-u.y, u.x)));
        }
        // Without a direction to turn from, the angle is read whole (also after a start that
        // stands still, where a turn from nothing would read as 90 degrees).
        if (!hasLength(previous)) {
            angle = VectorUtil::radToDeg(std::atan2(d.y, d.x));
        } else if (hasLength(d)) {
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN, and a NaN would stay in the running angle for the rest of the range.
            const double turn = std::acos(std::clamp(double(glm::dot(previous, d)), -1.0, 1.0)) * 180.0 / M_PI;
            // The cross product gives the turn its sign. From (1, 0) to (0, 1) it is 1, so 90 is
            // added; two more such turns reach 270, not -90. An exact reversal has a cross product
            // of 0 and counts as -180.
            angle += previous.x * d.y - previous.y * d.x > 0.0f ? turn : -turn;
        }
        if (hasLength(d)) {
            previous = d;
        }
        samples.emplace_back(float(t), float(angle));
    }
    return samples;
}

// One point per path point, in time order: (t + timeOffset, the coordinate plus offset).
void copyPathToCurve(bezierPathSplineInterpolator* curve, const meshPathMotor& path, float timeOffset,
                     int coordinate, float offset)
{
    if (!curve) {
        return;
    }
    std::vector<glm::vec2> points;
    for (const auto& [t, p] : path.getPoints()) {
        // The key itself moves here: with timeOffset 3, the path point of frame 10 becomes a key
        // at frame 13.
        points.emplace_back(float(t) + timeOffset, p[coordinate] + offset);
    }
    curve->getPoints() = std::move(points);
    curve->rebuildCurve();
}

} // namespace

// Gives one offset per frame, so entry i belongs to frame first + i; a motor without bones gives
// an empty list.
std::vector<glm::vec2> samplePathForFKMotor(const meshPathMotor& path, const glm::vec2& posOffset,
                                            meshFKMotor& motor, meshBoneCacheManager& cache,
                                            const meshBone* parentBone, int first, int last, int timeOffset)
{
    std::vector<glm::vec2> positions;
    if (motor.getBones().empty()) {
        return positions;
    }
    const std::vector<int> times = path.getTimes();
    for (int f = first; f <= last; ++f) {
        const glm::vec2 p = path.getPosAtTime(f - timeOffset, times) + posOffset;
        const glm::vec4 point(p.x, p.y, 0.0f, 1.0f);
        glm::vec4 offset;
        if (parentBone) {
            const auto [start, end] = cache.interpolateBoneAtTime(parentBone->getName(), float(f));
            // The parent is read at frame f although the path is read at f - timeOffset, because
            // the offset is applied at f, with the parent where it stands then.
            offset = worldPointToFrameOffset(motor, 0, point, glm::vec3(start), glm::vec3(end));
        } else {
            offset = worldPointToFKOffset(motor, 0, point);
        }
        positions.emplace_back(offset.x, offset.y);
    }
    return positions;
}

void transferPathToFKMotor(float timeOffset, float angleOffset, const meshPathMotor& path, bool keyAngle,
                           bool keyPosition, const glm::vec2& posOffset, meshBonesMotor& motor,
                           meshBoneCacheManager& cache, const meshBone* parentBone)
{
    auto* fk = dynamic_cast<meshFKMotor*>(&motor);
    if (!fk || fk->getBones().empty() || path.getPoints().empty()) {
        return;
    }
    // The keys stay inside the path's own range and the offset shifts what they read: for a range
    // of 10 to 20 and an offset of 3, the key at 10 reads path frame 7 and the key at 20 reads
    // frame 17.
    const auto [first, last] = path.getTimeRange();
    if (keyAngle) {
        if (bezierPathSplineInterpolator* curve = keyCurveNamed(motor, "angle")) {
            replaceCurveWithFit(*curve, pathAngleSamples(path, first, last, timeOffset, cache, parentBone),
                                curveFitTolerance, curveFitError, angleOffset);
        }
    }
    if (keyPosition) {
        const std::vector<glm::vec2> positions =
            samplePathForFKMotor(path, posOffset, *fk, cache, parentBone, first, last, int(timeOffset));
        std::vector<glm::vec2> xSamples;
        std::vector<glm::vec2> ySamples;
        for (size_t i = 0; i < positions.size(); ++i) {
            xSamples.emplace_back(float(first) + float(i), positions[i].x);
            ySamples.emplace_back(float(first) + float(i), positions[i].y);
        }
        if (bezierPathSplineInterpolator* curve = keyCurveNamed(motor, "posX")) {
            replaceCurveWithFit(*curve, xSamples, curveFitTolerance, curveFitError);
        }
        if (bezierPathSplineInterpolator* curve = keyCurveNamed(motor, "posY")) {
            replaceCurveWithFit(*curve, ySamples, curveFitTolerance, curveFitError);
        }
    }
}

void addPathAnglesToFKMotor(float timeOffset, const meshPathMotor& path, meshBonesMotor& motor,
                            meshBoneCacheManager& cache)
{
    bezierPathSplineInterpolator* curve = keyCurveNamed(motor, "angle");
    if (!dynamic_cast<meshFKMotor*>(&motor) || !curve || motor.getBones().empty() || path.getPoints().empty()) {
        return;
    }
    const std::string& boneName = motor.getBones().front()->getName();
    std::vector<glm::vec2> points;
    for (const auto& [t, p] : path.getPoints()) {
        // The old curve is read at the path point's own frame, before the shift by timeOffset, and
        // stays untouched until all its values are taken.
        points.emplace_back(float(t), curve->valueAt(float(t) * curve->step));
    }
    auto point = points.begin();
    for (const auto& [t, p] : path.getPoints()) {
        const auto [start, end] = cache.interpolateBoneAtTime(boneName, float(t));
        // Measures the turn about the bone's start, from the bone's baked end to the path point.
        // An old value of 30 at frame 12 with a turn of 15 and a timeOffset of 2 becomes the key
        // (14, 45).
        const float turn =
            angleAndScaleBetween(glm::vec3(start), glm::vec3(end), glm::vec3(start), glm::vec3(p, 0.0f)).first;
        *point++ += glm::vec2(timeOffset, turn);
    }
    curve->getPoints() = std::move(points);
    curve->rebuildCurve();
}

void copyPathToIKTarget(float timeOffset, const meshPathMotor& path, const glm::vec2& offset,
                        meshBonesMotor& motor)
{
    // Without the test for points, an empty path would replace both target curves with empty ones.
    if (!dynamic_cast<meshIKMotor*>(&motor) || path.getPoints().empty()) {
        return;
    }
    copyPathToCurve(keyCurveNamed(motor, "targetX"), path, timeOffset, 0, offset.x);
    copyPathToCurve(keyCurveNamed(motor, "targetY"), path, timeOffset, 1, offset.y);
}

void copyPathToPin(float timeOffset, const meshPathMotor& path, const glm::vec2& offset, meshBonesMotor& motor)
{
    if (!dynamic_cast<meshPinRopePhysicsMotor*>(&motor) || path.getPoints().empty()) {
        return;
    }
    copyPathToCurve(keyCurveNamed(motor, "pinX"), path, timeOffset, 0, offset.x);
    copyPathToCurve(keyCurveNamed(motor, "pinY"), path, timeOffset, 1, offset.y);
}

} // namespace meshBoneUtil
