#pragma once

// Waiting, in tests without an event loop, on work other threads do: until a condition holds,
// with a deadline past which the test fails instead of hanging.

#include <chrono>
#include <functional>
#include <thread>

namespace tvk::test {

// Only a failing test waits this long, so it is long: a loaded machine may slow a test many
// times over, and that must not fail it.
inline constexpr std::chrono::milliseconds kWaitDeadline = std::chrono::minutes(2);

// True once done() holds, false if it still does not when the limit has passed. done() is
// asked again whenever the other threads have had a turn.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitDeadline)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace tvk::test
