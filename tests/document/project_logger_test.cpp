/*
 * Runs the project logger against real log files and captured console output. One logger at a time
 * is registered under a fixed spdlog name: asking again for the same folder returns it, and asking
 * for another folder replaces it. Tests therefore switch between the subfolders a and b when they
 * need a new logger. The registry outlives a test, so teardown empties it.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "document/project_logger.h"
#include "foundation/file_util.h"
#include "model/mesh_bone_util.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

namespace fs = std::filesystem;

namespace {

class ProjectLogger : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("tvk_logger_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
    }
    void TearDown() override
    {
        // Releases the registry's references before the folder goes, so the next test does not
        // find this test's logger under the shared name.
        spdlog::drop_all();
        fs::remove_all(dir);
    }

    std::string folder(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(ProjectLogger, SameFolderKeepsTheLoggerAndAnotherFolderMakesANewOne)
{
    auto first = tvk::engine_state::createProjectLogger(folder("a"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "TarvickLogger");
    EXPECT_EQ(tvk::engine_state::createProjectLogger(folder("a")), first);
    EXPECT_EQ(spdlog::get("TarvickLogger"), first);

    first->info("in a");
    // Pushes buffered lines to the file, which is read back from disk below.
    first->flush();
    auto second = tvk::engine_state::createProjectLogger(folder("b"));
    EXPECT_NE(second, first);
    EXPECT_EQ(spdlog::get("TarvickLogger"), second);
    second->info("in b");
    second->flush();

    EXPECT_THAT(tvk::test::fileBytes(folder("a") + "/tarvick_log.txt"), ::testing::HasSubstr("in a"));
    const std::string b = tvk::test::fileBytes(folder("b") + "/tarvick_log.txt");
    EXPECT_THAT(b, ::testing::HasSubstr("in b"));
    EXPECT_THAT(b, ::testing::Not(::testing::HasSubstr("in a")));
}

TEST_F(ProjectLogger, RotatesAtTwentyMebibytesKeepingOneOlderFile)
{
    auto logger = tvk::engine_state::createProjectLogger(folder("a"));
    // Each record is 1 MiB plus at least a newline, so 20 of them exceed 20971520 bytes and 19
    // fit. The 45 lines then split into 19, 19 and 7.
    const std::string line(1 << 20, 'x');
    // Enough for two rotations: a second older file must not appear.
    for (int i = 0; i < 45; ++i)
        logger->info(line);
    logger->flush();

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder("a")))
        names.push_back(e.path().filename().string());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("tarvick_log.txt", "tarvick_log.1.txt"));
    EXPECT_LE(fs::file_size(folder("a") + "/tarvick_log.1.txt"), 20971520u);
    // Nineteen records of at least 1048577 bytes come to just over 19 MiB, which shows that the
    // older file was filled before it was rotated.
    EXPECT_GT(fs::file_size(folder("a") + "/tarvick_log.1.txt"), 19u << 20);
}

TEST_F(ProjectLogger, AFolderThatCannotHoldTheLogFallsBackToStandardOutput)
{
    // A folder below a plain file can never be created, whoever runs the test.
    std::ofstream(dir / "plain") << "x";
    const std::string bad = (dir / "plain" / "project").string();

    // Capturing starts before the logger is made, because the error is reported during creation.
    tvk::test::captureReports();
    auto logger = tvk::engine_state::createProjectLogger(bad);
    ASSERT_NE(logger, nullptr);
    logger->info("still heard");
    logger->flush();
    const std::string out = tvk::test::takeReports();
    EXPECT_THAT(out, ::testing::HasSubstr("ERROR! Cannot open log file"));
    EXPECT_THAT(out, ::testing::HasSubstr("still heard"));

    // A usable folder afterwards gets its file.
    auto fileLogger = tvk::engine_state::createProjectLogger(folder("a"));
    // The fallback does not stick: a new folder is tried afresh even though a logger is already
    // registered.
    EXPECT_NE(fileLogger, logger);
    EXPECT_TRUE(fs::exists(folder("a") + "/tarvick_log.txt"));
}

TEST_F(ProjectLogger, ALinkInPlaceOfTheLogIsNotFollowed)
{
    std::ofstream(dir / "victim") << "precious";
    for (const char* name : {"tarvick_log.txt", "tarvick_log.1.txt"}) {
        SCOPED_TRACE(name);
        fs::remove_all(folder("a"));
        fs::create_directories(folder("a"));
        fs::create_symlink(dir / "victim", folder("a") + "/" + name);
        // Folder a was the current one when the previous round ended, and asking for it again
        // would return the existing logger without opening anything.
        tvk::engine_state::createProjectLogger(folder("b")); // a different folder each round

        tvk::test::captureReports();
        auto logger = tvk::engine_state::createProjectLogger(folder("a"));
        ASSERT_NE(logger, nullptr);
        logger->info("a line");
        logger->flush();
        // Also holds for the link in the older file's place, which a single short line would not
        // reach by rotation, so that name is checked when the log is opened.
        EXPECT_THAT(tvk::test::takeReports(), ::testing::HasSubstr("ERROR! Cannot open log file"));
        EXPECT_EQ(tvk::test::fileBytes((dir / "victim").string()), "precious");
    }
}

TEST_F(ProjectLogger, NamesFromFilesAreWrittenWithControlCharactersEscaped)
{
    tvk::engine_state::createProjectLogger(folder("a"));
    tvk::test::captureReports();
    // No logger is passed here: creating the project logger was enough to route this call to both
    // the console and the file.
    meshBoneUtil::logInfo("Dropping bone outside the tree: arm\n[forged] line\x1b[2J\\");
    const std::string out = tvk::test::takeReports();
    // The newline becomes \x0a and the escape character \x1b. The backslash is doubled, so a name
    // that contains a literal \x0a still reads differently from an escaped newline.
    const std::string expected = "Dropping bone outside the tree: arm\\x0a[forged] line\\x1b[2J\\\\";
    EXPECT_EQ(out, expected + "\n");
    const std::string log = tvk::test::fileBytes(folder("a") + "/tarvick_log.txt");
    EXPECT_THAT(log, ::testing::HasSubstr(expected + "\n"));
    // An unescaped newline in the name would make this two and let the name pass for a log line of
    // its own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // The pointer is process-wide; clearing it keeps later tests from logging into a folder that
    // is about to be removed.
    meshBoneUtil::setProjectLogger(nullptr);
}

} // namespace
