#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <utility>
#include <vector>

// Coordinates that bind points to polygons, lattices and triangles, so that a point can follow
// its cage when the cage moves.
namespace MeshCoords {

// Bounding circle of a triangle, for the nearest-triangle search of the deformers.
struct triCircle {
    float radius = 0.0f;
    glm::vec2 centre{0.0f};
};

// Mean value coordinates of p with respect to the closed polygon poly (one weight per point).
// p is expected inside the polygon or on its boundary.
void genMeanValueCoords(const std::vector<glm::vec2>& poly, glm::vec2 p, std::vector<float>& out);
// The point the coordinates give over the polygon: the weighted sum of its points.
glm::vec2 meanValuePoint(const std::vector<glm::vec2>& poly, const std::vector<float>& coords);
// One byte map of resX x resY samples (row-major, x fastest) per polygon point: the point's
// weight times 255 over the polygon's bounding box, samples outside clamped into the polygon.
std::vector<std::vector<std::uint8_t>> genMeanValueWeightMaps(const std::vector<glm::vec2>& poly, int resX,
                                                              int resY);

void computeBarycentric(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 p, float& u, float& v, float& w);
// Inclusive of the edges and corners.
bool ptInTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 p);

float pointTriangleDistance(glm::vec3 p, glm::vec3 t0, glm::vec3 t1, glm::vec3 t2);
// Orthonormal frame of a triangle: e1 along a->b, e2 the normal, e3 in the plane.
void triangleFrame(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3& e1, glm::vec3& e2, glm::vec3& e3);
void triangleFrameCoords(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c, float& x, float& y, float& z,
                         glm::vec3& e1, glm::vec3& e2, glm::vec3& e3);
glm::vec3 pointFromFrame(glm::vec3 e1, glm::vec3 e2, glm::vec3 e3, glm::vec3 origin, float x, float y,
                         float z);

triCircle triangleCircle(glm::vec2 a, glm::vec2 b, glm::vec2 c);
float distToCircle(glm::vec2 p, const triCircle& circle);

struct controlGridCell {
    // Lattice indices of the quad: (i, j), (i, j+1), (i+1, j+1), (i+1, j).
    std::vector<std::int32_t> cornerIds;
    // Indices into boundPts of the points inside the quad.
    std::vector<std::int32_t> ptIds;
    // Mean value coordinates of each of those points over the four rest corners.
    std::vector<std::vector<float>> coords;
};

// A lattice of control points over a point set; each lattice cell binds the points inside it,
// so moving lattice points carries the bound points along.
class controlGrid {
public:
    controlGrid() = default;
    controlGrid(const std::vector<glm::vec2>& points, int resX, int resY);
    virtual ~controlGrid() = default;
    controlGrid(const controlGrid&) = default;
    controlGrid& operator=(const controlGrid&) = default;

    // Moves every bound point with the current lattice.
    void deformPts();

    int getPtIndex(int i, int j) const { return i * resY + j; }
    std::pair<int, int> getPtCoords(int index) const { return {index / resY, index % resY}; }
    static std::vector<glm::vec2> gatherPts(const std::vector<int>& ids, const std::vector<glm::vec2>& pts);
    std::vector<int> pickCurrentPt(glm::vec2 p, float radius) const;
    std::vector<int> currentPtsInRect(glm::vec2 min, glm::vec2 max) const;

    std::int32_t resX = 0;
    std::int32_t resY = 0;
    // Lattice point (i, j) is at index i * resY + j.
    std::vector<glm::vec2> restPts;
    std::vector<glm::vec2> curPts;
    // The bound points; deformPts writes their deformed positions here.
    std::vector<glm::vec2> boundPts;
    std::vector<controlGridCell> cells;
};

} // namespace MeshCoords
