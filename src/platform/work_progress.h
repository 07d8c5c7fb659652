#pragma once

// What long work running off the main thread shares with the window waiting on it: the share
// of the work done so far, and the user's wish to stop it. The worker reports and asks, the
// window reads the share and cancels; any thread.

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace tvk {

class workProgress {
public:
    // From 0 to 1.
    float getShare() const { return share.load(std::memory_order_relaxed); }
    void setShare(float value) { share.store(value, std::memory_order_relaxed); }

    void cancel() { cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<float> share{0.0f};
    std::atomic<bool> cancelled{false};
};

// One step of a piece of work, spanning the shares from begin to end of the whole: what the
// step counts is reported within its span. Over no progress it reports nothing and is never
// cancelled, so steps take one whether or not anybody watches.
class workSpan {
public:
    workSpan() = default;
    workSpan(workProgress* progress, float begin, float end) : progress(progress), begin(begin), end(end) {}

    // done of total counted; the share stays put when total is 0.
    void report(std::size_t done, std::size_t total) const
    {
        if (total > 0) reach(float(std::min(done, total)) / float(total));
    }
    // The work has come so far through this span (from 0 to 1).
    void reach(float part) const
    {
        if (progress) progress->setShare(begin + (end - begin) * part);
    }
    bool cancelled() const { return progress && progress->isCancelled(); }
    // The part from share a to share b of this span (each from 0 to 1).
    workSpan part(float a, float b) const
    {
        return {progress, begin + (end - begin) * a, begin + (end - begin) * b};
    }

private:
    workProgress* progress = nullptr;
    float begin = 0.0f;
    float end = 1.0f;
};

} // namespace tvk
