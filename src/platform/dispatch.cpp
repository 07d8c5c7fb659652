#include "platform/dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tvk::dispatch {

namespace {

// Static initialisation runs on the thread that enters main().
const std::thread::id mainThreadId = std::this_thread::get_id();

thread_local const GlobalQueue* currentPool = nullptr;
thread_local const void* currentSerial = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------
// Global queue

struct GlobalQueue::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    std::vector<std::thread> workers;

    void run(const GlobalQueue* owner)
    {
        currentPool = owner;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (stopping) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

GlobalQueue::GlobalQueue(std::size_t workers) : impl(std::make_unique<Impl>())
{
    impl->workers.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
        impl->workers.emplace_back([this] { impl->run(this); });
}

GlobalQueue::~GlobalQueue()
{
    // At exit, tasks not yet started are dropped; running ones finish.
    {
        std::lock_guard lock(impl->mutex);
        impl->stopping = true;
    }
    impl->wake.notify_all();
    for (auto& t : impl->workers)
        t.join();
}

void GlobalQueue::async(Task task)
{
    {
        std::lock_guard lock(impl->mutex);
        impl->tasks.push_back(std::move(task));
    }
    impl->wake.notify_one();
}

std::size_t GlobalQueue::workerCount() const
{
    return impl->workers.size();
}

bool GlobalQueue::onWorker() const
{
    return currentPool == this;
}

GlobalQueue& globalQueue()
{
    static GlobalQueue queue(std::max(2u, std::thread::hardware_concurrency()));
    return queue;
}

// ---------------------------------------------------------------------------------------------
// Parallel loop

namespace {

// The loop's threads wait this long for the next loop, and the caller for the last iterations,
// before they sleep: loops in quick succession (a game stepping its characters frame after
// frame) are not paid for in wake-ups.
constexpr auto kLoopSpin = std::chrono::microseconds(20);
// Spins of the pause instruction before a waiting thread starts yielding its core, which
// matters when there are more threads than cores.
constexpr unsigned kPauseSpins = 64;

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `word` no longer holds `value` and returns what it holds then: spinning a
// moment, then yielding the core until kLoopSpin has passed, then sleeping on the word.
std::uint32_t awaitChange(const std::atomic<std::uint32_t>& word, std::uint32_t value)
{
    std::chrono::steady_clock::time_point sleepAt;
    for (unsigned spin = 0;; ++spin) {
        const std::uint32_t now = word.load(std::memory_order_acquire);
        if (now != value) return now;
        if (spin < kPauseSpins) {
            cpuRelax();
        } else if (spin == kPauseSpins) {
            sleepAt = std::chrono::steady_clock::now() + kLoopSpin;
        } else if (std::chrono::steady_clock::now() < sleepAt) {
            std::this_thread::yield();
        } else {
            word.wait(value, std::memory_order_acquire);
        }
    }
}

// Runs every iteration, then rethrows the first exception one threw.
void runInTurn(std::size_t count, const std::function<void(std::size_t)>& body)
{
    std::exception_ptr error;
    for (std::size_t i = 0; i < count; ++i) {
        try {
            body(i);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

// One thread's share of a loop: a contiguous run of iterations, claimed one at a time by its
// owner and, once theirs are done, by the others (a thread the machine holds up then holds up
// one iteration only). The claim word holds the loop's number above the next iteration, so a
// thread still at an earlier loop never claims from a later one.
struct alignas(64) LoopRun {
    std::atomic<std::uint64_t> claim{0};
    std::atomic<std::uint32_t> end{0};
    // For a helper's run: the number of the last loop it was called to, which it waits on.
    std::atomic<std::uint32_t> call{0};
};

std::uint64_t claimWord(std::uint32_t loop, std::uint32_t next)
{
    return (std::uint64_t(loop) << 32) | next;
}

// Threads of their own for the parallel loop, apart from the global queue's: each thread
// taking part gets a contiguous run of the iterations, the same run from one loop to the next
// while the loop's size and threads stay (so a crowd's characters stay in the cache of the
// core that stepped them last), with no task queued per iteration. Threads that finish early
// take from the others' runs, so one thread held up by the machine holds up little.
class LoopTeam {
public:
    explicit LoopTeam(std::uint32_t helperCount) : runs(helperCount + 1)
    {
        helpers.reserve(helperCount);
        for (std::uint32_t h = 0; h < helperCount; ++h)
            helpers.emplace_back([this, h] { helperMain(h + 1); });
    }

    ~LoopTeam()
    {
        stopping = true;
        for (std::size_t h = 1; h < runs.size(); ++h) {
            runs[h].call.fetch_add(1);
            runs[h].call.notify_one();
        }
        for (auto& t : helpers)
            t.join();
    }

    std::size_t helperCount() const { return helpers.size(); }

    // Runs the loop on the calling thread and threads - 1 helpers. False, having run nothing,
    // when the team is running another loop (a nested or concurrent call).
    bool tryRun(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& body)
    {
        if (count > UINT32_MAX || busy.test_and_set(std::memory_order_acquire)) return false;
        const std::uint32_t loop = ++loopNumber;
        const std::uint32_t n = std::uint32_t(count);
        const std::uint32_t parts = std::uint32_t(std::min(threads, runs.size()));
        currentBody.store(&body, std::memory_order_relaxed);
        error = nullptr;
        remaining.store(n, std::memory_order_relaxed);
        takingPart.store(parts, std::memory_order_relaxed);
        for (std::uint32_t p = 0; p < parts; ++p) {
            const std::uint32_t begin = std::uint32_t(std::uint64_t(n) * p / parts);
            const std::uint32_t end = std::uint32_t(std::uint64_t(n) * (p + 1) / parts);
            // The new number first: a thread still at the last loop that sees the new end can
            // no longer claim with the old number.
            runs[p].claim.store(claimWord(loop, begin), std::memory_order_relaxed);
            runs[p].end.store(end, std::memory_order_release);
        }
        // Only the helpers taking part are called, so the others sleep on.
        for (std::uint32_t p = 1; p < parts; ++p) {
            runs[p].call.store(loop, std::memory_order_release);
            runs[p].call.notify_one();
        }

        finish(work(loop, 0, parts));
        for (std::uint32_t left = remaining.load(std::memory_order_acquire); left != 0;)
            left = awaitChange(remaining, left);
        std::exception_ptr thrown = std::move(error);
        busy.clear(std::memory_order_release);
        if (thrown) std::rethrow_exception(thrown);
        return true;
    }

private:
    void helperMain(std::uint32_t run)
    {
        std::uint32_t seen = 0;
        for (;;) {
            seen = awaitChange(runs[run].call, seen);
            if (stopping) return;
            finish(work(seen, run, takingPart.load(std::memory_order_relaxed)));
        }
    }

    // Runs iterations of the loop from the given run on, then from the others; returns how
    // many it ran. A claim that fails on the loop's number means the loop is over.
    std::uint32_t work(std::uint32_t loop, std::uint32_t first, std::uint32_t parts)
    {
        std::uint32_t ran = 0;
        for (std::uint32_t k = 0; k < parts; ++k) {
            LoopRun& run = runs[(first + k) % parts];
            std::uint64_t claim = run.claim.load(std::memory_order_acquire);
            for (;;) {
                if (std::uint32_t(claim >> 32) != loop) return ran;
                const std::uint32_t begin = std::uint32_t(claim);
                const std::uint32_t end = run.end.load(std::memory_order_acquire);
                if (begin >= end) break;
                if (!run.claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
                    continue;
                // The loop cannot end, nor its body go, before what was claimed has run.
                try {
                    (*currentBody.load(std::memory_order_relaxed))(begin);
                } catch (...) {
                    std::lock_guard lock(errorMutex);
                    if (!error) error = std::current_exception();
                }
                ++ran;
                claim = run.claim.load(std::memory_order_acquire);
            }
        }
        return ran;
    }

    void finish(std::uint32_t ran)
    {
        if (ran != 0 && remaining.fetch_sub(ran, std::memory_order_acq_rel) == ran) remaining.notify_one();
    }

    std::vector<LoopRun> runs;
    std::vector<std::thread> helpers;
    std::atomic_flag busy;
    std::atomic<bool> stopping{false};
    // Counts the loops run; only the caller holding `busy` touches it.
    std::uint32_t loopNumber = 0;
    std::atomic<std::uint32_t> takingPart{0};
    std::atomic<const std::function<void(std::size_t)>*> currentBody{nullptr};
    // Iterations of the current loop not yet run; the caller waits on it.
    alignas(64) std::atomic<std::uint32_t> remaining{0};
    std::mutex errorMutex;
    std::exception_ptr error;
};

LoopTeam& loopTeam()
{
    static LoopTeam team(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return team;
}

// The loop on the global queue, for loops started while the team runs another.
struct ApplyState {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable allDone;

    // Claims and runs iterations until none is left. The body is only touched after a claim
    // succeeded, and the caller waits for every claimed iteration, so a helper that starts
    // after the loop ended never reaches a body that is gone.
    void work()
    {
        std::size_t ran = 0;
        std::exception_ptr localError;
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) break;
            try {
                (*body)(i);
            } catch (...) {
                if (!localError) localError = std::current_exception();
            }
            ++ran;
        }
        if (ran == 0) return;
        std::lock_guard lock(mutex);
        if (localError && !error) error = localError;
        finished += ran;
        if (finished == count) allDone.notify_all();
    }
};

void applyOnGlobalQueue(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t limit)
{
    auto state = std::make_shared<ApplyState>();
    state->count = count;
    state->body = &body;

    GlobalQueue& pool = globalQueue();
    std::size_t helpers = std::min(count - 1, pool.workerCount());
    if (limit > 0) helpers = std::min(helpers, limit - 1);
    for (std::size_t h = 0; h < helpers; ++h)
        pool.async([state] { state->work(); });

    state->work();
    std::unique_lock lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->finished == count; });
    if (state->error) std::rethrow_exception(state->error);
}

std::atomic<std::size_t> parallelLoopThreads{0};

} // namespace

void setParallelLoopThreads(std::size_t threads)
{
    parallelLoopThreads = threads;
}

void apply(std::size_t count, const std::function<void(std::size_t)>& body)
{
    if (count == 0) return;
    const std::size_t limit = parallelLoopThreads.load();
    LoopTeam& team = loopTeam();
    std::size_t threads = std::min(count, team.helperCount() + 1);
    if (limit > 0) threads = std::min(threads, limit);
    if (threads <= 1) {
        runInTurn(count, body);
        return;
    }
    if (!team.tryRun(count, threads, body)) applyOnGlobalQueue(count, body, limit);
}

// ---------------------------------------------------------------------------------------------
// Serial queues

struct SerialQueue::Impl {
    std::string label;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread thread;

    void run()
    {
        currentSerial = this;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return; // stopping, and everything submitted has run
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

SerialQueue::SerialQueue(std::string label) : impl(std::make_unique<Impl>())
{
    impl->label = std::move(label);
    impl->thread = std::thread([p = impl.get()] { p->run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(impl->mutex);
        impl->stopping = true;
    }
    impl->wake.notify_all();
    impl->thread.join();
}

const std::string& SerialQueue::label() const
{
    return impl->label;
}

void SerialQueue::async(Task task)
{
    {
        std::lock_guard lock(impl->mutex);
        impl->tasks.push_back(std::move(task));
    }
    impl->wake.notify_one();
}

void SerialQueue::sync(const Task& task)
{
    if (currentSerial == impl.get())
        throw std::logic_error("SerialQueue::sync() called from a task of queue " + impl->label);
    std::packaged_task<void()> job([&task] { task(); });
    auto done = job.get_future();
    async([&job] { job(); });
    done.get();
}

// ---------------------------------------------------------------------------------------------
// Main queue

namespace {

struct MainQueue {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    // Keyed by due time, then submission number, so equal due times keep their order.
    std::map<std::pair<Clock::time_point, std::uint64_t>, Task> tasks;
    std::uint64_t serial = 0;
    std::function<void(std::chrono::milliseconds)> wakeup;

    void post(std::chrono::milliseconds delay, Task task)
    {
        std::function<void(std::chrono::milliseconds)> notify;
        {
            std::lock_guard lock(mutex);
            tasks.emplace(std::make_pair(Clock::now() + delay, serial++), std::move(task));
            notify = wakeup;
        }
        if (notify) notify(delay);
    }
};

MainQueue& mainQueue()
{
    static MainQueue queue;
    return queue;
}

} // namespace

void mainAsync(Task task)
{
    mainQueue().post(std::chrono::milliseconds(0), std::move(task));
}

void mainAsyncAfter(std::chrono::milliseconds delay, Task task)
{
    mainQueue().post(std::max(delay, std::chrono::milliseconds(0)), std::move(task));
}

void mainSync(const Task& task)
{
    if (isMainThread()) {
        task();
        return;
    }
    std::packaged_task<void()> job([&task] { task(); });
    auto done = job.get_future();
    mainAsync([&job] { job(); });
    done.get();
}

std::size_t drainMainQueue()
{
    MainQueue& q = mainQueue();
    std::uint64_t limit;
    MainQueue::Clock::time_point now;
    {
        std::lock_guard lock(q.mutex);
        limit = q.serial;
        now = MainQueue::Clock::now();
    }
    // One task at a time, so a task that throws leaves the others queued.
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(q.mutex);
            auto it = q.tasks.begin();
            while (it != q.tasks.end() && it->first.first <= now && it->first.second >= limit)
                ++it;
            if (it == q.tasks.end() || it->first.first > now) return ran;
            task = std::move(it->second);
            q.tasks.erase(it);
        }
        ++ran;
        task();
    }
}

bool isMainThread()
{
    return std::this_thread::get_id() == mainThreadId;
}

void setMainQueueWakeup(std::function<void(std::chrono::milliseconds delay)> wakeup)
{
    MainQueue& q = mainQueue();
    std::lock_guard lock(q.mutex);
    q.wakeup = std::move(wakeup);
}

} // namespace tvk::dispatch
