#include "model/mesh_grid.h"

#include <gtest/gtest.h>

#include "mesh_test_images.h"
#include "model/mesh_grid_compare.h"
#include "model/mesh_grid_pixel_regions.h"
#include "model/mesh_tri_package.h"

using tvk::test::keysOf;
using tvk::test::namesOf;

namespace {

void activate(meshGrid& grid, std::initializer_list<int> tris)
{
    for (int t : tris)
        grid.getGridTris()[t].setActive(true);
}

// Index of triangle `half` (0 or 1) of cell (row, column) of a lattice of res_x points a row.
int cellTri(int resX, int row, int column, int half)
{
    return 2 * (row * (resX - 1) + column) + half;
}

// Pixel labels over a size x size image, painted as rectangles in rows counted from the
// bottom; labels are 2, 3, ... in the order given, as the pixel selection numbers them.
struct labelPaint {
    int x0, x1, y0, y1;
    bool small = false;
};
meshGridPixelRegions paintLabels(int size, const std::vector<std::vector<labelPaint>>& pieces)
{
    meshGridPixelRegions regions;
    regions.label_img = cv::Mat::zeros(size, size, CV_32SC1);
    int label = 2;
    for (const auto& rects : pieces) {
        for (const labelPaint& r : rects) {
            for (int y = r.y0; y <= r.y1; ++y)
                for (int x = r.x0; x <= r.x1; ++x)
                    regions.label_img.at<int>(size - 1 - y, x) = label;
            if (r.small) regions.small_labels.insert(label);
        }
        regions.label_boxes.push_back({label, 0, 0, 1, 1});
        ++label;
    }
    return regions;
}

} // namespace

TEST(MeshGridRegions, ConnectivityMakesOneNamedRegionPerPieceJoinedAtCornersToo)
{
    meshGrid grid(6, 6);
    // Cells (0, 0) and (1, 1) meet only at a corner; one lone triangle further up.
    activate(grid, {cellTri(6, 0, 0, 0), cellTri(6, 0, 0, 1), cellTri(6, 1, 1, 0), cellTri(6, 1, 1, 1),
                    cellTri(6, 3, 3, 1)});
    grid.getGridEntities().emplace_back("old");
    grid.rebuildGridEntities(true); // no pixel labels: connectivity
    ASSERT_EQ(namesOf(grid), (std::vector<std::string>{"TextureMesh0", "TextureMesh1"}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[0]), (std::vector<int>{0, 1, 12, 13}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), (std::vector<int>{37}));
    EXPECT_TRUE(grid.isTriInAnyEntity(37));
    EXPECT_FALSE(grid.isTriInAnyEntity(36));

    meshGrid idle(4, 4);
    idle.rebuildFromConnectivity();
    EXPECT_TRUE(idle.getGridEntities().empty());
    idle.setPixelRegions(paintLabels(31, {{{0, 30, 0, 30}}}));
    idle.rebuildGridEntities(false);
    EXPECT_TRUE(idle.getGridEntities().empty());
}

TEST(MeshGridRegions, DefaultNamesTakeTheSmallestFreeCounter)
{
    meshGrid grid(2, 2);
    EXPECT_EQ(grid.makeUniqueEntityName(), "TextureMesh0");
    grid.getGridEntities() = {meshGridEntity("TextureMesh0"), meshGridEntity(""),
                              meshGridEntity("TextureMesh2"), meshGridEntity("")};
    EXPECT_EQ(grid.makeUniqueEntityName(), "TextureMesh1");
    grid.nameUnnamedEntities();
    EXPECT_EQ(namesOf(grid),
              (std::vector<std::string>{"TextureMesh0", "TextureMesh1", "TextureMesh2", "TextureMesh3"}));

    EXPECT_FALSE(grid.addGridEntity(meshGridEntity("TextureMesh2")));
    EXPECT_TRUE(grid.addGridEntity(meshGridEntity("X")));
    grid.getGridEntities().emplace_back("X");
    EXPECT_EQ(grid.countEntitiesNamed("X"), 2);
    EXPECT_EQ(grid.findGridEntityIndex("X"), 4);
    EXPECT_EQ(grid.findGridEntity("X"), &grid.getGridEntities()[4]);
    EXPECT_EQ(grid.findGridEntity("nope"), nullptr);
    EXPECT_EQ(grid.findGridEntityIndex("nope"), -1);
}

TEST(MeshGridRegions, PackagesRenumberPointsInFirstUseOrder)
{
    meshGrid grid(3, 3);
    meshGridEntity region("arm");
    region.addTri(0, meshGridTri(4, 5, 7));
    region.addTri(1, meshGridTri(5, 6, 7));
    const auto& p = grid.getGridPts();

    const std::unique_ptr<meshTriPackage> plain = region.makeTriPackage(grid, false);
    EXPECT_EQ(plain->getName(), "arm");
    EXPECT_EQ(plain->getTriIndices(), (std::vector<int>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(plain->getTriPts(), (std::vector<glm::vec2>{p[4], p[5], p[7], p[6]}));
    EXPECT_EQ(plain->getTriUvs(), plain->getTriPts()); // square: uvScale (1, 1)

    const std::unique_ptr<meshTriPackage> centred = region.makeTriPackage(grid, true);
    EXPECT_EQ(centred->getTriUvs(), plain->getTriPts());
    const glm::vec2 mean = (p[4] + p[5] + p[7] + p[6]) / 4.0f;
    EXPECT_EQ(centred->getTriPts()[0], p[4] - mean);

    EXPECT_EQ(region.getUniquePts(grid), (std::vector<glm::vec2>{p[4], p[5], p[7], p[6]}));
    const auto [mn, mx] = region.computeBoundingBox(grid);
    EXPECT_EQ(mn, glm::vec2(0, 0.5f));
    EXPECT_EQ(mx, glm::vec2(1, 1));
}

using MeshGridRegionsTexture = tvk::test::ImageFolderTest;

TEST_F(MeshGridRegionsTexture, PackageBoundsAreInTextureCoordinatesOnAWideTexture)
{
    writeImage("wide.png", 200, 100, [](int, int) { return tvk::test::opaqueWhite; });
    meshGrid grid(3, 3);
    grid.setTextureFilename(at("wide.png"));
    grid.loadImageSize(false);
    meshGridEntity all("all");
    for (size_t t = 0; t < grid.getGridTris().size(); ++t)
        all.addTri(static_cast<int>(t), grid.getGridTris()[t]);

    EXPECT_EQ(all.computeBoundingBox(grid).second, glm::vec2(2, 1));
    const auto [mn, mx] = all.computePackageBoundingBox(grid);
    EXPECT_EQ(mn, glm::vec2(0, 0));
    EXPECT_EQ(mx, glm::vec2(1, 1));
}

TEST(MeshGridRegions, PixelLabelsGiveOneRegionPerPieceAndTheLowerLabelWins)
{
    // 5 x 5 points over a 41 x 41 label image: point column j sits on pixel column 10·j.
    meshGrid grid(5, 5);
    for (meshGridTri& tri : grid.getGridTris())
        tri.setActive(true);
    grid.getGridTris()[cellTri(5, 3, 0, 0)].setActive(false);
    grid.getGridTris()[cellTri(5, 3, 0, 1)].setActive(false);
    grid.setPixelRegions(paintLabels(41, {
                                             {{2, 8, 2, 8}},                     // 2: inside cell (0, 0)
                                             {{12, 18, 2, 8}, {32, 38, 32, 38}}, // 3: two islands
                                             {{22, 28, 22, 28, true}},           // 4: small
                                             {{2, 8, 32, 38}}, // 5: over inactive cell (3, 0)
                                             {{10, 10, 2, 8}}, // 6: on the edge of cells (0, 0), (0, 1)
                                         }));

    grid.rebuildGridEntities(false);
    ASSERT_EQ(namesOf(grid), (std::vector<std::string>{"TextureMesh0", "TextureMesh1"}));
    // Label 2 keeps cell (0, 0); label 3 takes cells (0, 1) and (3, 3) although label 6 also
    // touches (0, 1), and cell (0, 0) is not given to 6 either.
    EXPECT_EQ(keysOf(grid.getGridEntities()[0]), (std::vector<int>{0, 1}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), (std::vector<int>{2, 3, 30, 31}));

    grid.rebuildGridEntities(true);
    ASSERT_EQ(grid.getGridEntities().size(), 3u);
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), (std::vector<int>{2, 3}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[2]), (std::vector<int>{30, 31}));
    EXPECT_EQ(grid.getGridEntities()[2].getName(), "TextureMesh2");
}

TEST(MeshGridRegions, LabelLookupsOfPointsOutsideTheTextureStayInsideTheImage)
{
    meshGrid grid(4, 4);
    grid.fitPtsToBox({-1, -1}, {2, 2}); // the middle cell covers the texture exactly
    for (meshGridTri& tri : grid.getGridTris())
        tri.setActive(true);
    // One labelled pixel in the bottom-left corner, one in the top-right corner.
    grid.setPixelRegions(paintLabels(21, {{{0, 0, 0, 0}}, {{20, 20, 20, 20}}}));
    grid.rebuildFromPixelLabels(false);
    // The boxes of the outer cells are cut to the image: they read its edge rows and columns.
    ASSERT_EQ(grid.getGridEntities().size(), 2u);
    EXPECT_EQ(keysOf(grid.getGridEntities()[0]), (std::vector<int>{0, 1, 2, 3, 6, 7, 8, 9}));
    EXPECT_EQ(keysOf(grid.getGridEntities()[1]), (std::vector<int>{10, 11, 14, 15, 16, 17}));
}

TEST(MeshGridRegions, SplittingAndDistinctness)
{
    meshGrid grid(6, 6);
    activate(grid, {0, 1, 12, 13, 37});
    meshGridEntity candidate;
    for (int t : {0, 1, 12, 13, 37})
        candidate.addTri(t, grid.getGridTris()[t]);
    const std::vector<meshGridEntity> pieces = candidate.splitConnected(grid);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(keysOf(pieces[0]), (std::vector<int>{0, 1, 12, 13}));
    EXPECT_EQ(keysOf(pieces[1]), (std::vector<int>{37}));
    EXPECT_TRUE(pieces[1].getName().empty());

    // Growing stays within the allowed set and never crosses inactive triangles.
    EXPECT_EQ(keysOf(meshGridEntity(grid, 0, {0, 12})), (std::vector<int>{0}));
    EXPECT_EQ(keysOf(meshGridEntity(grid, 0, {0, 1, 12})), (std::vector<int>{0, 1, 12}));
    EXPECT_EQ(keysOf(meshGridEntity(grid, 0, {})), (std::vector<int>{0, 1, 12, 13}));

    grid.getGridEntities().push_back(pieces[0]);
    meshGridEntity same = pieces[0];
    same.getTable().begin()->second.setActive(false); // flags are not compared
    EXPECT_FALSE(grid.isDistinctEntity(same));
    same.removeTri(0);
    EXPECT_TRUE(grid.isDistinctEntity(same));
    meshGridEntity privateCopy = pieces[0];
    privateCopy.setPrivateGrid(std::make_shared<meshGrid>(2, 2));
    EXPECT_TRUE(grid.isDistinctEntity(privateCopy));
}
