#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/mesh_coords.h"
#include "motors/framework/mesh_deform_motor.h"

namespace QuadTreeUtils {
class Entity;
class QuadTree;
} // namespace QuadTreeUtils

// A point of a region's rest space tied to one rest triangle of the region.
struct restTriangleBinding {
    // The triangle's place in the index; -1 for none.
    int32_t triangle = -1;
    // The barycentric weights of the triangle's first, second and third corner. Outside the
    // triangle some are negative: the point is extrapolated from it.
    glm::vec3 weights{0.0f};
};

// A region's rest triangles, indexed so that a displaced rest position can be bound to the
// triangle it lies in (or, outside them all, to the nearest one) and carried to where the
// skinning puts that triangle. The transform and control-point motors move regions this way
// after the bones. Corners are region-local point indices.
class restTriangleIndex {
public:
    restTriangleIndex();
    ~restTriangleIndex();
    restTriangleIndex(const restTriangleIndex&) = delete;
    restTriangleIndex& operator=(const restTriangleIndex&) = delete;

    // The region's triangles over its rest points, in index-list order. A triangle that names
    // a point outside the region is left out.
    void build(const meshRenderRegion& region);
    // The first triangle the tree offers that holds p (corners included), with p's weights in
    // it; else the nearest triangle (findNearestTri) with p's weights there. No triangle
    // without triangles. Not for two threads at once: it reuses its query list.
    restTriangleBinding bind(glm::vec2 p);
    // The triangle whose bounding circle p is nearest to (|p - centre| - radius), the first of
    // equals; -1 without triangles.
    int32_t findNearestTri(glm::vec2 p) const;
    // The binding's weighted corners over posed points (3 floats per region point).
    glm::vec2 carry(const restTriangleBinding& binding, const std::vector<float>& posed) const;
    // Moves each target (one per region point, in rest space) with the triangle it binds to as
    // the bones pose the region: the region's post displacements become the carried positions
    // less the skinned points (zero for a point without a triangle or whose triangle gives no
    // position), and only they stay switched on. posed: scratch for the skinned points.
    void carryThroughPose(meshRenderRegion& region, const meshDeformMotor::bonesMapType* bones,
                          const std::vector<glm::vec2>& targets, std::vector<float>& posed);

    const std::vector<std::shared_ptr<QuadTreeUtils::Entity>>& getTriangles() const { return triangles; }
    const std::vector<MeshCoords::triCircle>& getTriCircles() const { return triCircles; }

private:
    std::vector<std::shared_ptr<QuadTreeUtils::Entity>> triangles;
    std::vector<MeshCoords::triCircle> triCircles;
    std::unique_ptr<QuadTreeUtils::QuadTree> tree;
    std::vector<std::weak_ptr<QuadTreeUtils::Entity>> candidates;
};
