/*
 * Exercises soundAssetManager on real files in a scratch folder made for each test. Adding a sound
 * copies its source into the folder under a file name built from a numeric id, while the list of
 * records is saved to and read from sounds.data. A deleted record leaves its file behind so that
 * restoring an earlier list can bring the sound back. The tests follow ids, names and files
 * through adding, deleting, restoring and reading again.
 */
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/file_util.h"
#include "sound/sound_asset_manager.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

namespace fs = std::filesystem;

namespace {

// The source holds plain text, not audio: the tests compare only the copied bytes, so nothing here
// depends on a playable sound.
class soundAssetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps apart the same test run at once from two checkouts.
        folder =
            fs::temp_directory_path() / ("tvk_sounds_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left this folder behind under the same process id.
        // Numbered files in it would shift the ids the tests expect.
        fs::remove_all(folder);
        fs::create_directories(folder);
        source = (folder / "source.wav").string();
        writeStringToFile(source, "RIFF-not-really");
        // Done last, when the folder exists and holds no numbered files, so that ids start at 1.
        assets.setFolder(folder.string());
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string inFolder(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
    std::string source;
    soundAssetManager assets;
};

} // namespace

TEST_F(soundAssetTest, IdsCountFromTheLargest)
{
    EXPECT_TRUE(assets.addSound("step", source));
    EXPECT_EQ(assets.getSoundId("step"), 1);
    EXPECT_EQ(assets.getSoundFilename(1, false), "tarvick_sound_1.wav");
    EXPECT_EQ(tvk::test::fileBytes(inFolder("tarvick_sound_1.wav")), "RIFF-not-really");

    EXPECT_TRUE(assets.addSound("b", source));
    // The written list leaves a gap between 2 and 5. The next id is one past the largest, 6, and
    // the gap is not filled. Reading also replaces the records in memory: id 1 is now called "a",
    // not "step".
    writeStringToFile(inFolder("sounds.data"),
                      R"({"sounds":{"1":{"name":"a","filename":"tarvick_sound_1.wav"},)"
                      R"("2":{"name":"b","filename":"tarvick_sound_2.wav"},)"
                      R"("5":{"name":"c","filename":"tarvick_sound_5.wav"}}})");
    assets.readFromFile(inFolder("sounds.data"));
    EXPECT_EQ(assets.getNextId(), 6);
    EXPECT_TRUE(assets.addSound("d", source));
    EXPECT_EQ(assets.getSoundId("d"), 6);
    EXPECT_TRUE(assets.deleteSound("d"));
    EXPECT_TRUE(fileExists(inFolder("tarvick_sound_6.wav"))) << "kept for an undo";
    EXPECT_EQ(assets.getNextId(), 7) << "an id once given is not given again";
    EXPECT_FALSE(assets.deleteSound("d"));

    // A list read afresh starts past the files already in the folder.
    soundAssetManager reopened;
    // File 6 is still in the folder too, so the expected 3 is the first number without a file and
    // not one past the largest.
    reopened.setFolder(folder.string());
    EXPECT_EQ(reopened.getNextId(), 3) << "files 1 and 2 are there";
}

// An undo puts back the list as writeList wrote it. Files of records dropped by a delete or an
// undo stay until nothing can bring them back: not while listed or kept, nor when the saved
// list still names them.
TEST_F(soundAssetTest, DroppedRecordsKeepTheirFilesUntilNothingCanBringThemBack)
{
    ASSERT_TRUE(assets.addSound("a", source));
    ASSERT_TRUE(assets.addSound("b", source));
    rapidjson::Document before;
    before.SetObject();
    rapidjson::Value listed;
    // The written values live in the allocator of the document above, which therefore has to
    // outlive the list.
    assets.writeList(listed, before.GetAllocator());

    ASSERT_TRUE(assets.deleteSound("a"));
    ASSERT_TRUE(assets.addSound("c", source));
    EXPECT_EQ(assets.getSoundId("c"), 3) << "not over the deleted sound's file";
    // Restoring swaps the whole list: "a" returns with its old id, and "c", added after the
    // snapshot, becomes a dropped record whose file stays.
    ASSERT_TRUE(assets.restoreList(listed));
    EXPECT_EQ(assets.getSoundId("a"), 1);
    EXPECT_FALSE(assets.hasName("c"));
    EXPECT_EQ(assets.getDroppedIds(), std::set<int>{3});
    EXPECT_EQ(assets.getNextId(), 4) << "a redo may bring 3 back";

    // A value that is not a list is refused before anything changes, so both records remain.
    EXPECT_FALSE(assets.restoreList(rapidjson::Value(5)));
    EXPECT_EQ(assets.getSounds().size(), 2u);

    // The argument names the ids that something can still bring back. With 3 in it the file
    // survives; with an empty set it goes. File 1 stays in both cases because "a" is listed again.
    assets.deleteDroppedFiles({3});
    EXPECT_TRUE(fileExists(inFolder("tarvick_sound_3.wav")));
    assets.deleteDroppedFiles({});
    EXPECT_FALSE(fileExists(inFolder("tarvick_sound_3.wav")));
    EXPECT_TRUE(fileExists(inFolder("tarvick_sound_1.wav")));
    EXPECT_TRUE(assets.getDroppedIds().empty());

    // Closing: the saved list decides; a damaged one deletes nothing.
    const std::string saved = inFolder("sounds.data");
    ASSERT_TRUE(assets.writeToFile(saved));
    ASSERT_TRUE(assets.deleteSound("a"));
    ASSERT_TRUE(assets.deleteSound("b"));
    // The saved list cannot be read, so there is no telling which files it names. Both files stay,
    // yet the dropped ids are forgotten.
    writeStringToFile(saved, "{broken");
    assets.deleteDroppedFilesUnsavedIn(saved);
    EXPECT_TRUE(fileExists(inFolder("tarvick_sound_1.wav")));
    EXPECT_TRUE(assets.getDroppedIds().empty());
    // The call above emptied the dropped ids, so the sounds are restored and deleted once more to
    // make 1 and 2 dropped again.
    ASSERT_TRUE(assets.restoreList(listed));
    ASSERT_TRUE(assets.writeToFile(saved));
    ASSERT_TRUE(assets.deleteSound("a"));
    ASSERT_TRUE(assets.deleteSound("b"));
    // Of the dropped ids 1 and 2 the saved list names only 2, so only file 1 may be deleted.
    ASSERT_TRUE(writeStringToFile(saved, R"({"sounds":{"2":{"name":"b","filename":"tarvick_sound_2.wav"}}})"));
    assets.deleteDroppedFilesUnsavedIn(saved);
    EXPECT_FALSE(fileExists(inFolder("tarvick_sound_1.wav")));
    EXPECT_TRUE(fileExists(inFolder("tarvick_sound_2.wav"))) << "the saved list names it";
}

TEST_F(soundAssetTest, NamesAreTrimmedOnlyForTheBlankTest)
{
    EXPECT_FALSE(assets.addSound("   ", source));
    EXPECT_TRUE(assets.addSound(" hit ", source));
    EXPECT_TRUE(assets.hasName(" hit "));
    EXPECT_FALSE(assets.addSound(" hit ", source)) << "duplicate";
    // Spaces count when names are compared, so this is a second sound next to " hit ".
    EXPECT_TRUE(assets.addSound("hit", source));

    EXPECT_FALSE(assets.renameSound("hit", " hit ")) << "in use";
    EXPECT_FALSE(assets.renameSound("hit", "hit")) << "its own name is in use too";
    EXPECT_FALSE(assets.renameSound("hit", " "));
    EXPECT_TRUE(assets.renameSound("hit", "smack"));
    EXPECT_TRUE(assets.renameSound("nothing", "other")) << "an absent old name is no refusal";
    // The refused adds used up no id: " hit " got 1 and "hit" got 2, which the rename keeps.
    EXPECT_EQ(assets.getSoundId("smack"), 2);

    // Without a folder there is nowhere to copy the file to, so the add is refused.
    soundAssetManager noFolder;
    EXPECT_FALSE(noFolder.addSound("x", source));
}

TEST_F(soundAssetTest, FileRoundTripAndRemoval)
{
    assets.addSound("a", source);
    assets.addSound("b", source);
    const std::string path = inFolder("sounds.data");
    assets.writeToFile(path);
    EXPECT_EQ(tvk::test::fileBytes(path), R"({"sounds":{"1":{"name":"a","filename":"tarvick_sound_1.wav"},)"
                                      R"("2":{"name":"b","filename":"tarvick_sound_2.wav"}}})");

    soundAssetManager back;
    // The list is read before the folder is set, the reverse of what the other tests do, and has
    // to survive setFolder.
    back.readFromFile(path);
    back.setFolder(folder.string());
    EXPECT_EQ(back.getSoundId("b"), 2);
    EXPECT_EQ(back.getSoundFilename(2, true), inFolder("tarvick_sound_2.wav"));

    fs::remove(inFolder("tarvick_sound_2.wav"));
    // With true the full path is given only if the file exists; with false the bare name is
    // returned, as in the first test.
    EXPECT_EQ(back.getSoundFilename(2, true), "") << "the file went behind the program's back";
    back.removeMissingSounds();
    EXPECT_FALSE(back.hasName("b"));

    // "b" is already gone, so this empties the list.
    back.deleteSound("a");
    back.writeToFile(path);
    EXPECT_FALSE(fileExists(path)) << "an empty list removes the file";
    assets.readFromFile(path);
    EXPECT_TRUE(assets.hasName("a")) << "a missing file leaves the list";
}

TEST_F(soundAssetTest, ReadingAcceptsOnlyItsOwnFileNames)
{
    const std::string path = inFolder("sounds.data");
    // Only record 7 is whole. The others have a file name that does not match the id, no file
    // name, or a number, null or array in place of an object.
    writeStringToFile(path, R"({"sounds":{"7":{"name":"ok","filename":"tarvick_sound_7.wav"},)"
                            R"("8":{"name":"bad","filename":"../../outside.wav"},)"
                            R"("9":{"name":"noname"},"10":5,"11":null,"12":["name"]}})");
    tvk::test::captureReports();
    assets.readFromFile(path);
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(out.find("../../outside.wav"), std::string::npos);
    EXPECT_NE(out.find("Sound 12 is not an object"), std::string::npos) << out;
    EXPECT_EQ(assets.getSounds().size(), 1u);
    // The refused ids 8 to 12 do not raise the next id; it follows from 7 alone.
    EXPECT_EQ(assets.getNextId(), 8);
    EXPECT_FALSE(assets.deleteSound("bad"));

    // This is valid JSON, but its root is an array and not an object.
    writeStringToFile(path, "[1,2]");
    tvk::test::captureReports();
    assets.readFromFile(path);
    tvk::test::takeReports();
    EXPECT_TRUE(assets.hasName("ok")) << "a damaged file changes nothing";
}
