/*
 * Tests free functions that stand between the program and the operating system: finding resources,
 * making and copying folders, naming the temporary directory and playing sounds. The fixture gives
 * each test a folder of its own, but the resource tests also write beside the test executable,
 * because the search looks there. Messages are checked by starting a capture, making the call and
 * then taking the text, in that order. Sounds play in the background, so those tests poll the
 * count of unfinished files until it falls.
 */
#include "platform/platform_services.h"
#include "support/report_capture.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using tvk::test::captureErrorReports;
using tvk::test::captureReports;
using tvk::test::takeErrorReports;
using tvk::test::takeReports;

namespace {

// A fresh folder per test, removed afterwards.
class PlatformServices : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running side by side apart, and the test name does
        // the same for tests within one program. remove_all() then clears anything an earlier
        // process with the same id left behind.
        folder = fs::temp_directory_path() /
                 ("tvk_platform_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // The temporary stream closes at the end of the statement, so the file is complete when the
    // helper returns.
    static void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string readText(const fs::path& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
};

// Resources are looked up beside the executable, then beside each of its parent folders.
TEST_F(PlatformServices, ResourcesAreFoundBesideTheExecutableOrAbove)
{
    // On Linux /proc/self/exe links to the running program, so its folder is found whatever the
    // working directory is.
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path near = exe / "resources", above = exe.parent_path() / "resources";
    const std::string probe = "tvk_probe_" + std::to_string(::getpid());
    // Test programs run side by side and share these folders, so they are made when missing and
    // never removed: removing one while another test writes into it loses that test's files.
    fs::create_directories(near);
    fs::create_directories(above);
    writeText(above / (probe + ".txt"), "above");
    writeText(above / (probe + "_both.txt"), "above");
    writeText(near / (probe + "_both.txt"), "near");
    writeText(near / probe, "no extension");

    // Three cases: a file that is only above, one in both places where the nearer wins, and an
    // empty extension, for which no dot is added.
    EXPECT_EQ(getResourcePathString(probe, "txt"), (above / (probe + ".txt")).string());
    EXPECT_EQ(getResourcePathString(probe + "_both", "txt"), (near / (probe + "_both.txt")).string());
    EXPECT_EQ(getResourcePathString(probe, ""), (near / probe).string());

    // A name that is missing, one that climbs out through ".." and an absolute path all give an
    // empty string and the same warning. The absolute path is turned down although its file
    // exists.
    for (const std::string& name : {probe + "_missing", "../tests/" + probe, (near / probe).string()}) {
        captureReports();
        EXPECT_EQ(getResourcePathString(name, ""), "");
        EXPECT_EQ(takeReports(),
                  "getResourcePathString() - WARNING! No file found in resource! File is: " + name + "\n");
    }

    for (const fs::path& f : {above / (probe + ".txt"), above / (probe + "_both.txt"),
                              near / (probe + "_both.txt"), near / probe})
        fs::remove(f);
}

// A chosen resource folder is the only place looked in, until it is cleared again.
TEST_F(PlatformServices, ChosenResourceFolderReplacesTheSearch)
{
    const fs::path near = fs::read_symlink("/proc/self/exe").parent_path() / "resources";
    const std::string probe = "tvk_chosen_" + std::to_string(::getpid());
    fs::create_directories(near);
    writeText(near / (probe + "_beside.txt"), "beside");
    writeText(folder / (probe + ".txt"), "chosen");

    setResourceFolder(folder.string());
    EXPECT_EQ(getResourcePathString(probe, "txt"), at(probe + ".txt"));
    captureReports();
    // The file does exist beside the executable, so an empty result shows that the usual search is
    // off.
    EXPECT_EQ(getResourcePathString(probe + "_beside", "txt"), "");
    EXPECT_NE(takeReports().find("No file found in resource"), std::string::npos);
    // This path leaves the chosen folder and comes straight back to the probe file, so a bare
    // existence check would find it. The ".." alone has to be enough to refuse it.
    EXPECT_EQ(getResourcePathString("../" + folder.filename().string() + "/" + probe, "txt"), "");

    // An empty string clears the choice. The setting outlives the test, so leaving it in place
    // would point later lookups at a folder that TearDown() removes.
    setResourceFolder("");
    EXPECT_EQ(getResourcePathString(probe + "_beside", "txt"), (near / (probe + "_beside.txt")).string());

    fs::remove(near / (probe + "_beside.txt"));
}

TEST_F(PlatformServices, CreateDirectorMakesParentsAndReportsOnlySuccess)
{
    const std::string nested = at("a/b/c");
    captureReports();
    createDirector(nested);
    EXPECT_EQ(takeReports(), "createDirector() - Created: " + nested + "\n");
    EXPECT_TRUE(fs::is_directory(nested));

    // Calling again on an existing folder counts as success: it reports "Created" once more and
    // leaves the contents alone.
    writeText(fs::path(nested) / "kept.txt", "x");
    captureReports();
    createDirector(nested);
    EXPECT_EQ(takeReports(), "createDirector() - Created: " + nested + "\n");
    EXPECT_EQ(readText(fs::path(nested) / "kept.txt"), "x");

    // A file in the way: the folder cannot exist, so no "Created".
    writeText(folder / "file", "x");
    // The obstacle is tried in both positions, as the last part of the path and as a parent of it.
    for (const std::string& path : {at("file"), at("file/sub")}) {
        captureReports();
        captureErrorReports();
        createDirector(path);
        EXPECT_EQ(takeReports(), "");
        EXPECT_EQ(takeErrorReports(), "Error: Create folder failed " + path + "\n");
    }
    EXPECT_EQ(readText(folder / "file"), "x");
}

TEST_F(PlatformServices, CopyFileCopiesFilesAndFoldersButNeverOverwrites)
{
    writeText(folder / "src.txt", "source");
    platformCopyFile(at("src.txt"), at("dst.txt"));
    EXPECT_EQ(readText(folder / "dst.txt"), "source");

    fs::create_directories(folder / "tree/sub");
    writeText(folder / "tree/sub/leaf.txt", "leaf");
    platformCopyFile(at("tree"), at("copy"));
    EXPECT_EQ(readText(folder / "copy/sub/leaf.txt"), "leaf");

    writeText(folder / "other.txt", "other");
    platformCopyFile(at("other.txt"), at("dst.txt"));
    EXPECT_EQ(readText(folder / "dst.txt"), "source");
    fs::create_directories(folder / "tree2");
    writeText(folder / "tree2/extra.txt", "extra");
    // An existing destination folder is not merged into, so extra.txt must not turn up there.
    platformCopyFile(at("tree2"), at("copy"));
    EXPECT_FALSE(fs::exists(folder / "copy/extra.txt"));

    platformCopyFile(at("missing"), at("nothing"));
    EXPECT_FALSE(fs::exists(folder / "nothing"));
}

TEST(PlatformTempDirectory, ComesFromTheEnvironmentWithATrailingSlash)
{
    // setenv() may invalidate the pointer from getenv(), so the value is copied before the first
    // change. Later on, old only tells whether the variable was set at all.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp/x", 1);
    EXPECT_EQ(getTempDirectory(), "/var/tmp/x/");
    setenv("TMPDIR", "/var/tmp/y/", 1);
    EXPECT_EQ(getTempDirectory(), "/var/tmp/y/");
    unsetenv("TMPDIR");
    EXPECT_EQ(getTempDirectory(), "/tmp/");
    // If the variable was unset to begin with, unsetenv() above has already restored that state.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
}

// A short tone as a 16-bit WAV file.
void writeTone(const std::string& path, int channels, double seconds)
{
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // One entry per channel per frame: 0.2 s at 22050 Hz is 4410 frames, which with four channels
    // makes 17640 samples.
    std::vector<short> samples(size_t(seconds * info.samplerate) * size_t(channels));
    // The integer division gives all channels of a frame the same value: with four channels,
    // samples 0 to 3 all belong to frame 0.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(8000 * std::sin(double(i / size_t(channels)) * 0.06));
    sf_write_short(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
}

TEST_F(PlatformServices, PlaySoundFileReturnsAtOnceAndIsSilentOnBadFiles)
{
    writeTone(at("mono.wav"), 1, 0.6);
    writeTone(at("quad.wav"), 4, 0.2);
    writeText(folder / "bad.wav", "not a sound");
    captureReports();
    for (const char* name : {"mono.wav", "quad.wav", "bad.wav", "missing.wav"})
        playSoundFile(at(name));
    EXPECT_EQ(takeReports(), "");
    // The unreadable two are dropped; the player reads the others while they play, and the
    // folder going from under them does not disturb them.
    ASSERT_TRUE(tvk::test::waitUntil([] { return unfinishedSoundFiles() <= 2; }));
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(tvk::test::waitUntil([] { return unfinishedSoundFiles() == 0; }))
        << unfinishedSoundFiles() << " sounds never finished";
}

// A 16-bit PCM WAV header claiming the rate and channels given over a few frames of silence.
void writeClaimingHeader(const std::string& path, std::uint32_t rate, std::uint16_t channels)
{
    std::string bytes;
    // Appends the lowest size bytes of value, least significant first, as WAV requires: put(16, 4)
    // adds 16, 0, 0, 0.
    const auto put = [&bytes](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(char((value >> (8 * i)) & 0xff));
    };
    // 64 frames of two-byte samples, so eight channels give 1024 bytes. The file stays small
    // however large the rate in its header.
    const std::uint32_t data = 64u * channels * 2u;
    bytes += "RIFF";
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8
    // for the data chunk's header, then the data.
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    // At the rate used below, eight channels give 34359738352, of which put() keeps the low four
    // bytes, 4294967280.
    put(std::uint64_t(rate) * channels * 2, 4); // wraps, as a crafted file may
    put(channels * 2u, 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    bytes.append(data, '\0');
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(PlatformServices, ASoundWhoseHeaderClaimsAHugeRateIsPlayedInBuffersOfBoundedSize)
{
    // A quarter second at the claimed rate would be gigabytes, or a terabyte with 1,024 channels.
    writeClaimingHeader(at("eight.wav"), 2147483647u, 8);
    writeClaimingHeader(at("many.wav"), 2147483647u, 1024);
    for (const char* name : {"eight.wav", "many.wav"})
        playSoundFile(at(name));
    EXPECT_TRUE(tvk::test::waitUntil([] { return unfinishedSoundFiles() == 0; }))
        << unfinishedSoundFiles() << " sounds never finished";
}

TEST_F(PlatformServices, PlaySoundFileWithoutAnAudioDeviceDoesNothing)
{
    writeTone(at("tone.wav"), 2, 0.3);
    // This style starts the test program afresh for the child instead of only forking, so the
    // child inherits no player thread from earlier tests. It runs the test from the start, writing
    // its own tone.wav in a folder named after its own process id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The driver setting is made inside the child, which leaves the parent's environment as it
    // was. Exit code 0 means that the count reached zero; a timeout gives 1 and fails the test.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no_such_driver", 1);
            playSoundFile(at("tone.wav"));
            playSoundFile(at("tone.wav"));
            // Both dropped once the player has found no device.
            std::exit(tvk::test::waitUntil([] { return unfinishedSoundFiles() == 0; }) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
