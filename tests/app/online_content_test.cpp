// The online service's loader and the version check, fed from local files and a local server
// that never answers, through the same calls the start screen uses.

#include "app/start/online_content.h"
#include "app/start/version_check.h"
#include "foundation/image_file.h"
#include "platform/user_defaults.h"
#include "platform/version.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the loader, the picture decoder and the version check against real files in a scratch
// folder and settings kept in memory. A test writes its documents into the folder, names them
// through file addresses or the service address setting, and checks the result or error text that
// comes back. Fetches have to run on another thread, and answers due on the main thread arrive
// only while the test processes events.
class OnlineContent : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("tvk_online_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The code under test reads its service address from the standard defaults, so a test sets
        // it simply by writing to this member.
        tvk::setStandardUserDefaults(&settings);
    }
    void TearDown() override
    {
        // The member dies with the fixture, so the global pointer to it is cleared first.
        tvk::setStandardUserDefaults(nullptr);
        fs::remove_all(folder);
    }
    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // path is returned. An existing file of that name is replaced.
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    }
    std::string url(const std::string& name) const { return "file://" + (folder / name).string(); }
    // As the start screen's download thread does it.
    static onlineContent::fetchResult fetchOnWorker(const std::string& address,
                                                    std::chrono::milliseconds timeout, std::size_t maxBytes)
    {
        // Blocks the caller until the worker is done, which keeps the captured references valid.
        // It suits file addresses only: a local server in this thread would get no events
        // meanwhile.
        return std::async(std::launch::async,
                          [&] { return onlineContent::fetchDocument(address, timeout, maxBytes); })
            .get();
    }
    static std::string readBack(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A PNG of the size given, one colour.
    std::string png(int width, int height)
    {
        // Four bytes a pixel; the cast comes first so that the product is computed in size_t and
        // not in int.
        std::vector<unsigned char> pixels(size_t(width) * height * 4, 200);
        const std::string path = (folder / "picture.png").string();
        EXPECT_TRUE(saveAppleImage(path, pixels.data(), width, height, false));
        return readBack(path);
    }

    fs::path folder;
    tvk::memoryUserDefaults settings;
};

TEST_F(OnlineContent, NothingIsAskedOfAServiceWithoutAnAddress)
{
    EXPECT_EQ(onlineContent::getServiceAddress(), "");
    EXPECT_EQ(onlineContent::serviceUrl("start/a.png"), "");
    // Empty until the callback runs, which tells "not answered" from "answered false".
    std::optional<bool> answer;
    checkOnlineVersion([&](bool differs) { answer = differs; });
    ASSERT_TRUE(answer.has_value()) << "answered at once";
    EXPECT_FALSE(*answer);

    settings.setString(onlineContent::kServiceAddressKey, "https://service.example/app");
    EXPECT_EQ(onlineContent::serviceUrl("start/a.png"), "https://service.example/app/start/a.png");
}

TEST_F(OnlineContent, FetchesWaitOnlyOffTheMainThreadForABoundedTimeAndSize)
{
    write("doc.json", std::string(100, 'x'));
    // The main thread is never made to wait.
    const onlineContent::fetchResult onMain = onlineContent::fetchDocument(url("doc.json"), 1000ms, 1000);
    EXPECT_FALSE(onMain.ok);
    EXPECT_NE(onMain.error.find("main thread"), std::string::npos);

    const onlineContent::fetchResult whole = fetchOnWorker(url("doc.json"), 1000ms, 1000);
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.data, std::string(100, 'x'));
    // The file holds 100 bytes, twice the limit of 50, so the fetch fails as a whole and does not
    // return a shortened document.
    const onlineContent::fetchResult capped = fetchOnWorker(url("doc.json"), 1000ms, 50);
    EXPECT_FALSE(capped.ok);
    EXPECT_NE(capped.error.find("larger than 50"), std::string::npos) << capped.error;
    EXPECT_FALSE(fetchOnWorker(url("missing.json"), 1000ms, 1000).ok);
    EXPECT_FALSE(fetchOnWorker("not an address", 1000ms, 1000).ok);

    // A server that takes the connection and never answers: given up after the timeout.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Started directly and not through fetchOnWorker, whose wait would stop the event loop the
    // server depends on.
    auto pending = std::async(std::launch::async, [&] {
        return onlineContent::fetchDocument(
            "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/x.png", 300ms, 1000);
    });
    // The server's side of the connection needs the main thread's events.
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return pending.wait_for(0ms) == std::future_status::ready; }));
    const onlineContent::fetchResult silence = pending.get();
    EXPECT_FALSE(silence.ok);
    EXPECT_NE(silence.error.find("no answer within 300 ms"), std::string::npos) << silence.error;
}

TEST_F(OnlineContent, DownloadedPicturesAreCheckedBeforeTheyAreDecodedAndLeaveNoFileBehind)
{
    const std::string good = png(32, 18);
    // A PNG's width is four big-endian bytes at offset 16, after the 8-byte signature and the
    // chunk's length and type: 00 00 13 88 is 19 * 256 + 136 = 5000. The header's checksum is left
    // as it was, so the expected "too large" has to come from a check made before a full decode.
    std::string wideHeader = png(2, 2);
    // The header's width field says 5000.
    wideHeader[16] = 0, wideHeader[17] = 0, wideHeader[18] = 0x13, wideHeader[19] = char(0x88);
    // Each bad input stops at a different stage: the half picture keeps its signature and size and
    // fails only in decoding.
    const struct {
        const char* what;
        std::string bytes;
        bool decoded;
        const char* reason;
    } cases[] = {
        {"a picture", good, true, ""},
        {"text", "<html>not found</html>", false, "not a PNG or JPEG"},
        {"nothing", "", false, "not a PNG or JPEG"},
        {"a cut-off picture", good.substr(0, good.size() / 2), false, "cannot be decoded"},
        {"a header claiming 5000 pixels across", wideHeader, false, "too large"},
    };
    // Looks through the shared temporary directory for the prefix handed to the decoder, so an
    // entry with that prefix from elsewhere would count too.
    const auto leftovers = [] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            count += entry.path().filename().string().rfind("tvk_probe_", 0) == 0;
        return count;
    };
    for (const auto& c : cases) {
        onlineContent::decodedImage image;
        std::string error;
        EXPECT_EQ(onlineContent::decodeDownloadedImage(c.bytes, "tvk_probe_", image, error), c.decoded)
            << c.what;
        if (c.decoded) {
            EXPECT_EQ(image.width, 32);
            EXPECT_EQ(image.height, 18);
            EXPECT_EQ(image.pixels.size(), 32u * 18u * 4u);
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
            EXPECT_TRUE(image.pixels.empty()) << c.what;
        }
        // Checked after failures as well as successes, since a rejected picture must not leave its
        // file either.
        EXPECT_EQ(leftovers(), 0) << c.what;
    }
}

TEST_F(OnlineContent, ThePublishedVersionCountsAsNewWhenItDiffersByteForByte)
{
    // Versions are compared as text, so "1.2.0" differs from "1.2". A missing version, one that is
    // a number, a top-level array or unreadable text all count as no difference.
    const struct {
        const char* document;
        const char* app;
        bool differs;
    } cases[] = {
        {R"({"version":"1.2.0"})", "1.2", true},
        {R"({"version":"1.2"})", "1.2", false},
        {R"({"version":"1.3","notes":"x"})", "1.2", true},
        {R"({"name":"1.3"})", "1.2", false},
        {R"({"version":13})", "1.2", false},
        {R"(["1.3"])", "1.2", false},
        {"not json", "1.2", false},
        {"", "1.2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareOnlineVersion(c.document, c.app), c.differs) << c.document;
    // A document nested far deeper than any version document is refused, not followed down.
    const std::string nested = std::string(1 << 20, '[') + std::string(1 << 20, ']');
    // Over a million brackets each way: a parser recursing once per level could exhaust the stack
    // here.
    EXPECT_FALSE(compareOnlineVersion(nested, "1.2"));

    // Through the service, from a local folder, answered on the main thread.
    settings.setString(onlineContent::kServiceAddressKey, "file://" + folder.string());
    // Built from the running version, so the test holds whatever that version is.
    write("mac_version.json", std::string(R"({"version":")") + tvk::versionString() + "-next\"}");
    std::optional<bool> answer;
    checkOnlineVersion([&](bool differs) { answer = differs; });
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    write("mac_version.json", std::string(R"({"version":")") + tvk::versionString() + "\"}");
    // Without this the wait below would end at once on the earlier answer.
    answer.reset();
    checkOnlineVersion([&](bool differs) { answer = differs; });
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

} // namespace
