// Private grids of regions and custom-border grids: making them, meshing a drawn border with
// either triangulator, refusing bad borders, editing point by point, and packaging the result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "foundation/vector_util.h"
#include "mesh_test_images.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "support/report_capture.h"

using testing::HasSubstr;
using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Checks grids whose outline is drawn by hand and the private grids that regions own. The helpers
// add up triangle areas in double precision while testing index range, winding and edge use, so
// one comparison with the outline's area exposes gaps and wrongly turned triangles. Tests either
// fill a grid directly through customGrid or let a region create one, set its border points and
// then mesh it, in that order. Edits made through the region must also keep its triangle table in
// step with the grid. Where messages matter, capturing starts before the call and the text is
// taken after it.
double signedArea(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    // Half the cross product of the sides from a to b and a to c: (0, 0), (1, 0), (0, 1) gives
    // 0.5, and swapping two corners gives -0.5. Casting the first operand makes each subtraction
    // run in double.
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

// Shoelace sum, positive for a counter-clockwise ring and negative for a clockwise one. The L
// shape below gives 1.6 * 0.3 + 0.4 * 0.5 = 0.68. Comparing it with a mesh area therefore needs a
// counter-clockwise ring.
double polygonArea(const std::vector<glm::vec2>& ring)
{
    double area = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const glm::vec2& a = ring[i];
        // The remainder joins the last point back to the first and closes the ring.
        const glm::vec2& b = ring[(i + 1) % ring.size()];
        area += 0.5 * (double(a.x) * b.y - double(b.x) * a.y);
    }
    return area;
}

// Every triangle over existing points, counter-clockwise and not flat, no edge held by more
// than two triangles; returns the total area.
double checkedMeshArea(const std::vector<glm::vec2>& pts, const std::vector<int>& indices)
{
    double total = 0.0;
    std::map<std::pair<int, int>, int> edgeUses;
    // Written as t + 2 < size so that an empty list does not wrap below zero, as size - 2 would in
    // unsigned arithmetic.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(indices[t + k], 0);
            EXPECT_LT(indices[t + k], static_cast<int>(pts.size()));
            // EXPECT records a failure and carries on, so this return keeps a bad index from
            // reaching the point array below.
            if (indices[t + k] < 0 || indices[t + k] >= static_cast<int>(pts.size())) return 0.0;
            const int a = indices[t + k];
            const int b = indices[t + (k + 1) % 3];
            // Ordering the two ends gives both neighbours of an edge the same key, although they
            // run along it in opposite directions.
            ++edgeUses[{std::min(a, b), std::max(a, b)}];
        }
        const double area = signedArea(pts[indices[t]], pts[indices[t + 1]], pts[indices[t + 2]]);
        // The lower limit rejects clockwise and flat triangles, and slivers too thin to count as
        // area.
        EXPECT_GT(area, 1e-7) << "triangle " << t / 3;
        total += area;
    }
    for (const auto& [edge, uses] : edgeUses)
        EXPECT_LE(uses, 2) << "edge " << edge.first << ", " << edge.second;
    return total;
}

std::vector<int> flatIndices(const std::vector<meshGridTri>& tris)
{
    std::vector<int> indices;
    for (const meshGridTri& tri : tris)
        indices.insert(indices.end(), tri.getIndices().begin(), tri.getIndices().end());
    return indices;
}

double checkedGridArea(const meshGrid& grid)
{
    return checkedMeshArea(grid.getGridPts(), flatIndices(grid.getGridTris()));
}

// Type 1 is what makePrivatePolyGrid also sets. The point-by-point edits tested below work on such
// grids and refuse lattice grids.
meshGrid customGrid(const std::vector<glm::vec2>& pts, const std::vector<meshGridTri>& tris)
{
    meshGrid grid;
    grid.mesh_type = 1;
    grid.getGridPts() = pts;
    grid.getGridTris() = tris;
    return grid;
}

const std::vector<glm::vec2> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// In the aspect space of a 200 x 100 texture: x runs to 2.
const std::vector<glm::vec2> lShape{{0.2f, 0.1f}, {1.8f, 0.1f}, {1.8f, 0.4f},
                                    {0.6f, 0.4f}, {0.6f, 0.9f}, {0.2f, 0.9f}};

// The image size is set directly, with no file behind it. At 200 x 100 the aspect space is 2 wide
// and 1 high.
meshGrid parentGrid()
{
    meshGrid parent(5, 3);
    parent.setImageSize(200, 100);
    return parent;
}

} // namespace

TEST(CustomBorderMeshing, DrawnBorderMeshedEitherWayPackagesLikeAnyRegion)
{
    const meshGrid parent = parentGrid();
    // Kind 1 cuts ears from the border alone, kind 2 lays a lattice inside it.
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        meshGridEntity region("arm");
        region.makePrivatePolyGrid(parent);
        // The region and this pointer share one grid, so border points written through it are what
        // the region meshes next.
        const std::shared_ptr<meshGrid> grid = region.getPrivateGrid();
        ASSERT_TRUE(grid);
        EXPECT_TRUE(region.getUsePrivateGrid());
        EXPECT_EQ(grid->mesh_type, 1);
        EXPECT_TRUE(grid->getGridTris().empty());
        EXPECT_EQ(grid->getImageWidth(), 200);

        grid->polycustom_border_pts = lShape;
        ASSERT_TRUE(region.remeshPrivateGrid(kind, 8, 8));
        ASSERT_EQ(region.getTable().size(), grid->getGridTris().size());
        EXPECT_NEAR(checkedGridArea(*grid), polygonArea(lShape), 1e-5);

        const std::unique_ptr<meshTriPackage> package = region.makeTriPackage(parent, true);
        EXPECT_EQ(package->getName(), "arm");
        EXPECT_NEAR(checkedMeshArea(package->getTriPts(), package->getTriIndices()), polygonArea(lShape),
                    1e-5);
        // Texture coordinates from the parent's image: x halved, in [0, 1].
        const auto [uvMin, uvMax] = VectorUtil::getMinMaxPts(package->getTriUvs());
        // In aspect space the shape runs from 0.2 to 1.8 in x. Halved for the 2:1 image that is
        // 0.1 to 0.9, while y keeps its values.
        EXPECT_NEAR(uvMin.x, 0.1f, 1e-6f);
        EXPECT_NEAR(uvMax.x, 0.9f, 1e-6f);
        EXPECT_NEAR(uvMin.y, 0.1f, 1e-6f);
        EXPECT_NEAR(uvMax.y, 0.9f, 1e-6f);
        // Ear cutting uses the border alone; the lattice adds interior points.
        if (kind == 1) {
            EXPECT_EQ(package->getTriPts().size(), lShape.size());
        } else {
            EXPECT_GT(package->getTriPts().size(), lShape.size() + 10);
        }
    }
}

TEST(CustomBorderMeshing, EarCutSquareGivesFourPointsAndTwoTriangles)
{
    meshGrid grid = customGrid({}, {});
    grid.polycustom_border_pts = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}; // clockwise as drawn
    // The clockwise border must still give counter-clockwise triangles, otherwise the area check
    // below fails. A ring of n points is cut into n - 2 triangles, here two.
    ASSERT_TRUE(grid.earcutBorder());
    EXPECT_EQ(grid.getGridPts().size(), 4u);
    EXPECT_EQ(grid.getGridTris().size(), 2u);
    EXPECT_NEAR(checkedGridArea(grid), 1.0, 1e-6);
}

TEST(CustomBorderMeshing, LatticeStartsOnTheLowSidesAndSkipsBorderPoints)
{
    meshGrid grid = customGrid({}, {});
    grid.polycustom_border_pts = unitSquare;
    ASSERT_TRUE(grid.triangulateBorderWithLattice(2, 2));
    // Of the lattice (0, 0), (0, 0.5), (0.5, 0), (0.5, 0.5) only the centre is off the border;
    // the lattice never reaches x = 1 or y = 1.
    const std::vector<glm::vec2>& pts = grid.getGridPts();
    // Four corners plus the centre, which then forms one triangle with each side of the square.
    EXPECT_EQ(pts.size(), 5u);
    EXPECT_NE(std::find(pts.begin(), pts.end(), glm::vec2(0.5f, 0.5f)), pts.end());
    EXPECT_EQ(grid.getGridTris().size(), 4u);
    EXPECT_NEAR(checkedGridArea(grid), 1.0, 1e-6);

    // A finer lattice whose rows and columns fall on border edges leaves no sliver along them
    // and no point unused.
    grid.polycustom_border_pts = lShape;
    // The box of the L is 1.6 x 0.8, so the steps are 0.04 and 0.02. The inner side x = 0.6 falls
    // on column 10 and y = 0.4 on row 15. Meshing the same grid again must also replace the
    // square's points and triangles.
    ASSERT_TRUE(grid.triangulateBorderWithLattice(40, 40));
    EXPECT_NEAR(checkedGridArea(grid), polygonArea(lShape), 1e-5);
    std::vector<bool> used(grid.getGridPts().size(), false);
    for (const meshGridTri& tri : grid.getGridTris())
        for (int v : tri.getIndices())
            used[v] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
}

TEST(CustomBorderMeshing, BadBordersAreRefusedAndTheMeshIsKept)
{
    const struct {
        const char* what;
        std::vector<glm::vec2> border;
        const char* message;
    } cases[] = {
        {"crossing", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, "crosses itself"},
        {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, "repeats point"},
        {"no area", {{0, 0}, {1, 0}, {2, 0}}, ""},
        {"too few points", {{0, 0}, {1, 0}}, "fewer than 3 points"},
    };
    const meshGrid parent = parentGrid();
    for (const auto& c : cases) {
        for (int kind : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            meshGridEntity region("hand");
            region.makePrivatePolyGrid(parent);
            meshGrid& grid = *region.getPrivateGrid();
            grid.polycustom_border_pts = unitSquare;
            // A valid square is meshed first, so that a refused border has an existing mesh to
            // leave untouched.
            ASSERT_TRUE(region.remeshPrivateGrid(kind, 4, 4));
            // These are copies, not references, because they must hold the state from before the
            // failing call.
            const std::vector<glm::vec2> pts = grid.getGridPts();
            const std::vector<int> indices = flatIndices(grid.getGridTris());
            const size_t tableSize = region.getTable().size();

            grid.polycustom_border_pts = c.border;
            captureReports();
            EXPECT_FALSE(region.remeshPrivateGrid(kind, 4, 4));
            const std::string out = takeReports();
            EXPECT_THAT(out, HasSubstr(kind == 1 ? "meshGrid::earcutBorder() - ERROR! "
                                                 : "meshGrid::triangulateBorderWithLattice() - ERROR! "));
            EXPECT_THAT(out, HasSubstr(c.message));
            // Points, triangles and the region's table must all be as before, so a border has to
            // be rejected before anything is overwritten.
            EXPECT_EQ(grid.getGridPts(), pts);
            EXPECT_EQ(flatIndices(grid.getGridTris()), indices);
            EXPECT_EQ(region.getTable().size(), tableSize);
        }
    }
}

TEST(CustomBorderEditing, InsertingPoints)
{
    // Centroid: a plain three-way split around the new last point.
    meshGrid grid = customGrid(unitSquare, {{0, 1, 2}, {0, 2, 3}});
    // Without a given point the centroid is used. Triangle 0 has the corners (0, 0), (1, 0) and
    // (1, 1), so the new point is at (2/3, 1/3).
    ASSERT_TRUE(grid.insertPtInTri(0, std::nullopt));
    ASSERT_EQ(grid.getGridTris().size(), 4u);
    ASSERT_EQ(grid.getGridPts().size(), 5u);
    EXPECT_NEAR(grid.getGridPts()[4].x, 2.0f / 3, 1e-6f);
    // The split triangle is taken out of the list, which moves the former triangle 1 to index 0.
    // The three new triangles follow it, so triangle indices held across an insertion go stale.
    EXPECT_EQ(grid.getGridTris()[0].getIndices(), (std::array<int, 3>{0, 2, 3}));
    for (size_t t = 1; t < 4; ++t)
        EXPECT_TRUE(grid.getGridTris()[t].hasIndex(4));
    EXPECT_NEAR(checkedGridArea(grid), 1.0, 1e-6);

    // On or next to the inner edge: the area across it is triangulated again, so no flat
    // triangle or sliver remains.
    for (const glm::vec2& p : {glm::vec2(0.5f, 0.5f), glm::vec2(0.6f, 0.5f)}) {
        SCOPED_TRACE(p.x);
        meshGrid edged = customGrid(unitSquare, {{0, 1, 2}, {0, 2, 3}});
        ASSERT_TRUE(edged.insertPtInTri(0, p));
        EXPECT_EQ(edged.getGridPts().size(), 5u);
        EXPECT_EQ(edged.getGridTris().size(), 4u);
        EXPECT_NEAR(checkedGridArea(edged), 1.0, 1e-6);
    }

    // The grid finds the triangle; lattice grids are not edited this way.
    meshGrid found = customGrid(unitSquare, {{0, 1, 2}, {0, 2, 3}});
    // At (0.2, 0.7) y is greater than x, so the point lies above the diagonal, in the second
    // triangle.
    EXPECT_TRUE(found.insertPolyPt({0.2f, 0.7f}));
    EXPECT_NEAR(checkedGridArea(found), 1.0, 1e-6);
    EXPECT_FALSE(found.insertPolyPt({2.0f, 2.0f}));
    meshGrid lattice(3, 3);
    EXPECT_FALSE(lattice.insertPtInTri(0, std::nullopt));
    EXPECT_EQ(lattice.getGridPts().size(), 9u);
}

TEST(CustomBorderEditing, SplittingEdges)
{
    const struct {
        glm::vec2 p;
        size_t tris;
    } cases[] = {
        {{0.5f, 0.5f}, 4u}, // the inner edge: both triangles split
        {{0.5f, 0.0f}, 3u}, // an outline edge: one triangle split
    };
    for (const auto& c : cases) {
        meshGrid grid = customGrid(unitSquare, {{0, 1, 2}, {0, 2, 3}});
        ASSERT_TRUE(grid.splitPolyEdge(c.p, 0.01f));
        EXPECT_EQ(grid.getGridTris().size(), c.tris);
        ASSERT_EQ(grid.getGridPts().size(), 5u);
        // The new point is appended at the end and lies on the edge where the split was asked for.
        EXPECT_NEAR(grid.getGridPts()[4].x, c.p.x, 1e-6f);
        EXPECT_NEAR(grid.getGridPts()[4].y, c.p.y, 1e-6f);
        EXPECT_NEAR(checkedGridArea(grid), 1.0, 1e-6);
    }

    meshGrid grid = customGrid(unitSquare, {{0, 1, 2}, {0, 2, 3}});
    // The nearest edge is the diagonal, about 0.14 away, far beyond the tolerance of 0.01.
    EXPECT_FALSE(grid.splitPolyEdge({0.5f, 0.3f}, 0.01f));

    // An edge held by three triangles is not part of a valid mesh.
    meshGrid fin =
        customGrid({{0, 0}, {1, 0}, {0.5f, 1}, {0.5f, -1}, {0.5f, 2}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    captureReports();
    // Edge 0-1 belongs to all three triangles. The split must be refused before a point is added,
    // so the counts below stay as they were.
    EXPECT_FALSE(fin.subdivideEarCutTriByEdge(0, 1, 0.5f));
    EXPECT_THAT(takeReports(), HasSubstr("held by 3 triangles"));
    EXPECT_EQ(fin.getGridPts().size(), 5u);
    EXPECT_EQ(fin.getGridTris().size(), 3u);
}

TEST(CustomBorderEditing, RemovingPoints)
{
    // The centre of a closed fan of six: four triangles over the rim.
    std::vector<glm::vec2> hexagon{{0, 0}};
    std::vector<meshGridTri> fan;
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 3;
        hexagon.emplace_back(std::cos(a), std::sin(a));
        // The rim points are 1 to 6. The remainder closes the fan: for i = 5 the triangle is (0,
        // 6, 1).
        fan.emplace_back(0, 1 + i, 1 + (i + 1) % 6);
    }
    meshGrid hub = customGrid(hexagon, fan);
    const double hexArea = checkedGridArea(hub);
    // Removing the hub leaves a hole with six corners, which 6 - 2 = 4 triangles fill. Point 0
    // disappears, so the remaining indices must be renumbered, and the range check in the area
    // helper would catch a leftover one.
    ASSERT_TRUE(hub.removePolyPt(0));
    EXPECT_EQ(hub.getGridPts().size(), 6u);
    EXPECT_EQ(hub.getGridTris().size(), 4u);
    EXPECT_NEAR(checkedGridArea(hub), hexArea, 1e-6);

    // Outline corner 0, the smallest index of its fan: the fan's outline without it is filled.
    const std::vector<glm::vec2> squareWithCentre{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.6f, 0.6f}};
    meshGrid corner = customGrid(squareWithCentre, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    // The two triangles at corner 0 go, and the hole's outline without it is 1, 4, 3, a triangle
    // of area 0.1. With the two untouched triangles of 0.2 each that makes three triangles and 0.5
    // in total.
    ASSERT_TRUE(corner.removePolyPt(0));
    const std::vector<glm::vec2>& left = corner.getGridPts();
    EXPECT_EQ(left.size(), 4u);
    EXPECT_EQ(std::find(left.begin(), left.end(), glm::vec2(0, 0)), left.end());
    EXPECT_EQ(corner.getGridTris().size(), 3u);
    EXPECT_NEAR(checkedGridArea(corner), 0.5, 1e-6);

    // Refused: an unused point, an index out of range, a lattice grid.
    meshGrid unused = customGrid({{0, 0}, {1, 0}, {0, 1}, {5, 5}}, {{0, 1, 2}});
    // Point 3 exists but no triangle holds it. Index 4 is one past the end.
    EXPECT_FALSE(unused.removePolyPt(3));
    EXPECT_FALSE(unused.removePolyPt(4));
    EXPECT_FALSE(unused.removePolyPt(-1));
    meshGrid lattice(3, 3);
    EXPECT_FALSE(lattice.removePolyPt(4));
    EXPECT_EQ(unused.getGridPts().size(), 4u);
}

TEST(CustomBorderEditing, RegionTableFollowsEveryEdit)
{
    const meshGrid parent = parentGrid();
    meshGridEntity region("tail");
    region.makePrivatePolyGrid(parent);
    region.getPrivateGrid()->polycustom_border_pts = lShape;
    // Ear cutting needs no lattice, so resolutions of zero are accepted for kind 1.
    ASSERT_TRUE(region.remeshPrivateGrid(1, 0, 0));
    const meshGrid& grid = *region.getPrivateGrid();

    // The point lies inside the upright part of the L, and the next one, (1.0, 0.1), on its bottom
    // side.
    ASSERT_TRUE(region.addPrivateGridPoint({0.4f, 0.5f}));
    EXPECT_EQ(region.getTable().size(), grid.getGridTris().size());
    ASSERT_TRUE(region.splitPrivateGridEdge({1.0f, 0.1f}, 0.01f));
    EXPECT_EQ(region.getTable().size(), grid.getGridTris().size());
    // New points go to the end, so the last index is the point the split just put on the bottom
    // side. It lies on a straight side, so taking it out leaves the outline and its area of 0.68
    // unchanged.
    ASSERT_TRUE(region.removePrivateGridPoint(static_cast<int>(grid.getGridPts().size()) - 1));
    EXPECT_EQ(region.getTable().size(), grid.getGridTris().size());
    EXPECT_FALSE(region.addPrivateGridPoint({5.0f, 5.0f}));
    for (const auto& [key, tri] : region.getTable())
        EXPECT_TRUE(tri.sameIndices(grid.getGridTris()[key]));
    EXPECT_NEAR(checkedGridArea(grid), polygonArea(lShape), 1e-5);

    meshGridEntity plain("plain");
    // A region without a private grid has nothing to mesh or edit, so both calls return false.
    EXPECT_FALSE(plain.remeshPrivateGrid(1, 0, 0));
    EXPECT_FALSE(plain.addPrivateGridPoint({0.5f, 0.5f}));
}

TEST(PrivateGrids, InBoxAndCopies)
{
    const meshGrid parent = parentGrid();
    meshGridEntity region("box");
    ASSERT_TRUE(region.makePrivateGridInBox(parent, 4, 3, {0.5f, 0.25f}, {1.5f, 0.75f}));
    const std::shared_ptr<meshGrid> boxed = region.getPrivateGrid();
    // 4 x 3 points make 3 x 2 cells of two triangles each, 12 in all, and the table holds them
    // all.
    EXPECT_EQ(region.getTable().size(), 12u);
    for (const auto& [key, tri] : region.getTable())
        EXPECT_TRUE(tri.getActive() && boxed->getGridTris()[key].getActive());
    const auto [mn, mx] = boxed->getPtsBounds();
    EXPECT_EQ(mn, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(mx, glm::vec2(1.5f, 0.75f));

    // A resolution below 2 is refused and the region keeps what it had.
    captureReports();
    EXPECT_FALSE(region.makePrivateGridInBox(parent, 1, 3, {0, 0}, {1, 1}));
    EXPECT_THAT(takeReports(), HasSubstr("res_x < 2"));
    // Compares the pointers: the region must still own the very same grid object, not an equal
    // replacement.
    EXPECT_EQ(region.getPrivateGrid(), boxed);
    EXPECT_EQ(region.getTable().size(), 12u);

    // A copy of a grid, without its regions, only for a region without a private grid.
    meshGrid source(3, 3);
    source.getGridEntities().emplace_back("other");
    meshGridEntity copied("copied");
    copied.addTri(0, source.getGridTris()[0]);
    copied.copyPrivateGrid(source);
    ASSERT_TRUE(copied.getUsePrivateGrid() && copied.hasPrivateGrid());
    EXPECT_EQ(copied.getPrivateGrid()->getGridPts(), source.getGridPts());
    EXPECT_TRUE(copied.getPrivateGrid()->getGridEntities().empty());
    // Copying the grid leaves the region's own table alone, with the one triangle added above.
    EXPECT_EQ(copied.getTable().size(), 1u);
    const std::shared_ptr<meshGrid> first = copied.getPrivateGrid();
    copied.copyPrivateGrid(meshGrid(4, 4));
    // The second copy is ignored, so the region keeps its first grid rather than the 4 x 4 one.
    EXPECT_EQ(copied.getPrivateGrid(), first);
}

TEST(PrivateGrids, ResizingTheCanvasKeepsPointsOnTheirPixels)
{
    const meshGrid parent = parentGrid(); // 200 x 100
    meshGridEntity region("r");
    ASSERT_TRUE(region.makePrivateGridInBox(parent, 2, 2, {0, 0}, {1, 1}));
    meshGrid& grid = *region.getPrivateGrid();
    grid.setImageSize(100, 100);
    // Only the width grows. Aspect coordinates here are pixels divided by the height of 100, so x
    // = 1 is pixel column 100 before and after, and the points keep their values.
    region.resizePrivateGridImage(parent, {200.0f, 100.0f});
    EXPECT_EQ(grid.getImageWidth(), 200);
    EXPECT_EQ(grid.getImageHeight(), 100);
    // Corners (0, 0), (1, 0), (0, 1), (1, 1): pixel column 100 of the wider image is x = 1.
    const std::vector<glm::vec2> expected{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(grid.getGridPts()[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(grid.getGridPts()[i].y, expected[i].y, 1e-6f);
    }

    // Without a size on either side the points are left alone.
    const std::vector<glm::vec2> before = grid.getGridPts();
    captureReports();
    region.resizePrivateGridImage(parent, {0.0f, 100.0f});
    // The first call passes a zero width, the second meets a grid whose own image size is zero.
    // Neither allows a ratio to be formed.
    grid.setImageSize(0, 0);
    region.resizePrivateGridImage(parent, {300.0f, 100.0f});
    EXPECT_THAT(takeReports(), HasSubstr("meshGridEntity::resizePrivateGridImage() - ERROR!"));
    EXPECT_EQ(grid.getGridPts(), before);
}

namespace {

constexpr int discImageW = 200;
constexpr int discImageH = 100;

// One disc of artwork, centre (60, 50) from the top left, radius 25.
unsigned disc(int x, int y)
{
    const int dx = x - 60;
    const int dy = y - 50;
    // The radius is inclusive, so the disc covers columns 35 to 85 and rows 25 to 75.
    return dx * dx + dy * dy <= 25 * 25 ? tvk::test::opaqueWhite : 0u;
}

class PrivateGridFromImage : public tvk::test::ImageFolderTest {};

} // namespace

TEST_F(PrivateGridFromImage, FinerLatticeRefilledFromTheRegionsArtwork)
{
    const std::string path = writeImage("character.png", discImageW, discImageH, disc);
    // 9 x 5 points over 200 x 100 pixels give coarse cells of 25 x 25 pixels, much larger than
    // those of the private lattice.
    meshGrid parent(9, 5);
    parent.setTextureFolder(folder.string());
    parent.setTextureFilename("character.png");
    parent.loadImageSize(true);
    meshTriangleImageSelectCriteria coarse(path);
    ASSERT_TRUE(coarse.applyToGrid(parent));
    parent.rebuildFromConnectivity();
    ASSERT_EQ(parent.getGridEntities().size(), 1u);
    // A reference into the parent's region list, so no region may be added to the parent while it
    // is in use.
    meshGridEntity& region = parent.getGridEntities()[0];
    const auto [coarseMin, coarseMax] = region.computeBoundingBox(parent);

    meshTriangleImageSelectCriteria fine(path);
    // The 30 x 30 points are spread over the region's coarse bounding box, and the criterion then
    // picks the triangles that go into the table.
    ASSERT_TRUE(region.makePrivateGrid(parent, 30, 30, fine));
    const meshGrid& grid = *region.getPrivateGrid();
    EXPECT_EQ(grid.getImageWidth(), discImageW);
    const auto [gridMin, gridMax] = grid.getPtsBounds();
    EXPECT_NEAR(gridMin.x, coarseMin.x, 1e-5f);
    EXPECT_NEAR(gridMax.y, coarseMax.y, 1e-5f);
    ASSERT_FALSE(region.getTable().empty());
    // The box is larger than the disc, so some fine triangles must be left out of the table.
    EXPECT_LT(region.getTable().size(), grid.getGridTris().size());
    for (const auto& [key, tri] : region.getTable())
        EXPECT_TRUE(grid.getGridTris()[key].getActive());

    // The package comes from the private grid and hugs the disc within a fine cell.
    const std::unique_ptr<meshTriPackage> package = region.makeTriPackage(parent, true);
    const auto [uvMin, uvMax] = VectorUtil::getMinMaxPts(package->getTriUvs());
    // 30 points span 29 cells. The aspect scale turns the box size into texture coordinates, and
    // 0.01 is added as a margin.
    const glm::vec2 cell = (coarseMax - coarseMin) * parent.getAspectScale(false) / 29.0f + 0.01f;
    const glm::vec2 discMin(35.0f / discImageW, 1 - 75.0f / discImageH);
    const glm::vec2 discMax(85.0f / discImageW, 1 - 25.0f / discImageH);
    EXPECT_LE(uvMin.x, discMin.x + 0.01f);
    EXPECT_GE(uvMin.x, discMin.x - cell.x);
    EXPECT_GE(uvMax.y, discMax.y - 0.01f);
    EXPECT_LE(uvMax.y, discMax.y + cell.y);

    // A criterion without image is refused before the region changes.
    const meshGridEntity before = region;
    captureReports();
    meshTriangleImageSelectCriteria missing(at("missing.png"));
    EXPECT_FALSE(region.makePrivateGrid(parent, 30, 30, missing));
    EXPECT_THAT(takeReports(), HasSubstr("ERROR!"));
    EXPECT_EQ(region.getPrivateGrid(), before.getPrivateGrid());
    EXPECT_EQ(region.getTable().size(), before.getTable().size());
}
