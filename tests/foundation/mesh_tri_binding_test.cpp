/*
 * Checks how target points are tied to the triangles of a source mesh and then read back. A caller
 * sets the source and the target points, calls bind, and then asks for positions or values by
 * passing one entry per source vertex. Points outside the mesh take positions from their nearest
 * triangle but values from their neighbours in the target mesh.
 */
#include <gtest/gtest.h>

#include "foundation/mesh_tri_binding.h"

namespace {

// Two triangles sharing the edge (2,0)-(0,2) of the square (0,0)-(2,2).
const meshTriBinding::sourceMesh kSquare{{0, 1, 3, 1, 2, 3}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}};

} // namespace

TEST(MeshTriBinding, InsidePointsInterpolateExactlyAndOutsidePointsAreSmoothedFromNeighbours)
{
    meshTriBinding binding;
    binding.setSourceMesh(&kSquare);
    // Point 0 on the shared edge, 1 inside the second triangle, 2 outside to the right.
    binding.setTargetPoints({{1, 1}, {1.5f, 1.5f}, {3, 1}});
    // This single target triangle makes points 0 and 1 the neighbours of point 2, which value
    // smoothing needs.
    binding.setTargetIndices({0, 1, 2});
    binding.bind();
    ASSERT_EQ(binding.getBindings().size(), 3u);
    EXPECT_EQ(binding.getBindings()[0].triangle, 0) << "the first containing triangle";
    EXPECT_EQ(binding.getBindings()[1].triangle, 1);
    EXPECT_TRUE(binding.getBindings()[2].outside);

    // Doubling the source turns (1.5, 1.5) into (3, 3) and the outside point (3, 1) into (6, 2).
    const std::vector<glm::vec2> moved = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<glm::vec2> positions = binding.getBoundPositions(moved);
    EXPECT_NEAR(positions[1].x, 3.0f, 1e-5f);
    EXPECT_NEAR(positions[2].x, 6.0f, 1e-5f) << "outside points are extrapolated from their triangle";

    const std::vector<float> values = {0.0f, 1.0f, 1.0f, 0.0f};
    // The values equal x / 2 at the vertices. With no passes the outside point stays at 0, not the
    // extrapolated 1.5. Passes leave inside points fixed, and the first gives (0.5 + 0.75) / 2 =
    // 0.625.
    const std::vector<float> none = binding.getBoundValues(values, 0);
    EXPECT_FLOAT_EQ(none[2], 0.0f);
    for (int iterations : {0, 1, 20}) {
        const std::vector<float> out = binding.getBoundValues(values, iterations);
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[1], 0.75f);
    }
    // One pass: the mean of its two neighbours.
    EXPECT_FLOAT_EQ(binding.getBoundValues(values, 1)[2], 0.625f);
}

TEST(MeshTriBinding, TheNearestTriangleByCircleOrByDistance)
{
    // A long thin triangle next to the point, and a wide one whose circle reaches nearer.
    const meshTriBinding::sourceMesh mesh{{0, 1, 2, 3, 4, 5},
                                          {{0, 0}, {10, 0}, {0, 0.1f}, {20, 0}, {21, 0}, {20, 10}}};
    meshTriBinding binding;
    binding.setSourceMesh(&mesh);
    binding.setTargetPoints({{11, 0}});
    binding.bind(meshTriBinding::nearestBy::circle);
    EXPECT_EQ(binding.getBindings()[0].triangle, 1);
    // Binding again replaces the earlier choice. The point is 1 from (10, 0) but 9 from (20, 0).
    binding.bind(meshTriBinding::nearestBy::distance);
    EXPECT_EQ(binding.getBindings()[0].triangle, 0);
}

TEST(MeshTriBinding, WithoutASourceEveryReadIsZero)
{
    meshTriBinding binding;
    binding.setTargetPoints({{1, 1}, {2, 2}});
    // Reads work before any source is set and still return one zero entry per target point.
    EXPECT_EQ(binding.getBoundPositions({{5, 5}}), (std::vector<glm::vec2>{{0, 0}, {0, 0}}));
    const meshTriBinding::sourceMesh empty;
    binding.setSourceMesh(&empty);
    binding.bind();
    EXPECT_EQ(binding.getBindings()[0].triangle, -1);
    EXPECT_EQ(binding.getBoundValues({1.0f}, 3), (std::vector<float>{0.0f, 0.0f}));
}
