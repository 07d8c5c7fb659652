/*
 * Compares the triangle lookup of a region's rest mesh with plain scans over the same triangles
 * and circles. The scans state the rule in its simplest form: a triangle holding the point wins,
 * otherwise the one with the nearest circle. Regular, very thin and flat meshes are probed at
 * their own points, around their bounds and far away, and a region without triangles must give -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/vector_util.h"
#include "foundation/vector_util_polygon.h"
#include "model/mesh_render_region.h"
#include "motors/deform/rest_triangle_index.h"
#include "support/region_set.h"

using glm::vec2;
using tvk::test::regionSet;

namespace {

// The rule itself: every triangle in order, the first of the smallest |p - centre| - radius.
int32_t nearestByScan(const restTriangleIndex& index, vec2 p)
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (std::size_t k = 0; k < index.getTriCircles().size(); ++k) {
        const float d = MeshCoords::distToCircle(p, index.getTriCircles()[k]);
        // The strict comparison keeps the earliest triangle on a tie, and best < 0 accepts the
        // first one whatever its distance, which may be negative inside a circle.
        if (best < 0 || d < bestDistance) {
            best = int32_t(k);
            bestDistance = d;
        }
    }
    return best;
}

// The first triangle in order that holds p.
int32_t holderByScan(const restTriangleIndex& index, vec2 p)
{
    for (std::size_t k = 0; k < index.getTriangles().size(); ++k)
        if (VectorUtil::ptInPolygon(p, index.getTriangles()[k].points)) return int32_t(k);
    return -1;
}

} // namespace

TEST(RestTriangleIndex, BindsAsAScanOfEveryTriangleWould)
{
    struct meshCase {
        const char* what;
        std::vector<vec2> pts;
        std::vector<int> tris;
    } cases[] = {
        {"lattice", regionSet::gridPts(30, 12, vec2(-4, 2), 0.5f), regionSet::gridTris(30, 12)},
        {"fan of slivers",
         {{0, 0}, {40, 0.1f}, {40, -0.1f}, {-40, 0.2f}, {0, 30}},
         {0, 1, 2, 0, 3, 4, 0, 4, 1}},
        {"line", {{0, 3}, {5, 3}, {9, 3}}, {0, 1, 2}},
    };
    // The fixed seed gives the same engine sequence on each run.
    std::mt19937 rng(7);
    for (const meshCase& c : cases) {
        regionSet regions;
        regions.add("r", 1, c.pts, c.tris);
        regions.build();
        restTriangleIndex index;
        index.build(regions[0]);
        const auto [mn, mx] = VectorUtil::getMinMaxPts(c.pts);
        // A flat mesh has zero height; the minimum of 1 still spreads its probes off the line,
        // here over y from 1.5 to 5.5.
        const vec2 span = glm::max(mx - mn, vec2(1.0f));
        // Fractions from 0 to 1 fall within the bounds, so about one probe in sixteen lands in the
        // box and the rest around it.
        std::uniform_real_distribution<float> along(-1.5f, 2.5f);
        // The mesh's own points come first because corners shared by several triangles are where
        // ties arise.
        std::vector<vec2> probes(c.pts);
        for (int k = 0; k < 400; ++k)
            probes.push_back(mn + span * vec2(along(rng), along(rng)));
        // For the lattice, 14.5 by 5.5 in size, this is the point (2896, -493).
        probes.push_back(mn + span * vec2(200.0f, -90.0f)); // far away
        for (vec2 p : probes) {
            EXPECT_EQ(index.findNearestTri(p), nearestByScan(index, p))
                << c.what << " " << p.x << ", " << p.y;
            const restTriangleBinding binding = index.bind(p);
            const int32_t holder = holderByScan(index, p);
            // On a shared edge bind may pick another holder than the scan does, so only
            // containment is required. Non-finite weights, possible for a triangle without area,
            // are left out of this check.
            if (holder >= 0 && std::isfinite(binding.weights.x))
                EXPECT_TRUE(
                    VectorUtil::ptInPolygon(p, index.getTriangles()[std::size_t(binding.triangle)].points))
                    << c.what;
            if (holder < 0) EXPECT_EQ(binding.triangle, nearestByScan(index, p)) << c.what;
        }
    }
}

TEST(RestTriangleIndex, ARegionWithoutTrianglesBindsNothing)
{
    regionSet regions;
    regions.add("r", 1, {{0, 0}, {1, 0}, {1, 1}}, {});
    regions.build();
    restTriangleIndex index;
    index.build(regions[0]);
    // Callers have to test for -1 before using the result as an index into getTriangles.
    EXPECT_EQ(index.findNearestTri(vec2(0, 0)), -1);
    EXPECT_EQ(index.bind(vec2(0.5f, 0.2f)).triangle, -1);
}
