/*
 * Exercises the archive of project saves: one base text plus a list of dated, checksummed changes,
 * kept as compressed JSON behind an eight-byte header. Tests work on real files in a directory of
 * their own; they build an archive through the class or byte by byte, act on it, then read it back
 * with a second archiverDoc so that the disk contents are checked and not just memory. An archive
 * has to be opened before changes can be added, while a restore reads the archive file itself.
 * Failure tests also compare the bytes before and after, since a refused operation must leave the
 * files as they were.
 */
#include "document/archiver_doc.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "document/project_fixture.h"
#include "foundation/block_compress.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using VersionArchiver::archiverDoc;

namespace {

// Lays out a 32-bit value with its low byte first, whatever the byte order of the machine. The
// cast to unsigned gives negative values a defined bit pattern: 54 becomes 36 00 00 00 and -5
// becomes FB FF FF FF.
std::string int32Bytes(std::int32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(char((std::uint32_t(v) >> (8 * i)) & 0xFF));
    return out;
}

// An archive file as another writer of the format would lay it out.
std::string archiveBytes(const std::string& json)
{
    // The buffer is larger than the text because incompressible input grows a little, and it is
    // then cut to the length the compressor returns. The + 1 on the input takes in the terminating
    // zero, which belongs to the stored text and is counted in the header length.
    std::string block(2 * json.size() + 2, '\0');
    block.resize(size_t(blockCompressLevel(2, json.c_str(), int(json.size()) + 1, block.data())));
    return int32Bytes(54) + int32Bytes(int(json.size()) + 1) + block;
}

class ArchiverDoc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() / ("tvk_archive_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string archive() const { return path("archive.data"); }

    // Saves text as "tmp.csf" and adds it as a change, as a project save does.
    void save(archiverDoc& doc, const std::string& text)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(writeStringToFile(path("tmp.csf"), text));
        doc.addChange(path("tmp.csf"), archive());
    }

    // A fresh archive whose base is "base" and which holds the given changes.
    void makeArchive(const std::vector<std::string>& changes, int limit = 15)
    {
        // The base text is taken from this file when openArchive finds no archive yet, so it has
        // to be written first. With an archive already in place, the changes would be added to
        // that one.
        ASSERT_TRUE(writeStringToFile(path("character.csf"), "base"));
        archiverDoc doc;
        doc.setChangeLimit(limit);
        ASSERT_TRUE(doc.openArchive(archive(), path("character.csf")));
        for (const auto& c : changes)
            save(doc, c);
    }

    std::string body() { return archiverDoc().readAllBytes(archive()); }

    // The archive's JSON with members in file order; equal-second change names stay apart.
    rapidjson::Document parsedBody()
    {
        rapidjson::Document json;
        // Parsing stops at the zero byte that ends the stored text. The document copies its
        // strings, so the temporary body may go away.
        json.Parse(body().c_str());
        return json;
    }

    fs::path dir;
};

TEST_F(ArchiverDoc, NewArchiveBytesAreMagicLengthAndALevelTwoBlock)
{
    ASSERT_TRUE(writeStringToFile(path("character.csf"), "abc"));
    archiverDoc doc;
    tvk::test::captureReports();
    ASSERT_TRUE(doc.openArchive(archive(), path("character.csf")));
    EXPECT_EQ(tvk::test::takeReports(),
              "archiverDoc::setNewBaseData() - Created new archive file at: " + archive() + "\n");

    // {"BASE_KEY":"abc","CHANGES":{}} and its zero byte: 32 bytes with no repeat of three, so the
    // block is one literal run whose first byte carries level 2 in its top bits.
    const std::string text = R"({"BASE_KEY":"abc","CHANGES":{}})";
    // The explicit length 8 keeps the zeros inside the header. The low five bits of the block's
    // first byte hold the run length less one, 32 - 1 = 31, which together with 0x20 makes 0x3F.
    // The whole file is 8 + 1 + 32 = 41 bytes.
    const std::string expected = std::string("\x36\0\0\0\x20\0\0\0", 8) + char(0x20 | 31) + text + '\0';
    EXPECT_EQ(tvk::test::fileBytes(archive()), expected);
    EXPECT_EQ(body(), text + '\0');
}

TEST_F(ArchiverDoc, ChangesKeepDateChecksumAndOrderAndRestoreExactly)
{
    makeArchive({"first save", "second save"});

    archiverDoc doc;
    ASSERT_TRUE(doc.readFile(archive()));
    const std::vector<std::string> dates = doc.getChangeDates();
    ASSERT_EQ(dates.size(), 2u);
    for (const auto& date : dates) {
        // The date has the fixed form of ctime, 24 characters and a newline, and the newline is
        // stored with it.
        EXPECT_EQ(date.size(), 25u);
        EXPECT_EQ(date.back(), '\n');
    }
    EXPECT_EQ(doc.getChangeData(0), "first save");
    EXPECT_EQ(doc.getChangeData(1), "second save");
    // A position past the last change yields an empty text.
    EXPECT_EQ(doc.getChangeData(2), "");

    const rapidjson::Document json = parsedBody();
    EXPECT_STREQ(json["BASE_KEY"].GetString(), "base");
    const auto& first = json["CHANGES"].MemberBegin();
    // The member name is built from the date, so two saves within one second share a name. That is
    // why the entry is reached by position and not looked up by name.
    EXPECT_EQ(first->name.GetString(), "Change_" + dates[0]);
    EXPECT_EQ(first->value["DATE"].GetString(), dates[0]);
    // The checksum covers the 10 characters of the text without a terminating zero.
    EXPECT_EQ(first->value["CHECKSUM"].GetUint(),
              crc32(reinterpret_cast<const unsigned char*>("first save"), 10));

    // The old content is 13 characters long and "second save" only 11, so a restore that did not
    // truncate the file would leave a visible tail.
    ASSERT_TRUE(writeStringToFile(path("restore.csf"), "older restore"));
    EXPECT_TRUE(doc.restoreChange(1, archive(), path("restore.csf"), {}, ""));
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), "second save");
    // A negative position is taken as the first change. The empty clip list asks for the whole
    // text, not a merge.
    EXPECT_TRUE(doc.restoreChange(-3, archive(), path("restore.csf"), {}, ""));
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), "first save");
}

TEST_F(ArchiverDoc, ChangeLimitDropsOneOldestChangePerSave)
{
    struct Case {
        int stored, limitAfter, saves, kept;
    };
    // Lowering the limit below the count keeps the count: one dropped, one added per save.
    for (const Case c : {Case{15, 15, 1, 15}, Case{15, 5, 2, 15}, Case{1, 0, 2, 1}, Case{3, 15, 1, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.stored << " stored, limit " << c.limitAfter);
        // Without this, makeArchive would go on with the archive of the previous case.
        fs::remove(archive());
        std::vector<std::string> changes;
        for (int i = 0; i < c.stored; ++i)
            changes.push_back("save " + std::to_string(i));
        // Built with the default limit of 15, so even the largest case stores its changes without
        // dropping one.
        makeArchive(changes);

        archiverDoc doc;
        doc.setChangeLimit(c.limitAfter);
        ASSERT_TRUE(doc.openArchive(archive(), path("character.csf")));
        tvk::test::captureReports();
        for (int i = 0; i < c.saves; ++i)
            save(doc, "later " + std::to_string(i));
        const std::string out = tvk::test::takeReports();
        // A drop is reported once the count has reached the limit: 15 stored against 15 or 5, and
        // 1 against 0, but not 3 against 15.
        EXPECT_EQ(out.find("Change limit of: ") != std::string::npos, c.stored >= c.limitAfter);

        archiverDoc reread;
        ASSERT_TRUE(reread.readFile(archive()));
        ASSERT_EQ(int(reread.getChangeDates().size()), c.kept);
        EXPECT_EQ(reread.getChangeData(c.kept - 1), "later " + std::to_string(c.saves - 1));
        // Each save drops one from the front, so after two saves the oldest left is "save 2". In
        // the case with 1 stored and 2 saves no original change remains, and the check is skipped.
        if (c.stored >= c.limitAfter && c.kept > c.saves) {
            EXPECT_EQ(reread.getChangeData(0), "save " + std::to_string(c.saves));
        }
    }
}

// A save that left no character file to add (or an empty one) must not push out a real
// checkpoint for an empty one.
TEST_F(ArchiverDoc, AFileWithNothingToAddIsRefusedAndKeepsEveryChange)
{
    // With a limit of 1 the archive is already full, so an accepted save would have to drop
    // "first".
    makeArchive({"first"}, 1);
    const std::string before = tvk::test::fileBytes(archive());
    ASSERT_TRUE(writeStringToFile(path("empty.csf"), ""));

    archiverDoc doc;
    doc.setChangeLimit(1);
    ASSERT_TRUE(doc.openArchive(archive(), path("character.csf")));
    for (const std::string& file : {path("missing.csf"), path("empty.csf")}) {
        tvk::test::captureReports();
        doc.addChange(file, archive());
        const std::string out = tvk::test::takeReports();
        EXPECT_THAT(out, HasSubstr("archiverDoc::addChange() - ERROR! Nothing to add from: " + file)) << file;
        EXPECT_THAT(out, Not(HasSubstr("Added change"))) << file;
        // Both the file and the list in memory must be unchanged, which means the new text has to
        // be checked before the oldest change is dropped.
        EXPECT_EQ(tvk::test::fileBytes(archive()), before) << file;
        EXPECT_EQ(doc.getChangeData(0), "first") << file;
    }

    // The refusals leave the document usable: a real save now does replace the only change.
    save(doc, "second");
    archiverDoc reread;
    ASSERT_TRUE(reread.readFile(archive()));
    ASSERT_EQ(reread.getChangeDates().size(), 1u);
    EXPECT_EQ(reread.getChangeData(0), "second");
}

TEST_F(ArchiverDoc, AChangeThatCannotBeWrittenIsReportedAndLeavesTheArchive)
{
    // Text the block compressor cannot shrink, so each change grows the archive by its size.
    const auto noise = [](unsigned seed) {
        std::string text(8000, ' ');
        for (char& c : text) {
            // A fixed seed gives the same text on each run. The letter is taken from the upper
            // bits because the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            c = char('a' + (seed >> 16) % 26);
        }
        return text;
    };
    makeArchive({noise(1)});
    const std::string before = tvk::test::fileBytes(archive());
    archiverDoc doc;
    ASSERT_TRUE(doc.openArchive(archive(), path("character.csf")));
    ASSERT_TRUE(writeStringToFile(path("tmp.csf"), noise(2)));

    // Starts as true so that the false checked below has to come from the call.
    bool added = true;
    tvk::test::captureReports();
    {
        // The limit leaves room for the old archive and 1000 bytes, far less than the roughly 8000
        // the new change needs. It lasts for this block only, so the retry further down can write.
        tvk::test::FileSizeLimit limit(before.size() + 1000);
        added = doc.addChange(path("tmp.csf"), archive());
    }
    const std::string out = tvk::test::takeReports();
    EXPECT_FALSE(added);
    EXPECT_THAT(out, HasSubstr("archiverDoc::addChange() - ERROR! Cannot write the change to file: " + archive()));
    EXPECT_THAT(out, Not(HasSubstr("Added change")));
    EXPECT_EQ(tvk::test::fileBytes(archive()), before);
    // The change that failed to reach the disk must not stay in the list in memory either.
    EXPECT_EQ(doc.getChangeDates().size(), 1u);

    // The next save still has the previous text to compare with and lands.
    EXPECT_TRUE(doc.addChange(path("tmp.csf"), archive()));
    EXPECT_EQ(doc.getChangeData(1), noise(2));
}

TEST_F(ArchiverDoc, DamagedEntriesAreSkippedAlikeByDatesAndPositions)
{
    // Builds an entry with a matching checksum, so that the good entries also pass the check made
    // on restore.
    const auto change = [](const std::string& date, const std::string& text) {
        return R"({"CHANGE_DATA":")" + text + R"(","DATE":")" + date + R"(","CHECKSUM":)" +
               std::to_string(VersionArchiver::changeChecksum(text)) + "}";
    };
    // Two usable entries surround two damaged ones: a number in place of an object, and an object
    // with a numeric date and no text.
    ASSERT_TRUE(writeStringToFile(archive(), archiveBytes(R"({"BASE_KEY":"base","CHANGES":{"Change_a":)" +
                                                           change("a", "one") + R"(,"Change_x":7,"Change_y":{"DATE":3},)" +
                                                           R"("Change_b":)" + change("b", "two") + "}}")));
    archiverDoc doc;
    ASSERT_TRUE(doc.readFile(archive()));
    EXPECT_EQ(doc.getChangeDates(), (std::vector<std::string>{"a", "b"}));
    // Positions count usable entries only, so position 1 is "Change_b", the fourth member in the
    // file.
    EXPECT_EQ(doc.getChangeData(1), "two");
    ASSERT_TRUE(doc.restoreChange(1, archive(), path("restore.csf"), {}, ""));
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), "two");

    // Removal has to count the same way; counting raw members would take out "Change_x" and leave
    // "two" in the list.
    doc.removeChangeAt(1);
    EXPECT_EQ(doc.getChangeDates(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(doc.getChangeData(0), "one");
    EXPECT_EQ(doc.getChangeData(1), "");
}

TEST_F(ArchiverDoc, DamagedArchivesAreReportedKeptAndCanBeStartedOver)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The first four cases fail on the header: nothing after it, a wrong first number, and two
    // lengths that cannot fit. The huge length sits in a file of 8 + 4 = 12 bytes, as the message
    // says. The last two unpack correctly but hold JSON of the wrong shape.
    const Case cases[] = {
        {"eight bytes", int32Bytes(54) + int32Bytes(10), "archiverDoc::readAllBytes: Empty file!"},
        {"wrong magic", int32Bytes(55) + int32Bytes(4) + "abcd",
         "archiverDoc::readAllBytes: ERROR! Magic Key DOES NOT MATCH!"},
        {"huge length", int32Bytes(54) + int32Bytes(0x7FFFFFFF) + "\x20xyz",
         "does not fit a file of 12 bytes"},
        {"negative length", int32Bytes(54) + int32Bytes(-5) + "\x20xyz", "does not fit"},
        {"not an object", archiveBytes("[1,2]"), "Damaged archive file"},
        {"no base", archiveBytes(R"({"CHANGES":{}})"), "Damaged archive file"},
    };
    ASSERT_TRUE(writeStringToFile(path("character.csf"), "base"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeStringToFile(archive(), c.bytes));

        archiverDoc doc;
        tvk::test::captureReports();
        EXPECT_FALSE(doc.openArchive(archive(), path("character.csf")));
        // After a failed open there is no current text to add to, so the save is refused and the
        // damaged file is not overwritten.
        save(doc, "a save");
        const std::string out = tvk::test::takeReports();
        EXPECT_THAT(out, HasSubstr(c.message));
        EXPECT_THAT(out, HasSubstr("archiverDoc::addChange() - ERROR! current_data is empty!"));
        EXPECT_EQ(tvk::test::fileBytes(archive()), c.bytes);

        tvk::test::captureReports();
        // The damaged file is kept under a new name, and the same document continues with a new
        // archive based on the character file.
        ASSERT_TRUE(doc.startOverDamaged(archive(), path("character.csf")));
        tvk::test::takeReports();
        EXPECT_EQ(tvk::test::fileBytes(path("archive.data.damaged")), c.bytes);
        save(doc, "a save");
        archiverDoc reread;
        ASSERT_TRUE(reread.readFile(archive()));
        EXPECT_EQ(reread.getChangeData(0), "a save");
        // Frees the name for the next case; while the file exists, another name would be chosen.
        fs::remove(path("archive.data.damaged"));
    }
}

TEST_F(ArchiverDoc, StartingOverNeverReplacesAnEarlierDamagedFile)
{
    ASSERT_TRUE(writeStringToFile(path("archive.data.damaged"), "earlier"));
    // With the plain name taken, a number is appended. The call only works out the path and moves
    // nothing.
    EXPECT_EQ(archiverDoc::getDamagedPath(archive()), path("archive.data.damaged.1"));
}

TEST_F(ArchiverDoc, RestoreRefusesBadChecksumsMissingChangesAndLeavesTheOutputAlone)
{
    // Exactly 2 MiB, so that the "tail" after it lies wholly beyond the part covered by the
    // checksum.
    const std::string big(2 * 1024 * 1024, 'x');
    makeArchive({"small text", big + "tail"});
    rapidjson::Document json = parsedBody();
    auto change = json["CHANGES"].MemberBegin();
    // One letter changes and the stored checksum does not, so the two no longer match. Passing the
    // allocator makes the document copy the string.
    change->value["CHANGE_DATA"].SetString("small texT", json.GetAllocator());
    // Past the first 2 MiB a change is not checked.
    const std::string altered = big + "TAIL";
    (change + 1)->value["CHANGE_DATA"].SetString(altered.c_str(), json.GetAllocator());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    json.Accept(writer);
    ASSERT_TRUE(writeStringToFile(archive(), archiveBytes(text.GetString())));
    ASSERT_TRUE(writeStringToFile(path("restore.csf"), "kept"));

    archiverDoc doc;
    tvk::test::captureReports();
    EXPECT_FALSE(doc.restoreChange(0, archive(), path("restore.csf"), {}, ""));
    EXPECT_THAT(tvk::test::takeReports(),
                HasSubstr("archiverDoc::restoreChange() - ERROR! Invalid checksum!" + archive()));
    // The checksum has to be verified before the output is opened for writing, or the old content
    // would be lost.
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), "kept");

    tvk::test::captureReports();
    // Two changes exist, at positions 0 and 1. A position past the end is refused, unlike a
    // negative one, which falls back to the first change.
    EXPECT_FALSE(doc.restoreChange(2, archive(), path("restore.csf"), {}, ""));
    EXPECT_THAT(tvk::test::takeReports(),
                HasSubstr("archiverDoc::restoreChange() - ERROR! No change at position 2"));
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), "kept");

    EXPECT_TRUE(doc.restoreChange(1, archive(), path("restore.csf"), {}, ""));
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), big + "TAIL");

    tvk::test::captureReports();
    EXPECT_FALSE(doc.restoreChange(0, path("missing.data"), path("restore.csf"), {}, ""));
    EXPECT_THAT(tvk::test::takeReports(),
                HasSubstr("archiverDoc::restoreChange() - ERROR! Cannot read from archive file: "));
}

TEST_F(ArchiverDoc, MergeTakesOnlyTheNamedClipsManagersAndClipEntries)
{
    // Manager entries are named by manager and clip, joined with a dot. The archived side has a
    // layer entry for walk and a jump clip that the current side lacks, so the merge must add as
    // well as replace.
    const nlohmann::json archived = {
        {"BonesMotorManager.walk", "old walk bones"},
        {"LayerMotorManager.walk", "old walk layers"},
        {"DeformMotorManager.walk", "old walk deform"},
        {"BonesMotorManager.run", "old run bones"},
        {"MeshGrid", "old grid"},
        {"AnimClips",
         {{"anim_clips",
           {{{"name", "walk"}, {"start", 0}, {"end", 10}}, {{"name", "jump"}, {"start", 5}, {"end", 9}}}}}}};
    const nlohmann::json current = {
        {"BonesMotorManager.walk", "new walk bones"},
        {"DeformMotorManager.walk", "new walk deform"},
        {"BonesMotorManager.run", "new run bones"},
        {"MeshGrid", "new grid"},
        {"AnimClips", {{"anim_clips", {{{"name", "walk"}, {"start", 0}, {"end", 40}}, {{"name", "run"}}}}}}};

    archiverDoc doc;
    const auto merged =
        nlohmann::json::parse(doc.mergeClips(archived.dump(), current.dump(), {"walk", "jump"}));
    EXPECT_EQ(merged["BonesMotorManager.walk"], "old walk bones");
    EXPECT_EQ(merged["LayerMotorManager.walk"], "old walk layers");
    // The deform manager is not among those taken over, so the current entry stays although walk
    // is named.
    EXPECT_EQ(merged["DeformMotorManager.walk"], "new walk deform");
    EXPECT_EQ(merged["BonesMotorManager.run"], "new run bones");
    EXPECT_EQ(merged["MeshGrid"], "new grid");
    // A named clip that exists is replaced in its place, so walk ends at 10 again instead of 40.
    // Run is untouched, and jump, known only to the archive, goes to the end.
    const nlohmann::json clips = {{{"name", "walk"}, {"start", 0}, {"end", 10}},
                                  {{"name", "run"}},
                                  {{"name", "jump"}, {"start", 5}, {"end", 9}}};
    EXPECT_EQ(merged["AnimClips"]["anim_clips"], clips);
}

TEST_F(ArchiverDoc, MergeOfTextsThatAreNotObjectsIsRefusedWithoutThrowing)
{
    archiverDoc doc;
    // The first two pairs are not valid JSON on one side; the last two are valid, but one side is
    // an array or a number.
    for (const auto& [archived, current] : std::vector<std::pair<std::string, std::string>>{
             {"{broken", "{}"}, {"{}", "not json"}, {"[1]", "{}"}, {"{}", "42"}}) {
        tvk::test::captureReports();
        EXPECT_EQ(doc.mergeClips(archived, current, {"walk"}), "");
        EXPECT_THAT(tvk::test::takeReports(), HasSubstr("archiverDoc::mergeClips() - ERROR!"));
    }

    makeArchive({R"({"BonesMotorManager.walk":1})"});
    ASSERT_TRUE(writeStringToFile(path("restore.csf"), "kept"));
    tvk::test::captureReports();
    // The refused merge has to stop the restore before the output file is touched.
    EXPECT_FALSE(doc.restoreChange(0, archive(), path("restore.csf"), {"walk"}, "{not json"));
    tvk::test::takeReports();
    EXPECT_EQ(tvk::test::fileBytes(path("restore.csf")), "kept");
    EXPECT_TRUE(doc.restoreChange(0, archive(), path("restore.csf"), {"walk"}, R"({"x":2})"));
    // Comparing parsed values leaves member order and spacing out of the check.
    EXPECT_EQ(nlohmann::json::parse(tvk::test::fileBytes(path("restore.csf"))),
              nlohmann::json::parse(R"({"BonesMotorManager.walk":1,"x":2})"));
}

TEST_F(ArchiverDoc, RemoveArchiveDeletesOnlyAnExistingFile)
{
    makeArchive({"a"});
    archiverDoc doc;
    doc.removeArchive(archive());
    EXPECT_FALSE(fs::exists(archive()));
    // Removing an archive that is already gone must pass quietly.
    doc.removeArchive(archive());
    EXPECT_TRUE(doc.getChangeDates().empty());
}

} // namespace
