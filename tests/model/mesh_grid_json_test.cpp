/*
 * Pins the JSON form of grids, regions and triangle packages by comparing complete text, so member
 * names, member order and number format all count. writeNode() and readNode() drive a node without
 * a file. One small reference grid exists both as an object and as text, and tests cut or swap
 * pieces of that text to see how absent or damaged members are read. The last test sends a grid
 * with a private grid in one region through a file.
 */
#include "model/mesh_grid.h"

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "mesh_grid_compare.h"
#include "mesh_test_images.h"
#include "model/mesh_tri_package.h"
#include "support/report_capture.h"

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

std::string compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// The node's object as a parent would write it.
std::string writeNode(dataExSerialize::dataNode& node)
{
    rapidjson::Document doc;
    doc.SetObject();
    // Preparation runs before dataWrite(), as in a save. The value is turned into text while doc
    // is alive, because rapidjson values can use memory owned by their document.
    dataExSerialize::dataNode::runPrepareWrite(&node, doc);
    node.dataWrite(doc);
    return compact(node.getValue());
}

// Reads the text into the node; returns what the read printed.
std::string readNode(dataExSerialize::dataNode& node, const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    captureReports();
    node.dataRead(doc, doc);
    return takeReports();
}

// A 2 x 2 lattice with region "R" on triangle 1.
meshGrid smallGrid()
{
    meshGrid grid(2, 2);
    grid.getGridTris()[1].setActive(true);
    meshGridEntity region("R");
    region.addTri(1, grid.getGridTris()[1]);
    grid.addGridEntity(region);
    grid.setTextureFilename("character.png");
    return grid;
}

// Kept apart, trailing comma included, so that a test can cut out the whole member and still have
// valid JSON. It has to be defined before smallGridJson, which is concatenated from it at
// start-up.
const std::string smallGridTris =
    R"("grid_tris":[{"name":"","type":"meshGridTri","indices":[0,1,2],"active":false},)"
    R"({"name":"","type":"meshGridTri","indices":[2,1,3],"active":true}],)";
const std::string smallGridJson =
    R"({"name":"Mesh Grid","type":"meshGrid","res_x":2,"res_y":2,"image_width":0,"image_height":0,"mesh_type":0,)" +
    smallGridTris +
    R"("grid_entities":[{"name":"R","type":"meshGridEntity",)"
    R"("tris":{"1":{"name":"","type":"meshGridTri","indices":[2,1,3],"active":true}},"use_private_grid":false}],)"
    R"("grid_pts":[0.0,0.0,1.0,0.0,0.0,1.0,1.0,1.0],"polycustom_border_pts":[],"texture_filename":"character.png"})";

// Changes the first match only. If from is absent, the expectation fails and replace() then throws
// std::out_of_range, which ends the test.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

} // namespace

TEST(MeshGridJson, GridKeysAndMemberOrder)
{
    meshGrid grid = smallGrid();
    EXPECT_EQ(writeNode(grid), smallGridJson);

    meshGrid read;
    EXPECT_EQ(readNode(read, smallGridJson), "");
    tvk::test::expectSameGrid(read, smallGrid());
}

TEST(MeshGridJson, RegionTrianglesAreKeyedByDecimalText)
{
    // Added as 12 then 7 but expected as 7 then 12: the order is numeric, since as text "12" would
    // sort first.
    meshGridEntity region("R");
    region.addTri(12, meshGridTri(4, 5, 6));
    region.addTri(7, meshGridTri(1, 2, 3));
    EXPECT_EQ(
        writeNode(region),
        R"({"name":"R","type":"meshGridEntity","tris":{)"
        R"("7":{"name":"","type":"meshGridTri","indices":[1,2,3],"active":false},)"
        R"("12":{"name":"","type":"meshGridTri","indices":[4,5,6],"active":false}},"use_private_grid":false})");

    meshGridEntity read;
    // The key "x" is not a number and ends up as triangle 0.
    readNode(read, R"({"name":"Q","tris":{"x":{"indices":[7,8,9],"active":true}},"use_private_grid":false})");
    EXPECT_EQ(read.getName(), "Q");
    ASSERT_TRUE(read.containsTri(0));
    EXPECT_EQ(read.getTable().at(0).getIndices(), (std::array<int, 3>{7, 8, 9}));
    EXPECT_TRUE(read.getTable().at(0).getActive());
}

TEST(MeshGridJson, PackageKeysMemberOrderAndMissingMembers)
{
    // The factor (0.5, 1) turns points into the stored uvs: (2, 0) becomes (1, 0).
    // computeFinalPts() runs after the move by (1, 0), so the final points are (1, 0), (3, 0) and
    // (1, 2), and the box spans (1, 0) to (3, 2).
    meshTriPackage package("arm", {{0, 0}, {2, 0}, {0, 2}}, {0, 1, 2}, glm::vec2(0.5f, 1.0f), false);
    package.initBoneWeights("b");
    package.setTranslate({1, 0});
    package.computeFinalPts();
    package.setTagId(3);
    package.setStringId("s");
    package.getFixedBoneIds() = {9};
    const std::string json = writeNode(package);
    EXPECT_EQ(
        json,
        R"({"name":"arm","type":"meshTriPackage","tri_pts":[0.0,0.0,2.0,0.0,0.0,2.0],"tri_indices":[0,1,2],)"
        R"("tri_uvs":[0.0,0.0,1.0,0.0,0.0,2.0],"final_tri_pts":[1.0,0.0,3.0,0.0,1.0,2.0],)"
        R"("weight_map":{"b":[0.0,0.0,0.0]},"translate":[1.0,0.0],"scale_x":1.0,"scale_y":1.0,)"
        R"("angle":0.0,"should_recompute":false,"bounding_box.first":[1.0,0.0],)"
        R"("bounding_box.second":[3.0,2.0],"tag_id":3,"string_id":"s","fixed_bone_ids":[9]})");

    meshTriPackage read;
    EXPECT_EQ(readNode(read, json), "");
    EXPECT_EQ(writeNode(read), json);

    // Without "weight_map" the weights stay; without "scale_x" it reads as 0.
    meshTriPackage partial;
    partial.getBoneWeights("kept") = {1.0f};
    const std::string withoutTwo =
        replaced(replaced(json, R"("weight_map":{"b":[0.0,0.0,0.0]},)", ""), R"("scale_x":1.0,)", "");
    EXPECT_EQ(readNode(partial, withoutTwo), "readFloat() - Warning, scale_x not found!\n");
    EXPECT_EQ(partial.getWeightMap().size(), 1u);
    EXPECT_EQ(partial.getBoneWeights("kept"), std::vector<float>{1.0f});
    EXPECT_EQ(partial.getScaleX(), 0.0f);
    // Members that follow the absent "scale_x" are still read.
    EXPECT_EQ(partial.getBoundingBox().second, glm::vec2(3, 2));
}

TEST(MeshGridJson, AFileWithoutTrianglesKeepsTheLattice)
{
    meshGrid read;
    readNode(read, replaced(smallGridJson, smallGridTris, ""));
    ASSERT_EQ(read.getGridTris().size(), 2u);
    // Triangle 1 is active in smallGridJson, so an inactive one here shows that it comes from the
    // lattice and not from the file.
    EXPECT_FALSE(read.getGridTris()[1].getActive());
    EXPECT_EQ(read.getGridEntities().size(), 1u);
}

TEST(MeshGridJson, DamagedGridsAreRefusedAndLeftEmpty)
{
    struct damage {
        const char* what;
        std::string json;
        const char* message;
    };
    // The closing bracket picks out the grid's triangle 1; region R's copy has the same indices
    // but ends in two braces.
    const std::string tri1 = R"("indices":[2,1,3],"active":true}],)";
    // The undamaged text has 4 points and 2 triangles. Index 4 is therefore the first past the
    // points, a missing third index reads as -1, and key 5 has no triangle. An empty object in
    // place of the triangle list is refused, whereas leaving the member out is accepted.
    const damage cases[] = {
        {"resolution", replaced(smallGridJson, R"("res_x":2)", R"("res_x":1)"),
         "the stored resolution is below 2"},
        {"point index", replaced(smallGridJson, tri1, R"("indices":[2,1,4],"active":true}],)"),
         "triangle 1 refers to point 4 of 4"},
        {"short indices", replaced(smallGridJson, tri1, R"("indices":[2,1],"active":true}],)"),
         "triangle 1 refers to point -1 of 4"},
        {"region key", replaced(smallGridJson, R"("tris":{"1")", R"("tris":{"5")"),
         "region R holds triangle 5 that its grid does not have"},
        {"private grid missing",
         replaced(smallGridJson, R"("use_private_grid":false)", R"("use_private_grid":true)"),
         "region R has no private grid"},
        {"triangle list kind", replaced(smallGridJson, smallGridTris, R"("grid_tris":{},)"),
         "\"grid_tris\" is not an array"},
    };
    for (const damage& c : cases) {
        meshGrid read;
        const std::string printed = readNode(read, c.json);
        EXPECT_NE(printed.find(std::string("ERROR! meshGrid::dataRead() - ") + c.message +
                               "; the mesh grid is left empty."),
                  std::string::npos)
            << c.what << ": " << printed;
        EXPECT_TRUE(read.getGridPts().empty()) << c.what;
        EXPECT_TRUE(read.getGridTris().empty()) << c.what;
        EXPECT_TRUE(read.getGridEntities().empty()) << c.what;
    }
}

using MeshGridJsonFile = tvk::test::ImageFolderTest;

TEST_F(MeshGridJsonFile, ASectionWithAPrivateGridSavesAndLoadsBackEqual)
{
    meshGrid grid = smallGrid();
    meshGridEntity local("local");
    auto privateGrid = std::make_shared<meshGrid>(3, 3);
    privateGrid->mesh_type = 1;
    privateGrid->polycustom_border_pts = {{0, 0}, {1, 0}, {0.5f, 1}};
    privateGrid->getGridTris()[4].setActive(true);
    local.setPrivateGrid(privateGrid);
    local.setUsePrivateGrid(true);
    // Key 4 exists only in the private grid, which has eight triangles against two in the outer
    // one, so the read has to check it against the private grid.
    local.addTri(4, privateGrid->getGridTris()[4]);
    grid.addGridEntity(local);
    meshGridEntity stale("stale"); // a grid it does not use is not stored
    stale.setPrivateGrid(std::make_shared<meshGrid>(2, 2));
    grid.addGridEntity(stale);

    std::string printed;
    const meshGrid read = tvk::test::reloadThroughFile(grid, at("character.csf"), printed);
    EXPECT_EQ(printed, "");
    // The file holds no private grid for "stale", so the expected side drops it too. This comes
    // after the save, which must see the region still holding one.
    grid.getGridEntities()[2] = meshGridEntity("stale");
    tvk::test::expectSameGrid(read, grid);
}
