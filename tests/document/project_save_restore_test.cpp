/*
 * Drives a project's save and restore against a temporary folder and checks both the files and the
 * live state. The fixture builds global state for one clip, a test changes it, saveCharacterData
 * writes the document and, when its last argument is true, the side files, and restoreProject
 * reads them back into the same globals. Between the two steps the tests overwrite the live
 * values, so that a match afterwards must come from disk. A second fixture numbers two saves to
 * tell which one a folder holds after a kill, a size limit or a blocked name. Because the state is
 * global, what a test adds beyond the fixture has to be undone before it ends.
 */
#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/engine_values.h"
#include "document/project_files.h"
#include "document/project_fixture.h"
#include "document/project_restore.h"
#include "document/project_save.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_grid_compare.h"
#include "model/morph_shape.h"
#include "sound/sound_asset_manager.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/guide_canvas.h"
#include "state/project_state.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using namespace tvk::engine_state;

namespace {

// A project folder whose live state is a 4 x 3 grid and the empty managers of clip "walk".
class ProjectSaveRestore : public tvk::test::ProjectFolder {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the project path below is taken from its folder.
        ProjectFolder::SetUp();
        setProjectPath(dir.string());
        clearClipSnapshot();
        resetCharacterImageName();
        setGlobalMeshGrid(new meshGrid(4, 3));
        getAnimClips() = {meshAnimClip("walk", 0, 24)};
        // Every manager of the clip, named after it.
        dataExSerialize::baseNode empty(1, "");
        // An empty object has no section for the clip, so the read leaves managers without motors,
        // and one call sets up all the kinds that a save will write.
        empty.loadString("{}");
        readClipSections(empty, "walk");
        getExportFrameRangeMap().clear();
        getCompositeClipMap().clear();
    }
    void TearDown() override
    {
        // A restore may have replaced the grid made in SetUp, so the one deleted is whichever is
        // live now. The pointer is then set to null so that the next test does not find a freed
        // grid.
        delete getGlobalMeshGrid();
        setGlobalMeshGrid(nullptr);
        resetMotorManagers();
        resetAnimClips();
        clearClipSnapshot();
        ProjectFolder::TearDown();
    }
};

} // namespace

TEST_F(ProjectSaveRestore, SaveKeepsOtherClipsSectionsAndRestoreReadsThemBack)
{
    // The snapshot holds a section of "run", a clip with no live manager here, and an outdated one
    // of "walk". The save starts from the snapshot, so the first must pass through and the second
    // must be replaced.
    setClipSnapshot(
        R"({"name":"root","type":"root","comments":"None","version":1,)"
        R"("DeformMotorManager.run":{"motors":{},"name":"run"},"DeformMotorManager.walk":{"old":1}})");
    // Both maps are saved in "project_meta.json", not in the document, so they come back only
    // because the save below includes the side files.
    getExportFrameRangeMap()["walk"] = {2, 30};
    getCompositeClipMap()["combo"] = {{"walk", 0, 10, 0}, {"run", 5, 9, 1}};
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));

    rapidjson::Document doc = parse(path("character.csf"));
    ASSERT_TRUE(doc.IsObject());
    EXPECT_STREQ(doc["DeformMotorManager.run"]["name"].GetString(), "run");
    EXPECT_FALSE(doc["DeformMotorManager.walk"].HasMember("old"))
        << "the live manager replaces the old section";
    EXPECT_TRUE(doc.HasMember("MeshGrid"));

    // Copied by value, because the restore puts another grid in the global and the comparison
    // needs the old contents.
    const meshGrid saved(*getGlobalMeshGrid());
    // With the maps and the snapshot emptied, the values checked after the restore can come only
    // from the files.
    getExportFrameRangeMap().clear();
    getCompositeClipMap().clear();
    clearClipSnapshot();

    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    tvk::test::expectSameGrid(*getGlobalMeshGrid(), saved);
    EXPECT_EQ(getGlobalDeformMotorManager()->getName(), "walk");
    // The restore keeps the file's exact bytes as the snapshot, which is what the next save builds
    // on.
    EXPECT_EQ(getClipSnapshot(), tvk::test::fileBytes(path("character.csf")));
    // Indexing a missing key would insert {0, 0}, so a range that was not read fails the
    // comparison too.
    EXPECT_EQ(getExportFrameRangeMap()["walk"], std::make_pair(2, 30));
    ASSERT_EQ(getCompositeClipMap()["combo"].size(), 2u);
    EXPECT_EQ(getCompositeClipMap()["combo"][1].clip, "run");
    EXPECT_EQ(getCompositeClipMap()["combo"][1].order, 1);

    // Saved again from what was read, the document is the same.
    ASSERT_TRUE(saveCharacterData(path("again.csf"), "None", false));
    // Comparing bytes also covers the order of the members, which a comparison of parsed values
    // would not.
    EXPECT_EQ(tvk::test::fileBytes(path("again.csf")), tvk::test::fileBytes(path("character.csf")));
}

TEST_F(ProjectSaveRestore, TheMorphShapeIsSavedWithTheProjectAndReadBack)
{
    // The reference is taken once and used after the restore, so the checks also require the read
    // to fill this same object.
    MorphCoordsEncode::MorphShape& shape = *getMorphShape();
    shape.setupDefaultTargets(4);
    const char* names[] = {"east", "north", "west", "south"};
    for (int i = 0; i < 4; ++i) shape.getTargets()[i].name = names[i];
    shape.getTargets()[1].pos = {0.5f, 12.0f};
    shape.setUseCentre(true);
    shape.setCentreName("rest");
    // Gives "project_meta.json" a second kind of content, so that the morph targets and the
    // composite clips have to share the file.
    getCompositeClipMap()["combo"] = {{"walk", 0, 10, 0}};
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    EXPECT_TRUE(parse(path("project_meta.json")).HasMember("composite_clips")) << "the morph writer keeps the rest";

    // Three targets, no centre and an empty name all differ from what was saved, so each later
    // check would fail if the shape were not read.
    shape.setupDefaultTargets(3);
    shape.setUseCentre(false);
    shape.setCentreName("");
    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    ASSERT_EQ(shape.getTargets().size(), 4u);
    EXPECT_EQ(shape.getTargets()[3].name, "south");
    EXPECT_FLOAT_EQ(shape.getTargets()[1].pos.x, 0.5f);
    EXPECT_FLOAT_EQ(shape.getTargets()[1].pos.y, 12.0f);
    EXPECT_TRUE(shape.getUseCentre());
    EXPECT_EQ(shape.getCentreName(), "rest");

    // Damaged targets are reported and the shape held stays.
    std::ofstream(path("project_meta.json"), std::ios::trunc) << R"({"MorphTargets":{"MorphShape":[[1]]}})";
    // The target is an array holding just a number instead of a usable entry. The read returns
    // false and the four targets restored above remain, which means nothing is emptied before the
    // new data has been accepted.
    EXPECT_FALSE(readProjectMeta());
    EXPECT_EQ(shape.getTargets().size(), 4u);
    // The shape is global and the fixture's TearDown does not reset it, so its targets are removed
    // here for the tests that follow.
    shape.getTargets().clear();
}

TEST_F(ProjectSaveRestore, TheCommentsPassedInReplaceTheSnapshotsInPlace)
{
    // "comments" stands between two other members, so a writer that removed it and appended it
    // again would move it behind "version".
    setClipSnapshot(R"({"name":"root","type":"root","comments":"Old","version":1})");
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "New", false));
    const std::string text = tvk::test::fileBytes(path("character.csf"));
    EXPECT_EQ(parse(path("character.csf"))["comments"], "New");
    // The text "type":"root", with its quotes and comma is 14 characters long, so adding 14 to
    // where it starts gives the position right behind the comma, where the "comments" key has to
    // begin.
    EXPECT_EQ(text.find("\"comments\""), text.find("\"type\":\"root\",") + 14) << "kept in its place";

    // Without the member in the snapshot there is nothing to replace, and the save has to add it.
    setClipSnapshot(R"({"name":"root","type":"root","version":1})");
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "Added", false));
    EXPECT_EQ(parse(path("character.csf"))["comments"], "Added");
}

TEST_F(ProjectSaveRestore, OpeningTheProjectRemovesTemporariesOfAKilledSave)
{
    // A complete project comes first, so that the leftovers lie beside good files and the restore
    // has something valid to open.
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    // One leftover belongs to the document and one to a side file, with different endings after
    // the underscore, so the cleanup cannot depend on one fixed name.
    std::ofstream(path("character.csf.tmp2147483647_0")) << "half a save";
    std::ofstream(path("project_meta.json.tmp2147483647_3")) << "{";
    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    EXPECT_FALSE(std::filesystem::exists(path("character.csf.tmp2147483647_0")));
    EXPECT_FALSE(std::filesystem::exists(path("project_meta.json.tmp2147483647_3")));
    EXPECT_TRUE(std::filesystem::exists(path("character.csf")));
}

TEST_F(ProjectSaveRestore, AnEmptyBonesManagerRemovesOnlyItsClipsOldSection)
{
    // Both clips have an old bones section. The live manager of "walk" has no motors, so its
    // section is dropped instead of being written empty, while "run" is not the live clip and its
    // section has to stay.
    setClipSnapshot(R"({"BonesMotorManager.walk":{"motors":{}},"BonesMotorManager.run":{"motors":{}}})");
    ASSERT_TRUE(getGlobalBonesMotorManager()->isEmpty());
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));

    rapidjson::Document doc = parse(path("character.csf"));
    EXPECT_FALSE(doc.HasMember("BonesMotorManager.walk"));
    EXPECT_TRUE(doc.HasMember("BonesMotorManager.run"));
}

TEST_F(ProjectSaveRestore, PartialWriteKeepsTheBaseDocumentsGrid)
{
    // The live grid is 4 x 3, yet a partial write leaves the "MeshGrid" already in the node alone.
    // The clip's managers are still written, so partial does not mean that nothing is updated.
    dataExSerialize::baseNode node(1, "");
    ASSERT_TRUE(node.loadString(R"({"MeshGrid":{"from":"base"}})"));
    writeProjectSections(node, true);
    EXPECT_STREQ(node.getDoc()["MeshGrid"]["from"].GetString(), "base");
    EXPECT_TRUE(node.getDoc().HasMember("DeformMotorManager.walk"));
}

namespace {

// Every file of a folder with its content.
std::map<std::string, std::string> folderFiles(const std::filesystem::path& folder)
{
    // Keyed by file name, so two maps are equal when the folders hold the same names with the same
    // bytes. That one comparison catches changed, added and removed files. Folders inside are not
    // descended into.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = tvk::test::fileBytes(entry.path().string());
    return files;
}

// One of two saves of the project, each file marked with its number: the clip's length in the
// document, the clip's export range in "project_meta.json", a sound in "sounds.data" (the first
// has none, so its save removes the file) and the frame of the guide stroke.
class TwoSaves : public ProjectSaveRestore {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first: it creates the folder used below and the clip state
        // that makeSave changes.
        ProjectSaveRestore::SetUp();
        setGuideCanvas(&canvas);
        std::ofstream(path("beep.source")) << "RIFF";
        getSoundAssetManager()->setFolder(dir.string());
    }
    void TearDown() override
    {
        // The canvas is a member of the fixture and dies with it, so the global pointer to it is
        // cleared while it still exists.
        setGuideCanvas(nullptr);
        getSoundAssetManager()->clearSounds();
        ProjectSaveRestore::TearDown();
    }

    // Sets the live state for save 0 or 1 without writing anything; the caller saves. Save 0 has a
    // clip ending at 24, range {0, 10}, no sound and a stroke on frame 0. Save 1 has an end of 48,
    // range {1, 10}, the sound "beep" and a stroke on frame 1.
    void makeSave(int which)
    {
        getAnimClips() = {meshAnimClip("walk", 0, 24 * (which + 1))};
        getExportFrameRangeMap()["walk"] = {which, 10};
        getSoundAssetManager()->clearSounds();
        if (which == 1) {
            ASSERT_TRUE(getSoundAssetManager()->addSound("beep", path("beep.source")));
        }
        // The other save's frame is cleared so that one frame remains, which openedSave relies on
        // when it takes the first frame as the number.
        canvas.clearFrame(1 - which);
        canvas.addStrokePoint(5.0f, 5.0f, which, true);
    }
    // Opens the folder and gives the number each file holds: document, meta, sounds, guide.
    std::array<int, 4> openedSave()
    {
        // Neither save has these values: an end of 5 gives 5 / 24 - 1 = -1, and the range starts
        // at -1. A document or meta file that was not read therefore shows up as -1 instead of
        // passing for a save.
        getAnimClips() = {meshAnimClip("walk", 0, 5)};
        getExportFrameRangeMap()["walk"] = {-1, 10};
        getSoundAssetManager()->clearSounds();
        std::string clip = "walk";
        EXPECT_TRUE(restoreProject(path("character.csf"), clip));
        const GuideCanvas::frameMap frames = canvas.getFrames();
        // Turns the values back into save numbers: an end of 24 gives 24 / 24 - 1 = 0 and 48 gives
        // 1. The range start and the frame are the number itself, and the sound counts as 1 when
        // it has an id. More or fewer frames than one give -1.
        return {getAnimClips().front().end_time / 24 - 1, getExportFrameRangeMap()["walk"].first,
                getSoundAssetManager()->getSoundId("beep") == -1 ? 0 : 1,
                frames.size() == 1 ? frames.begin()->first : -1};
    }

    GuideCanvas canvas{800, 600};
};

} // namespace

TEST_F(TwoSaves, ASaveKilledAtAnyStepOpensAsOneWholeSave)
{
    // Puts a whole save 0 in the folder, so that the counted save of number 1 replaces existing
    // files as the later ones do.
    makeSave(0);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    int stepsOfASave = 0;
    setSaveStepHook([&] { ++stepsOfASave; });
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));
    ASSERT_EQ(stepsOfASave, 0) << "a document alone is one step of its own writer";
    makeSave(1);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    // The hook refers to a local counter, so it is removed before the counter goes out of scope
    // and before later saves could change the count.
    setSaveStepHook(nullptr);
    // Three side files and the document written, the document renamed, then the side files.
    ASSERT_EQ(stepsOfASave, 8);
    // Steps count from 0: 0 to 3 write the four files, 4 renames the document, and 5 to 7 deal
    // with the side files. The rename of the document decides which save the folder holds.
    const int documentRename = 4;

    // Save 1 was the last one written above.
    int onDisk = 1;
    for (int round = 0; round < 3; ++round) {
        // The last value, 8, is past the final step, so that save runs to its end. Within a round
        // the folder keeps save 1 for kills at 0 to 4 and then changes with each of 5, 6, 7 and 8,
        // which brings it back to 1 for the next round.
        for (int killAt = 0; killAt <= stepsOfASave; ++killAt) {
            const int next = 1 - onDisk;
            // The child works on a copy of the live state and its own hook, so its death leaves
            // the parent's memory as it was. What it passes on is the state of the folder.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int steps = 0;
                // Stopped as hard as a crash or a power cut would stop it.
                setSaveStepHook([&] {
                    // The hook runs before a step and the counter is raised after the comparison,
                    // so killAt 0 stops the save before its first step and killAt 5 stops it right
                    // after the document's rename.
                    if (steps++ == killAt) ::raise(SIGKILL);
                });
                // The child ends through _exit below, with the result of the save as its status,
                // so it runs neither the rest of the test nor the exit handlers copied from the
                // parent.
                makeSave(next);
                ::_exit(saveCharacterData(path("character.csf"), "None", true) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // Also proves that a save has the same steps in both directions: a kill that did not
            // happen, or one at 8, would mean that the count of 8 no longer holds.
            ASSERT_EQ(killed, killAt < stepsOfASave) << "step " << killAt;
            if (!killed) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
            }

            // Killed before step 4, the document is still the old one and so must be the side
            // files. Killed before step 5, the document is new, and opening has to bring the side
            // files up to it.
            const int expected = killAt > documentRename ? next : onDisk;
            const std::array<int, 4> opened = openedSave();
            EXPECT_EQ(opened, (std::array<int, 4>{expected, expected, expected, expected}))
                << "killed before step " << killAt << " of round " << round;
            // Opening must either use up or remove the save's intermediate files, since leftovers
            // would mix with those of the next round.
            for (const auto& [name, text] : folderFiles(dir))
                EXPECT_EQ(name.find(".save-"), std::string::npos) << name << " left after opening";
            // The next save is the opposite of the one found, so old and new contents differ in
            // each of the four files.
            onDisk = opened[0];
        }
    }
}

TEST_F(TwoSaves, ASaveWithoutRoomForEveryFileChangesNoFileAndSaysSo)
{
    // The second save's side files are measured, then the folder holds the first save.
    makeSave(1);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    std::size_t largestSide = 0;
    for (const char* name : {"project_meta.json", "sounds.data", "guide_canvas.data"})
        largestSide = std::max<std::size_t>(largestSide, std::filesystem::file_size(path(name)));
    makeSave(0);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    // The folder holds save 0 and the live state is save 1, so a single file replaced by the
    // failing saves would differ from the copy taken below.
    makeSave(1);
    const std::map<std::string, std::string> before = folderFiles(dir);

    // Room for each side file but not the document; then room for nothing.
    const rlim_t roomForSides = largestSide + 16;
    // The wider limit makes sense only if the document is clearly larger than it. Otherwise the
    // save would succeed and the case would test nothing.
    ASSERT_GT(before.at("character.csf").size(), roomForSides + 100);
    for (const rlim_t limit : {roomForSides, rlim_t(16)}) {
        tvk::test::captureReports();
        bool saved = true;
        {
            // The inner braces end the limit directly after the save, before the reports are
            // collected and the folder is read.
            tvk::test::FileSizeLimit room(limit);
            saved = saveCharacterData(path("character.csf"), "Changed", true);
        }
        EXPECT_FALSE(saved);
        const std::string reports = tvk::test::takeReports();
        EXPECT_THAT(reports, testing::HasSubstr("every file of the project is as it was"));
        // With 16 bytes a side file may be the one that fails, so the check that none is named
        // applies to the wider limit alone.
        if (limit > 16) {
            EXPECT_THAT(reports, testing::Not(testing::HasSubstr("side file"))) << "the side files fit";
        }
        EXPECT_EQ(folderFiles(dir), before) << "limit " << limit;
    }
    // Opening after both failures still gives save 0 in all four places, although the live state
    // was save 1.
    EXPECT_EQ(openedSave(), (std::array<int, 4>{0, 0, 0, 0}));

    // A folder that is a file cannot take the document either.
    std::ofstream(path("plain")) << "x";
    EXPECT_FALSE(saveCharacterData(path("plain/character.csf"), "None", false));
}

// A folder that took the name of one of the save's files stops the save before any file is
// written or replaced, and the message names it. An empty folder in place of "sounds.data"
// of a save that removes that file stops it too: a save removes files, never folders.
TEST_F(TwoSaves, AFolderInPlaceOfAFileStopsTheSaveBeforeAnyFileIsReplaced)
{
    // The number is the save that is attempted; the opposite one is written first. For
    // "sounds.data" with 0, the folder therefore held the sound, and the attempted save would
    // remove that file rather than write it.
    const struct {
        const char* name;
        int save;
    } cases[] = {{"project_meta.json", 1},
                 {"sounds.data", 1},
                 {"sounds.data", 0},
                 {"guide_canvas.data", 1},
                 {"character.csf", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in save " + std::to_string(c.save));
        makeSave(1 - c.save);
        ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
        // When save 0 was written first there is no "sounds.data". Removing a missing path just
        // returns false, so the same line serves every case.
        std::filesystem::remove(path(c.name));
        std::filesystem::create_directory(path(c.name));
        makeSave(c.save);
        const std::map<std::string, std::string> before = folderFiles(dir);

        tvk::test::captureReports();
        EXPECT_FALSE(saveCharacterData(path("character.csf"), "None", true));
        const std::string reports = tvk::test::takeReports();
        EXPECT_THAT(reports, testing::HasSubstr(path(c.name) + " is a folder, not a file"));
        EXPECT_THAT(reports, testing::HasSubstr("every file of the project is as it was"));
        EXPECT_EQ(folderFiles(dir), before);
        // The map compares names and contents but not what kind of entry a name is, so the folder
        // is checked separately.
        EXPECT_TRUE(std::filesystem::is_directory(path(c.name)));
        // Frees the name again, since the next case begins with a save that has to succeed.
        std::filesystem::remove(path(c.name));
    }
}

TEST_F(ProjectSaveRestore, DamagedDocumentsAreRefusedAndTheOpenProjectStays)
{
    // Compared by address below: a refused document must not even replace the grid by an equal
    // one.
    meshGrid* open = getGlobalMeshGrid();
    setClipSnapshot("{\"open\":1}");
    // The cases fail at different depths: text that does not parse, a valid document that is not
    // an object, and objects in which one section has the wrong type. For the last two, the
    // sections have to be checked before live state is replaced.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"not json", "{\"MeshGrid\": "},
                 {"not an object", "[1, 2]"},
                 {"grid not an object", R"({"MeshGrid": 5})"},
                 {"clip section not an object", R"({"DeformMotorManager.walk": "x"})"}};
    for (const auto& c : cases) {
        std::ofstream(path("character.csf"), std::ios::trunc) << c.text;
        std::string clip = "walk";
        EXPECT_FALSE(restoreProject(path("character.csf"), clip)) << c.name;
        EXPECT_EQ(getGlobalMeshGrid(), open) << c.name;
        EXPECT_EQ(getClipSnapshot(), "{\"open\":1}") << c.name;
    }
    std::string clip = "walk";
    // A path without a file is refused in the same way as damaged content.
    EXPECT_FALSE(restoreProject(path("missing.csf"), clip));
}

TEST_F(ProjectSaveRestore, TheGuideStrokesAreSavedWithTheProjectAndReadForTheClipOpened)
{
    // As the rig canvas registers it.
    GuideCanvas canvas(800, 600);
    // The destructor unregisters the canvas even when an ASSERT leaves the test early. Declared
    // after the canvas, this object is destroyed before it, so the global pointer does not outlive
    // what it points to.
    struct registration {
        explicit registration(GuideCanvas* canvas) { setGuideCanvas(canvas); }
        ~registration() { setGuideCanvas(nullptr); }
    } registered(&canvas);
    // The file already has an entry of another clip, which the save has to keep while adding the
    // one for "walk".
    ASSERT_TRUE(writeStringToFile(path("guide_canvas.data"), R"({"run":{"Keys":{}}})"));
    canvas.addStrokePoint(40.0f, 30.0f, 4, true);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    // A search from the end limited to position 0 matches only at the start of the text, so the
    // file must begin with the untouched "run" entry, followed by "walk" and its frame 4.
    EXPECT_EQ(tvk::test::fileBytes(path("guide_canvas.data")).rfind(R"({"run":{"Keys":{}},"walk":{"Keys":{"4":)", 0), 0u);

    // The live strokes now sit on frame 9, so finding frame 4 alone shows that the read replaced
    // them and did not merge.
    canvas.clearFrame(4);
    canvas.addStrokePoint(1.0f, 1.0f, 9, true);
    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    GuideCanvas::frameMap frames = canvas.getFrames();
    ASSERT_EQ(frames.size(), 1u) << "the file's strokes in place of the ones held";
    EXPECT_FLOAT_EQ(frames.at(4).front().x, 40.0f);

    // Saved into another folder, the other clips' strokes come along.
    std::filesystem::create_directories(dir / "copy");
    // The save follows the project path, while path() still starts at the first folder, hence the
    // "copy/" in the check.
    setProjectPath((dir / "copy").string());
    ASSERT_TRUE(saveGuideCanvas());
    EXPECT_TRUE(parse(path("copy/guide_canvas.data")).HasMember("run"));
    // Set back so that the next save reaches the first folder's file.
    setProjectPath(dir.string());

    // The strokes held are the clip's they were read for: another clip made active meanwhile
    // does not receive them.
    getAnimClips().push_back(meshAnimClip("jump", 0, 10));
    setActiveClipByName("jump");
    // Frame 5 is drawn while "jump" is active but must be saved under "walk", the clip given to
    // the last restore.
    canvas.addStrokePoint(2.0f, 2.0f, 5, true);
    ASSERT_TRUE(saveGuideCanvas());
    rapidjson::Document saved = parse(path("guide_canvas.data"));
    EXPECT_FALSE(saved.HasMember("jump"));
    EXPECT_TRUE(saved["walk"]["Keys"].HasMember("5"));

    // A damaged file is reported, left as it is, and the project opens all the same.
    ASSERT_TRUE(writeStringToFile(path("guide_canvas.data"), "{\"walk\":"));
    clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    // The strokes held before are dropped and the error is kept on the canvas, while the restore
    // itself still succeeds.
    EXPECT_TRUE(canvas.getFrames().empty());
    EXPECT_FALSE(canvas.getLoadError().empty());
    EXPECT_EQ(tvk::test::fileBytes(path("guide_canvas.data")), "{\"walk\":");

    // A new project starts without the strokes of the one open before.
    canvas.addStrokePoint(3.0f, 3.0f, 1, true);
    std::filesystem::create_directories(dir / "new");
    createNewProject((dir / "new").string(), "");
    EXPECT_TRUE(canvas.getFrames().empty());
}

TEST_F(ProjectSaveRestore, ProjectMetaSkipsIncompleteEntries)
{
    getExportFrameRangeMap()["kept"] = {1, 2};
    // "a" has no end and "far" ends at 2000000000, so just "b" is accepted. In the composite clip,
    // the middle part has no end and is skipped.
    std::ofstream(path("project_meta.json"))
        << R"({"override_frame_ranges":{"a":{"start":1},"b":{"start":3,"end":9},"far":{"start":0,"end":2000000000}},)"
           R"("composite_clips":{"c":[{"clip":"x","start":0,"end":4},)"
           R"({"clip":"y","start":1},{"clip":"z","start":2,"end":6}]}})";
    ASSERT_TRUE(readProjectMeta());
    // The size is checked before indexing, which could add an entry. One entry also shows that
    // "kept" is gone: the read replaces the map and does not add to it.
    EXPECT_EQ(getExportFrameRangeMap().size(), 1u);
    EXPECT_EQ(getExportFrameRangeMap()["b"], std::make_pair(3, 9));
    const auto& parts = getCompositeClipMap()["c"];
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].clip, "x");
    EXPECT_EQ(parts[0].order, 0);
    EXPECT_EQ(parts[1].clip, "z");
    // The order counts the accepted parts, so "z" gets 1 although it stands third in the file.
    EXPECT_EQ(parts[1].order, 1);

    std::ofstream(path("project_meta.json"), std::ios::trunc) << "not json";
    EXPECT_FALSE(readProjectMeta());
    // A file that does not parse leaves the two parts from the previous read in place.
    EXPECT_EQ(getCompositeClipMap()["c"].size(), 2u);
}

TEST_F(ProjectSaveRestore, BaseDocumentAndUndoSnapshotsGoThroughTheSectionWriter)
{
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));
    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    storeBaseDocument();
    EXPECT_TRUE(getBaseDocument().HasMember("MeshGrid"));

    pushUndoState(UNDO_ANIMATION, true, true);
    ASSERT_FALSE(getUndoStates()[2].empty());
    EXPECT_TRUE(getUndoStates()[2].back()->HasMember("DeformMotorManager.walk"));
    // The undo lists are global and the fixture does not reset them, so they are emptied here.
    getUndoStates().clear();
    getUndoTimeRanges().clear();

    // Every mode switch stores it again: the previous copy must not stay behind in its memory.
    const std::size_t held = getBaseDocument().GetAllocator().Size();
    for (int i = 0; i < 3; ++i)
        storeBaseDocument();
    EXPECT_EQ(getBaseDocument().GetAllocator().Size(), held);
    EXPECT_TRUE(getBaseDocument().HasMember("MeshGrid"));
}

// A rig with a motor on every bone: each motor comes back on the restored rig's bone of its
// saved id, also for ids far past the rig's size.
TEST_F(ProjectSaveRestore, AMotorOnEveryBoneComesBackOnItsBone)
{
    // The ids 1, 7, 3, 5000 and 2 match neither the order of the bones nor their number, five, so
    // a restore that took an id for an index would attach a motor to the wrong bone or to none.
    auto* rig = new meshBoneComposition();
    meshBone* root = bonetest::addBone(nullptr, "r", rigtest::pt(0, 0), rigtest::pt(0, 2), 1);
    meshBone* a = bonetest::addBone(root, "a", rigtest::pt(0, 2), rigtest::pt(1, 2), 7);
    meshBone* b = bonetest::addBone(a, "b", rigtest::pt(1, 2), rigtest::pt(2, 2), 3);
    bonetest::addBone(b, "c", rigtest::pt(2, 2), rigtest::pt(3, 2), 5000);
    bonetest::addBone(root, "s", rigtest::pt(0, 2), rigtest::pt(-1, 3), 2);
    bonetest::poseAtRest(root);
    rig->setRootBone(root);
    setGlobalBoneComposition(rig);
    // Naming each motor after its bone lets the check below recognise the pair once the objects
    // have been made anew.
    for (meshBone* bone : rig->getAllBonesList()) {
        auto* fk = new meshFKMotor();
        fk->setName("fk_" + bone->getName());
        fk->setBoneChain({bone});
        getGlobalBonesMotorManager()->addMotor(fk);
    }
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));

    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    // Fetched again after the restore, because the motors must be compared with the rig now live
    // and not with the pointers used to build the first one.
    const std::vector<meshBone*> restored = getGlobalBoneComposition()->getAllBonesList();
    const std::vector<meshBonesMotor*>& motors = getGlobalBonesMotorManager()->getMotors();
    ASSERT_EQ(motors.size(), restored.size());
    std::map<std::string, std::pair<std::string, int>> onBone; // motor -> its bone's name and id
    for (const meshBonesMotor* motor : motors) {
        ASSERT_EQ(motor->getBones().size(), 1u) << motor->getName();
        const meshBone* bone = motor->getBones()[0];
        // Looks for the address, since a bone of the same name and id in another rig would be
        // wrong.
        EXPECT_NE(std::find(restored.begin(), restored.end(), bone), restored.end()) << motor->getName();
        onBone[motor->getName()] = {bone->getName(), bone->getTagId()};
    }
    const std::map<std::string, std::pair<std::string, int>> expected = {{"fk_r", {"r", 1}},
                                                                         {"fk_a", {"a", 7}},
                                                                         {"fk_b", {"b", 3}},
                                                                         {"fk_c", {"c", 5000}},
                                                                         {"fk_s", {"s", 2}}};
    EXPECT_EQ(onBone, expected);

    // The motors hold pointers to the bones, so they go before the rig is freed. The global is
    // then set to null because the fixture does not handle the rig.
    resetMotorManagers();
    freeBoneComposition(getGlobalBoneComposition());
    setGlobalBoneComposition(nullptr);
}

TEST_F(ProjectSaveRestore, BoneMotorsReadBackAgainstTheRigAndUnmadeKindsSurviveASave)
{
    // Two bones with ids 1 and 2, and the motor on the second, so that a motor attached to the
    // root by mistake is noticed.
    auto* rig = new meshBoneComposition();
    meshBone* root = bonetest::addBone(nullptr, "r", rigtest::pt(0, 0), rigtest::pt(0, 2), 1);
    meshBone* k = bonetest::addBone(root, "k", rigtest::pt(0, 2), rigtest::pt(1, 2), 2);
    bonetest::poseAtRest(root);
    rig->setRootBone(root);
    setGlobalBoneComposition(rig);
    meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    auto* fk = new meshFKMotor();
    fk->setName("motor_1");
    fk->setBoneChain({k});
    bones->addMotor(fk);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));

    // A kind this version cannot make (one of a later version), and a motor whose bone the rig lacks.
    rapidjson::Document file = parse(path("character.csf"));
    rapidjson::Value& motors = file["BonesMotorManager.walk"]["motors"];
    rapidjson::Document extra;
    extra.Parse(R"({"next": {"name": "next", "type": "meshNextMotor", "bone_ids": [1, 2], "target": [3, 4]},
                    "ghost": {"name": "ghost", "type": "meshFKMotor", "bone_ids": [99], "force_field_ids": []}})");
    // Names and values are copied with the file's allocator, because AddMember takes them over and
    // they have to live as long as that document. "extra" stays intact for the comparison near the
    // end.
    for (auto& member : extra.GetObject())
        motors.AddMember(rapidjson::Value(member.name, file.GetAllocator()),
                         rapidjson::Value(member.value, file.GetAllocator()), file.GetAllocator());
    ASSERT_TRUE(writeJsonToFile(path("character.csf"), file));

    std::string clip = "walk";
    tvk::test::captureReports();
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    // The restore succeeds but has to report the kind it could not make by name.
    EXPECT_NE(tvk::test::takeReports().find("\"meshNextMotor\""), std::string::npos);
    meshBonesMotorManager* read = getGlobalBonesMotorManager();
    EXPECT_EQ(read->getName(), "walk");
    // Of the three motors in the file, one remains: "next" is of an unknown kind, and "ghost" asks
    // for bone 99 of a rig that has 1 and 2.
    ASSERT_EQ(read->getMotors().size(), 1u);
    EXPECT_EQ(read->getMotors()[0]->getTypeName(), "meshFKMotor");
    ASSERT_EQ(read->getMotors()[0]->getBones().size(), 1u);
    EXPECT_EQ(read->getMotors()[0]->getBones()[0], getGlobalBoneComposition()->getAllBonesList()[1])
        << "the restored rig's bone";

    ASSERT_TRUE(saveCharacterData(path("again.csf"), "None", false));
    rapidjson::Document again = parse(path("again.csf"));
    const rapidjson::Value& written = again["BonesMotorManager.walk"]["motors"];
    // The two left-out motors differ on saving: the unknown kind is carried through with its data,
    // while the motor without its bone is not written again.
    EXPECT_TRUE(written["next"] == extra["next"]) << "written back unchanged";
    EXPECT_TRUE(written.HasMember("motor_1"));
    EXPECT_FALSE(written.HasMember("ghost"));

    resetMotorManagers();
    freeBoneComposition(getGlobalBoneComposition());
    setGlobalBoneComposition(nullptr);
}
