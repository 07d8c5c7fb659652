#pragma once

// Tasks that other code hands to a view to run once, later, at a point the view chooses (the
// rig canvas runs them at the end of its next drawn frame). Appending is safe from any
// thread; running belongs to the owner's thread.

#include <functional>
#include <mutex>
#include <vector>

namespace tvk {

class deferredTaskList {
public:
    using Task = std::function<void()>;

    void append(Task task);
    // Called after each append, on the appending thread (the owner asks for its next frame).
    void setOnAppend(std::function<void()> wake) { on_append = std::move(wake); }
    // Runs every task appended before the call, in order, and forgets them; tasks they append
    // wait for the next call. Empty tasks are skipped. Returns how many ran.
    size_t runAll();
    bool empty() const;

private:
    mutable std::mutex lock;
    std::vector<Task> tasks;
    std::function<void()> on_append;
};

} // namespace tvk
