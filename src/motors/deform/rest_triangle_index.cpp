#include "motors/deform/rest_triangle_index.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"

namespace {

// A point this near a corner counts as inside (the polygon test's own allowance), so each
// triangle is entered in the cells this much around it too.
constexpr float kCornerAllowance = 2e-3f;
// Cells per triangle at most, for regions whose bounds are far from square.
constexpr int64_t kCellsPerTriangle = 4;

bool finite(glm::vec3 w)
{
    return std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z);
}

glm::vec3 barycentricIn(const std::vector<glm::vec2>& corners, glm::vec2 p)
{
    glm::vec3 w;
    MeshCoords::computeBarycentric(corners[0], corners[1], corners[2], p, w.x, w.y, w.z);
    return w;
}

// The cell along one axis of a coordinate measured from the grid's origin, clamped into
// 0 .. count - 1 (a coordinate that is not a number lands in cell 0).
int32_t axisCell(float offset, float cellSize, int32_t count)
{
    const float cell = std::floor(offset / cellSize);
    if (!(cell > 0.0f)) return 0;
    return cell >= float(count - 1) ? count - 1 : int32_t(cell);
}

} // namespace

void restTriangleIndex::build(const meshRenderRegion& region)
{
    triangles.clear();
    triCircles.clear();
    largestRadius = 0.0f;

    // Corners are taken relative to the region's first point, so they index its local lists
    // whether or not a triangle uses that point.
    const int64_t first = region.getStartPtIndex();
    const int64_t count = region.getNumPts();
    const int indexCount = region.getNumIndices();
    for (int k = 0; k + 2 < indexCount; k += 3) {
        restTriangle tri;
        bool inside = true;
        for (int c = 0; c < 3; ++c) {
            const int64_t l = int64_t(region.getIndex(k + c)) - first;
            inside = inside && l >= 0 && l < count;
            tri.indices[c] = int32_t(l);
        }
        if (!inside) continue;
        for (int c = 0; c < 3; ++c)
            tri.points.push_back(region.getRestPtXY(tri.indices[c]));
        triCircles.push_back(MeshCoords::triangleCircle(tri.points[0], tri.points[1], tri.points[2]));
        largestRadius = std::max(largestRadius, triCircles.back().radius);
        triangles.push_back(std::move(tri));
    }

    // Cells of about one triangle's area over the rest bounds.
    const auto [mn, mx] = VectorUtil::getMinMaxPts(regionRestPts(region));
    const glm::vec2 size = glm::max(mx - mn, glm::vec2(kCornerAllowance));
    const int64_t cellLimit = std::max<int64_t>(16, kCellsPerTriangle * int64_t(triangles.size()));
    gridOrigin = mn - glm::vec2(kCornerAllowance);
    cellSize = std::sqrt(size.x * size.y / float(std::max<std::size_t>(triangles.size(), 1)));
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) cellSize = 1.0f;
    for (;;) {
        cols = int32_t(std::min(size.x / cellSize + 2.0f, 1e7f));
        rows = int32_t(std::min(size.y / cellSize + 2.0f, 1e7f));
        if (int64_t(cols) * rows <= cellLimit) break;
        cellSize *= 1.5f;
    }

    // Each triangle in every cell its bounds touch, counted first, then filled in index order.
    auto cellsOf = [&](const restTriangle& tri) {
        const glm::vec2 lo =
            glm::min(tri.points[0], glm::min(tri.points[1], tri.points[2])) - kCornerAllowance;
        const glm::vec2 hi =
            glm::max(tri.points[0], glm::max(tri.points[1], tri.points[2])) + kCornerAllowance;
        return std::pair(cellOf(lo), cellOf(hi));
    };
    cellStart.assign(std::size_t(cols) * rows + 1, 0);
    for (const restTriangle& tri : triangles) {
        const auto [lo, hi] = cellsOf(tri);
        for (int32_t r = lo.y; r <= hi.y; ++r)
            for (int32_t c = lo.x; c <= hi.x; ++c)
                ++cellStart[std::size_t(r) * cols + c + 1];
    }
    for (std::size_t c = 1; c < cellStart.size(); ++c)
        cellStart[c] += cellStart[c - 1];
    cellTriangles.assign(std::size_t(cellStart.back()), 0);
    std::vector<int32_t> filled(cellStart.begin(), cellStart.end() - 1);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto [lo, hi] = cellsOf(triangles[t]);
        for (int32_t r = lo.y; r <= hi.y; ++r)
            for (int32_t c = lo.x; c <= hi.x; ++c)
                cellTriangles[std::size_t(filled[std::size_t(r) * cols + c]++)] = int32_t(t);
    }
}

glm::ivec2 restTriangleIndex::cellOf(glm::vec2 p) const
{
    return {axisCell(p.x - gridOrigin.x, cellSize, cols), axisCell(p.y - gridOrigin.y, cellSize, rows)};
}

template <class Visit> void restTriangleIndex::forEachInCell(int32_t col, int32_t row, Visit&& visit) const
{
    const std::size_t cell = std::size_t(row) * cols + col;
    for (int32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k)
        if (!visit(cellTriangles[std::size_t(k)])) return;
}

restTriangleBinding restTriangleIndex::bind(glm::vec2 p) const
{
    if (triangles.empty()) return {};
    restTriangleBinding found;
    const glm::ivec2 cell = cellOf(p);
    forEachInCell(cell.x, cell.y, [&](int32_t t) {
        const std::vector<glm::vec2>& corners = triangles[std::size_t(t)].points;
        if (!VectorUtil::ptInPolygon(p, corners)) return true;
        const glm::vec3 w = barycentricIn(corners, p);
        // A sliver has no usable weights; a neighbour or the nearest triangle will do.
        if (!finite(w)) return true;
        found = {t, w};
        return false;
    });
    if (found.triangle >= 0) return found;
    const int32_t nearest = findNearestTri(p);
    return {nearest, barycentricIn(triangles[std::size_t(nearest)].points, p)};
}

int32_t restTriangleIndex::findNearestTri(glm::vec2 p) const
{
    if (triCircles.empty()) return -1;
    // Rings of cells outwards from p's (clamped into the grid): a triangle first met in ring R
    // has its centre in a cell at least R cells away, so its centre is at least (R - 1) cells
    // from p along the grid, besides how far p lies outside the grid; less the largest radius,
    // once that exceeds the best so far, nothing further can win.
    const glm::ivec2 home = cellOf(p);
    const glm::vec2 gridMax = gridOrigin + cellSize * glm::vec2(float(cols), float(rows));
    const glm::vec2 outside = glm::max(glm::max(gridOrigin - p, p - gridMax), glm::vec2(0.0f));
    const float outsideSquared = glm::dot(outside, outside);
    int32_t best = -1;
    float bestDistance = 0.0f;
    auto consider = [&](int32_t t) {
        const float d = MeshCoords::distToCircle(p, triCircles[std::size_t(t)]);
        if (best < 0 || d < bestDistance || (d == bestDistance && t < best)) {
            best = t;
            bestDistance = d;
        }
        return true;
    };
    const int32_t lastRing = std::max(cols, rows);
    for (int32_t ring = 0; ring <= lastRing; ++ring) {
        const float along = float(std::max(ring - 1, 0)) * cellSize;
        if (best >= 0 && std::sqrt(outsideSquared + along * along) - largestRadius > bestDistance) break;
        for (int32_t r = home.y - ring; r <= home.y + ring; ++r) {
            if (r < 0 || r >= rows) continue;
            const bool edgeRow = r == home.y - ring || r == home.y + ring;
            for (int32_t c = home.x - ring; c <= home.x + ring; c += edgeRow || ring == 0 ? 1 : 2 * ring)
                if (c >= 0 && c < cols) forEachInCell(c, r, consider);
        }
    }
    return best;
}

glm::vec2 restTriangleIndex::carry(const restTriangleBinding& binding, const std::vector<float>& posed) const
{
    const int32_t* corners = triangles[std::size_t(binding.triangle)].indices;
    glm::vec2 q(0.0f);
    for (int c = 0; c < 3; ++c) {
        const std::size_t i = std::size_t(corners[c]) * 3;
        q += binding.weights[c] * glm::vec2(posed[i], posed[i + 1]);
    }
    return q;
}

void restTriangleIndex::carryThroughPose(meshRenderRegion& region, const meshDeformMotor::bonesMapType* bones,
                                         const std::vector<glm::vec2>& targets,
                                         std::vector<float>& posed) const
{
    // Switching the list on sizes it to the points.
    region.setUsePostDisplacements(true);
    region.setUseLocalDisplacements(false);
    region.setUsePostDisplacements(false);
    skinRegion(region, posed, bones);
    std::vector<glm::vec2>& post = region.getPostDisplacements();
    const std::size_t n = std::min(targets.size(), post.size());
    for (std::size_t i = 0; i < n; ++i) {
        const restTriangleBinding binding = bind(targets[i]);
        const glm::vec2 skinned(posed[3 * i], posed[3 * i + 1]);
        const glm::vec2 d = binding.triangle < 0 ? glm::vec2(0.0f) : carry(binding, posed) - skinned;
        // A sliver triangle gives no position: the point keeps its skinned one.
        post[i] = std::isfinite(d.x) && std::isfinite(d.y) ? d : glm::vec2(0.0f);
    }
    region.setUsePostDisplacements(true);
}
