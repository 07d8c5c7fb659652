/*
 * Checks the lattice a mesh grid builds, the queries over its triangles, and the regions it holds.
 * Many tests start from a small lattice whose indices can be worked out by hand, then compare
 * results as plain index triples, so both the order of triangles and the winding inside each one
 * count. Tests that expect an error call captureReports() before the failing call and
 * takeReports() after it, in that order, so the message can be compared or dropped. The texture
 * tests write real PNG files into a folder that the fixture clears for each test.
 */
#include "model/mesh_grid.h"

#include <gtest/gtest.h>

#include "foundation/vector_util.h"
#include "mesh_test_images.h"
#include "support/report_capture.h"

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Keeps the three indices in their stored order, so a comparison also fails when a triangle is
// merely rotated or flipped.
std::vector<std::array<int, 3>> indicesOf(const std::vector<meshGridTri>& tris)
{
    std::vector<std::array<int, 3>> out;
    for (const meshGridTri& tri : tris)
        out.push_back(tri.getIndices());
    return out;
}

std::vector<meshGridTri> trisOf(const std::vector<std::array<int, 3>>& list)
{
    std::vector<meshGridTri> out;
    for (const auto& idx : list)
        out.emplace_back(idx[0], idx[1], idx[2]);
    return out;
}

} // namespace

TEST(MeshGridLattice, PointsRowByRowFromTheBottomAndTwoCounterClockwiseTrianglesPerCell)
{
    // With 3 points per row, the cell whose lower left point is a gives (a, a + 1, a + 3) and (a +
    // 3, a + 1, a + 4). For a = 1 that is (1, 2, 4) and (4, 2, 5).
    const meshGrid grid(3, 2);
    const std::vector<glm::vec2> expected{{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}};
    EXPECT_EQ(grid.getGridPts(), expected);
    const std::vector<std::array<int, 3>> tris{{0, 1, 3}, {3, 1, 4}, {1, 2, 4}, {4, 2, 5}};
    EXPECT_EQ(indicesOf(grid.getGridTris()), tris);
    for (const meshGridTri& tri : grid.getGridTris()) {
        EXPECT_FALSE(tri.getActive());
        const auto& p = grid.getGridPts();
        // The cross product of the two edges leaving the first corner is positive for a
        // counter-clockwise triangle and zero for a flat one, so this rules out both clockwise and
        // degenerate triangles.
        EXPECT_GT(VectorUtil::crossVec2(p[tri.getIndex(1)] - p[tri.getIndex(0)],
                                        p[tri.getIndex(2)] - p[tri.getIndex(0)]),
                  0.0f);
    }

    const meshGrid square(2, 2);
    EXPECT_EQ(indicesOf(square.getGridTris()), (std::vector<std::array<int, 3>>{{0, 1, 2}, {2, 1, 3}}));
    // A resolution counts points, not cells: 50 x 40 points enclose 49 x 39 cells of two
    // triangles, 3822 in all.
    EXPECT_EQ(meshGrid(50, 40).getGridTris().size(), 2u * 49 * 39);
}

TEST(MeshGridLattice, ResolutionBelowTwoIsRefusedAndLeavesTheGridEmpty)
{
    // Starts from a valid lattice, so the empty lists below show that a refused resolution
    // discards the old points and triangles instead of keeping them.
    meshGrid grid(4, 4);
    grid.getGridEntities().emplace_back("kept");
    captureReports();
    grid.setResolution(1, 5);
    EXPECT_EQ(takeReports(), "ERROR! meshGrid::generateGrid() - res_x < 2 || res_y < 2 !\n");
    EXPECT_TRUE(grid.getGridPts().empty());
    EXPECT_TRUE(grid.getGridTris().empty());
    EXPECT_EQ(grid.getGridEntities().size(), 1u); // regions are not the lattice's business
    captureReports();
    // The refused resolution stays in the grid, so generating again fails too until a valid one is
    // set.
    EXPECT_FALSE(grid.generateGrid());
    takeReports();
}

TEST(MeshGridLattice, FitPtsToBoxMapsTheBoundsOntoTheBox)
{
    meshGrid grid(3, 3);
    // The unit square goes to x = 1 + 2x and y = 2 + 4y, which puts the middle point (0.5, 0.5) at
    // (2, 4).
    grid.fitPtsToBox({1, 2}, {3, 6});
    const auto [mn, mx] = grid.getPtsBounds();
    EXPECT_EQ(mn, glm::vec2(1, 2));
    EXPECT_EQ(mx, glm::vec2(3, 6));
    EXPECT_EQ(grid.getGridPts()[4], glm::vec2(2, 4));
}

using MeshGridTexture = tvk::test::ImageFolderTest;

TEST_F(MeshGridTexture, ImageSizeStretchesThePointsIntoAspectSpace)
{
    writeImage("wide.png", 200, 100, [](int, int) { return tvk::test::opaqueWhite; });
    writeImage("square.png", 100, 100, [](int, int) { return tvk::test::opaqueWhite; });
    writeImage("tall.png", 50, 100, [](int, int) { return tvk::test::opaqueWhite; });

    // The shorter image side keeps length 1 and the longer one grows by the ratio: 200 x 100
    // doubles x, 50 x 100 doubles y. getAspectScale(true) returns that stretch and
    // getAspectScale(false) its inverse. The flag of loadImageSize() chooses between the name
    // joined to the folder (true) and the name as it was set (false), which is why the later grids
    // pass full paths.
    meshGrid wide(2, 2);
    wide.setTextureFolder(folder.string());
    wide.setTextureFilename("wide.png");
    EXPECT_EQ(wide.getTextureFilename(false), "wide.png");
    EXPECT_EQ(wide.getTextureFilename(true), folder.string() + "/wide.png");
    wide.loadImageSize(true);
    EXPECT_EQ(wide.getImageWidth(), 200);
    EXPECT_EQ(wide.getImageHeight(), 100);
    EXPECT_EQ(wide.getGridPts()[3], glm::vec2(2, 1));
    EXPECT_EQ(wide.getAspectScale(true), glm::vec2(2, 1));
    EXPECT_EQ(wide.getAspectScale(false), glm::vec2(0.5f, 1));
    wide.loadImageSize(true); // stretches whatever it holds: twice is x4
    EXPECT_EQ(wide.getGridPts()[3], glm::vec2(4, 1));

    meshGrid square(2, 2);
    square.setTextureFilename(at("square.png"));
    square.loadImageSize(false);
    EXPECT_EQ(square.getGridPts()[3], glm::vec2(1, 1));
    EXPECT_EQ(square.getAspectScale(true), glm::vec2(1, 1));
    EXPECT_EQ(square.getAspectScale(false), glm::vec2(1, 1));

    meshGrid tall(2, 2);
    tall.setTextureFilename(at("tall.png"));
    tall.loadImageSize(false);
    EXPECT_EQ(tall.getGridPts()[3], glm::vec2(1, 2));
    EXPECT_EQ(tall.getAspectScale(false), glm::vec2(1, 0.5f));

    // An unreadable image leaves the size at 0 x 0, the points unstretched and the scale at 1, so
    // no division by a zero size shows up in the results. The report is taken but not compared.
    meshGrid missing(2, 2);
    missing.setTextureFilename(at("none.png"));
    captureReports();
    missing.loadImageSize(false);
    takeReports();
    EXPECT_EQ(missing.getImageWidth(), 0);
    EXPECT_EQ(missing.getImageHeight(), 0);
    EXPECT_EQ(missing.getGridPts()[3], glm::vec2(1, 1));
    EXPECT_EQ(missing.getAspectScale(false), glm::vec2(1, 1));
}

TEST(MeshGridQueries, VertexNeighboursAreAMultisetOfTrianglesWithTheAskedFlag)
{
    meshGrid grid(3, 3); // triangle 0 = (0, 1, 3), triangle 1 = (3, 1, 4)
    std::vector<int> neighbours = grid.getTriNeighbors(0, false);
    // Sorted because the list may come in vertex order; duplicates are kept, one for each shared
    // vertex.
    std::sort(neighbours.begin(), neighbours.end());
    // 1 shares vertices 1 and 3; 2 = (1, 2, 4) shares 1; 4 = (3, 4, 6) and 5 = (6, 4, 7)... only 4
    // touches 3.
    EXPECT_EQ(neighbours, (std::vector<int>{1, 1, 2, 4}));

    // The flag sorts triangles into two separate answers: once triangle 1 is active, it moves with
    // both its entries to the active list and leaves the inactive one. An index past the 8
    // triangles gives an empty list.
    grid.getGridTris()[1].setActive(true);
    EXPECT_EQ(grid.getTriNeighbors(0, true), (std::vector<int>{1, 1}));
    EXPECT_EQ(grid.getTriNeighbors(0, false), (std::vector<int>{2, 4}));
    EXPECT_TRUE(grid.getTriNeighbors(99, false).empty());
}

TEST(MeshGridQueries, LookupsByIndicesVertexAndEdge)
{
    meshGrid grid(3, 2); // (0, 1, 3), (3, 1, 4), (1, 2, 4), (4, 2, 5)
    EXPECT_EQ(grid.findTriByIndices(1, 2, 4), 2);
    // (2, 4, 1) is the same triangle with the same winding, only started at another corner;
    // lookups compare slot by slot and do not try rotations.
    EXPECT_EQ(grid.findTriByIndices(2, 4, 1), -1); // order matters
    EXPECT_EQ(indicesOf(grid.getTrisWithVertex(4)),
              (std::vector<std::array<int, 3>>{{3, 1, 4}, {1, 2, 4}, {4, 2, 5}}));
    // Triangles 1 and 2 share the edge 1-4. The triangle passed last is skipped, so the answer is
    // the one across the edge, or -1 on the border, as for 0-3 below.
    EXPECT_EQ(grid.findTriWithEdge(1, 4, grid.getGridTris()[1]), 2);
    EXPECT_EQ(grid.findTriWithEdge(0, 3, grid.getGridTris()[0]), -1);
    // The triangle itself is part of its result. (4, 2, 5) is absent because it shares just the
    // corner 4.
    EXPECT_EQ(indicesOf(grid.getEdgeNeighborTris(grid.getGridTris()[1])),
              (std::vector<std::array<int, 3>>{{0, 1, 3}, {3, 1, 4}, {1, 2, 4}}));
    EXPECT_TRUE(meshGrid::containsTriIndices(grid.getGridTris(), meshGridTri(4, 2, 5)));
    EXPECT_FALSE(meshGrid::containsTriIndices(grid.getGridTris(), meshGridTri(5, 4, 2)));
}

TEST(MeshGridQueries, BoundaryEdgesAndTheLoopAroundThem)
{
    const meshGrid grid(2, 2);
    const auto& tris = grid.getGridTris();
    // The diagonal 1-2 belongs to both triangles and is dropped. The remaining edges come with the
    // smaller index first and in ascending order.
    EXPECT_EQ(meshGrid::getBoundaryEdges(tris),
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(meshGrid::getBoundaryLoop(-1, tris, false), (std::vector<int>{0, 1, 3, 2}));
    // Given 3 and true, the loop comes back without vertex 3; the -1 above leaves nothing out.
    EXPECT_EQ(meshGrid::getBoundaryLoop(3, tris, true), (std::vector<int>{0, 1, 2}));

    // A ring of a 3 x 3 lattice without its middle cell: the hole's outline is ignored.
    meshGrid ring(4, 4);
    std::vector<meshGridTri> around = ring.getGridTris();
    // Cells hold two triangles each, so the middle one, cell 4, is triangles 8 and 9. The hole
    // around points 5, 6, 10 and 9 has border edges of its own, yet the loop lists just the 12
    // outer points.
    around.erase(around.begin() + 8, around.begin() + 10);
    EXPECT_EQ(meshGrid::getBoundaryLoop(-1, around, false),
              (std::vector<int>{0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4}));
}

TEST(MeshGridQueries, AnOutlineThatDoesNotCloseStopsTheWalk)
{
    // Two triangles meeting at one corner: the walk passes that corner twice and closes.
    EXPECT_EQ(meshGrid::getBoundaryLoop(-1, trisOf({{0, 1, 2}, {2, 3, 4}}), false),
              (std::vector<int>{0, 1, 2, 3, 4, 2}));

    // Three triangles on one edge: the walk arrives back at 5 with no edge left there.
    captureReports();
    // A walk that gets stuck returns an empty list, not the part of the outline found so far, so
    // callers can test for emptiness. An empty triangle list ends the same way.
    EXPECT_TRUE(meshGrid::getBoundaryLoop(-1, trisOf({{5, 6, 0}, {5, 6, 7}, {5, 6, 8}}), false).empty());
    EXPECT_EQ(takeReports(), "meshGrid::getBoundaryLoop() - ERROR! The outline does not close.\n");

    captureReports();
    EXPECT_TRUE(meshGrid::getBoundaryLoop(-1, {}, false).empty());
    EXPECT_NE(takeReports().find("ERROR"), std::string::npos);
}

TEST(MeshGridQueries, RemoveUnreferencedPtsRenumbersOnlyTheGivenList)
{
    meshGrid grid(3, 2);
    std::vector<meshGridTri> list = trisOf({{4, 2, 5}, {1, 2, 4}});
    // Points 0 and 3 are unused and go; the rest close up in order, 1 to 0, 2 to 1, 4 to 2 and 5
    // to 3, so (4, 2, 5) becomes (2, 1, 3). The grid's own triangles keep the old numbers and no
    // longer match the points, so a caller must replace them with the list.
    grid.removeUnreferencedPts(list);
    EXPECT_EQ(grid.getGridPts(), (std::vector<glm::vec2>{{0.5f, 0}, {1, 0}, {0.5f, 1}, {1, 1}}));
    EXPECT_EQ(indicesOf(list), (std::vector<std::array<int, 3>>{{2, 1, 3}, {0, 1, 2}}));
    EXPECT_EQ(grid.getGridTris()[0].getIndices(), (std::array<int, 3>{0, 1, 3})); // untouched

    std::vector<meshGridTri> none;
    grid.removeUnreferencedPts(none);
    EXPECT_TRUE(grid.getGridPts().empty());
}

TEST(MeshGridQueries, OrientationRepairAndHitTests)
{
    meshGrid grid(3, 2);
    grid.getGridTris()[0].setIndices(0, 3, 1); // clockwise
    grid.getGridTris()[2].setIndices(0, 1, 2); // zero area stays
    grid.makeTrisCounterClockwise();
    EXPECT_EQ(grid.getGridTris()[0].getIndices(), (std::array<int, 3>{0, 1, 3}));
    EXPECT_EQ(grid.getGridTris()[2].getIndices(), (std::array<int, 3>{0, 1, 2}));

    meshGrid hits(3, 2); // cell 0 spans x in [0, 0.5]
    const glm::vec2 inFirst(0.1f, 0.1f);
    EXPECT_EQ(hits.findActiveTriAtPoint(inFirst, 1.0f), -1); // inactive triangles are ignored
    hits.getGridTris()[3].setActive(true);
    hits.getGridTris()[0].setActive(true);
    EXPECT_EQ(hits.findActiveTriAtPoint(inFirst, 1.0f), 0);
    EXPECT_EQ(hits.findActiveTriAtPoint({0.9f, 0.9f}, 1.0f), 3);
    // The second argument scales each triangle about its centroid before the test. At 0.1 the
    // corner (0, 0) of triangle 0 moves to (0.15, 0.3), which leaves the point (0.1, 0.1) outside.
    EXPECT_EQ(hits.findActiveTriAtPoint(inFirst, 0.1f), -1); // shrunk about its centroid

    EXPECT_EQ(hits.findTrisNearPoint({0.1f, 0.1f}, 0.0f), (std::set<int>{0}));
    // The point lies 0.05 right of point 2, a corner of triangles 2 and 3. Triangle 2 is inactive
    // and still found, so this search ignores the active flag.
    EXPECT_EQ(hits.findTrisNearPoint({1.05f, 0.0f}, 0.1f), (std::set<int>{2, 3}));
}

TEST(MeshGridDataModel, CopiesShareAPrivateGridThatLivesAsLongAsAnyRegionRefersToIt)
{
    // Watches the first private grid without owning it, so it expires exactly when the last region
    // referring to it is gone.
    std::weak_ptr<meshGrid> watch;
    {
        meshGrid parent(3, 3);
        meshGridEntity region("A");
        region.addTri(0, parent.getGridTris()[0]);
        region.setPrivateGrid(std::make_shared<meshGrid>(2, 2));
        region.setUsePrivateGrid(true);
        watch = region.getPrivateGrid();
        ASSERT_TRUE(parent.addGridEntity(region));
        EXPECT_EQ(parent.getGridEntities()[0].getPrivateGrid(), region.getPrivateGrid());
        // Compares addresses: the region hands out the private grid's own points, not a copy of
        // them.
        EXPECT_EQ(&parent.getGridEntities()[0].getGridPts(parent), &region.getPrivateGrid()->getGridPts());

        const meshGrid copy = parent; // regions by value, private grids shared
        EXPECT_EQ(copy.getGridEntities()[0].getPrivateGrid(), region.getPrivateGrid());

        region.setPrivateGrid(std::make_shared<meshGrid>(3, 3)); // the copy in the list keeps the old one
        EXPECT_FALSE(watch.expired());
    }
    // The parent, its copy and the local region are all destroyed here, and with them the last
    // owners.
    EXPECT_TRUE(watch.expired());

    // The flag without a grid falls back to the parent rather than reading nothing.
    meshGrid parent(2, 2);
    meshGridEntity flagged("B");
    flagged.setUsePrivateGrid(true);
    EXPECT_EQ(&flagged.getGridPts(parent), &parent.getGridPts());
    EXPECT_FALSE(flagged.hasPrivateGrid());
}

TEST(MeshGridDataModel, RegionTableOperations)
{
    meshGridEntity region("R");
    EXPECT_TRUE(region.addTri(12, meshGridTri(1, 2, 3)));
    // The first triangle stored under an index wins. The list below still holds (1, 2, 3), and it
    // comes in index order, 7 before 12, whatever the order of adding.
    EXPECT_FALSE(region.addTri(12, meshGridTri(4, 5, 6)));
    EXPECT_TRUE(region.addTri(7, meshGridTri(7, 8, 9)));
    EXPECT_EQ(indicesOf(region.getTris()), (std::vector<std::array<int, 3>>{{7, 8, 9}, {1, 2, 3}}));
    EXPECT_TRUE(region.containsTri(12));
    EXPECT_TRUE(region.removeTri(12));
    EXPECT_FALSE(region.removeTri(12));
    EXPECT_FALSE(region.containsTri(12));
}
