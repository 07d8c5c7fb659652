#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

class meshBone;
class meshBoneComposition;
class meshRenderBoneComposition;
class meshTriPackage;

namespace spdlog {
class logger;
}

// Rig utilities shared by the motors, bakers, importers and exporters. Angles are radians,
// counter-clockwise with y up.
namespace meshBoneUtil {

// p's distance along the segment s -> e and its signed distance across it (left positive).
glm::vec2 pointInSegmentFrame(const glm::vec3& s, const glm::vec3& e, const glm::vec3& p);
// The inverse of pointInSegmentFrame, each local coordinate scaled by its own factor.
glm::vec3 pointFromSegmentFrame(const glm::vec3& s, const glm::vec3& e, const glm::vec2& local,
                                const glm::vec2& scale);

glm::vec3 rotate90(const glm::vec3& v);
glm::vec4 rotate90Vec4(const glm::vec4& v);
glm::vec2 perpendicular2D(const glm::vec2& v);
glm::vec4 toVec4Point(const glm::vec2& v);
glm::vec2 toVec2(const glm::vec4& v);
glm::vec2 toVec2(const glm::vec3& v);
glm::vec2 rotateVec2(const glm::vec2& v, float angle);
glm::vec3 rotateVec3Z(const glm::vec3& v, float angle);
glm::vec4 rotateVec4Z(const glm::vec4& v, float angle);

// (0, 0) for an empty list.
glm::vec2 meanPoint(const std::vector<glm::vec2>& pts);

// A copy of the first n indices with every triangle's winding reversed: (i0, i1, i2) becomes
// (i0, i2, i1). Entries after the last whole triangle are copied unchanged.
std::shared_ptr<int[]> copyFlippedIndices(const int* indices, int n);

// The bones in hierarchy order: the top bones (those below no other listed bone) in list order,
// then, for each top bone, the listed bones hanging from it through listed bones. A bone whose
// listed parent is missing from the list is left out.
std::vector<meshBone*> getSortedBones(const std::vector<meshBone*>& bones);
// The listed direct children of bone in list order, then each one's own sorted children.
std::vector<meshBone*> getSortedChildrenInList(const meshBone* bone, const std::vector<meshBone*>& bones);

// Carries the posed subtree below bone along with the bone's current pose, using each child's
// stored inverse parent frame. Children named in skipNames stay where they are, with their subtrees.
void moveChildrenWithParent(meshBone* bone, const std::unordered_set<std::string>& skipNames);

// The top bones first, each followed by its listed descendants: getSortedBones under the
// name the rig's captures use.
std::vector<meshBone*> getTopBones(const std::vector<meshBone*>& bones);

// The bone-chain test of the bone motors: true when each bone is a direct child of the one
// before it (lists of fewer than two bones pass); otherwise prints the motors' chain error.
bool isBoneChain(const std::vector<meshBone*>& chain);

// The packages the bone may weight: those of its entry in the rig's weight-packages table (ids
// without a package skipped), or every package when it has no entry.
std::vector<meshTriPackage*> getBoneTriPackages(meshBoneComposition* composition, meshBone* bone);
// Divides each point's weights by their sum over all bones; points whose weights sum to zero
// keep them. Vectors shorter than count are normalised as far as they go.
void normalizeWeights(std::unordered_map<std::string, std::vector<float>>& weights, int count);

// False as soon as a region of the posed rig holds a bone weight above 0.0001.
bool hasNoBoneWeights(meshRenderBoneComposition* composition);

// The project log the rig's repairs are reported to; null while no project is open.
void setProjectLogger(std::shared_ptr<spdlog::logger> logger);
// The text, control characters escaped, on standard output and, when there is a project log,
// in it at info level.
void logInfo(const std::string& text);

} // namespace meshBoneUtil
