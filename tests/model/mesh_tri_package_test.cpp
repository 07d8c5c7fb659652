/*
 * Checks a triangle package from its own points to their place in the scene. The constructor takes
 * points, indices, a texture scale and a centring flag; computeFinalPts() then turns the points
 * into placed ones and a bounding box, which hit tests and group scaling work with. Placed data is
 * cached, so the tests set angle, scale and translation first and compute afterwards. Vertex
 * neighbours and the bone weight lists, kept by name, are checked separately.
 */
#include "model/mesh_tri_package.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectNear(const glm::vec2& a, const glm::vec2& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

meshTriPackage unitTriangle()
{
    return meshTriPackage("tri", {{0, 0}, {2, 0}, {0, 2}}, {0, 1, 2}, glm::vec2(1.0f), false);
}

} // namespace

TEST(MeshTriPackage, CentringMovesThePointsButNotTheTextureCoordinates)
{
    // The centre is the mean of the corners, (2/3, 2/3), not the middle of the box, (1, 1).
    // Texture coordinates are the uncentred points times the scale, so (2, 0) becomes (1, 0).
    const meshTriPackage package("p", {{0, 0}, {2, 0}, {0, 2}}, {0, 1, 2}, glm::vec2(0.5f, 1.0f), true);
    ASSERT_EQ(package.getTriPts().size(), 3u);
    expectNear(package.getTriPts()[0], {-2.0f / 3, -2.0f / 3});
    expectNear(package.getTriPts()[1], {4.0f / 3, -2.0f / 3});
    expectNear(package.getTriPts()[2], {-2.0f / 3, 4.0f / 3});
    EXPECT_EQ(package.getTriUvs(), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {0, 2}}));
    EXPECT_TRUE(package.getShouldRecompute());
    EXPECT_EQ(package.getTagId(), 0);
    expectNear(package.getCenter(), {0, 0});

    meshTriPackage moved = unitTriangle();
    // The returned centre is the one from before the move.
    expectNear(moved.centerPts(), {2.0f / 3, 2.0f / 3});

    const meshTriPackage empty;
    EXPECT_TRUE(empty.getTriPts().empty());
    EXPECT_EQ(empty.getName(), "");
}

TEST(MeshTriPackage, PlacedPointsFollowScaleThenRotationThenTranslation)
{
    meshTriPackage package("p", {{1, 0}, {0, 1}}, {}, glm::vec2(1.0f), false);
    package.setAngle(static_cast<float>(M_PI / 2));
    package.setScale(2, 1);
    package.setTranslate({1, 0});
    package.computeFinalPts();
    EXPECT_FALSE(package.getShouldRecompute());
    // (1, 0) scales to (2, 0), turns to (0, 2) and moves to (1, 2). Turning before scaling would
    // give (1, 1).
    expectNear(package.getFinalTriPts()[0], {1, 2});
    expectNear(package.getFinalTriPts()[1], {0, 0});
    expectNear(package.getBoundingBox().first, {0, 0});
    expectNear(package.getBoundingBox().second, {1, 2});

    // With the cache current, new points only grow the placed list; the box stays.
    package.getTriPts().push_back({5, 5});
    package.computeFinalPts();
    // Adding a point through getTriPts() does not mark the cache as stale, so the new entry is
    // filled with (0, 0) and (5, 5) is not placed.
    ASSERT_EQ(package.getFinalTriPts().size(), 3u);
    EXPECT_EQ(package.getFinalTriPts()[2], glm::vec2(0, 0));
    expectNear(package.getBoundingBox().second, {1, 2});
}

TEST(MeshTriPackage, ContainsPointTestsThePlacedTriangles)
{
    meshTriPackage package = unitTriangle();
    package.setTranslate({10, 0});
    package.computeFinalPts();
    EXPECT_TRUE(package.containsPoint({10.5f, 0.5f}));
    // The placed triangle has the corners (10, 0), (12, 0) and (10, 2); this point lies beyond its
    // slanted side.
    EXPECT_FALSE(package.containsPoint({11.5f, 1.5f})); // in the box, outside the triangle
    EXPECT_FALSE(package.containsPoint({0.5f, 0.5f}));  // where it was before placing
}

TEST(MeshTriPackage, ScaleGroupScalesAboutTheCommonCentre)
{
    meshTriPackage left("l", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {0, 1, 2, 0, 2, 3}, glm::vec2(1.0f),
                        false);
    meshTriPackage right = left;
    left.setTranslate({-2, 0});
    right.setTranslate({2, 0});
    left.computeFinalPts();
    right.computeFinalPts();

    // The squares sit at x = -2 and 2 around the common centre 0. Doubling moves the centres to -4
    // and 4 as well as the sizes, so the left one starts at -4 - 2 = -6. The boxes are current
    // afterwards without another computeFinalPts().
    meshTriPackage::scaleGroup({2, 2}, {&left, &right});
    EXPECT_EQ(left.getScaleX(), 2.0f);
    expectNear(left.getBoundingBox().first, {-6, -2});
    expectNear(right.getBoundingBox().second, {6, 2});
    meshTriPackage::scaleGroup({2, 2}, {}); // nothing to do
}

TEST(MeshTriPackage, VertexNeighboursShareATriangle)
{
    // The last triangle, (3, 4, 3), repeats a corner; the set merges it, and a vertex is not its
    // own neighbour.
    const meshTriPackage package("p", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}}, {0, 1, 2, 2, 1, 3, 3, 4, 3},
                                 glm::vec2(1.0f), false);
    EXPECT_EQ(package.getVertexNeighbors(1), (std::set<int>{0, 2, 3}));
    EXPECT_EQ(package.getVertexNeighbors(4), (std::set<int>{3}));
    EXPECT_TRUE(package.getVertexNeighbors(9).empty());
}

TEST(MeshTriPackage, BoneWeights)
{
    meshTriPackage package = unitTriangle();
    package.initBoneWeights("a");
    EXPECT_EQ(package.getBoneWeights("a"), std::vector<float>(3, 0.0f));
    package.getBoneWeights("a")[1] = 0.5f;
    // Reading an unknown name adds it to the map, hence the size of 2 below. To ask whether a name
    // exists, use getWeightMap().count(), as the checks further down do.
    EXPECT_TRUE(package.getBoneWeights("new").empty()); // inserted empty
    EXPECT_EQ(package.getWeightMap().size(), 2u);

    package.getBoneWeights("b") = {1, 1, 1};
    package.renameBoneWeights("a", "b"); // replaces b's list
    EXPECT_EQ(package.getWeightMap().count("a"), 0u);
    EXPECT_EQ(package.getBoneWeights("b"), (std::vector<float>{0, 0.5f, 0}));
    package.renameBoneWeights("absent", "b");
    // Renaming a missing name leaves the target's weights alone instead of replacing them with an
    // empty list.
    EXPECT_EQ(package.getBoneWeights("b")[1], 0.5f);

    package.resetBoneWeights("b");
    EXPECT_EQ(package.getBoneWeights("b"), std::vector<float>(3, 0.0f));
    package.resetBoneWeights("absent");
    // Unlike reading, resetting a missing name does not add it.
    EXPECT_EQ(package.getWeightMap().count("absent"), 0u);

    package.getFixedBoneIds() = {4, 9};
    EXPECT_TRUE(package.hasFixedBoneId(9));
    EXPECT_FALSE(package.hasFixedBoneId(5));
}
