// The meshing road end to end: a texture with two separate blobs gets a lattice, the
// covering triangles are selected, grouped into named regions and packaged.

#include <gtest/gtest.h>

#include "foundation/vector_util.h"
#include "mesh_grid_compare.h"
#include "mesh_test_images.h"
#include "model/mesh_grid.h"
#include "model/mesh_grid_pixel_regions.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "support/report_capture.h"

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Runs a painted 300 x 200 texture through the whole meshing sequence and checks the result at
// each stage. The fixture writes the image, lays a lattice over it and, for the labelled variant,
// selects triangles by pixel and rebuilds the regions from the labels. The first test compares
// that road with selection plus connectivity, then renames, packages and reloads the regions. The
// second edits the labelled grid step by step, so each stage relies on the triangle indices the
// stage before it left behind. Regions refer to grid triangles by index, hence the repeated key
// checks after edits that change the triangle list.
constexpr int imageW = 300;
constexpr int imageH = 200;

// A disc on the left and a rectangle on the right, on a transparent background.
unsigned twoBlobs(int x, int y)
{
    const int dx = x - 70;
    const int dy = y - 100;
    // The limit is inclusive: pixel (30, 100) has dx = -40, and 1600 <= 1600 puts it inside, as is
    // (110, 100).
    const bool disc = dx * dx + dy * dy <= 40 * 40;
    const bool rect = x >= 180 && x < 260 && y >= 40 && y < 160;
    return disc || rect ? 0xff3366ccu : 0u;
}

// The blobs' boxes in texture coordinates (v up).
const std::pair<glm::vec2, glm::vec2> discBox{{30.0f / imageW, 1 - 140.0f / imageH},
                                              {110.0f / imageW, 1 - 60.0f / imageH}};
// Image rows count downwards while v counts upwards, so the larger row gives the lower bound: 1 -
// 160 / 200 = 0.2 and 1 - 40 / 200 = 0.8.
const std::pair<glm::vec2, glm::vec2> rectBox{{180.0f / imageW, 1 - 160.0f / imageH},
                                              {260.0f / imageW, 1 - 40.0f / imageH}};

class MeshingRoad : public tvk::test::ImageFolderTest {
protected:
    // The folder and writeImage come from the base class, so its set-up runs before the image is
    // written.
    void SetUp() override
    {
        ImageFolderTest::SetUp();
        writeImage("character.png", imageW, imageH, twoBlobs);
    }

    meshGrid makeGrid() const
    {
        // 31 x 21 points make 30 x 20 cells of 10 x 10 pixels, which puts the sides of both blob
        // boxes on lattice lines.
        meshGrid grid(31, 21);
        grid.setTextureFolder(folder.string());
        grid.setTextureFilename("character.png");
        grid.loadImageSize(true);
        return grid;
    }

    meshGrid labelledGrid() const
    {
        meshGrid grid = makeGrid();
        meshTrianglePixelAccurateImageCriteria pixels(grid.getTextureFilename(true));
        // ASSERT macros need a function returning void, so a failed selection is recorded here and
        // the grid is still returned.
        EXPECT_TRUE(pixels.applyToGrid(grid));
        grid.rebuildGridEntities(true);
        return grid;
    }

    // Every key names a grid triangle with the region's indices.
    void expectKeysValid(const meshGrid& grid) const
    {
        for (const meshGridEntity& region : grid.getGridEntities()) {
            for (const auto& [key, tri] : region.getTable()) {
                // A negative key becomes a huge size_t and fails here too. The assertion has to
                // stop the helper before the key is used as a subscript.
                ASSERT_LT(static_cast<size_t>(key), grid.getGridTris().size()) << region.getName();
                EXPECT_EQ(grid.getGridTris()[key].getIndices(), tri.getIndices()) << region.getName();
            }
        }
    }

    // Keys come in the table's iteration order, so comparing two lists compares that order as well
    // as the contents.
    std::vector<int> keysOf(const meshGridEntity& region) const
    {
        std::vector<int> keys;
        for (const auto& entry : region.getTable())
            keys.push_back(entry.first);
        return keys;
    }

    // The package's texture coordinates lie in the blob's box, give or take one cell.
    void expectPackageCovers(const meshTriPackage& package, const std::pair<glm::vec2, glm::vec2>& box) const
    {
        // One cell in texture coordinates, with 0.1 percent added for float rounding. For the
        // disc's left side at 0.1, the smallest u must lie between about 0.0666 and 0.1.
        const glm::vec2 cell = glm::vec2(1.0f / 30, 1.0f / 20) * 1.001f;
        const auto [mn, mx] = VectorUtil::getMinMaxPts(package.getTriUvs());
        EXPECT_LE(mn.x, box.first.x);
        EXPECT_LE(mn.y, box.first.y);
        EXPECT_GE(mx.x, box.second.x);
        EXPECT_GE(mx.y, box.second.y);
        EXPECT_GE(mn.x, box.first.x - cell.x);
        EXPECT_GE(mn.y, box.first.y - cell.y);
        EXPECT_LE(mx.x, box.second.x + cell.x);
        EXPECT_LE(mx.y, box.second.y + cell.y);
    }

    void expectRenumbered(const meshTriPackage& package, const meshGridEntity& region) const
    {
        const size_t n = package.getTriPts().size();
        EXPECT_EQ(package.getTriUvs().size(), n);
        EXPECT_EQ(package.getTriIndices().size(), 3 * region.getTable().size());
        // Marks each point some triangle refers to. An entry still false at the end is a point
        // copied into the package without need.
        std::vector<bool> used(n, false);
        for (int index : package.getTriIndices()) {
            ASSERT_GE(index, 0);
            ASSERT_LT(static_cast<size_t>(index), n);
            used[index] = true;
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
        // Holds only for packages made with the centring flag set, as the callers here do.
        const glm::vec2 mean = package.getCenter();
        EXPECT_NEAR(mean.x, 0.0f, 1e-5f);
        EXPECT_NEAR(mean.y, 0.0f, 1e-5f);
    }
};

} // namespace

TEST_F(MeshingRoad, BothSelectionsGiveTwoPackagedRegionsAndTheGridReloadsEqual)
{
    meshGrid sampled = makeGrid();
    ASSERT_EQ(sampled.getImageWidth(), imageW);
    meshTriangleImageSelectCriteria boxes(sampled.getTextureFilename(true));
    ASSERT_TRUE(boxes.applyToGrid(sampled));
    sampled.rebuildGridEntities(true); // no labels: by connectivity
    ASSERT_EQ(sampled.getGridEntities().size(), 2u);

    meshGrid labelled = labelledGrid();
    ASSERT_EQ(labelled.getPixelRegions().label_boxes.size(), 2u);
    ASSERT_EQ(labelled.getGridEntities().size(), 2u);

    // Separate blobs: both ways find the same triangles, and both put the rectangle first: it
    // reaches lower (smaller triangle indices) and starts higher in the image (first label).
    EXPECT_EQ(keysOf(sampled.getGridEntities()[0]), keysOf(labelled.getGridEntities()[0]));
    EXPECT_EQ(keysOf(sampled.getGridEntities()[1]), keysOf(labelled.getGridEntities()[1]));

    for (meshGrid* grid : {&sampled, &labelled}) {
        // These pointers reach the regions inside the grid, so the new names stay in the grid and
        // the reload below finds "head". After the renaming the default names no longer lead to
        // these regions.
        meshGridEntity* rect = grid->findGridEntity("TextureMesh0");
        meshGridEntity* disc = grid->findGridEntity("TextureMesh1");
        ASSERT_TRUE(disc && rect);
        disc->setName("head");
        rect->setName("body");

        const std::unique_ptr<meshTriPackage> head = disc->makeTriPackage(*grid, true);
        const std::unique_ptr<meshTriPackage> body = rect->makeTriPackage(*grid, true);
        EXPECT_EQ(head->getName(), "head");
        expectRenumbered(*head, *disc);
        expectRenumbered(*body, *rect);
        expectPackageCovers(*head, discBox);
        expectPackageCovers(*body, rectBox);
    }

    // The grid with its named regions saves to its section and loads back equal.
    std::string printed;
    const meshGrid loaded = tvk::test::reloadThroughFile(labelled, at("character.csf"), printed);
    EXPECT_EQ(printed, "");
    tvk::test::expectSameGrid(loaded, labelled);
    EXPECT_NE(loaded.findGridEntity("head"), nullptr);
}

TEST_F(MeshingRoad, RegionEditingOnTheGeneratedGrid)
{
    meshGrid grid = labelledGrid();
    ASSERT_EQ(grid.getGridEntities().size(), 2u);
    // Both sizes are taken before any edit, because the later expectations are multiples or bounds
    // of them.
    const size_t discSize = grid.findGridEntity("TextureMesh1")->getTable().size();
    const size_t rectSize = grid.findGridEntity("TextureMesh0")->getTable().size();

    grid.findGridEntity("TextureMesh1")->growRegion(grid);
    // The reference points into the grid's region list, so it is used only before regions are
    // added, merged or removed.
    const meshGridEntity& disc = *grid.findGridEntity("TextureMesh1");
    EXPECT_GT(disc.getTable().size(), discSize);
    for (const auto& entry : disc.getTable())
        EXPECT_TRUE(grid.getGridTris()[entry.first].getActive());

    const size_t pointsBefore = grid.getGridPts().size();
    captureReports();
    grid.findGridEntity("TextureMesh0")->subdivideRegion(grid);
    EXPECT_EQ(takeReports(), "Removing: " + std::to_string(rectSize) + " triangles.\n");
    // Each triangle of the region is replaced by four, and the region's table must follow to the
    // new ones.
    EXPECT_EQ(grid.findGridEntity("TextureMesh0")->getTable().size(), 4 * rectSize);
    EXPECT_GT(grid.getGridPts().size(), pointsBefore);
    // Subdividing changes the triangle list for the whole grid, so the keys of the grown disc are
    // checked along with those of the rectangle.
    expectKeysValid(grid);
    const std::unique_ptr<meshTriPackage> body =
        grid.findGridEntity("TextureMesh0")->makeTriPackage(grid, true);
    expectRenumbered(*body, *grid.findGridEntity("TextureMesh0"));
    expectPackageCovers(*body, rectBox);

    // A painted patch in the free top-left corner, merged into the body, then removed.
    const std::set<int> topLeft = grid.findTrisNearPoint({0.0f, 1.0f}, 0.05f);
    ASSERT_FALSE(topLeft.empty());
    EXPECT_TRUE(grid.makeGridEntity("patch", topLeft));
    EXPECT_FALSE(grid.makeGridEntity("again", topLeft)); // all taken now
    grid.mergeGridEntities({"TextureMesh0", "patch"}, "body");
    ASSERT_EQ(grid.getGridEntities().size(), 2u);
    // The merged region goes to the end of the list, behind the untouched TextureMesh1. The patch
    // shares no triangle with the rectangle, so the two table sizes simply add up.
    EXPECT_EQ(grid.getGridEntities()[1].getName(), "body");
    EXPECT_EQ(grid.getGridEntities()[1].getTable().size(), 4 * rectSize + topLeft.size());
    expectKeysValid(grid);

    EXPECT_TRUE(grid.removeGridEntities({"body"}));
    ASSERT_EQ(grid.getGridEntities().size(), 1u);
    EXPECT_EQ(grid.getGridEntities()[0].getName(), "TextureMesh1");
}
