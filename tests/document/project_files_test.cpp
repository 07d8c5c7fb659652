/*
 * Checks, against real files, how a project folder's paths are named, how PSD data is copied and
 * imported, and how a new project is created from a picture or from nothing. The fixture makes a
 * temporary folder the engine's current project path, so getters that take no folder resolve
 * inside it and can be compared with path(). The mesh grid and clip snapshot are process-wide, and
 * the fixture's teardown removes nothing but the folder, so tests that create a project delete the
 * grid and clear its pointer themselves.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "document/project_files.h"
#include "document/project_fixture.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "platform/work_progress.h"
#include "state/engine_state.h"
#include "state/project_state.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

using namespace tvk::engine_state;

namespace {

class ProjectFiles : public tvk::test::ProjectFolder {
protected:
    void SetUp() override
    {
        // The base call comes first: it assigns dir and creates the empty folder whose path is
        // then handed to the engine.
        ProjectFolder::SetUp();
        setProjectPath(dir.string());
    }
    // Leaves the file holding the single byte "x", replacing earlier content. The stream is a
    // temporary, so it is flushed and closed before the next statement looks at the file.
    void touch(const std::string& name) { std::ofstream(path(name)) << "x"; }
};

} // namespace

TEST_F(ProjectFiles, UniqueCharacterImageNameTakesTheLowestFreeNumber)
{
    touch("character_img_1.png");
    // Number 1 is taken and 0 is free, so the gap at 0 wins over one past the highest. Once 0 and
    // 1 both exist, the answer is 2.
    EXPECT_EQ(makeUniqueCharacterImageName(), "character_img_0.png");
    touch("character_img_0.png");
    EXPECT_EQ(makeUniqueCharacterImageName(), "character_img_2.png");
}

TEST_F(ProjectFiles, PathsOfTheFolder)
{
    // With true, a missing file gives an empty string; with false, the path comes back whether or
    // not the file exists.
    EXPECT_EQ(getPsdLayoutDataPath(true), "");
    EXPECT_EQ(getPsdLayoutDataPath(false), path("psd_layout_data.json"));
    touch("psd_rig_data.json");
    EXPECT_EQ(getPsdRigDataPath(true), path("psd_rig_data.json"));
    EXPECT_EQ(getAtlasPaths(), std::make_pair(path("atlas.json"), path("atlas.png")));
    EXPECT_EQ(getProjectMetaPath(), path("project_meta.json"));

    // Starts as true so the check below proves that the call itself writes false.
    bool changed = true;
    EXPECT_EQ(getCharacterImagePath(changed), path("character.png"));
    EXPECT_FALSE(changed);

    EXPECT_FALSE(hasCharacterFile(dir.string()));
    touch("character.csf");
    EXPECT_TRUE(hasCharacterFile(dir.string()));
}

TEST_F(ProjectFiles, PsdDataFilesAreCopiedOnlyAsAPair)
{
    touch("layout.json");
    // One source is missing, so the layout that does exist must not be copied on its own.
    copyPsdDataFiles(path("layout.json"), path("missing.json"));
    EXPECT_EQ(getPsdLayoutDataPath(true), "");

    touch("rig.json");
    copyPsdDataFiles(path("layout.json"), path("rig.json"));
    EXPECT_NE(getPsdLayoutDataPath(true), "");
    EXPECT_NE(getPsdRigDataPath(true), "");
    removePsdDataFiles();
    EXPECT_EQ(getPsdLayoutDataPath(true), "");
    EXPECT_EQ(getPsdRigDataPath(true), "");
}

TEST_F(ProjectFiles, PsdImportStoresTheSheetAndTheLayerLayoutOrNothing)
{
    const std::string psd = tvk::test::dataPath("psd/raw.psd").string();
    std::ofstream(path("sheet.json")) << "{\"frames\":{}}";
    std::string error;
    // A missing file, or a file that is no PSD: the project's files are not touched.
    touch("psd_layout_data.json");
    EXPECT_FALSE(importPsdData(path("sheet.json"), path("missing.psd"), &error));
    // The JSON sheet stands in for the PSD here: it exists and can be read, so it is refused for
    // its content, unlike the missing file before it.
    EXPECT_FALSE(importPsdData(path("sheet.json"), path("sheet.json"), &error));
    EXPECT_NE(error.find("not a PSD file"), std::string::npos) << error;
    EXPECT_EQ(tvk::test::fileBytes(path("psd_layout_data.json")), "x");
    EXPECT_EQ(getPsdRigDataPath(true), "");

    ASSERT_TRUE(importPsdData(path("sheet.json"), psd, &error)) << error;
    EXPECT_EQ(tvk::test::fileBytes(path("psd_layout_data.json")), "{\"frames\":{}}");
    // The sheet is copied byte for byte, while this document is built from the PSD: the canvas
    // size, then one region per layer. Comparing the whole string also fixes the key order, the
    // region order and the lack of whitespace.
    EXPECT_EQ(tvk::test::fileBytes(path("psd_rig_data.json")),
              R"({"header":{"canvasWidth":40,"canvasHeight":30},"regions":[)"
              R"({"width":8,"height":8,"x":30,"y":20,"name":"head"},)"
              R"({"width":12,"height":10,"x":5,"y":8,"name":"body"},)"
              R"({"width":40,"height":30,"x":0,"y":0,"name":"bg"}]})");
}

TEST_F(ProjectFiles, NewProjectWithoutAnImageStartsFromABlankOne)
{
    createNewProject(dir.string(), "");
    EXPECT_EQ(getProjectPath(), dir.string());
    int width = 0;
    int height = 0;
    unsigned char* pixels = loadAppleImage(path("character.png"), width, height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 100);
    bool transparent = true;
    // Covers all 100 * 100 * 4 = 40000 bytes, so the colour channels must be zero along with
    // alpha.
    for (int i = 0; i < width * height * 4; ++i)
        transparent = transparent && pixels[i] == 0;
    std::free(pixels);
    EXPECT_TRUE(transparent);

    meshGrid* grid = getGlobalMeshGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getResX(), 50);
    EXPECT_EQ(grid->getResY(), 50);
    EXPECT_TRUE(grid->getGridEntities().empty()) << "nothing to select on a transparent image";
    EXPECT_EQ(getGlobalBonesMotorManager(), nullptr);
    EXPECT_TRUE(getClipSnapshot().empty());
    // Without the reset the global pointer would dangle into whichever test runs next in this
    // process.
    delete grid;
    setGlobalMeshGrid(nullptr);
}

TEST_F(ProjectFiles, NewProjectNamesTheImagesPieces)
{
    // Two opaque squares far apart on a transparent image.
    std::vector<unsigned char> pixels(200 * 100 * 4, 0);
    // Each square covers rows 20 to 79, one in columns 20 to 69 and the other in 130 to 179. The
    // 60 transparent columns between them keep the two apart as separate pieces.
    for (int y = 20; y < 80; ++y)
        for (int x : {20, 130})
            for (int dx = 0; dx < 50; ++dx)
                for (int c = 0; c < 4; ++c)
                    pixels[(y * 200 + x + dx) * 4 + c] = 255;
    ASSERT_TRUE(saveAppleImage(path("art.png"), pixels.data(), 200, 100, false));
    // Stands for what an earlier project left behind; creating the new one must empty it.
    setClipSnapshot("{\"old\":1}");

    createNewProject(dir.string(), path("art.png"));
    meshGrid* grid = getGlobalMeshGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getImageWidth(), 200);
    ASSERT_EQ(grid->getGridEntities().size(), 2u);
    EXPECT_EQ(grid->getGridEntities()[0].getName(), "TextureMesh0");
    EXPECT_EQ(grid->getGridEntities()[1].getName(), "TextureMesh1");
    EXPECT_TRUE(getClipSnapshot().empty());
    delete grid;
    setGlobalMeshGrid(nullptr);
}

// The new project's picture is meshed where it lies, with its share reported, before anything
// is written: a cancel or a picture that cannot be read leaves no folder.
TEST_F(ProjectFiles, MeshingANewProjectsPictureWritesNothingAndStopsWhenCancelled)
{
    // A single opaque block of 160 by 60 pixels, so one piece is expected.
    std::vector<unsigned char> pixels(200 * 100 * 4, 0);
    for (int y = 20; y < 80; ++y)
        for (int x = 20; x < 180; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(y * 200 + x) * 4 + c] = 255;
    ASSERT_TRUE(saveAppleImage(path("art.png"), pixels.data(), 200, 100, false));
    const std::string folder = path("new.tvkProj");

    tvk::workProgress progress;
    decodedPicture decoded;
    std::unique_ptr<meshGrid> grid = meshNewProjectPicture(folder, path("art.png"), &progress, &decoded);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(progress.getShare(), 1.0f);
    EXPECT_FALSE(decoded) << "a picture enlarged to be meshed is not the picture";
    EXPECT_EQ(grid->getImageWidth(), 200);
    ASSERT_EQ(grid->getGridEntities().size(), 1u);
    EXPECT_EQ(grid->getGridEntities()[0].getName(), "TextureMesh0");
    EXPECT_EQ(grid->getTextureFilename(true), folder + "/character.png");
    EXPECT_FALSE(std::filesystem::exists(folder));

    tvk::workProgress cancelled;
    // Cancelled before the call starts, so the null result does not depend on timing.
    cancelled.cancel();
    EXPECT_EQ(meshNewProjectPicture(folder, path("art.png"), &cancelled), nullptr);
    EXPECT_EQ(meshNewProjectPicture(folder, path("missing.png")), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder));

    // A picture meshed as it is comes back decoded as the canvases read it.
    std::vector<unsigned char> large(600 * 500 * 4, 0);
    // Green and alpha are 200 in the left 300 columns and 0 elsewhere. Byte i belongs to pixel i /
    // 4, so i = 1200 is pixel 300, column 300, the first empty one. The partial alpha lets the
    // byte comparison below notice a difference in how alpha is applied.
    for (std::size_t i = 0; i < large.size(); i += 4)
        large[i + 1] = large[i + 3] = (i / 4) % 600 < 300 ? 200 : 0;
    ASSERT_TRUE(saveAppleImage(path("large.png"), large.data(), 600, 500, false));
    // The returned grid is a temporary and is destroyed with this statement; what the test goes on
    // to use is decoded.
    ASSERT_NE(meshNewProjectPicture(folder, path("large.png"), nullptr, &decoded), nullptr);
    int width = 0, height = 0;
    unsigned char* read = loadAppleImage(path("large.png"), width, height);
    ASSERT_TRUE(decoded);
    // The sizes must match before the bytes are compared, because std::equal takes the length of
    // the second buffer on trust.
    ASSERT_EQ(std::make_pair(decoded.width, decoded.height), std::make_pair(width, height));
    EXPECT_TRUE(std::equal(read, read + std::size_t(width) * height * 4, decoded.pixels.get()));
    std::free(read);

    // Has to run while the folder is still absent; the same call succeeds once the folder exists.
    EXPECT_FALSE(writeNewProjectPicture(folder, path("art.png"))) << "the folder is not made here";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(writeNewProjectPicture(folder, path("art.png")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/character.png"));
}
