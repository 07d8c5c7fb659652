#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"

namespace rigtest {

// A grid with one region: the given points and triangles, all of them in the region.
inline meshGrid regionGrid(const std::string& name, const std::vector<glm::vec2>& pts,
                           const std::vector<glm::ivec3>& tris)
{
    meshGrid grid;
    grid.getGridPts() = pts;
    meshGridEntity region(name);
    for (size_t t = 0; t < tris.size(); ++t) {
        meshGridTri tri(tris[t].x, tris[t].y, tris[t].z);
        tri.setActive(true);
        grid.getGridTris().push_back(tri);
        region.addTri(int(t), tri);
    }
    grid.getGridEntities().push_back(region);
    return grid;
}

// (cols + 1) x (rows + 1) points over [0, w] x [0, h], row by row.
inline std::vector<glm::vec2> latticePoints(int cols, int rows, float w, float h)
{
    std::vector<glm::vec2> pts;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            pts.emplace_back(w * float(i) / float(cols), h * float(j) / float(rows));
        }
    }
    return pts;
}

// Two triangles per cell of latticePoints.
inline std::vector<glm::ivec3> latticeTris(int cols, int rows)
{
    std::vector<glm::ivec3> tris;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const int a = j * (cols + 1) + i;
            tris.emplace_back(a, a + 1, a + cols + 2);
            tris.emplace_back(a, a + cols + 2, a + cols + 1);
        }
    }
    return tris;
}

inline meshGrid latticeGrid(const std::string& name, int cols, int rows, float w, float h)
{
    return regionGrid(name, latticePoints(cols, rows, w, h), latticeTris(cols, rows));
}

// A package over latticePoints moved by origin, not centred; the caller owns it.
inline meshTriPackage* latticePackage(const std::string& name, int cols, int rows, float w, float h,
                                      const glm::vec2& origin = glm::vec2(0.0f))
{
    std::vector<glm::vec2> pts = latticePoints(cols, rows, w, h);
    for (glm::vec2& p : pts) p += origin;
    std::vector<int> indices;
    for (const glm::ivec3& t : latticeTris(cols, rows)) indices.insert(indices.end(), {t.x, t.y, t.z});
    return new meshTriPackage(name, pts, indices, glm::vec2(1.0f), false);
}

} // namespace rigtest
