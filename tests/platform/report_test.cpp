/*
 * Checks the report streams from statement to sink. Each test empties the shared heard list,
 * installs hear() as the sink, writes through report() or reportError(), and puts the previous
 * sink back before it looks at what arrived. The sink is process-wide, so a test that left hear()
 * installed would go on filling the list from later tests.
 */
#include "platform/report.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Guards heard while several threads report at once. The tests read the list without it, which
// holds because their writer threads are joined by then.
std::mutex heardLock;
std::vector<std::pair<tvk::reportChannel, std::string>> heard;

void hear(tvk::reportChannel channel, std::string_view line)
{
    std::lock_guard<std::mutex> hold(heardLock);
    heard.emplace_back(channel, std::string(line));
}

TEST(Report, EachStatementIsOneLineOnItsChannelToTheInstalledSink)
{
    heard.clear();
    const tvk::reportSink previous = tvk::setReportSink(&hear);
    tvk::report() << "meshGrid::readFile() - ERROR! Cannot open "
                  << "a.json"
                  << " (" << 3 << ")";
    // The line is delivered when the statement's temporary dies at the semicolon. Manipulators
    // work as on a standard stream: 1282 is 5 * 256 + 2, so it prints as 502.
    tvk::reportError() << "GL error 0x" << std::hex << 1282;
    EXPECT_EQ(tvk::setReportSink(previous), &hear);

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, tvk::reportChannel::output);
    EXPECT_EQ(heard[0].second, "meshGrid::readFile() - ERROR! Cannot open a.json (3)");
    EXPECT_EQ(heard[1].first, tvk::reportChannel::error);
    EXPECT_EQ(heard[1].second, "GL error 0x502");
}

TEST(Report, LinesFromManyThreadsArriveWhole)
{
    heard.clear();
    const tvk::reportSink previous = tvk::setReportSink(&hear);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                tvk::report() << "thread " << t << " line " << i;
        });
    for (std::thread& thread : threads)
        thread.join();
    tvk::setReportSink(previous);

    ASSERT_EQ(heard.size(), 400u);
    for (const auto& [channel, line] : heard)
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

TEST(Report, ACaptureTakesItsChannelOnlyAndPassesTheOtherOn)
{
    heard.clear();
    const tvk::reportSink previous = tvk::setReportSink(&hear);
    // The capture sits on top of hear(), so ordinary output still reaches the list. Taking the
    // captured text ends the capture, and later errors fall through to hear() again.
    tvk::test::captureErrorReports();
    tvk::report() << "to the sink before";
    tvk::reportError() << "first error";
    tvk::reportError() << "second error";
    EXPECT_EQ(tvk::test::takeErrorReports(), "first error\nsecond error\n");
    tvk::reportError() << "after the capture";
    EXPECT_EQ(tvk::test::takeErrorReports(), "") << "a taken capture collects nothing more";
    tvk::setReportSink(previous);

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].second, "to the sink before");
    EXPECT_EQ(heard[1].second, "after the capture");
}

} // namespace
