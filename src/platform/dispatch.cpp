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

std::atomic<std::size_t> parallelLoopThreads{0};

} // namespace

void setParallelLoopThreads(std::size_t threads)
{
    parallelLoopThreads = threads;
}

void apply(std::size_t count, const std::function<void(std::size_t)>& body)
{
    if (count == 0) return;
    if (count == 1) {
        body(0);
        return;
    }
    auto state = std::make_shared<ApplyState>();
    state->count = count;
    state->body = &body;

    GlobalQueue& pool = globalQueue();
    const std::size_t limit = parallelLoopThreads.load();
    std::size_t helpers = std::min(count - 1, pool.workerCount());
    if (limit > 0) helpers = std::min(helpers, limit - 1);
    for (std::size_t h = 0; h < helpers; ++h)
        pool.async([state] { state->work(); });

    state->work();
    std::unique_lock lock(state->mutex);
    state->allDone.wait(lock, [&] { return state->finished == count; });
    if (state->error) std::rethrow_exception(state->error);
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
