/*
 * Checks a morph shape from its default targets through its weight raster to the JSON project file
 * it is saved in. The file tests write a project, let the shape merge its members into it or read
 * them back, and then inspect both sides. Two promises matter most: foreign members of the project
 * survive a write, and a refused file changes neither the file nor the shape.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "foundation/base64.h"
#include "foundation/file_util.h"
#include "model/morph_shape.h"
#include "support/file_bytes.h"

using MorphCoordsEncode::MorphShape;
using json = nlohmann::json;

namespace {

// The path is built from the process id and the running test's name, so tests running side by side
// do not share a file. It must be created inside a test, because current_test_info() is null
// elsewhere. The destructor deletes the file, and a file that was never written is no error there.
struct morphFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tvk_morph_" + std::to_string(getpid()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json"))
                           .string();
    ~morphFile() { std::filesystem::remove(path); }
    json read() const { return json::parse(tvk::test::fileBytes(path)); }
};

// The smallest change that makes the default shape valid: each of its three targets gets a name.
MorphShape namedTriangle()
{
    MorphShape shape;
    shape.setupDefaultTargets(3);
    shape.getTargets()[0].name = "smile";
    shape.getTargets()[1].name = "frown";
    shape.getTargets()[2].name = "open";
    return shape;
}

} // namespace

TEST(MorphShape, DefaultTargetsSitOnACircleUnnamedSoTheShapeIsNotExported)
{
    MorphShape shape;
    EXPECT_EQ(shape.getResolution(), 128);
    shape.setupDefaultTargets(3);
    const auto& targets = shape.getTargets();
    ASSERT_EQ(targets.size(), 3u);
    // Three targets stand 120 degrees apart on a circle of radius 10, starting on the x axis. The
    // second is (10·cos 120°, 10·sin 120°) = (-5, 8.66) and the third mirrors it below the axis.
    EXPECT_NEAR(targets[0].pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(targets[0].pos.y, 0.0f, 1e-4f);
    EXPECT_NEAR(targets[1].pos.x, -5.0f, 1e-4f);
    EXPECT_NEAR(targets[1].pos.y, 8.66f, 1e-3f);
    EXPECT_NEAR(targets[2].pos.y, -8.66f, 1e-3f);
    EXPECT_TRUE(targets[2].name.empty());
    EXPECT_FALSE(shape.isValid());

    const glm::vec4 bounds = shape.getBounds();
    // x and y hold the lowest corner and z the greatest x. The height is 8.66 + 8.66 = 17.32.
    EXPECT_NEAR(bounds.x, -5.0f, 1e-4f);
    EXPECT_NEAR(bounds.y, -8.66f, 1e-3f);
    EXPECT_NEAR(bounds.z, 10.0f, 1e-4f);
    EXPECT_NEAR(shape.getExtents().y, 17.32f, 1e-3f);

    MorphShape named = namedTriangle();
    EXPECT_TRUE(named.isValid());
    // Switching the centre on makes it count like a target, so the shape is invalid until the
    // centre has a name too.
    named.setUseCentre(true);
    EXPECT_FALSE(named.isValid());
    named.setCentreName("rest");
    EXPECT_TRUE(named.isValid());
}

TEST(MorphShape, MorphSpaceHoldsOnePlaneOfWeightsPerTarget)
{
    const MorphShape shape = namedTriangle();
    const std::vector<unsigned char> space = shape.buildMorphSpace();
    // The planes follow one another in target order, one byte per point and row by row, so a
    // point's weight for target k lies at k·128·128 + row·128 + column.
    ASSERT_EQ(space.size(), 3u * 128u * 128u);
    // Raster point (127, 64) lies next to the first target at (10, 0): its weight is near 1
    // there and near 0 in the other two planes.
    const std::size_t at = 64 * 128 + 127;
    EXPECT_GT(space[at], 240);
    EXPECT_LT(space[128 * 128 + at], 15);
    EXPECT_LT(space[2 * 128 * 128 + at], 15);
}

TEST(MorphShape, WritesAndReadsBackKeepingOtherMembers)
{
    morphFile file;
    // The project starts with a member that belongs to someone else and with MorphTargets of the
    // wrong type. The first must survive and the second be replaced.
    ASSERT_TRUE(writeStringToFile(file.path, R"({"meshes": {"body": 1}, "MorphTargets": 5})"));
    MorphShape shape = namedTriangle();
    shape.setUseCentre(true);
    shape.setCentreName("open");
    ASSERT_TRUE(shape.writeToFile(file.path, true));

    const json written = file.read();
    EXPECT_EQ(written["meshes"]["body"], 1);
    EXPECT_EQ(written["MorphRes"], 128);
    EXPECT_EQ(base64Decode(written["MorphSpace"].get<std::string>()), shape.buildMorphSpace());
    // A target is stored as its name followed by its position, and CenterData as the use flag
    // followed by the centre's name.
    EXPECT_EQ(written["MorphTargets"]["MorphShape"][1][0], "frown");
    EXPECT_EQ(written["MorphTargets"]["CenterData"], json::array({true, "open"}));
    // Indented by four spaces, members sorted by name.
    const std::string text = tvk::test::fileBytes(file.path);
    EXPECT_NE(text.find("\n    \"MorphRes\""), std::string::npos);
    EXPECT_LT(text.find("\"MorphRes\""), text.find("\"meshes\""));

    // Writing without the morph space keeps the raster already there.
    shape.getTargets()[0].name = "grin";
    ASSERT_TRUE(shape.writeToFile(file.path, false));
    EXPECT_EQ(file.read()["MorphSpace"], written["MorphSpace"]);

    MorphShape read;
    // Starting from five targets shows that reading replaces the list instead of adding to it.
    read.setupDefaultTargets(5);
    ASSERT_TRUE(read.readFromFile(file.path));
    ASSERT_EQ(read.getTargets().size(), 3u);
    EXPECT_EQ(read.getTargets()[0].name, "grin");
    EXPECT_FLOAT_EQ(read.getTargets()[1].pos.x, shape.getTargets()[1].pos.x);
    EXPECT_TRUE(read.getUseCentre());
    EXPECT_EQ(read.getCentreName(), "open");

    // A file whose project holds no morph targets leaves the shape as it is.
    ASSERT_TRUE(writeStringToFile(file.path, R"({"clips": []})"));
    ASSERT_TRUE(read.readFromFile(file.path));
    EXPECT_EQ(read.getTargets()[0].name, "grin");
}

TEST(MorphShape, DamagedFilesAreRefusedAndLoseNothing)
{
    morphFile file;
    const MorphShape shape = namedTriangle();
    // Text that does not parse and a root that is not an object both stop the write, and the file
    // must keep its bytes exactly.
    for (const char* text : {"not json", "[1, 2]"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(writeStringToFile(file.path, text));
        EXPECT_FALSE(shape.writeToFile(file.path, true));
        EXPECT_EQ(tvk::test::fileBytes(file.path), text);
    }
    std::filesystem::remove(file.path);
    // A file that does not exist is not a damaged one: the shape starts a new project.
    EXPECT_TRUE(shape.writeToFile(file.path, false));
    EXPECT_EQ(file.read()["MorphTargets"]["MorphShape"].size(), 3u);

    // In turn: no JSON at all, a position with one coordinate, a number as name, no CenterData,
    // and text in place of the centre flag. The last two fail after a target that is sound, so the
    // shape may change only once the whole file has been accepted.
    for (const char* text : {"not json", R"({"MorphTargets": {"MorphShape": [["a", [1]]], "CenterData": [false, ""]}})",
                             R"({"MorphTargets": {"MorphShape": [[3, [1, 2]]], "CenterData": [false, ""]}})",
                             R"({"MorphTargets": {"MorphShape": [["a", [1, 2]]]}})",
                             R"({"MorphTargets": {"MorphShape": [["a", [1, 2]]], "CenterData": ["yes", ""]}})"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(writeStringToFile(file.path, text));
        MorphShape read = namedTriangle();
        EXPECT_FALSE(read.readFromFile(file.path));
        ASSERT_EQ(read.getTargets().size(), 3u);
        EXPECT_EQ(read.getTargets()[0].name, "smile");
    }
}
