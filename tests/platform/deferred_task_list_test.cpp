/*
 * Exercises a list of callables that are appended now and run later as a batch, with runAll()
 * returning how many it ran. The tests settle what counts as run, which batch a task belongs to,
 * and whether appends from several threads survive.
 */
#include "platform/deferred_task_list.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DeferredTaskList, RunsEachTaskOnceInOrderAndSkipsEmptyOnes)
{
    tvk::deferredTaskList tasks;
    std::vector<std::string> ran;
    tasks.append([&] { ran.push_back("a"); });
    tasks.append(nullptr);
    tasks.append([&] { ran.push_back("b"); });
    EXPECT_EQ(tasks.runAll(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(tasks.runAll(), 0u);
    EXPECT_EQ(ran.size(), 2u);
}

TEST(DeferredTaskList, ATaskAppendedWhileRunningWaitsForTheNextRun)
{
    tvk::deferredTaskList tasks;
    int later = 0;
    tasks.append([&] { tasks.append([&] { ++later; }); });
    EXPECT_EQ(tasks.runAll(), 1u);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(tasks.runAll(), 1u);
    EXPECT_EQ(later, 1);
}

TEST(DeferredTaskList, TasksAppendedFromOtherThreadsAreAllKept)
{
    tvk::deferredTaskList tasks;
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                tasks.append([&] { ++ran; });
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads x 500 appends = 2000, so a lost append shows as a smaller count. The joins come
    // first, so that nothing is still appending.
    EXPECT_EQ(tasks.runAll(), 2000u);
    EXPECT_EQ(ran, 2000);
}

} // namespace
