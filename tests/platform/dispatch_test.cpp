#include "platform/dispatch.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace dispatch = tvk::dispatch;

namespace {

// Waits on the test (main) thread until pred holds, draining the main queue meanwhile.
template <class Pred> bool pumpUntil(Pred pred, std::chrono::milliseconds limit = 10s)
{
    return tvk::test::waitUntil(
        [&] {
            dispatch::drainMainQueue();
            return pred();
        },
        limit);
}

// Holds each iteration of a parallel loop until `threads` threads, the caller's among them,
// have taken part (or a deadline passes), so that the loop's threads are seen side by side
// however busy the machine.
class ThreadsMet {
public:
    explicit ThreadsMet(std::size_t threads) : wanted(threads) {}
    void arrive()
    {
        std::unique_lock lock(m);
        seen.insert(std::this_thread::get_id());
        const auto together = [&] { return seen.size() >= wanted && seen.count(caller); };
        if (together()) met.notify_all();
        met.wait_for(lock, 10s, together);
    }
    std::set<std::thread::id> threads()
    {
        std::lock_guard lock(m);
        return seen;
    }

private:
    std::size_t wanted;
    std::thread::id caller = std::this_thread::get_id();
    std::mutex m;
    std::condition_variable met;
    std::set<std::thread::id> seen;
};

} // namespace

TEST(DispatchApply, RunsEveryIndexOnceAcrossThreads)
{
    constexpr std::size_t n = 5000;
    std::vector<std::atomic<int>> hits(n);
    ThreadsMet meeting(2);
    dispatch::apply(n, [&](std::size_t i) {
        hits[i].fetch_add(1);
        meeting.arrive();
    });
    const std::set<std::thread::id> threads = meeting.threads();
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
    EXPECT_GT(threads.size(), 1u);
    EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "the caller takes part";
}

TEST(DispatchApply, ThreadLimitBoundsTheThreadsTakingPart)
{
    for (std::size_t limit : {std::size_t(1), std::size_t(2)}) {
        // Each iteration waits for the limit's worth of threads: one more would join meanwhile.
        ThreadsMet meeting(limit);
        dispatch::setParallelLoopThreads(limit);
        dispatch::apply(400, [&](std::size_t) { meeting.arrive(); });
        dispatch::setParallelLoopThreads(0);
        const std::set<std::thread::id> threads = meeting.threads();
        EXPECT_EQ(threads.size(), limit);
        EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "the caller takes part";
    }
}

TEST(DispatchApply, EmptyAndSingleLoops)
{
    int calls = 0;
    dispatch::apply(0, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
    dispatch::apply(1, [&](std::size_t i) { calls += int(i) + 1; });
    EXPECT_EQ(calls, 1);
}

// Every worker runs a task that itself calls the parallel loop (as the cache bake does):
// none can count on a free worker, so each caller must finish its own loop.
TEST(DispatchApply, NestedInEveryWorkerCompletes)
{
    auto& pool = dispatch::globalQueue();
    const std::size_t tasks = pool.workerCount() * 2;
    std::atomic<std::size_t> finished{0};
    std::atomic<long> total{0};
    for (std::size_t t = 0; t < tasks; ++t)
        pool.async([&] {
            dispatch::apply(200, [&](std::size_t i) { total += long(i); });
            ++finished;
        });
    ASSERT_TRUE(pumpUntil([&] { return finished == tasks; }));
    EXPECT_EQ(total.load(), long(tasks) * (199 * 200 / 2));
}

// A loop started from an iteration of another runs while the outer one waits on it.
TEST(DispatchApply, NestedInAnIterationCompletes)
{
    std::vector<std::atomic<long>> totals(8);
    dispatch::apply(totals.size(), [&](std::size_t outer) {
        dispatch::apply(100, [&](std::size_t i) { totals[outer] += long(i); });
    });
    for (const auto& total : totals)
        EXPECT_EQ(total.load(), 99 * 100 / 2);
}

// Each thread starts on a run of the iterations of its own; one held up on its first keeps
// the loop waiting only for that one: the other thread takes over the rest of its run.
TEST(DispatchApply, AHeldUpThreadsRunIsTakenOver)
{
    constexpr std::size_t n = 100;
    std::atomic<std::size_t> done{0};
    std::atomic<bool> tookOver{false};
    dispatch::setParallelLoopThreads(2);
    dispatch::apply(n, [&](std::size_t i) {
        // Half the iterations are the other thread's; more than that done means it ran some
        // of the caller's.
        if (i == 0) tookOver = tvk::test::waitUntil([&] { return done.load() >= n / 2 + 10; }, 10s);
        ++done;
    });
    dispatch::setParallelLoopThreads(0);
    EXPECT_EQ(done.load(), n);
    EXPECT_TRUE(tookOver.load());
}

TEST(DispatchApply, RethrowsAfterAllIterationsFinished)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(dispatch::apply(64,
                                 [&](std::size_t i) {
                                     ++ran;
                                     if (i == 7) throw std::runtime_error("bad iteration");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
}

TEST(DispatchSerialQueue, RunsInOrderOneAtATime)
{
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    {
        dispatch::SerialQueue q("test.serial");
        EXPECT_EQ(q.label(), "test.serial");
        for (int i = 0; i < 100; ++i)
            q.async([&, i] {
                if (inside.fetch_add(1) != 0) overlapped = true;
                order.push_back(i);
                inside.fetch_sub(1);
            });
        std::size_t seen = 0;
        q.sync([&] { seen = order.size(); });
        EXPECT_EQ(seen, 100u) << "sync runs after everything queued before it";
        for (int i = 100; i < 150; ++i)
            q.async([&, i] { order.push_back(i); });
    } // the destructor runs what was queued
    ASSERT_EQ(order.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(DispatchSerialQueue, SyncErrors)
{
    dispatch::SerialQueue q("test.sync");
    EXPECT_THROW(q.sync([] { throw std::runtime_error("task failed"); }), std::runtime_error);
    bool nestedRefused = false;
    q.sync([&] {
        try {
            q.sync([] {});
        } catch (const std::logic_error&) {
            nestedRefused = true;
        }
    });
    EXPECT_TRUE(nestedRefused);
}

TEST(DispatchMainQueue, TasksRunOnlyWhenDrainedInOrder)
{
    dispatch::drainMainQueue();
    EXPECT_TRUE(dispatch::isMainThread());
    std::vector<int> order;
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        EXPECT_FALSE(dispatch::isMainThread());
        for (int i = 0; i < 3; ++i)
            dispatch::mainAsync([&, i] {
                EXPECT_TRUE(dispatch::isMainThread());
                order.push_back(i);
            });
        posted = true;
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    // A task queued while draining waits for the next drain.
    dispatch::mainAsync([&] { dispatch::mainAsync([&] { order.push_back(99); }); });
    EXPECT_EQ(dispatch::drainMainQueue(), 4u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dispatch::drainMainQueue(), 1u);
    EXPECT_EQ(order.back(), 99);
}

TEST(DispatchMainQueue, DelayedTasksAndWakeup)
{
    dispatch::drainMainQueue();
    std::vector<std::chrono::milliseconds> wakeups;
    dispatch::setMainQueueWakeup([&](std::chrono::milliseconds d) { wakeups.push_back(d); });
    std::vector<int> order;
    dispatch::mainAsyncAfter(300ms, [&] { order.push_back(2); });
    dispatch::mainAsync([&] { order.push_back(1); });
    dispatch::setMainQueueWakeup(nullptr);
    EXPECT_EQ(wakeups, (std::vector<std::chrono::milliseconds>{300ms, 0ms}));
    EXPECT_EQ(dispatch::drainMainQueue(), 1u);
    EXPECT_EQ(order, std::vector<int>{1});
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order.back(), 2);
}

TEST(DispatchMainQueue, SyncHandsBackAndRethrows)
{
    int inline_ = 0;
    dispatch::mainSync([&] { ++inline_; });
    EXPECT_EQ(inline_, 1) << "on the main thread it runs at once";

    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> threw{false};
    std::atomic<bool> done{false};
    dispatch::globalQueue().async([&] {
        dispatch::mainSync([&] { ranOnMain = dispatch::isMainThread(); });
        try {
            dispatch::mainSync([] { throw std::runtime_error("main task failed"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(threw);
}
