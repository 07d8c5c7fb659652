// The projection tool's mesh loading, author-set file, painting and the maths of its output.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "import/mesh_project_model.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

#include <sys/stat.h>

namespace {

using namespace meshProjectUI;
namespace fs = std::filesystem;

// Drives the author set through loading, saving, region editing, painting and output, on small
// meshes from the test data folder. setMesh or readFile fills an authorObj, regions are added by
// name, and triangles reach them through addTriangle or paintAt, while painted_set records which
// triangles are taken across the regions. pixelOf projects a known mesh point to a view pixel,
// which serves both as a place to paint and as the expected edge of a layer's bounds. Files
// written to the scratch folder have fixed names, so a later call of the same helper overwrites
// what an earlier one left.
std::string meshFixture(const std::string& name)
{
    return tvk::test::dataPath("mesh_project/" + name).string();
}

// The view pixel (origin top left) where a point of the mesh is drawn.
glm::vec2 pixelOf(const authorObj& author, int mode, int width, int height, const glm::vec3& point)
{
    // glm::project counts y from the bottom of the viewport, hence the flip on return: in a view
    // 600 high, a projected y of 450 becomes pixel row 150. The mesh transform is part of the
    // model-view matrix, so the answer follows a rotated mesh too. The caller must paint or
    // measure with the same mode and size, or the pixel belongs to another projection.
    const glm::vec3 p =
        glm::project(point, author.cameraMatrix() * author.xform_mesh,
                     author.projectionMatrix(mode, width, height), glm::vec4(0, 0, width, height));
    return {p.x, float(height) - p.y};
}

std::vector<int> trianglesOf(const regionObj& region)
{
    // The expected lists in these tests are ascending, whatever order the triangles were added in.
    return {region.triangles.begin(), region.triangles.end()};
}

struct meshErrorCase {
    const char* file;
    const char* error;
};

TEST(MeshProjectLoad, BadMeshesSayWhy)
{
    const meshErrorCase cases[] = {
        {"two_objects.obj", kMultipleMeshes},
        {"not_there.obj", kMultipleMeshes}, // nothing read: no mesh at all
        {"no_normals.obj", kEmptyAttributes},
        {"no_uvs.obj", kEmptyAttributes},
        {"no_points.obj", kEmptyAttributes},
        {"pentagon.obj", kNotTriangulated},
        {"bad_corner.obj", kBadCornerIndex},
        {"long_face.obj", kFaceTooLong},
    };
    for (const meshErrorCase& c : cases) {
        authorObj author;
        author.mesh_filename = meshFixture(c.file);
        meshObj mesh;
        // load is called directly, so the error and the emptied mesh can be read from the object
        // itself, without what setMesh does around it.
        mesh.load(author);
        EXPECT_EQ(mesh.error, c.error) << c.file;
        // A refused mesh keeps no partial geometry: a face that fails late must not leave the
        // corners read before it.
        EXPECT_TRUE(mesh.positions.empty()) << c.file;
        EXPECT_FALSE(mesh.octree) << c.file;
    }
}

TEST(MeshProjectLoad, QuadsAreSplitAndUnrolledWithVFlipped)
{
    authorObj author;
    author.setMesh(meshFixture("quads.obj"), true);
    ASSERT_TRUE(author.hasValidMesh()) << author.mesh->error;
    const meshObj& mesh = *author.mesh;
    EXPECT_EQ(mesh.triangleCount(), 4);
    // Corners are unrolled, three to a triangle and none shared, so four triangles give twelve
    // running indices and triangle t owns corners 3t to 3t + 2.
    EXPECT_EQ(mesh.cornerIndices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // First quad: equal diagonals, split as (0, 1, 3), (1, 2, 3); its corner 3 has uv (0, 1).
    EXPECT_THAT(std::vector<float>(mesh.positions.begin(), mesh.positions.begin() + 9),
                testing::ElementsAre(0, 0, 0, 1, 0, 0, 0, 1, 0));
    // Pairs for corners 0, 1 and 3. With v stored as 1 - v, the (0, 1) of corner 3 arrives as the
    // (0, 0) at the end.
    EXPECT_THAT(std::vector<float>(mesh.uvs.begin(), mesh.uvs.begin() + 6),
                testing::ElementsAre(0, 1, 1, 1, 0, 0));
    EXPECT_EQ(mesh.bboxMin, glm::vec4(0, 0, -1, 1));
    EXPECT_EQ(mesh.bboxMax, glm::vec4(2, 1, 0, 1));
    // The checksum is kept signed, so the CRC is cast the same way before comparing: 0xFFFFFFFF
    // would read as -1.
    EXPECT_EQ(author.mesh_checksum, int32_t(fileCrc32(meshFixture("quads.obj"))));
    // Fitted in front of the box's centre, far enough back that every corner shows in a view of
    // the default shape and in a tall one, past the near plane.
    EXPECT_EQ(glm::vec2(author.cam_pos), glm::vec2(1.0f, 0.5f));
    for (const float aspect : {kDefaultViewAspect, 0.5f}) {
        author.fitCamera(aspect);
        // The view takes the shape the camera was just fitted for: an aspect of 0.5 gives 300 by
        // 600.
        const int width = int(600 * aspect), height = 600;
        const glm::mat4 mvp = author.projectionMatrix(kModeEdit, width, height) * author.cameraMatrix();
        for (int k = 0; k < 8; ++k) {
            // The three low bits of k choose minimum or maximum on x, y and z. For k = 5 (binary
            // 101) that is x maximum, y minimum, z maximum: the corner (2, 0, 0).
            const glm::vec3 corner = glm::mix(glm::vec3(mesh.bboxMin), glm::vec3(mesh.bboxMax),
                                              glm::vec3(k & 1, (k >> 1) & 1, (k >> 2) & 1));
            const glm::vec4 clip = mvp * glm::vec4(corner, 1.0f);
            // After the divide by w, the visible range is -1 to 1 on both axes, whatever the size
            // of the view.
            EXPECT_LT(std::abs(clip.x / clip.w), 1.0f) << aspect << " " << k;
            EXPECT_LT(std::abs(clip.y / clip.w), 1.0f) << aspect << " " << k;
            // A point behind the eye can also land inside -1 to 1 after the divide, so the
            // distance in front of the camera needs its own check. The small allowance absorbs
            // float rounding.
            EXPECT_GT(author.cam_pos.z - corner.z, 2.0f * kNearPlane - 1e-4f) << aspect << " " << k;
        }
    }
}

// The material library is looked for beside the mesh, and a device or pipe named there is
// passed over rather than read for ever or waited on.
TEST(MeshProjectLoad, MaterialLibrariesAreReadBesideTheMeshAndOnlyAsFiles)
{
    const fs::path folder = tvk::test::scratchPath("obj_materials");
    fs::create_directories(folder);
    std::ofstream(folder / "skin.mtl") << "newmtl skin\nKd 1 0 0\n";
    const fs::path pipe = folder / "pipe.mtl";
    // mkfifo fails when the path exists, so a pipe left by an earlier run has to go first.
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string quads = tvk::test::fileBytes(meshFixture("quads.obj"));
    const struct {
        std::string library;
        std::vector<std::string> materials;
    } cases[] = {
        {"skin.mtl", {"skin"}},
        {"/dev/zero", {}},
        {pipe.string(), {}},
        {"pipe.mtl", {}},
        {"absent.mtl", {}},
    };
    for (const auto& c : cases) {
        const fs::path obj = folder / "mesh.obj";
        // The library line is put in front of otherwise valid geometry, so the rows differ in
        // their materials alone.
        writeStringToFile(obj.string(), "mtllib " + c.library + "\n" + quads);
        authorObj author;
        author.setMesh(obj.string(), false);
        // A library that is absent or passed over costs the materials, not the mesh.
        ASSERT_TRUE(author.hasValidMesh()) << c.library;
        std::vector<std::string> names;
        for (const tinyobj::material_t& m : author.mesh->materials)
            names.push_back(m.name);
        EXPECT_EQ(names, c.materials) << c.library;
    }
}

TEST(MeshProjectLoad, MissingOrBadFileKeepsOrDropsWhatWasThere)
{
    authorObj author;
    author.setMesh(meshFixture("quads.obj"), true);
    author.addRegion("arm");
    // Kept for its address alone and not dereferenced: equal pointers later show that the mesh was
    // neither reloaded nor replaced.
    meshObj* before = author.mesh.get();

    // A path that cannot be found leaves mesh and regions in place but clears the name and
    // checksum, so the author set no longer claims a file.
    author.setMesh(meshFixture("gone.obj"), true);
    EXPECT_EQ(author.mesh.get(), before);
    EXPECT_TRUE(author.mesh_filename.empty());
    EXPECT_EQ(author.mesh_checksum, 0);
    EXPECT_EQ(author.regions.size(), 1u);

    // Here the file exists but cannot be used. The old mesh goes, and the regions with it, since
    // their triangle numbers referred to that mesh.
    author.setMesh(meshFixture("pentagon.obj"), true);
    EXPECT_FALSE(author.hasValidMesh());
    EXPECT_TRUE(author.regions.empty());
}

// An author set with a mesh, two regions and every value away from its default.
authorObj paintedAuthorSet()
{
    authorObj author;
    // setMesh places the camera, so it has to come before the camera values below or it would
    // overwrite them.
    author.setMesh(meshFixture("quads.obj"), true);
    author.texture_filename = "/art/skin.png";
    author.normal_texture_filename = "/art/skin_n.png";
    author.cam_pfov = 30.5f;
    author.cam_oleft = -0.3f;
    author.cam_otop = 0.25f;
    author.cam_type = kCameraOrthographic;
    author.cam_pos = glm::vec3(1.5f, -2.0f, 9.25f);
    author.rotateMesh(0.3f, -0.2f);
    author.light_angle_x = 33.0f;
    author.light_angle_y = -12.0f;
    author.ambient_intensity = 0.7f;
    author.specular_color = glm::vec3(0.2f, 0.4f, 0.6f);
    author.specular_power = 55.0f;
    author.use_lighting = false;
    author.addRegion("torso");
    author.addRegion("arm");
    // Triangle 3 goes in before 1 on purpose of order: the saved list is expected as [1,3].
    author.findRegion("torso")->addTriangle(3, author);
    author.findRegion("torso")->addTriangle(1, author);
    author.findRegion("arm")->addTriangle(2, author);
    return author;
}

TEST(MeshProjectAuthorSet, WrittenCompactlyAndReadBackTheSame)
{
    const authorObj saved = paintedAuthorSet();
    const std::string path = tvk::test::scratchPath("painted.json").string();
    ASSERT_TRUE(saved.writeFile(path));

    const std::string text = tvk::test::fileBytes(path);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    std::vector<size_t> at;
    // The keys are searched with their quotes. Without the leading one, texture_filename would
    // also be found inside normal_texture_filename and could give the wrong position.
    for (const char* key : {"\"mesh_filename\"",
                            "\"texture_filename\"",
                            "\"normal_texture_filename\"",
                            "\"mesh_checksum\"",
                            "\"cam_pfov\"",
                            "\"cam_oleft\"",
                            "\"cam_oright\"",
                            "\"cam_obottom\"",
                            "\"cam_otop\"",
                            "\"cam_onear\"",
                            "\"cam_ofar\"",
                            "\"cam_type\"",
                            "\"cam_x\"",
                            "\"cam_y\"",
                            "\"cam_z\"",
                            "\"light_angle_x\"",
                            "\"light_angle_y\"",
                            "\"ambient_intensity\"",
                            "\"specular_color\"",
                            "\"specular_power\"",
                            "\"use_lighting\"",
                            "\"xform_mesh\"",
                            "\"regions\""})
        at.push_back(text.find(key));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    // A missing key gives npos, the largest size_t, which still counts as sorted when it stands
    // last. Without this check a file lacking its regions would pass the order test.
    EXPECT_EQ(std::count(at.begin(), at.end(), std::string::npos), 0);
    EXPECT_NE(
        text.find(
            "\"regions\":[{\"name\":\"torso\",\"triangles\":[1,3]},{\"name\":\"arm\",\"triangles\":[2]}]"),
        std::string::npos)
        << text;

    authorObj read;
    std::string message;
    ASSERT_TRUE(read.readFile(path, message)) << message;
    EXPECT_EQ(read.mesh_filename, saved.mesh_filename);
    EXPECT_EQ(read.texture_filename, saved.texture_filename);
    EXPECT_EQ(read.normal_texture_filename, saved.normal_texture_filename);
    EXPECT_EQ(read.mesh_checksum, saved.mesh_checksum);
    // These are exact comparisons, not near ones: the text must carry enough digits for values
    // such as 0.7f, which has no exact decimal-sized binary form, to come back bit for bit.
    EXPECT_EQ(read.cam_pfov, saved.cam_pfov);
    EXPECT_EQ(read.cam_oleft, saved.cam_oleft);
    EXPECT_EQ(read.cam_otop, saved.cam_otop);
    EXPECT_EQ(read.cam_type, saved.cam_type);
    EXPECT_EQ(read.cam_pos, saved.cam_pos); // not fitted again
    EXPECT_EQ(read.xform_mesh, saved.xform_mesh);
    EXPECT_EQ(read.light_angle_x, saved.light_angle_x);
    EXPECT_EQ(read.light_angle_y, saved.light_angle_y);
    EXPECT_EQ(read.ambient_intensity, saved.ambient_intensity);
    EXPECT_EQ(read.specular_color, saved.specular_color);
    EXPECT_EQ(read.specular_power, saved.specular_power);
    EXPECT_EQ(read.use_lighting, saved.use_lighting);
    EXPECT_EQ(read.regionNames(), (std::vector<std::string>{"torso", "arm"}));
    EXPECT_EQ(trianglesOf(*read.findRegion("torso")), (std::vector<int>{1, 3}));
    // The set must hold the union of both regions' triangles after reading, or a taken triangle
    // could be painted into a second region.
    EXPECT_EQ(read.painted_set, (std::unordered_set<int32_t>{1, 2, 3}));
}

// The saved file with one member's text replaced.
std::string editedAuthorSet(const std::string& from, const std::string& to)
{
    const std::string path = tvk::test::scratchPath("painted.json").string();
    paintedAuthorSet().writeFile(path);
    std::string text = tvk::test::fileBytes(path);
    // The first match is the one replaced, so the text given must pick out its place: "{" means
    // the brace that opens the file. With no match, at is npos and replace throws
    // std::out_of_range, which ends the calling test.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    const std::string edited = tvk::test::scratchPath("edited.json").string();
    writeStringToFile(edited, text);
    return edited;
}

TEST(MeshProjectAuthorSet, HandEditedAndStaleFilesAreHandledSafely)
{
    std::string message;
    {
        authorObj author;
        ASSERT_TRUE(
            author.readFile(editedAuthorSet("\"specular_power\":55.0", "\"specular_power\":0.5"), message));
        // A value below the range is raised to the lowest allowed, 1, and the file is still
        // accepted.
        EXPECT_EQ(author.specular_power, 1.0f);
    }
    {
        // Triangle 4 does not exist in a mesh of four: the file is refused, nothing indexes past it.
        authorObj author;
        EXPECT_FALSE(author.readFile(editedAuthorSet("\"triangles\":[2]", "\"triangles\":[2,4]"), message));
        EXPECT_NE(message.find("triangle 4"), std::string::npos) << message;
        // The bad number sits in the second region, yet the valid first one is gone too: a refused
        // file leaves no part of its painting behind.
        EXPECT_TRUE(author.regions.empty());
        EXPECT_TRUE(author.painted_set.empty());
        EXPECT_FALSE(author.readFile(editedAuthorSet("\"triangles\":[2]", "\"triangles\":[-1]"), message));
    }
    {
        // The mesh changed since the regions were painted: they go, the camera stays.
        const std::string copy = tvk::test::scratchPath("edited_quads.obj").string();
        // The copy starts with the same bytes as the fixture, so the checksum in the saved file
        // fits it until the line below changes it.
        fileCopy(meshFixture("quads.obj"), copy);
        const std::string path = editedAuthorSet(meshFixture("quads.obj"), copy);
        // An added comment leaves the geometry alone but changes the CRC, and that is enough to
        // make the regions stale. The old bytes are read before the call opens the file for
        // writing.
        writeStringToFile(copy, tvk::test::fileBytes(copy) + "# touched\n");
        authorObj author;
        EXPECT_TRUE(author.readFile(path, message));
        EXPECT_TRUE(author.regions.empty());
        EXPECT_EQ(author.cam_pos, glm::vec3(1.5f, -2.0f, 9.25f));
        // The new checksum is taken over, so saving now would record the mesh as it is.
        EXPECT_EQ(author.mesh_checksum, int32_t(fileCrc32(copy)));
    }
    {
        authorObj author;
        EXPECT_FALSE(
            author.readFile(editedAuthorSet(meshFixture("quads.obj"), "/no/such/mesh.obj"), message));
        // Turning the opening brace into a bracket leaves it closed by a brace, which is not valid
        // JSON. It gives the same message as a file that is absent.
        EXPECT_FALSE(author.readFile(editedAuthorSet("{", "["), message));
        EXPECT_EQ(message, kAuthorSetUnreadable);
        EXPECT_FALSE(author.readFile(meshFixture("absent.json"), message));
        EXPECT_EQ(message, kAuthorSetUnreadable);
    }
}

TEST(MeshProjectRegions, NamesAreUniqueAndOffersCountFromZero)
{
    authorObj author;
    EXPECT_EQ(author.nextRegionName(), "region0");
    EXPECT_TRUE(author.addRegion(author.nextRegionName()));
    EXPECT_EQ(author.nextRegionName(), "region1");
    // An empty name is refused when adding, though the rename below accepts one.
    EXPECT_FALSE(author.addRegion(""));
    EXPECT_FALSE(author.addRegion("region0"));
    EXPECT_TRUE(author.addRegion("leg"));
    regionObj* leg = author.findRegion("leg");
    // Renaming a region to the name it already has counts as a clash and returns false, just like
    // taking another region's name.
    EXPECT_FALSE(author.renameRegion(leg, "leg"));
    EXPECT_FALSE(author.renameRegion(leg, "region0"));
    EXPECT_TRUE(author.renameRegion(leg, ""));
    EXPECT_EQ(author.regionNames(), (std::vector<std::string>{"region0", ""}));
}

// Pixels from pixelOf and the calls to paintAt must share this size, or the ray would pass through
// another point of the mesh.
constexpr int kViewW = 800, kViewH = 600;

TEST(MeshProjectPaint, PaintingPassesHiddenRegionsAndErasingClearsTheWholeRay)
{
    authorObj author;
    author.setMesh(meshFixture("stacked.obj"), true);
    author.addRegion("front");
    author.addRegion("back");
    // Inside the first triangle of each square: (0, 1, 3) on equal diagonals.
    const glm::vec2 at = pixelOf(author, kModeEdit, kViewW, kViewH, {0.2f, 0.2f, 0.0f});

    author.selected_region = author.findRegion("front");
    paintAt(author, kViewW, kViewH, at, false);
    EXPECT_EQ(trianglesOf(*author.findRegion("front")), (std::vector<int>{0}));
    paintAt(author, kViewW, kViewH, at, false); // the first hit is its own: nothing more
    EXPECT_EQ(trianglesOf(*author.findRegion("front")), (std::vector<int>{0}));

    // The ray meets triangle 0 first, but that belongs to "front". It is passed over and the next
    // hit, triangle 2 of the square behind, is taken.
    author.selected_region = author.findRegion("back");
    paintAt(author, kViewW, kViewH, at, false);
    EXPECT_EQ(trianglesOf(*author.findRegion("back")), (std::vector<int>{2}));
    EXPECT_EQ(author.painted_set, (std::unordered_set<int32_t>{0, 2}));

    // A triangle of another region is never taken over.
    author.findRegion("back")->removeTriangle(2, author);
    author.findRegion("back")->triangles.clear();
    // Triangle 0 is still in "front", so addTriangle returns false although "back" is now empty.
    EXPECT_FALSE(author.findRegion("back")->addTriangle(0, author));

    author.selected_region = author.findRegion("front");
    // This relies on removeTriangle having released triangle 2 from painted_set. "front" now owns
    // a triangle on both squares, so one erasing stroke has two to clear.
    author.findRegion("front")->addTriangle(2, author);
    paintAt(author, kViewW, kViewH, at, true);
    EXPECT_TRUE(author.findRegion("front")->triangles.empty());
    EXPECT_TRUE(author.painted_set.empty());

    // With no region selected there is nowhere to put a hit, and the stroke must do nothing.
    author.selected_region = nullptr;
    paintAt(author, kViewW, kViewH, at, false);
    EXPECT_TRUE(author.painted_set.empty());
}

TEST(MeshProjectPaint, BrushTakesTrianglesAroundTheHit)
{
    authorObj author;
    author.setMesh(meshFixture("quads.obj"), true);
    author.addRegion("all");
    author.selected_region = author.findRegion("all");
    // With precise painting off, the stroke takes what lies within the radius around the hit as
    // well as the triangle under the pixel.
    author.precise_paint = false;
    // Two and a half units in front of the near square.
    author.cam_pos = glm::vec3(1.0f, 0.5f, 2.5f);
    // Worked out after the camera is moved, since the same mesh point falls on another pixel from
    // the old position.
    const glm::vec2 at = pixelOf(author, kModeEdit, kViewW, kViewH, {0.2f, 0.2f, 0.0f});
    // 400 pixels are about one unit at that depth: the near square, not the far one.
    author.paint_radius = 400.0f;
    paintAt(author, kViewW, kViewH, at, false);
    EXPECT_EQ(trianglesOf(*author.findRegion("all")), (std::vector<int>{0, 1}));
    // By the same scale 1000 pixels are about 2.5 units, enough to reach the far square as well.
    author.paint_radius = 1000.0f;
    paintAt(author, kViewW, kViewH, at, false);
    EXPECT_EQ(trianglesOf(*author.findRegion("all")), (std::vector<int>{0, 1, 2, 3}));
}

TEST(MeshProjectRegions, UndoAndRedoRestoreTheRegionList)
{
    authorObj author;
    author.setMesh(meshFixture("quads.obj"), true);
    author.addRegion("a");
    author.findRegion("a")->addTriangle(1, author);
    author.selected_region = author.findRegion("a");
    // removeRegion records the undo step itself: there is no pushUndo call here, yet undo below
    // brings the region back.
    author.removeRegion("a");
    EXPECT_TRUE(author.regions.empty());
    EXPECT_TRUE(author.undo());
    EXPECT_EQ(trianglesOf(*author.findRegion("a")), (std::vector<int>{1}));
    // painted_set has to return together with the region. Otherwise triangle 1 would look free
    // while "a" still holds it.
    EXPECT_EQ(author.painted_set, (std::unordered_set<int32_t>{1}));
    EXPECT_TRUE(author.redo());
    EXPECT_TRUE(author.regions.empty());
    // A single step was undone, so a second redo has nothing left to apply and returns false.
    EXPECT_FALSE(author.redo());
    for (int i = 0; i < 40; ++i)
        author.pushUndo();
    // The stack is capped: 40 pushes leave 25 entries, so long sessions do not pile up copies of
    // the regions.
    EXPECT_EQ(author.undo_stack.size(), 25u);
}

TEST(MeshProjectOutput, CanvasSizeFollowsTheViewsLongerSide)
{
    // The longer side becomes 1024 and the other is scaled with it: 600 * 1024 / 800 = 768.
    EXPECT_EQ(projectionOutputSize(800, 600, 1024), glm::ivec2(1024, 768));
    EXPECT_EQ(projectionOutputSize(600, 800, 1024), glm::ivec2(768, 1024));
    EXPECT_EQ(projectionOutputSize(500, 500, 256), glm::ivec2(256, 256));
}

TEST(MeshProjectOutput, LayerBoundsAndDepthOrderFollowTheProjection)
{
    authorObj author;
    author.setMesh(meshFixture("quads.obj"), true);
    author.addRegion("flat");
    author.addRegion("slanted");
    author.addRegion("empty");
    for (int t : {0, 1})
        author.findRegion("flat")->addTriangle(t, author);
    for (int t : {2, 3})
        author.findRegion("slanted")->addTriangle(t, author);

    for (int mode : {kModeEdit, kModePose}) {
        // The camera type is switched along with the mode, so the bounds and the order are checked
        // under a perspective and an orthographic projection.
        author.cam_type = mode == kModePose ? kCameraOrthographic : kCameraPerspective;
        const layerBounds flat = author.computeLayerBounds(mode, 1024, 768, *author.findRegion("flat"));
        const glm::vec2 lowLeft = pixelOf(author, mode, 1024, 768, {0, 0, 0});
        const glm::vec2 highRight = pixelOf(author, mode, 1024, 768, {1, 1, 0});
        // Entries 0, 1, 3 and 4 are left, top, right and bottom in pixels. Rows grow downwards, so
        // the mesh's low corner gives the bottom and its high corner the top.
        EXPECT_NEAR(flat[0], lowLeft.x, 1e-3);
        EXPECT_NEAR(flat[4], lowLeft.y, 1e-3);
        EXPECT_NEAR(flat[3], highRight.x, 1e-3);
        EXPECT_NEAR(flat[1], highRight.y, 1e-3);
        // A region without triangles has no extent, and its bounds stay all zero instead of
        // keeping the start values of a minimum and maximum search.
        EXPECT_EQ(author.computeLayerBounds(mode, 1024, 768, *author.findRegion("empty")), layerBounds{});

        std::vector<std::string> order;
        // Nearest comes first: "flat" lies at z = 0, towards the camera, while the mesh reaches
        // back to z = -1. The region without triangles is skipped, as no place in the order is
        // required of it.
        for (const regionObj* region : regionsByDepth(author, mode, 1024, 768))
            if (!region->triangles.empty()) order.push_back(region->name);
        EXPECT_EQ(order, (std::vector<std::string>{"flat", "slanted"}));
    }
}

TEST(MeshProjectOutput, CutOutIsUprightAndClampedToTheImage)
{
    // A 4 × 3 read-back (rows from the bottom) whose red is the screen row and green the column.
    const int w = 4, h = 3;
    std::vector<uint8_t> image(size_t(w * h * 4));
    for (int sourceRow = 0; sourceRow < h; ++sourceRow)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image[size_t((sourceRow * w + x) * 4)];
            // Source row 0 is the bottom of the screen, so it is marked with screen row 2, and
            // source row 2 with 0. A cut-out that forgot to flip would show these the wrong way
            // round.
            p[0] = uint8_t(h - 1 - sourceRow);
            p[1] = uint8_t(x);
            p[2] = 0;
            p[3] = 255;
        }
    int cw = 0, ch = 0;
    // Both edges are rounded down and both end pixels count: columns 1 to 2 give a width of 2, and
    // rows 0 to 1 a height of 2.
    const std::vector<uint8_t> cut = cutOutRegion(image, w, h, {1.7f, 0.2f, 0, 2.9f, 1.5f, 0}, cw, ch);
    ASSERT_EQ(glm::ivec2(cw, ch), glm::ivec2(2, 2));
    EXPECT_THAT(cut, testing::ElementsAre(0, 1, 0, 255, 0, 2, 0, 255, 1, 1, 0, 255, 1, 2, 0, 255));

    // All-zero bounds still cover the pixel at (0, 0), so an empty region yields a 1 by 1 image
    // and not one without pixels.
    const std::vector<uint8_t> empty = cutOutRegion(image, w, h, layerBounds{}, cw, ch);
    EXPECT_EQ(glm::ivec2(cw, ch), glm::ivec2(1, 1));
    EXPECT_THAT(empty, testing::ElementsAre(0, 0, 0, 255));

    // Columns 2 to 5 are asked of an image that ends at column 3. The width stays 4, and columns 4
    // and 5 repeat the last one.
    const std::vector<uint8_t> past = cutOutRegion(image, w, h, {2.0f, 1.0f, 0, 5.0f, 1.0f, 0}, cw, ch);
    EXPECT_EQ(glm::ivec2(cw, ch), glm::ivec2(4, 1));
    EXPECT_THAT(past, testing::ElementsAre(1, 2, 0, 255, 1, 3, 0, 255, 1, 3, 0, 255, 1, 3, 0, 255));
}

} // namespace
