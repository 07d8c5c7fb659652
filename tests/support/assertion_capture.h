#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/assertion.h"

// Skips the rest of a test that shows an assertion at work, in builds that compile TVK_ASSERT
// out (NDEBUG).
#define TVK_SKIP_WITHOUT_ASSERTIONS()                                                                    \
    if (!::tvk::test::assertionsEnabled) GTEST_SKIP() << "TVK_ASSERT checks nothing in this build"

namespace tvk::test {

// Whether TVK_ASSERT checks anything: the engine and its tests are built with the same NDEBUG.
#ifdef NDEBUG
inline constexpr bool assertionsEnabled = false;
#else
inline constexpr bool assertionsEnabled = true;
#endif

// What a failed assertion throws while an assertionsThrow is alive.
struct assertionFailure : std::logic_error {
    using std::logic_error::logic_error;
};

// While alive, a failed assertion throws assertionFailure with its message instead of
// aborting, so a test can show that an invariant is checked and go on.
class assertionsThrow {
public:
    assertionsThrow() : previous(setAssertionHandler(&fail)) {}
    ~assertionsThrow() { setAssertionHandler(previous); }
    assertionsThrow(const assertionsThrow&) = delete;
    assertionsThrow& operator=(const assertionsThrow&) = delete;

private:
    static void fail(const char*, const char* message, const char*, int) { throw assertionFailure(message); }
    assertionHandler previous;
};

// Whether the call, made on a worker thread, is stopped by the main-thread check.
inline bool refusedOffTheMainThread(const std::function<void()>& call)
{
    assertionsThrow throwing;
    bool refused = false;
    std::thread([&] {
        try {
            call();
        } catch (const assertionFailure& failure) {
            refused = std::string(failure.what()) == "main thread only";
        }
    }).join();
    return refused;
}

} // namespace tvk::test
