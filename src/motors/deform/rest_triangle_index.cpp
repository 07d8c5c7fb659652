#include "motors/deform/rest_triangle_index.h"

#include <algorithm>
#include <cmath>

#include "foundation/quad_tree.h"
#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"

namespace {

// The tree's top level. The tree splits down to a fixed deepest level, so starting low gives
// a region of tens of thousands of triangles leaves of a few dozen each.
constexpr int kTreeLevel = 0;
// The side of the square a point is looked up with.
constexpr float kQuerySize = 0.0001f;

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

} // namespace

restTriangleIndex::restTriangleIndex() = default;
restTriangleIndex::~restTriangleIndex() = default;

void restTriangleIndex::build(const meshRenderRegion& region)
{
    triangles.clear();
    triCircles.clear();
    const auto [mn, mx] = VectorUtil::getMinMaxPts(regionRestPts(region));
    tree = std::make_unique<QuadTreeUtils::QuadTree>(
        kTreeLevel, QuadTreeUtils::Rectangle(mn.x, mn.y, mx.x - mn.x, mx.y - mn.y));

    // Corners are taken relative to the region's first point, so they index its local lists
    // whether or not a triangle uses that point.
    const int64_t first = region.getStartPtIndex();
    const int64_t count = region.getNumPts();
    const int indexCount = region.getNumIndices();
    for (int k = 0; k + 2 < indexCount; k += 3) {
        int local[3];
        bool inside = true;
        for (int c = 0; c < 3; ++c) {
            const int64_t l = int64_t(region.getIndex(k + c)) - first;
            inside = inside && l >= 0 && l < count;
            local[c] = int(l);
        }
        if (!inside) continue;
        const glm::vec2 a = region.getRestPtXY(local[0]);
        const glm::vec2 b = region.getRestPtXY(local[1]);
        const glm::vec2 c = region.getRestPtXY(local[2]);
        const glm::vec2 lo = glm::min(a, glm::min(b, c));
        const glm::vec2 hi = glm::max(a, glm::max(b, c));
        auto entity = std::make_shared<QuadTreeUtils::Entity>(
            QuadTreeUtils::Rectangle(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y));
        entity->getPoints() = {a, b, c};
        entity->getIndices() = {local[0], local[1], local[2]};
        entity->id = int(triangles.size());
        triangles.push_back(entity);
        triCircles.push_back(MeshCoords::triangleCircle(a, b, c));
        tree->insert(entity);
    }
}

restTriangleBinding restTriangleIndex::bind(glm::vec2 p)
{
    if (tree) {
        const QuadTreeUtils::Entity query(QuadTreeUtils::Rectangle(p.x, p.y, kQuerySize, kQuerySize));
        tree->retrieve(candidates, query);
        for (const auto& candidate : candidates) {
            const std::shared_ptr<QuadTreeUtils::Entity> tri = candidate.lock();
            if (!tri || !VectorUtil::ptInPolygon(p, tri->getPoints())) continue;
            const glm::vec3 w = barycentricIn(tri->getPoints(), p);
            // A sliver has no usable weights; a neighbour or the nearest triangle will do.
            if (!finite(w)) continue;
            return {int32_t(tri->id), w};
        }
    }
    const int32_t nearest = findNearestTri(p);
    if (nearest < 0) return {};
    return {nearest, barycentricIn(triangles[std::size_t(nearest)]->getPoints(), p)};
}

int32_t restTriangleIndex::findNearestTri(glm::vec2 p) const
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (std::size_t k = 0; k < triCircles.size(); ++k) {
        const float d = MeshCoords::distToCircle(p, triCircles[k]);
        if (best < 0 || d < bestDistance) {
            best = int32_t(k);
            bestDistance = d;
        }
    }
    return best;
}

glm::vec2 restTriangleIndex::carry(const restTriangleBinding& binding, const std::vector<float>& posed) const
{
    const std::vector<int>& corners = triangles[std::size_t(binding.triangle)]->getIndices();
    glm::vec2 q(0.0f);
    for (int c = 0; c < 3; ++c) {
        const std::size_t i = std::size_t(corners[std::size_t(c)]) * 3;
        q += binding.weights[c] * glm::vec2(posed[i], posed[i + 1]);
    }
    return q;
}

void restTriangleIndex::carryThroughPose(meshRenderRegion& region, const meshDeformMotor::bonesMapType* bones,
                                         const std::vector<glm::vec2>& targets, std::vector<float>& posed)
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
