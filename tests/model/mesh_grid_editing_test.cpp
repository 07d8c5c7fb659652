/*
 * Exercises the operations that change a grid's triangle list and its regions. A region keeps its
 * own triangle copies, keyed by index into the grid's list or, when it uses a private grid, into
 * that grid's list, so an edit that shifts indices has to rekey regions as well. The tests apply
 * operations to small lattices whose numbering can be followed by hand, then compare keys, points
 * and active flags.
 */
#include "model/mesh_grid.h"
#include "model/mesh_grid_compare.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

using tvk::test::captureReports;
using tvk::test::keysOf;
using tvk::test::namesOf;
using tvk::test::takeReports;

namespace {

using triIndices = std::array<int, 3>;

// The region takes the triangles as they are now, flag included, so set flags on the grid first if
// the region should carry them. The indices are not checked and must exist in the grid's list.
meshGridEntity regionOf(const meshGrid& grid, const std::string& name, std::initializer_list<int> tris)
{
    meshGridEntity region(name);
    for (int t : tris)
        region.addTri(t, grid.getGridTris()[t]);
    return region;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

} // namespace

TEST(MeshGridEditing, SubdividingOneTriangleAddsItsEdgeMidpointsAndFourTriangles)
{
    meshGrid grid;
    grid.getGridPts() = {{0, 0}, {2, 0}, {0, 2}};
    grid.getGridTris() = {meshGridTri(0, 1, 2)};

    captureReports();
    const std::map<int, meshGridTri> created = grid.subdivideTris({0});
    EXPECT_EQ(takeReports(), "Removing: 1 triangles.\n");
    EXPECT_EQ(grid.getGridPts(), (std::vector<glm::vec2>{{0, 0}, {2, 0}, {0, 2}, {1, 0}, {1, 1}, {0, 1}}));
    // Midpoints follow the edge order 0-1, 1-2, 2-0 and become points 3, 4 and 5. The centre
    // quarter (3, 4, 5) comes third, between the corners.
    const std::vector<triIndices> quarters{{0, 3, 5}, {3, 1, 4}, {3, 4, 5}, {5, 4, 2}};
    ASSERT_EQ(created.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(created.at(k).getIndices(), quarters[k]);
        EXPECT_EQ(grid.getGridTris()[k].getIndices(), quarters[k]);
        EXPECT_FALSE(grid.getGridTris()[k].getActive());
    }
}

TEST(MeshGridEditing, NeighbouringTrianglesShareTheirEdgeMidpoint)
{
    meshGrid grid(2, 2);
    captureReports();
    grid.subdivideTris({0, 1});
    EXPECT_EQ(takeReports(), "Removing: 2 triangles.\n");
    // Two triangles have six edges but share the diagonal, so five midpoints are added instead of
    // six.
    EXPECT_EQ(grid.getGridPts().size(), 4u + 5u);
    EXPECT_EQ(grid.getGridTris().size(), 8u);
}

TEST(MeshGridEditing, SubdivideRegionRenumbersTheOtherRegionsAndActivatesOnlyItsOwnCopies)
{
    meshGrid grid(3, 2); // (0, 1, 3), (3, 1, 4), (1, 2, 4), (4, 2, 5)
    for (meshGridTri& tri : grid.getGridTris())
        tri.setActive(true);
    grid.getGridEntities() = {regionOf(grid, "A", {0, 1}), regionOf(grid, "B", {3})};

    captureReports();
    grid.getGridEntities()[0].subdivideRegion(grid);
    takeReports();

    const meshGridEntity& a = grid.getGridEntities()[0];
    const meshGridEntity& b = grid.getGridEntities()[1];
    ASSERT_EQ(grid.getGridTris().size(), 10u);
    // Triangles 0 and 1 go, old 2 and 3 move down to 0 and 1, and the eight quarters are appended
    // as 2 to 9.
    EXPECT_EQ(keysOf(a), range(2, 10));
    for (const auto& [key, tri] : a.getTable()) {
        EXPECT_TRUE(tri.getActive());
        EXPECT_FALSE(grid.getGridTris()[key].getActive());
        EXPECT_EQ(tri.getIndices(), grid.getGridTris()[key].getIndices());
    }
    EXPECT_EQ(keysOf(b), std::vector<int>{1});
    EXPECT_EQ(b.getTable().at(1).getIndices(), (triIndices{4, 2, 5}));
    EXPECT_EQ(grid.getGridPts().size(), 6u + 5u);
}

TEST(MeshGridEditing, CompactionDropsUnusedPointsAndRekeysRegions)
{
    meshGrid grid(3, 2);
    meshGridEntity onPrivate = regionOf(grid, "P", {3});
    onPrivate.setPrivateGrid(std::make_shared<meshGrid>(2, 2));
    onPrivate.setUsePrivateGrid(true);
    meshGridEntity shared = regionOf(grid, "S", {0, 1});
    shared.getTable().at(1).setActive(true);
    grid.getGridEntities() = {shared, onPrivate};

    // Erasing from the list directly leaves S with its old keys 0 and 1; compactGridPts() is what
    // brings them back in line.
    grid.getGridTris().erase(grid.getGridTris().begin()); // point 0 is no longer used
    grid.compactGridPts();

    EXPECT_EQ(grid.getGridPts(), (std::vector<glm::vec2>{{0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}}));
    // Old triangle 1 was (3, 1, 4); with point 0 dropped its indices fall by one, giving (2, 0,
    // 3).
    EXPECT_EQ(grid.getGridTris()[0].getIndices(), (triIndices{2, 0, 3}));
    // The erased triangle leaves the region; the other moves to its new index with its flag.
    const meshGridEntity& s = grid.getGridEntities()[0];
    EXPECT_EQ(keysOf(s), std::vector<int>{0});
    EXPECT_EQ(s.getTable().at(0).getIndices(), (triIndices{2, 0, 3}));
    EXPECT_TRUE(s.getTable().at(0).getActive());
    // Keys of a private grid index that grid: untouched.
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), std::vector<int>{3});
    EXPECT_EQ(grid.getGridEntities()[1].getTable().at(3).getIndices(), (triIndices{4, 2, 5}));
}

TEST(MeshGridEditing, GrowingTakesOneRingOfInactiveTrianglesAtATime)
{
    meshGrid grid(4, 4); // cell (1, 1) holds triangles 8 and 9
    grid.getGridTris()[8].setActive(true);
    grid.getGridTris()[9].setActive(true);
    grid.getGridTris()[16].setActive(true); // someone else's
    grid.getGridEntities() = {regionOf(grid, "A", {8, 9}), regionOf(grid, "B", {16})};
    meshGridEntity& a = grid.getGridEntities()[0];

    // Sharing a single point is enough to be a neighbour. Cell (1, 1) has corners 5, 6, 9 and 10,
    // which triangles 1 to 16 touch; 16 is already active and stays out.
    a.growRegion(grid);
    EXPECT_EQ(keysOf(a), range(1, 16));
    for (int t : range(1, 16)) {
        EXPECT_TRUE(grid.getGridTris()[t].getActive());
        EXPECT_TRUE(a.getTable().at(t).getActive());
    }

    // Triangles 0 (0, 1, 4) and 17 (14, 11, 15) join through points of the first ring; 16 is still
    // active for B.
    a.growRegion(grid);
    std::vector<int> twoRings = range(0, 16);
    twoRings.push_back(17);
    EXPECT_EQ(keysOf(a), twoRings);

    meshGrid full(3, 3);
    for (meshGridTri& tri : full.getGridTris())
        tri.setActive(true);
    meshGridEntity all = regionOf(full, "all", {0, 1, 2, 3, 4, 5, 6, 7});
    all.growRegion(full);
    EXPECT_EQ(keysOf(all), range(0, 8));
}

TEST(MeshGridEditing, MakingARegionTakesOnlyUnclaimedTriangles)
{
    meshGrid grid(3, 3);
    grid.getGridEntities() = {regionOf(grid, "A", {0, 1, 2})};

    // The first call finds no free triangle; the second reuses a taken name, although triangle 5
    // is free.
    EXPECT_FALSE(grid.makeGridEntity("B", {0, 1}));
    EXPECT_FALSE(grid.makeGridEntity("A", {5}));
    EXPECT_EQ(grid.getGridEntities().size(), 1u);

    // Triangle 2 belongs to A and 99 lies past the eight triangles of a 3 x 3 grid; both are
    // skipped and the rest still make a region.
    EXPECT_TRUE(grid.makeGridEntity("B", {2, 3, 4, 99}));
    EXPECT_EQ(namesOf(grid), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), (std::vector<int>{3, 4}));
}

TEST(MeshGridEditing, MergingAndRemovingRegions)
{
    meshGrid grid(3, 3);
    const std::vector<meshGridEntity> start{regionOf(grid, "A", {0, 1}), regionOf(grid, "B", {2, 3}),
                                            regionOf(grid, "C", {6})};
    grid.getGridEntities() = start;

    grid.mergeGridEntities({"A", "B"}, "C"); // C exists and is not merged
    EXPECT_EQ(namesOf(grid), (std::vector<std::string>{"A", "B", "C"}));

    // The target may be the name of a merged region. Unknown names are ignored, and the result
    // goes to the end, after C.
    grid.mergeGridEntities({"A", "missing", "B"}, "A");
    EXPECT_EQ(namesOf(grid), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(grid.getGridEntities()[1].hasPrivateGrid());

    grid.getGridEntities() = start;
    // Holding a private grid is enough to block a merge, under a new name or a reused one, even
    // though B is not set to use it.
    grid.getGridEntities()[1].setPrivateGrid(std::make_shared<meshGrid>(2, 2));
    grid.mergeGridEntities({"A", "B"}, "D");
    grid.mergeGridEntities({"A", "B"}, "A");
    EXPECT_EQ(namesOf(grid), (std::vector<std::string>{"A", "B", "C"}));

    EXPECT_TRUE(grid.removeGridEntities({"B", "nothing"}));
    EXPECT_EQ(namesOf(grid), (std::vector<std::string>{"A", "C"}));
}
