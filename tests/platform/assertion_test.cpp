/*
 * Checks the assertion macros from both sides. With a recording handler installed, a failed check
 * becomes an entry in a shared vector that the test reads back; with the default handler it ends
 * the process, so that case runs as a death test. The recording tests clear the vector first and
 * put the previous handler back before their final checks.
 */
#include "platform/assertion.h"
#include "support/assertion_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct failure {
    std::string condition, message, file;
    int line = 0;
};
std::vector<failure> failures;

void record(const char* condition, const char* message, const char* file, int line)
{
    failures.push_back({condition, message, file, line});
}

TEST(Assertion, FailuresReachTheInstalledHandlerWithWhatAndWhere)
{
    TVK_SKIP_WITHOUT_ASSERTIONS();
    failures.clear();
    const tvk::assertionHandler previous = tvk::setAssertionHandler(&record);
    const int two = 2;
    TVK_ASSERT(two + 1 == 3, "holds");
    // The failing macro has to stay directly below: __LINE__ + 1 names its line, and anything put
    // between the two would break the last check.
    const int line = __LINE__ + 1;
    TVK_ASSERT(two + 2 == 5, "arithmetic");
    EXPECT_EQ(tvk::setAssertionHandler(previous), &record);

    ASSERT_EQ(failures.size(), 1u) << "a holding assertion calls nothing";
    EXPECT_EQ(failures[0].condition, "two + 2 == 5");
    EXPECT_EQ(failures[0].message, "arithmetic");
    EXPECT_NE(failures[0].file.find("assertion_test.cpp"), std::string::npos);
    EXPECT_EQ(failures[0].line, line);
}

TEST(Assertion, TheMainThreadCheckFailsOnAnyOtherThread)
{
    TVK_SKIP_WITHOUT_ASSERTIONS();
    failures.clear();
    const tvk::assertionHandler previous = tvk::setAssertionHandler(&record);
    TVK_ASSERT_MAIN_THREAD();
    EXPECT_TRUE(failures.empty());
    // join() comes before failures is read, because the vector has no lock.
    std::thread([] { TVK_ASSERT_MAIN_THREAD(); }).join();
    tvk::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, "main thread only");
}

TEST(AssertionDeathTest, TheDefaultHandlerSaysWhatFailedAndAborts)
{
    TVK_SKIP_WITHOUT_ASSERTIONS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // null puts the default back.
    tvk::setAssertionHandler(nullptr);
    EXPECT_DEATH(TVK_ASSERT(1 > 2, "order"), "assertion_test.cpp:[0-9]+: assertion failed: 1 > 2 \\(order\\)");
}

} // namespace
