/*
 * Checks the functions that place, rename or merge a grid's regions from a JSON layout or a
 * texture atlas sheet, and the boxes computed for those regions. Each test builds square regions
 * in a meshGrid, writes the JSON into a temporary folder and compares the returned placements or
 * the region names. Pixel rows in the files count downwards while the grid's y grows upwards, so
 * the expected values have y flipped. A refused file must give an empty or false result and an
 * error text, and leave the grid's names alone.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/mesh_grid.h"
#include "model/mesh_grid_compare.h"
#include "model/region_layout.h"
#include "support/report_capture.h"

using tvk::test::namesOf;

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Appends a square region of the given side with its lower left corner at min.
void addSquareRegion(meshGrid& grid, const std::string& name, const glm::vec2& min, float side)
{
    std::vector<glm::vec2>& pts = grid.getGridPts();
    // Index of the first new point. The triangles refer to the grid's shared point list, so their
    // corners have to be shifted by the points already there.
    const int a = static_cast<int>(pts.size());
    pts.insert(pts.end(), {min, min + glm::vec2(side, 0), min + glm::vec2(side, side), min + glm::vec2(0, side)});
    meshGridEntity region(name);
    for (const meshGridTri& tri : {meshGridTri(a, a + 1, a + 2), meshGridTri(a, a + 2, a + 3)}) {
        // The key is the triangle's position in the grid, so it must be read before the triangle
        // is appended. The first region gets keys 0 and 1, the second 2 and 3.
        const int key = static_cast<int>(grid.getGridTris().size());
        grid.getGridTris().push_back(tri);
        region.addTri(key, tri);
    }
    grid.getGridEntities().push_back(region);
}

void expectPlacement(const meshBoneUtil::regionPlacement& placement, const std::string& name, glm::vec2 pos)
{
    EXPECT_EQ(placement.name, name);
    EXPECT_NEAR(placement.pos.x, pos.x, 1e-4f) << name;
    EXPECT_NEAR(placement.pos.y, pos.y, 1e-4f) << name;
}

class regionLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. TearDown deletes the folder with whatever the
        // test wrote, so nothing carries over to the next test.
        folder = fs::temp_directory_path() / ("tvk_region_layout_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string file(const std::string& name, const std::string& text)
    {
        const fs::path path = folder / name;
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is returned.
        std::ofstream(path) << text;
        return path.string();
    }

    // Regions as the layout file lists them, each {name, x, y, width, height}.
    std::string layout(const std::string& regions)
    {
        return file("layout.json", R"({"header": {"canvasWidth": 1000, "canvasHeight": 500}, "regions": [)" +
                                       regions + "]}");
    }

    fs::path folder;
};

// The blanks around the name are deliberate: the region is expected to be found as "head", so
// names are trimmed before they are compared.
const char* const kHead = R"({"name": " head ", "x": 100, "y": 50, "width": 200, "height": 100})";
const char* const kBody = R"({"name": "body", "x": 500, "y": 250, "width": 400, "height": 200})";
const char* const kGhost = R"({"name": "ghost", "x": 0, "y": 0, "width": 10, "height": 10})";

} // namespace

TEST_F(regionLayoutTest, LayoutPlacesTheFoundRegionsAboutTheirMean)
{
    meshGrid grid;
    // The grid lists body before head, the opposite of the file, and the placements are expected
    // in the grid's order.
    addSquareRegion(grid, "body", glm::vec2(0.0f), 0.2f);
    addSquareRegion(grid, "head", glm::vec2(0.5f, 0.0f), 0.1f);
    std::vector<std::string> missing = {"stale"};

    // Both sides count as 1000: head's centre is (0.2, 0.9), body's (0.7, 0.65), their mean
    // (0.45, 0.775). Body's 0.4 of the canvas is 4 units at the package scale of 20: ratio 10.
    // The scaled boxes span 8 x 5.5 against the file's 800 x 400: a further factor 1.375.
    const auto placed = meshBoneUtil::computeLayoutFromPSDFile(layout(std::string(kHead) + "," + kBody), grid,
                                                               missing, 1.0f);
    // The list held an old entry, so it has to be cleared by the call and not just added to.
    EXPECT_TRUE(missing.empty());
    ASSERT_EQ(placed.size(), 2u);
    // Body lies (0.25, -0.125) from the mean. Times the ratio 10 and the factor 1.375 this is
    // (3.4375, -1.71875), and head is its mirror image.
    expectPlacement(placed[0], "body", {3.4375f, -1.71875f});
    expectPlacement(placed[1], "head", {-3.4375f, 1.71875f});

    const auto doubled = meshBoneUtil::computeLayoutFromPSDFile(layout(std::string(kHead) + "," + kBody), grid,
                                                                missing, 2.0f);
    // The last argument scales the finished positions: 3.4375·2 = 6.875.
    expectPlacement(doubled[0], "body", {6.875f, -3.4375f});

    // A last region the grid lacks leaves the ratio at 0: centred and unscaled.
    const auto unscaled = meshBoneUtil::computeLayoutFromPSDFile(
        layout(std::string(kHead) + "," + kBody + "," + kGhost), grid, missing, 1.0f);
    EXPECT_THAT(missing, ElementsAre("ghost"));
    ASSERT_EQ(unscaled.size(), 2u);
    // These are the bare offsets from the mean, 0.7 - 0.45 = 0.25 and 0.65 - 0.775 = -0.125, with
    // neither of the two factors applied.
    expectPlacement(unscaled[0], "body", {0.25f, -0.125f});
    expectPlacement(unscaled[1], "head", {-0.25f, 0.125f});

    // One found region sits at the mean of itself.
    const auto single = meshBoneUtil::computeLayoutFromPSDFile(layout(kHead), grid, missing, 1.0f);
    ASSERT_EQ(single.size(), 1u);
    expectPlacement(single[0], "head", {0.0f, 0.0f});
}

TEST_F(regionLayoutTest, AtlasFramesMatchTheNearestRegions)
{
    meshGrid grid;
    addSquareRegion(grid, "a", glm::vec2(0.0f), 1.0f);
    addSquareRegion(grid, "b", glm::vec2(1.1f, 0.0f), 1.0f);
    const std::string wide = file("wide.json", R"({"meta": {"size": {"w": 200, "h": 100}}, "frames": [
        {"filename": "left.png", "frame": {"x": 0, "y": 0, "w": 100, "h": 100}},
        {"filename": "right.png", "frame": {"x": 100, "y": 0, "w": 100, "h": 100}}]})");

    // In units of the shorter side the frames' centres are (0.5, 0.5) and (1.5, 0.5).
    const auto kept = meshBoneUtil::matchAtlasFramesToGridEntities(wide, grid, false);
    ASSERT_EQ(kept.size(), 2u);
    // A placement holds the matched region's centre minus the frame's centre. Region b is centred
    // at x = 1.6 and its frame at 1.5, which leaves 0.1. The names come from the file names
    // without their extension.
    expectPlacement(kept[0], "left", {0.0f, 0.0f});
    expectPlacement(kept[1], "right", {0.1f, 0.0f});
    // With the flag false the frames are matched but the regions keep their names; the next call
    // passes true and renames them.
    EXPECT_THAT(namesOf(grid), ElementsAre("a", "b"));

    meshBoneUtil::matchAtlasFramesToGridEntities(wide, grid, true);
    EXPECT_THAT(namesOf(grid), ElementsAre("left", "right"));

    // On a tall sheet y is the coordinate stretched; the later of two frames near one region names it.
    const std::string tall = file("tall.json", R"({"meta": {"size": {"w": 100, "h": 200}}, "frames": [
        {"filename": "first.png", "frame": {"x": 0, "y": 100, "w": 100, "h": 100}},
        {"filename": "second.png", "frame": {"x": 0, "y": 120, "w": 100, "h": 80}}]})");
    const auto renamed = meshBoneUtil::matchAtlasFramesToGridEntities(tall, grid, true);
    // The second frame's centre lies 120 + 40 = 160 pixels down, so (200 - 160) / 100 = 0.4 up,
    // and the region's 0.5 minus that is 0.1. The first frame's centre gives 0.5 and no offset.
    // Both match the same region, yet each keeps its own record.
    ASSERT_EQ(renamed.size(), 2u);
    expectPlacement(renamed[0], "first", {0.0f, 0.0f});
    expectPlacement(renamed[1], "second", {0.0f, 0.1f});
    EXPECT_THAT(namesOf(grid), ElementsAre("second", "right"));

    // Without regions each record holds minus its frame's centre.
    meshGrid empty;
    const auto unmatched = meshBoneUtil::matchAtlasFramesToGridEntities(wide, empty, true);
    ASSERT_EQ(unmatched.size(), 2u);
    expectPlacement(unmatched[1], "right", {-1.5f, -0.5f});
}

// A picture meshed from an atlas: its pieces gather into one region per frame, named after it,
// whatever names the pieces had; a piece off every frame joins the nearest one.
TEST_F(regionLayoutTest, PiecesOfOneFrameGatherIntoOneRegionOfItsName)
{
    meshGrid grid;
    // In units of the shorter side the sheet spans 2 x 1. This piece is centred at (0.2, 0.2),
    // inside the left frame, although its name says right, so the position has to win over the
    // name.
    addSquareRegion(grid, "right", glm::vec2(0.05f, 0.05f), 0.3f);
    addSquareRegion(grid, "TextureMesh1", glm::vec2(1.2f, 0.2f), 0.5f);
    addSquareRegion(grid, "TextureMesh2", glm::vec2(0.6f, 0.6f), 0.3f);
    // Centred at x = 2.15, beyond the sheet's edge at 2, so it belongs to no frame and goes to the
    // nearest, the right one.
    addSquareRegion(grid, "TextureMesh3", glm::vec2(2.1f, 0.4f), 0.1f);
    const std::string wide = file("wide.json", R"({"meta": {"size": {"w": 200, "h": 100}}, "frames": [
        {"filename": "left.png", "frame": {"x": 0, "y": 0, "w": 100, "h": 100}},
        {"filename": "right.png", "frame": {"x": 100, "y": 0, "w": 100, "h": 100}},
        {"filename": "unused.png", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");

    ASSERT_TRUE(meshBoneUtil::gatherGridEntitiesIntoAtlasFrames(wide, grid));
    // The third frame, a single pixel in the corner, receives no piece and so yields no region.
    EXPECT_THAT(namesOf(grid), ElementsAre("left", "right"));
    // Each region takes over the triangles of two pieces: keys 0, 1, 4 and 5 on the left and 2, 3,
    // 6 and 7 on the right.
    EXPECT_THAT(grid.getGridEntities()[0].getTable(), testing::SizeIs(4));
    EXPECT_THAT(grid.getGridEntities()[1].getTable(), testing::SizeIs(4));
    EXPECT_TRUE(grid.getGridEntities()[1].containsTri(2)) << "the first triangle of TextureMesh1";
    EXPECT_TRUE(grid.getGridEntities()[1].containsTri(6)) << "the first triangle of TextureMesh3";

    // A damaged sheet says why and leaves the regions as they were.
    std::string error;
    tvk::test::captureReports();
    EXPECT_FALSE(meshBoneUtil::gatherGridEntitiesIntoAtlasFrames(file("bad.json", "{}"), grid, &error));
    tvk::test::takeReports();
    EXPECT_FALSE(error.empty());
    EXPECT_THAT(namesOf(grid), ElementsAre("left", "right"));
}

TEST_F(regionLayoutTest, DamagedFilesAreRefusedWithTheFaultyMember)
{
    // One broken file and the part of the error message that must name its fault.
    struct damaged {
        const char* text;
        const char* fault;
    };
    const std::string header = R"({"header": {"canvasWidth": 1000, "canvasHeight": 500}, "regions": )";
    // The cases go from the outside in: the text, the root, the header, the list, then single
    // regions. 5000000000 does not fit a 32-bit int, so it is reported as no integer, just like
    // 1.5 and quoted digits. A fault in regions[1] shows that the index in the message follows the
    // entry.
    const std::vector<damaged> layouts = {
        {"{", "is not JSON"},
        {R"([1, 2])", "is not a JSON object"},
        {R"({"regions": []})", "header is not an object"},
        {R"({"header": {"canvasWidth": 1, "canvasHeight": 1}, "regions": {}})", "regions is not an array"},
        {R"({"header": {"canvasWidth": 0, "canvasHeight": 500}, "regions": []})",
         "header.canvasWidth is 0, not a size above 0"},
        {R"({"header": {"canvasWidth": 10, "canvasHeight": "500"}, "regions": []})",
         "header.canvasHeight is not an integer"},
        {R"({"header": {"canvasWidth": 10, "canvasHeight": 5000000000}, "regions": []})",
         "header.canvasHeight is not an integer"},
        {"PLACEHOLDER [7]}", "regions[0] is not an object"},
        {"PLACEHOLDER [{\"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1}]}", "regions[0].name is not a string"},
        {"PLACEHOLDER [{\"name\": \"a\", \"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1},"
         " {\"name\": \"b\", \"x\": 0, \"y\": 0, \"width\": 1.5, \"height\": 1}]}",
         "regions[1].width is not an integer"},
        {"PLACEHOLDER [{\"name\": \"a\", \"x\": 0, \"y\": 0, \"width\": 1, \"height\": 0}]}",
         "regions[0].height is 0, not a size above 0"},
    };
    meshGrid grid;
    addSquareRegion(grid, "a", glm::vec2(0.0f), 1.0f);
    for (const damaged& d : layouts) {
        std::string text = d.text;
        // The marker with its blank is 12 characters long. Replacing it with the shared beginning
        // leaves the list and the closing brace from the case itself.
        if (text.rfind("PLACEHOLDER ", 0) == 0) text = header + text.substr(12);
        std::vector<std::string> missing = {"stale"};
        std::string error;
        tvk::test::captureReports();
        EXPECT_TRUE(meshBoneUtil::computeLayoutFromPSDFile(file("bad.json", text), grid, missing, 1.0f, &error).empty());
        // The failure goes two ways: a report that names the function, and the detailed fault
        // through the error pointer.
        EXPECT_THAT(tvk::test::takeReports(),
                    HasSubstr("meshBoneUtil::computeLayoutFromPSDFile() - ERROR! "));
        EXPECT_THAT(error, HasSubstr(d.fault)) << text;
        // Even a refused file clears the list, so a caller never sees names from an earlier call.
        EXPECT_TRUE(missing.empty());
    }

    const std::string sheet = R"({"meta": {"size": {"w": 100, "h": 100}}, "frames": )";
    // The same idea for atlas sheets. A file name made of nothing but an extension is refused,
    // because it would leave a region without a name, and null does not pass for a number.
    const std::vector<damaged> atlases = {
        {R"({"frames": []})", "meta is not an object"},
        {R"({"meta": {}, "frames": []})", "meta.size is not an object"},
        {R"({"meta": {"size": {"w": 100, "h": -4}}, "frames": []})", "meta.size.h is -4, not a size above 0"},
        {"PLACEHOLDER {}}", "frames is not an array"},
        {"PLACEHOLDER [{\"filename\": \".png\", \"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}}]}",
         "frames[0].filename \".png\" has no name before its extension"},
        {"PLACEHOLDER [{\"filename\": \"a.png\"}]}", "frames[0].frame is not an object"},
        {"PLACEHOLDER [{\"filename\": \"a.png\", \"frame\": {\"x\": 0, \"y\": null, \"w\": 1, \"h\": 1}}]}",
         "frames[0].frame.y is not an integer"},
    };
    for (const damaged& d : atlases) {
        std::string text = d.text;
        if (text.rfind("PLACEHOLDER ", 0) == 0) text = sheet + text.substr(12);
        std::string error;
        tvk::test::captureReports();
        EXPECT_TRUE(meshBoneUtil::matchAtlasFramesToGridEntities(file("bad.json", text), grid, true, &error).empty());
        tvk::test::takeReports();
        EXPECT_THAT(error, HasSubstr(d.fault)) << text;
        // Renaming was asked for, so the unchanged name shows that nothing is applied from a sheet
        // that is refused.
        EXPECT_THAT(namesOf(grid), ElementsAre("a"));
    }

    // A missing file, and one nested deeper than any walk could follow, are refused as well.
    std::vector<std::string> missing;
    std::string error;
    tvk::test::captureReports();
    EXPECT_TRUE(meshBoneUtil::computeLayoutFromPSDFile((folder / "none.json").string(), grid, missing, 1.0f, &error)
                    .empty());
    EXPECT_THAT(error, HasSubstr("cannot be opened"));
    // The brackets balance, so only the depth is unusual: a walk that calls itself for each level
    // could run out of stack. The expected fault is the one any root that is not an object gets.
    const std::string deep = file("deep.json", std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_TRUE(meshBoneUtil::matchAtlasFramesToGridEntities(deep, grid, true, &error).empty());
    tvk::test::takeReports();
    EXPECT_THAT(error, HasSubstr("is not a JSON object"));
}

TEST(RegionLayout, GridEntityBoxesAndTheirScale)
{
    struct scaleCase {
        float w, h;
        glm::vec2 scale;
    };
    // A square extent gives 1 on both axes whatever its size. Otherwise each axis gets the inverse
    // of its length, so 200 x 100 gives 0.005 and 0.01. A height of 0 falls back to 1 and avoids a
    // division by zero.
    const std::vector<scaleCase> cases = {
        {1.0f, 1.0f, {1.0f, 1.0f}},
        {300.0f, 300.0f, {1.0f, 1.0f}},
        {200.0f, 100.0f, {0.005f, 0.01f}},
        {5.0f, 0.0f, {1.0f, 1.0f}},
    };
    for (const scaleCase& c : cases) {
        meshGrid grid;
        // Two opposite corners are enough to set the extent. Without regions the list of boxes is
        // empty, but the scale is still computed from the points.
        grid.getGridPts() = {{0, 0}, {c.w, c.h}};
        glm::vec2 scale(0.0f);
        EXPECT_TRUE(meshBoneUtil::computeGridEntityBoxes(grid, scale).empty());
        EXPECT_NEAR(scale.x, c.scale.x, 1e-7f) << c.w << " x " << c.h;
        EXPECT_NEAR(scale.y, c.scale.y, 1e-7f) << c.w << " x " << c.h;
    }

    meshGrid grid;
    addSquareRegion(grid, "a", glm::vec2(0.0f), 1.0f);
    addSquareRegion(grid, "b", glm::vec2(2.0f, 0.5f), 0.5f);
    glm::vec2 scale(0.0f);
    const auto boxes = meshBoneUtil::computeGridEntityBoxes(grid, scale);
    ASSERT_EQ(boxes.size(), 2u);
    // A box is a pair of lowest and highest corner, in the order of the grid's regions.
    EXPECT_EQ(boxes[0], std::make_pair(glm::vec2(0.0f), glm::vec2(1.0f)));
    EXPECT_EQ(boxes[1], std::make_pair(glm::vec2(2.0f, 0.5f), glm::vec2(2.5f, 1.0f)));
    // The two regions together span 2.5 x 1, which gives 1 / 2.5 = 0.4 across and 1 upwards.
    EXPECT_NEAR(scale.x, 1.0f / 2.5f, 1e-6f);
    EXPECT_NEAR(scale.y, 1.0f, 1e-6f);
}
