#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "foundation/mesh_coords.h"
#include "foundation/quadric_simplify.h"

namespace {

// n x n unit quads, each cut along the same diagonal, counter-clockwise.
tvk::simplifiedMesh squareGrid(int n)
{
    tvk::simplifiedMesh grid;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            grid.points.emplace_back(float(x), float(y));
    const auto at = [n](int x, int y) { return y * (n + 1) + x; };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            grid.indices.insert(grid.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            grid.indices.insert(grid.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return grid;
}

float signedArea(const tvk::simplifiedMesh& mesh, size_t t)
{
    const glm::vec2 a = mesh.points[size_t(mesh.indices[t])], b = mesh.points[size_t(mesh.indices[t + 1])],
                    c = mesh.points[size_t(mesh.indices[t + 2])];
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Distance from p to the nearest triangle of the mesh.
float distanceToMesh(const tvk::simplifiedMesh& mesh, glm::vec2 p)
{
    float best = 1e30f;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        best = std::min(best, MeshCoords::pointTriangleDistance(
                                  glm::vec3(p, 0.0f), glm::vec3(mesh.points[size_t(mesh.indices[t])], 0.0f),
                                  glm::vec3(mesh.points[size_t(mesh.indices[t + 1])], 0.0f),
                                  glm::vec3(mesh.points[size_t(mesh.indices[t + 2])], 0.0f)));
    }
    return best;
}

} // namespace

TEST(QuadricSimplify, ASingleTriangleStaysAtItsCountAndVanishesAtZero)
{
    const std::vector<int> indices = {0, 1, 2};
    const std::vector<glm::vec2> points = {{0, 0}, {4, 0}, {0, 4}};
    const tvk::simplifiedMesh kept = tvk::simplifyMesh(indices, points, 1);
    EXPECT_EQ(kept.indices, indices);
    EXPECT_EQ(kept.points, points);
    const tvk::simplifiedMesh none = tvk::simplifyMesh(indices, points, 0);
    EXPECT_TRUE(none.indices.empty());
    EXPECT_TRUE(none.points.empty());
}

TEST(QuadricSimplify, ATargetAtTheCountOnlyDropsUnusedPoints)
{
    // Point 1 belongs to no triangle: it goes and the later points move down.
    const std::vector<int> indices = {0, 2, 3, 0, 3, 4};
    const std::vector<glm::vec2> points = {{0, 0}, {9, 9}, {2, 0}, {2, 2}, {0, 2}};
    const tvk::simplifiedMesh out = tvk::simplifyMesh(indices, points, 2);
    EXPECT_EQ(out.indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(out.points, (std::vector<glm::vec2>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));

    EXPECT_TRUE(tvk::simplifyMesh({0, 1, 7}, points, 0).indices.empty())
        << "an index past the points is refused";
}

TEST(QuadricSimplify, TheInteriorPointNeverMergesWithTheBoundary)
{
    const tvk::simplifiedMesh grid = squareGrid(2);
    const tvk::simplifiedMesh out = tvk::simplifyMesh(grid.indices, grid.points, 4);
    EXPECT_LT(out.indices.size(), grid.indices.size());
    // The only interior point has nothing to merge with, so it stays where it was.
    bool centreKept = false;
    for (const glm::vec2& p : out.points)
        centreKept = centreKept || p == glm::vec2(1.0f, 1.0f);
    EXPECT_TRUE(centreKept);
    // Flat input: every merged point sits on a midpoint, so on the half grid.
    for (const glm::vec2& p : out.points) {
        EXPECT_EQ(p.x * 2.0f, std::round(p.x * 2.0f));
        EXPECT_EQ(p.y * 2.0f, std::round(p.y * 2.0f));
    }
}

TEST(QuadricSimplify, AGridKeepsItsOutlineAndTurnsNoTriangleOver)
{
    const tvk::simplifiedMesh grid = squareGrid(16);
    const tvk::simplifiedMesh out = tvk::simplifyMesh(grid.indices, grid.points, 128);
    const size_t triangles = out.indices.size() / 3;
    EXPECT_LE(triangles, 160u);
    EXPECT_GE(triangles, 64u);
    float area = 0.0f;
    for (size_t t = 0; t < out.indices.size(); t += 3) {
        const float a = signedArea(out, t);
        EXPECT_GT(a, 0.0f) << "triangle " << t / 3 << " turned over or flat";
        area += a;
    }
    // Boundary points merge only with boundary points: the outline gives at most a grid edge or
    // two at the corners, where two boundary edges meet.
    float outlineGap = 0.0f;
    for (const glm::vec2& p : grid.points)
        if (p.x == 0 || p.y == 0 || p.x == 16 || p.y == 16)
            outlineGap = std::max(outlineGap, distanceToMesh(out, p));
    EXPECT_LE(outlineGap, 2.0f);
    EXPECT_NEAR(area, 256.0f, 256.0f * 0.05f);
    for (const glm::vec2& p : out.points) {
        EXPECT_GE(std::min(p.x, p.y), 0.0f);
        EXPECT_LE(std::max(p.x, p.y), 16.0f);
    }
}
