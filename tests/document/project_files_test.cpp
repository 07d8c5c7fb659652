#include <fstream>

#include <gtest/gtest.h>

#include "document/project_files.h"
#include "document/project_fixture.h"
#include "model/drovane_utilities.h"

using namespace DrovaneUtilities;

namespace {

class ProjectFiles : public tvk::test::ProjectFolder {
protected:
    void SetUp() override
    {
        ProjectFolder::SetUp();
        setProjectPath(dir.string());
    }
    void touch(const std::string& name) { std::ofstream(path(name)) << "x"; }
};

} // namespace

TEST_F(ProjectFiles, UniqueCharacterImageNameTakesTheLowestFreeNumber)
{
    touch("character_img_1.png");
    EXPECT_EQ(makeUniqueCharacterImageName(), "character_img_0.png");
    touch("character_img_0.png");
    EXPECT_EQ(makeUniqueCharacterImageName(), "character_img_2.png");
}

TEST_F(ProjectFiles, PathsOfTheFolder)
{
    EXPECT_EQ(getPsdLayoutDataPath(true), "");
    EXPECT_EQ(getPsdLayoutDataPath(false), path("psd_layout_data.json"));
    touch("psd_rig_data.json");
    EXPECT_EQ(getPsdRigDataPath(true), path("psd_rig_data.json"));
    EXPECT_EQ(getAtlasPaths(), std::make_pair(path("atlas.json"), path("atlas.png")));
    EXPECT_EQ(getProjectMetaPath(), path("project_meta.json"));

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
