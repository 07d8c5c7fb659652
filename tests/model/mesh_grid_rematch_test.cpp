// Replacing the character's picture: region names follow their artwork to where it moved.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/vector_util.h"
#include "mesh_test_images.h"
#include "model/mesh_grid.h"
#include "model/mesh_triangle_select.h"
#include "support/report_capture.h"

using testing::HasSubstr;
using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

constexpr unsigned red = 0xff2020e0u;
constexpr unsigned blue = 0xffe04020u;
constexpr unsigned green = 0xff30c030u;

struct blobs {
    glm::ivec2 discCentre;
    glm::ivec2 rectMin; // from the top left
    glm::ivec2 rectMax;
    bool extraSquare = false;
};

// A red disc of radius 30 and a blue rectangle with a notch, optionally a green square.
std::function<unsigned(int, int)> picture(const blobs& b)
{
    return [b](int x, int y) {
        const int dx = x - b.discCentre.x;
        const int dy = y - b.discCentre.y;
        if (dx * dx + dy * dy <= 30 * 30) return red;
        const bool inRect = x >= b.rectMin.x && x < b.rectMax.x && y >= b.rectMin.y && y < b.rectMax.y;
        const bool inNotch = x >= b.rectMin.x + 20 && x < b.rectMin.x + 40 && y < b.rectMin.y + 30;
        if (inRect && !inNotch) return blue;
        if (b.extraSquare && x >= 140 && x < 165 && y >= 10 && y < 35) return green;
        return 0u;
    };
}

// The picture's regions (box sampling, connectivity), unnamed as a remesh leaves them.
meshGrid meshPicture(const std::string& folder, const std::string& file)
{
    meshGrid grid(31, 21);
    grid.setTextureFolder(folder);
    grid.setTextureFilename(file);
    grid.loadImageSize(true);
    meshTriangleImageSelectCriteria criteria(grid.getTextureFilename(true));
    EXPECT_TRUE(criteria.applyToGrid(grid));
    grid.rebuildFromConnectivity();
    return grid;
}

// The name of the region whose texture-coordinate box holds the pixel (x, row from the top).
std::string nameAtPixel(const meshGrid& grid, int x, int y)
{
    const glm::vec2 uv(static_cast<float>(x) / static_cast<float>(grid.getImageWidth()),
                       1.0f - static_cast<float>(y) / static_cast<float>(grid.getImageHeight()));
    std::string found;
    for (const meshGridEntity& region : grid.getGridEntities()) {
        const auto [mn, mx] = region.computePackageBoundingBox(grid);
        if (VectorUtil::ptInBox(uv, mn, mx)) {
            EXPECT_EQ(found, "") << "two regions hold the pixel";
            found = region.getName();
        }
    }
    return found;
}

const blobs before{{70, 100}, {180, 40}, {260, 160}, false};
// Swapped sides, at other heights, and a new piece of artwork.
const blobs after{{230, 130}, {20, 20}, {100, 140}, true};

class RegionRematching : public tvk::test::ImageFolderTest {
protected:
    // The old picture meshed, with its regions named by the artist.
    meshGrid namedOldGrid()
    {
        writeImage("old.png", 300, 200, picture(before));
        meshGrid grid = meshPicture(folder.string(), "old.png");
        EXPECT_EQ(grid.getGridEntities().size(), 2u);
        grid.findGridEntity(nameAtPixel(grid, 70, 100))->setName("head");
        grid.findGridEntity(nameAtPixel(grid, 200, 120))->setName("body");
        return grid;
    }
};

} // namespace

TEST_F(RegionRematching, NamesFollowTheirArtworkIntoTheNewPicture)
{
    const meshGrid oldGrid = namedOldGrid();
    writeImage("new.png", 300, 200, picture(after));

    std::vector<float> progress;
    const meshGrid::entityBoxTable boxes = oldGrid.matchRegionsToImage(
        at("old.png"), at("new.png"), [&](float fraction) { progress.push_back(fraction); });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(progress, (std::vector<float>{0.5f, 1.0f}));
    // The disc's box is centred on where the disc went.
    const auto& [headMin, headMax] = boxes.at("head");
    const glm::vec2 headCentre = VectorUtil::midPoint(headMin, headMax);
    EXPECT_NEAR(headCentre.x * 300, 230.0f, 6.0f);
    EXPECT_NEAR((1 - headCentre.y) * 200, 130.0f, 6.0f);

    meshGrid newGrid = meshPicture(folder.string(), "new.png");
    ASSERT_EQ(newGrid.getGridEntities().size(), 3u);
    newGrid.renameEntitiesByBoxes(boxes);
    EXPECT_EQ(nameAtPixel(newGrid, 230, 130), "head");
    EXPECT_EQ(nameAtPixel(newGrid, 60, 100), "body");
    EXPECT_EQ(nameAtPixel(newGrid, 150, 20), "TextureMesh0");
}

TEST_F(RegionRematching, SamePictureGivesEachRegionItsOwnBox)
{
    const meshGrid grid = namedOldGrid();
    const meshGrid::entityBoxTable boxes = grid.matchRegionsToImage(at("old.png"), at("old.png"), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    for (const meshGridEntity& region : grid.getGridEntities()) {
        SCOPED_TRACE(region.getName());
        const auto [mn, mx] = region.computePackageBoundingBox(grid);
        const auto& [boxMin, boxMax] = boxes.at(region.getName());
        // The crop's corner and size are truncated to whole pixels.
        EXPECT_NEAR(boxMin.x, mn.x, 1.0f / 300);
        EXPECT_NEAR(boxMin.y, mn.y, 2.0f / 200);
        EXPECT_NEAR(boxMax.x, mx.x, 2.0f / 300);
        EXPECT_NEAR(boxMax.y, mx.y, 1.0f / 200);
    }
}

TEST_F(RegionRematching, CropsThatCannotBeMatchedAreLeftOut)
{
    meshGrid grid = namedOldGrid();
    // A region over three points in a row covers no pixels.
    meshGridEntity flat("flat");
    flat.addTri(0, meshGridTri(0, 1, 2));
    grid.getGridEntities().push_back(flat);
    // The body (about 90 x 130 pixels) is taller than the new picture; the head fits.
    writeImage("small.png", 150, 100, [](int x, int y) {
        const int dx = x - 70;
        const int dy = y - 50;
        return dx * dx + dy * dy <= 30 * 30 ? red : 0u;
    });

    std::vector<float> progress;
    captureReports();
    const meshGrid::entityBoxTable boxes =
        grid.matchRegionsToImage(at("old.png"), at("small.png"), [&](float f) { progress.push_back(f); });
    EXPECT_THAT(takeReports(), HasSubstr("region flat covers no pixels"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.count("head"), 1u);
    EXPECT_EQ(progress, std::vector<float>{0.5f});

    // Pictures that cannot be read are reported and match nothing.
    for (const auto& [oldPath, newPath] :
         {std::pair{at("missing.png"), at("small.png")}, std::pair{at("old.png"), at("missing.png")}}) {
        progress.clear();
        captureReports();
        EXPECT_TRUE(
            grid.matchRegionsToImage(oldPath, newPath, [&](float f) { progress.push_back(f); }).empty());
        EXPECT_THAT(takeReports(), HasSubstr("meshGrid::matchRegionsToImage() - ERROR! Cannot load image: " +
                                             at("missing.png")));
        EXPECT_TRUE(progress.empty());
    }
}

TEST(RegionRenaming, NearestRegionTakesEachName)
{
    // Three one-cell regions along the bottom row of a 4 x 2 lattice (unit texture space).
    meshGrid grid(4, 2);
    for (int cell = 0; cell < 3; ++cell) {
        meshGridEntity region("TextureMesh" + std::to_string(cell));
        region.addTri(2 * cell, grid.getGridTris()[2 * cell]);
        region.addTri(2 * cell + 1, grid.getGridTris()[2 * cell + 1]);
        grid.getGridEntities().push_back(region);
    }
    const auto boxAround = [](float x) {
        return std::pair{glm::vec2(x - 0.05f, 0.4f), glm::vec2(x + 0.05f, 0.6f)};
    };

    EXPECT_EQ(grid.findNearestEntity({0.9f, 0.5f}), &grid.getGridEntities()[2]);
    // Both boxes nearest the first region: the later name in table order stays.
    meshGrid::entityBoxTable boxes{
        {"arm", boxAround(0.1f)}, {"leg", boxAround(0.2f)}, {"tail", boxAround(0.5f)}};
    grid.renameEntitiesByBoxes(boxes);
    EXPECT_EQ(grid.getGridEntities()[0].getName(), "leg");
    EXPECT_EQ(grid.getGridEntities()[1].getName(), "tail");
    // The unmatched region gets the lowest counter no region bears.
    EXPECT_EQ(grid.getGridEntities()[2].getName(), "TextureMesh0");

    meshGrid empty(3, 3);
    empty.renameEntitiesByBoxes(boxes);
    EXPECT_TRUE(empty.getGridEntities().empty());
    EXPECT_EQ(empty.findNearestEntity({0.5f, 0.5f}), nullptr);
}
