#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

class basicInterpolator;
class bezierPathSplineInterpolator;
class interpolatorManager;
class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;

// Key edits that write motor curves from other sources than the hand: samples, a bone's baked
// motion, an arithmetic formula, and the edits that act on every curve of a motor at once.
// Only key curves (bezierPathSplineInterpolator) are written; a named curve that is missing or
// of another kind is skipped. Times are frame numbers. Main thread, by editor tools that hold
// the canvas's draw lock; they take the undo snapshot and ask for the recompute themselves.

namespace meshBoneUtil {

// The simplification tolerance and fitting error every refit of this kind uses.
inline constexpr float curveFitTolerance = 0.01f;
inline constexpr float curveFitError = 0.2f;

// Replaces the curve's points by the fit of the (frame, value) samples, each value plus
// valueOffset, and rebuilds it. A single sample becomes the curve's one key; none changes nothing.
void replaceCurveWithFit(bezierPathSplineInterpolator& curve, const std::vector<glm::vec2>& samples,
                         float tolerance, float fitError, float valueOffset = 0.0f);

// Keys the motor's curve at each (frame, value) sample in order, then rebuilds it.
void setCurveKeysFromSamples(interpolatorManager& motor, const std::string& curveName,
                             const std::vector<glm::vec2>& samples);

// Keys the motor's target (x and y samples, see meshBonesMotor::setKeysFromSamples) to follow
// a point of the tracked bone over the baked frames first to last: the bone's start plus the
// offset, which the bone-space flag turns with the bone. Motors that take no samples are left
// alone; with last before first the motor is handed two empty lists (and keys nothing).
void trackBoneIntoMotor(float offsetX, float offsetY, meshBonesMotor& motor, const meshBone& trackedBone,
                        meshBoneCacheManager& cache, int first, int last, bool boneSpace);

// Rewrites the curve's values with the formula in "x" (the value) and, time-aware, "t" (the
// frame). Plain: every point (keys and handles) whose time lies in [first, last] takes the
// formula's value. Time-aware: the curve is sampled at every frame first to last, each sample
// takes the formula's value, and the curve is refitted from the samples with the tolerance and
// the fitting error. False with the evaluator's error text in errorMessage when the formula
// fails or gives no finite number; the curve is then left as it was, as it is by a time-aware
// call with last before first. Curves of another kind are left alone (true).
bool applyExpressionToCurve(const std::string& expression, basicInterpolator* curve, int first, int last,
                            bool timeAware, std::string& errorMessage, float tolerance, float fitError);

// Keys every key curve of the motor at the frame with the value it has there.
void keyAllCurvesAtFrame(float frame, interpolatorManager& motor);

// Removes the keys on whole frames from first to last (truncated) from every key curve of the
// motor; a curve keeps its last key.
void removeKeysInRange(float first, float last, interpolatorManager& motor);

} // namespace meshBoneUtil
