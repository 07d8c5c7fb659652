#pragma once

// Holding every worker of the global queue, for tests of what runs while a queued task waits.

#include "platform/dispatch.h"
#include "support/wait_until.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tvk::test {

// Every worker of the global queue kept busy until released, so a bake queued meanwhile has
// not started: the frame that asks for it finds it running however quickly it would run.
class globalQueueHold {
public:
    globalQueueHold()
    {
        auto& queue = tvk::dispatch::globalQueue();
        queued = queue.workerCount();
        for (std::size_t i = 0; i < queued; ++i)
            queue.async([this] {
                std::unique_lock<std::mutex> lock(mutex);
                ++holding;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
                ++finished;
                changed.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        taken = changed.wait_for(lock, tvk::test::kWaitDeadline, [&] { return holding == queued; });
    }
    // The held tasks reach into this object: it outlives every one of them.
    ~globalQueueHold()
    {
        release();
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return finished == queued; });
    }
    bool everyWorkerTaken() const { return taken; }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t queued = 0;
    std::size_t holding = 0;
    std::size_t finished = 0;
    bool released = false;
    bool taken = false;
};

} // namespace tvk::test
