#pragma once

// One assertion for the invariants the code relies on: which thread may call, which lock must
// be held, what a structure must look like. A failed assertion calls the current handler; the
// default one prints what failed and where, and aborts. A program (or a test) may install its
// own. Release builds (NDEBUG) leave the checks out.

#include "platform/dispatch.h"

namespace tvk {

using assertionHandler = void (*)(const char* condition, const char* message, const char* file, int line);

// Installs the handler for every thread and returns the one it replaces; null restores the
// default.
assertionHandler setAssertionHandler(assertionHandler handler);
void assertionFailed(const char* condition, const char* message, const char* file, int line);

} // namespace tvk

#ifdef NDEBUG
#define TVK_ASSERT(condition, message) ((void)sizeof(!(condition)))
#else
#define TVK_ASSERT(condition, message)                                                                   \
    ((condition) ? (void)0 : ::tvk::assertionFailed(#condition, message, __FILE__, __LINE__))
#endif

// Entry points that belong to the main thread.
#define TVK_ASSERT_MAIN_THREAD() TVK_ASSERT(::tvk::dispatch::isMainThread(), "main thread only")
