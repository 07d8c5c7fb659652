#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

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

} // namespace meshBoneUtil
