#pragma once

// Weighting the editor rig's packages: a circular brush, automatic weights from a bone's rest
// segment, smoothing over the mesh, filling, and growing every bone's influence over the mesh
// from the triangles its segment crosses. All work on the packages' placed points (each
// computes them first) and write the packages' weight maps in place; none normalises across
// bones. Also which packages a bone touches, for restricting bones to the packages they
// overlap. Main thread; no lock of their own.

#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class meshBone;
class meshBoneComposition;
class meshTriPackage;

namespace meshBoneUtil {

// Names of the packages an operation may touch; an empty set lets it touch every package.
using packageFilter = std::set<std::string>;

// The hardness at which the brush paints the whole of its radius.
constexpr float kBrushWholeCircleHardness = 2.5f;
// The radius a brush of radius a and hardness b paints: b / 2.5 * a.
float brushPaintRadius(float a, float b);

// The brush of radius brushPaintRadius(a, b) around centre: the bone's weights there become
// paintValue held to [0, 1]; outside they stay as they were, capped at 1. Only packages with a
// weight per point for the bone, and passing the filter, are painted.
void paintBoneWeights(float paintValue, float a, float b, meshBone* bone, const glm::vec2& centre,
                      const std::vector<meshTriPackage*>& packages, const packageFilter& filter);

// Points within halfWidth of the bone's rest segment (and not beyond either end) get value,
// all others 0, in the packages the brush would paint; then the bone's weights are smoothed
// over every given package.
void autoWeightBone(float value, float halfWidth, float smoothAmount, meshBone* bone, int passes,
                    const std::vector<meshTriPackage*>& packages, const packageFilter& filter);

// passes rounds, each moving every point's weight towards the mean of its neighbours' by
// amount (0: no change, 1: the mean). A package without weights for the bone gets an empty
// entry and is otherwise left alone.
void smoothBoneWeights(float amount, meshBone* bone, const std::vector<meshTriPackage*>& packages, int passes);

// Every weight of the bone becomes 1 in the packages that have an entry for it and pass the filter.
void fillBoneWeights(meshBone* bone, const std::vector<meshTriPackage*>& packages, const packageFilter& filter);

// Weights every bone of the rig: each bone's weights in its packages are cleared, set to 1 on
// the corners of the triangles its rest segment crosses the boxes of, grown to 1 across the
// mesh until every reachable point belongs to a bone (a point claimed by two bones at once is
// 1 for both; a later claim wins the point's onward growth), and finally smoothed. Growth stays
// within each package, also where packages share a name.
void smartWeightAllBones(float smoothAmount, int passes, meshBoneComposition* rig);

// True when the bone's rest segment touches one of the package's placed triangles.
bool boneTouchesTriPackage(const meshBone* bone, meshTriPackage* package);

// Restricts each bone to the given packages it touches, in list order; a bone touching none
// is left free to weight every package.
void assignWeightPackagesByOverlap(const std::vector<meshBone*>& bones, const std::vector<meshTriPackage*>& packages,
                                   meshBoneComposition* rig);

} // namespace meshBoneUtil
