#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Work queues of the engine: one process-wide concurrent queue backed by a pool of worker
// threads, serial queues that run their tasks one at a time in submission order, a parallel
// loop over the concurrent queue, and the main queue, whose tasks run on the main thread
// whenever the host drains it (the app's event loop, or a test by hand).
namespace tvk::dispatch {

using Task = std::function<void()>;

// The concurrent queue shared by the whole process. Tasks start in submission order on
// whichever worker is free; they must not let an exception escape.
class GlobalQueue {
public:
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;
    ~GlobalQueue();

    void async(Task task);
    std::size_t workerCount() const;
    // True on one of this queue's worker threads.
    bool onWorker() const;

private:
    friend GlobalQueue& globalQueue();
    explicit GlobalQueue(std::size_t workers);
    struct Impl;
    std::unique_ptr<Impl> impl;
};

GlobalQueue& globalQueue();

// Runs body(i) for every i in [0, count) and returns once all have finished. Each thread
// taking part, the caller's included, runs a contiguous run of iterations, the same from one
// loop of the same size to the next, and helps with the others' when done with its own; the
// loop's threads are kept apart from the global queue's. A loop started while another runs
// (nested in it, or from another thread) runs on the global queue instead. The calling
// thread runs iterations itself, so the loop completes even when every worker is busy. The
// first exception thrown by an iteration is rethrown here after the others have finished.
void apply(std::size_t count, const std::function<void(std::size_t)>& body);
// The parallel loop uses at most this many threads, the caller's included; 0, the default,
// lets it use every worker. For measuring, and for showing that results do not depend on it.
void setParallelLoopThreads(std::size_t threads);

// Runs its tasks one at a time, in submission order, on a thread of its own. Destroying the
// queue runs the tasks already submitted, then stops.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    ~SerialQueue();

    const std::string& label() const;
    void async(Task task);
    // Queues the task and waits for it; its exception, if any, is rethrown here. Calling it
    // from a task of the same queue would wait on itself, so that throws std::logic_error.
    void sync(const Task& task);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The main queue. Tasks run only inside drainMainQueue, which the main thread calls.
void mainAsync(Task task);
void mainAsyncAfter(std::chrono::milliseconds delay, Task task);
// Runs the task on the main thread and waits for it; on the main thread it runs at once.
// Its exception, if any, is rethrown to the caller.
void mainSync(const Task& task);
// Runs the tasks that are due, in due-time then submission order, and returns how many ran.
// Tasks submitted while draining wait for the next drain.
std::size_t drainMainQueue();
bool isMainThread();
// Called, from the submitting thread, with the delay after which a newly queued task is due:
// the host schedules a drain then. Empty by default.
void setMainQueueWakeup(std::function<void(std::chrono::milliseconds delay)> wakeup);

} // namespace tvk::dispatch
