#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/mesh_coords.h"
#include "motors/framework/mesh_deform_motor.h"

// A point of a region's rest space tied to one rest triangle of the region.
struct restTriangleBinding {
    // The triangle's place in the index; -1 for none.
    int32_t triangle = -1;
    // The barycentric weights of the triangle's first, second and third corner. Outside the
    // triangle some are negative: the point is extrapolated from it.
    glm::vec3 weights{0.0f};
};

// One rest triangle of a region: its corners in rest space and their region-local indices.
struct restTriangle {
    std::vector<glm::vec2> points;
    int32_t indices[3] = {0, 0, 0};
};

// A region's rest triangles, indexed so that a displaced rest position can be bound to the
// triangle it lies in (or, outside them all, to the nearest one) and carried to where the
// skinning puts that triangle. The transform and control-point motors move regions this way
// after the bones, binding every point on every step, so the triangles are kept in a uniform
// grid of cells about one triangle in size: a point meets only the few triangles of its cell.
class restTriangleIndex {
public:
    // The region's triangles over its rest points, in index-list order. A triangle that names
    // a point outside the region is left out.
    void build(const meshRenderRegion& region);
    // The first triangle, in index order, that holds p (corners included) with usable
    // weights, and p's weights in it; else the nearest triangle (findNearestTri) with p's
    // weights there. No triangle without triangles.
    restTriangleBinding bind(glm::vec2 p) const;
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
                          const std::vector<glm::vec2>& targets, std::vector<float>& posed) const;

    const std::vector<restTriangle>& getTriangles() const { return triangles; }
    const std::vector<MeshCoords::triCircle>& getTriCircles() const { return triCircles; }

private:
    // The cell of a point, clamped into the grid.
    glm::ivec2 cellOf(glm::vec2 p) const;
    // The triangles of a cell, ascending: cellTriangles[cellStart[c] .. cellStart[c + 1]).
    template <class Visit> void forEachInCell(int32_t col, int32_t row, Visit&& visit) const;

    std::vector<restTriangle> triangles;
    std::vector<MeshCoords::triCircle> triCircles;
    float largestRadius = 0.0f;
    glm::vec2 gridOrigin{0.0f};
    float cellSize = 1.0f;
    int32_t cols = 0;
    int32_t rows = 0;
    std::vector<int32_t> cellStart;
    std::vector<int32_t> cellTriangles;
};
