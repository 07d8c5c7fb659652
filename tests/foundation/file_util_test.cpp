/*
 * Exercises the file helpers on real files in a temporary folder: reading, writing, copying,
 * replacing together, setting aside and removing leftovers, plus the splitting of path strings.
 * Writing goes through a temporary that takes the target's place once it is complete, so the
 * recurring check is that old content survives a failure and entries() shows no extra name.
 * Readers take a size limit and answer a refusal with an empty result and, if asked, a reason.
 * What fileCopy() reports is caught between captureReports() and takeReports().
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "platform/platform_services.h"
#include "support/report_capture.h"

namespace fs = std::filesystem;

namespace {

// Far above any file these tests write.
constexpr std::int64_t kLimit = std::int64_t(1) << 30;

// Gives a test its own folder, named after the run's random seed and the test, and removes it
// afterwards. path() builds names inside it, and entries() lists what is left there.
class FileUtil : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("tvk_file_util_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name can repeat from one run to the next, so leftovers of an interrupted run
        // are removed before the folder is made.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Only the named files may be left in the folder: no temporaries.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting lets the tests compare against fixed
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

TEST_F(FileUtil, WriteAndReadBackBinaryContent)
{
    // The length is passed because the text holds a zero byte, where a plain C string would end
    // after "a". The line break and the 0xff byte would show a text-mode conversion.
    const std::string bytes("a\0b\r\n \xff", 7);
    ASSERT_TRUE(writeStringToFile(path("f.bin"), bytes));
    EXPECT_TRUE(fileExists(path("f.bin")));
    EXPECT_EQ(readFileToString(path("f.bin"), kLimit), bytes);
    EXPECT_EQ(getFileSize(path("f.bin")), std::streampos(7));
    EXPECT_EQ(getFileLength(path("f.bin")), 7);

    const std::vector<unsigned char> asVector(bytes.begin(), bytes.end());
    EXPECT_EQ(readFileToVector(path("f.bin"), kLimit), asVector);
    // Starts at a value no file can have, so the 7 below must come from the call.
    std::int64_t length = -5;
    // The caller owns the returned array and releases it with delete[], which this unique_ptr
    // does.
    std::unique_ptr<unsigned char[]> raw(readFileBytes(path("f.bin"), length, kLimit));
    ASSERT_EQ(length, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.get()), 7), bytes);
    EXPECT_EQ(fileCrc32(path("f.bin")),
              crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));

    // Replacing shortens the file and leaves no temporary behind.
    ASSERT_TRUE(writeVectorToFile({'x'}, path("f.bin")));
    EXPECT_EQ(readFileToString(path("f.bin"), kLimit), "x");
    EXPECT_THAT(entries(), ::testing::ElementsAre("f.bin"));

    removeFile(path("f.bin"));
    EXPECT_FALSE(fileExists(path("f.bin")));
    removeFile(path("f.bin")); // missing is fine
}

TEST_F(FileUtil, UnreadablePathsGiveEmptyResults)
{
    // A folder opens for reading but has no size, and a pipe would block the reader until
    // something writes to it: neither is read as a file.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    for (const std::string& p : {path("missing"), dir.string(), path("pipe")}) {
        EXPECT_FALSE(fileExists(p)) << p;
        EXPECT_FALSE(isRegularFile(p)) << p;
        EXPECT_FALSE(fileCopy(p, path("copy"))) << p;
        EXPECT_EQ(getFileSize(p), std::streampos(-1)) << p;
        EXPECT_EQ(getFileLength(p), -1) << p;
        // A failed read must set the length to 0, not leave the caller's old value beside a null
        // pointer.
        std::int64_t length = 99;
        EXPECT_EQ(readFileBytes(p, length, kLimit), nullptr) << p;
        EXPECT_EQ(length, 0) << p;
        EXPECT_TRUE(readFileToVector(p, kLimit).empty()) << p;
        EXPECT_EQ(readFileToString(p, kLimit), "") << p;
        EXPECT_EQ(fileCrc32(p), 0u) << p;
    }
}

// A file above the limit of its kind is refused before anything is allocated for it, however
// large it is (a sparse file takes no room on the disk): the reason names the file, its size and
// the limit. A file of the limit itself is read.
TEST_F(FileUtil, AFileAboveTheLimitOfItsKindIsRefusedWithItsSize)
{
    const std::string huge = path("huge.json");
    ASSERT_TRUE(writeStringToFile(huge, ""));
    // Extends the empty file to 40 GB without writing data, so a reader that allocated by file
    // size would ask for all of it.
    ASSERT_EQ(::truncate(huge.c_str(), 40LL << 30), 0);
    const std::string expected = huge + " is 40 GB, more than the 256 MB a file of its kind can be";
    std::string why;
    EXPECT_EQ(readFileToString(huge, 256 << 20, &why), "");
    EXPECT_EQ(why, expected);
    // Cleared before the next reader, so that one has to fill in the reason itself.
    why.clear();
    EXPECT_TRUE(readFileToVector(huge, 256 << 20, &why).empty());
    EXPECT_EQ(why, expected);
    std::int64_t length = 7;
    why.clear();
    EXPECT_EQ(readFileBytes(huge, length, 256 << 20, &why), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(why, expected);

    ASSERT_TRUE(writeStringToFile(path("five"), "12345"));
    why.clear();
    // The limit is inclusive: 5 bytes pass a limit of 5 and fail a limit of 4.
    EXPECT_EQ(readFileToString(path("five"), 5, &why), "12345");
    EXPECT_EQ(why, "");
    EXPECT_EQ(readFileToString(path("five"), 4, &why), "");
    EXPECT_EQ(why, path("five") + " is 5 bytes, more than the 4 bytes a file of its kind can be");
    EXPECT_EQ(readFileToString(path("missing"), 4, &why), "");
    EXPECT_EQ(why, path("missing") + " cannot be read: it is missing or is not a file");

    EXPECT_EQ(describeByteCount(1), "1 byte");
    EXPECT_EQ(describeByteCount(1023), "1023 bytes");
    // Units step by 1024 and are rounded to one decimal: 3 MB + 300 KB is 3 + 300 / 1024 = 3.29,
    // shown as 3.3 MB.
    EXPECT_EQ(describeByteCount(3 << 20 | 300 << 10), "3.3 MB");
}

// A file that cannot be read is set aside under the first free name, never copied.
TEST_F(FileUtil, AFileIsSetAsideUnderTheFirstFreeName)
{
    ASSERT_TRUE(writeStringToFile(path("meta.json"), "first"));
    ASSERT_TRUE(writeStringToFile(path("meta.json.damaged"), "earlier"));
    // The inode number stays with a file through a rename, while a copy would get a new one.
    struct stat before {};
    ASSERT_EQ(::stat(path("meta.json").c_str(), &before), 0);
    // The plain ".damaged" name is taken by the earlier file, which must not be overwritten, so
    // the numbering starts at ".1".
    EXPECT_EQ(setFileAside(path("meta.json")), path("meta.json.damaged.1"));
    struct stat after {};
    ASSERT_EQ(::stat(path("meta.json.damaged.1").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "renamed, not copied";
    EXPECT_THAT(entries(), ::testing::ElementsAre("meta.json.damaged", "meta.json.damaged.1"));
    std::string why;
    // The original has just been moved away, so a second call finds nothing to rename and gives an
    // empty name with a reason.
    EXPECT_EQ(setFileAside(path("meta.json"), &why), "");
    EXPECT_FALSE(why.empty());
}

TEST_F(FileUtil, WritingIntoAMissingFolderFailsCleanly)
{
    EXPECT_FALSE(writeStringToFile(path("no/such/file.txt"), "x"));
    EXPECT_FALSE(writeVectorToFile({1, 2}, path("no/file.bin")));
    // The missing parent folders must not have been created on the way either.
    EXPECT_THAT(entries(), ::testing::IsEmpty());
}

TEST_F(FileUtil, CopyReplacesTargetAndReports)
{
    writeStringToFile(path("src.txt"), "new content");
    // The old target is longer than the source, so a copy written over it without shortening would
    // leave a tail of old text.
    writeStringToFile(path("dst.txt"), "old content that is longer");
    tvk::test::captureReports();
    EXPECT_TRUE(fileCopy(path("src.txt"), path("dst.txt")));
    EXPECT_EQ(tvk::test::takeReports(),
              "fileCopy() - Copied " + path("src.txt") + " to " + path("dst.txt") + "\n");
    EXPECT_EQ(readFileToString(path("dst.txt"), kLimit), "new content");
    EXPECT_THAT(entries(), ::testing::ElementsAre("dst.txt", "src.txt"));
}

TEST_F(FileUtil, CopyOntoItselfDoesNothing)
{
    writeStringToFile(path("a.txt"), "keep");
    tvk::test::captureReports();
    // Source and target are one file here; opening it for writing first would empty it before it
    // was read. The call counts as a success but reports nothing.
    EXPECT_TRUE(fileCopy(path("a.txt"), path("a.txt")));
    EXPECT_EQ(tvk::test::takeReports(), "");
    EXPECT_EQ(readFileToString(path("a.txt"), kLimit), "keep");
}

TEST_F(FileUtil, FailedCopyKeepsTheTarget)
{
    writeStringToFile(path("dst.txt"), "precious");
    // The two sources fail differently: the first does not exist, the second exists but is a
    // folder.
    for (const std::string& source : {path("missing.txt"), dir.string()}) {
        tvk::test::captureReports();
        EXPECT_FALSE(fileCopy(source, path("dst.txt")));
        EXPECT_EQ(tvk::test::takeReports(),
                  "fileCopy() - ERROR! Could not copy " + source + " to " + path("dst.txt") + "\n");
        EXPECT_EQ(readFileToString(path("dst.txt"), kLimit), "precious");
    }
    EXPECT_THAT(entries(), ::testing::ElementsAre("dst.txt"));
}

TEST_F(FileUtil, FilesReplacedTogetherAllChangeOrNoneDoes)
{
    writeStringToFile(path("a.png"), "old picture");
    writeStringToFile(path("a.json"), "old sheet");
    // Builds the callback replaceFiles() runs for a target: it receives the path of a temporary
    // and returns whether that was written. The text is captured by value because the callback
    // outlives this call.
    const auto write = [](const std::string& text) {
        return [text](const std::string& temporary) { return writeStringToFile(temporary, text); };
    };
    // Leaves a half-written temporary and then reports failure, so the cleanup has something to
    // remove.
    const auto fail = [](const std::string& temporary) {
        writeStringToFile(temporary, "half");
        return false;
    };
    // The first callback succeeds, yet its picture must not be put in place, since the sheet that
    // belongs to it fails afterwards.
    EXPECT_FALSE(replaceFiles({{path("a.png"), write("new picture")}, {path("a.json"), fail}}));
    EXPECT_EQ(readFileToString(path("a.png"), kLimit), "old picture");
    EXPECT_EQ(readFileToString(path("a.json"), kLimit), "old sheet");
    EXPECT_THAT(entries(), ::testing::ElementsAre("a.json", "a.png"));

    EXPECT_TRUE(replaceFiles({{path("a.png"), write("new picture")}, {path("a.json"), write("new sheet")}}));
    EXPECT_EQ(readFileToString(path("a.png"), kLimit), "new picture");
    EXPECT_EQ(readFileToString(path("a.json"), kLimit), "new sheet");
    EXPECT_THAT(entries(), ::testing::ElementsAre("a.json", "a.png"));
}

TEST_F(FileUtil, LargeCopyIsComplete)
{
    // 300000 is 73 blocks of 4096 and 992 bytes more, so a copy made in blocks of that size has to
    // deal with a short last one.
    std::vector<unsigned char> big(300000);
    // Adding 31 modulo 256 runs through the 256 byte values before repeating, zero and 0xff
    // included.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 31 + 7);
    ASSERT_TRUE(writeVectorToFile(big, path("big.bin")));
    tvk::test::captureReports();
    ASSERT_TRUE(fileCopy(path("big.bin"), path("copy.bin")));
    tvk::test::takeReports();
    EXPECT_EQ(readFileToVector(path("copy.bin"), kLimit), big);
}

TEST(PathUtil, SplitsNamesFoldersAndExtensions)
{
    struct Case { const char* path; const char* name; const char* folder; };
    // Both slash kinds separate, even mixed in one path. Without a separator the whole text serves
    // as name and as folder; after a trailing one the name is empty.
    const Case cases[] = {
        {"C:\\dir/sub\\file.png", "file.png", "C:\\dir/sub"},
        {"/a/b/c.txt", "c.txt", "/a/b"},
        {"plain", "plain", "plain"},
        {"dir/", "", "dir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFileNameFromPath(c.path), c.name) << c.path;
        EXPECT_EQ(getFolderFromPath(c.path), c.folder) << c.path;
    }
    // The extension begins after the last dot, and a name without a dot has none.
    EXPECT_EQ(getFileExtension("archive.tar.gz"), "gz");
    EXPECT_EQ(removeFileExtension("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(getFileExtension("README"), "");
    EXPECT_EQ(removeFileExtension("README"), "README");
    EXPECT_EQ(getPathSeparator(), "/");
}

} // namespace

TEST_F(FileUtil, AWritePastTheFileSizeLimitFailsAndKeepsTheOldFile)
{
    ASSERT_TRUE(writeStringToFile(path("doc.txt"), "old"));
    // In a child: the limit and the signal's default action must not reach the other tests.
    const auto saveUnderALimit = [this] {
        // The default action of SIGXFSZ ends the process. Exit code 0 can therefore be reached
        // only if the write itself keeps that signal from killing the child.
        std::signal(SIGXFSZ, SIG_DFL);
        // The soft limit of 64 bytes lets the 4096-byte write begin and then fail part way.
        // Reading the 3 old bytes back is not affected by it.
        rlimit limit{64, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = writeStringToFile(path("doc.txt"), std::string(4096, 'n'));
        // The exit code carries the result to the parent. _Exit skips exit handlers and static
        // destructors, which belong to the parent's copy of the program.
        std::_Exit(!written && readFileToString(path("doc.txt"), kLimit) == "old" ? 0 : 1);
    };
    EXPECT_EXIT(saveUnderALimit(),
        ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(entries(), ::testing::ElementsAre("doc.txt"));
}

TEST_F(FileUtil, AReplacedFileKeepsItsPermissions)
{
    // A new temporary gets one default mode from the process, which could match one of these three
    // by chance but not the others.
    for (const auto mode : {fs::perms(0600), fs::perms(0644), fs::perms(0640)}) {
        ASSERT_TRUE(writeStringToFile(path("doc.txt"), "old"));
        fs::permissions(path("doc.txt"), mode);
        ASSERT_TRUE(writeStringToFile(path("doc.txt"), "new"));
        EXPECT_EQ(fs::status(path("doc.txt")).permissions(), mode);
        // This first copy makes sure the target exists; after its mode is set, the second copy has
        // to replace it and keep that mode.
        ASSERT_TRUE(fileCopy(path("doc.txt"), path("copy.txt")));
        fs::permissions(path("copy.txt"), mode);
        ASSERT_TRUE(fileCopy(path("doc.txt"), path("copy.txt")));
        EXPECT_EQ(fs::status(path("copy.txt")).permissions(), mode);
    }
}

TEST_F(FileUtil, StaleTemporariesOfOurNamingAreRemoved)
{
    // Temporaries are named with ".tmp", a process id, "_" and a number. The id decides whether a
    // file is stale: it is kept while that process runs.
    const std::string own = std::to_string(::getpid());
    // The last three do not fit the naming: no digits after ".tmp", no number after "_", and
    // nothing in front of ".tmp".
    const std::vector<std::string> kept = {
        "character.csf",
        "character.csf.tmp" + own + "_4", // a save of this program still running
        "character.csf.tmp1_0",           // a running program's
        "notes.tmpfile",
        "notes.tmp12_x",
        ".tmp2147483647_1",
    };
    for (const std::string& name : kept)
        std::ofstream(path(name)) << "x";
    // Their process ids are far above those the system hands out, so no running process can own
    // these files.
    for (const char* name : {"character.csf.tmp2147483647_0", "archive.data.tmp2147483646_17"})
        std::ofstream(path(name)) << "partial";
    // Fits the naming and has no running owner, but is a folder, so it must stay.
    fs::create_directory(path("folder.tmp2147483647_2"));

    EXPECT_EQ(removeStaleTemporaries(dir.string()), 2);
    std::vector<std::string> expected = kept;
    expected.push_back("folder.tmp2147483647_2");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    // A folder that does not exist counts as nothing removed, not as an error.
    EXPECT_EQ(removeStaleTemporaries(path("missing")), 0);
}
