/*
 * Sends failed assertions to one handler shared by all threads, held in an atomic pointer so that
 * it can be replaced while others fail.
 */
#include "platform/assertion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tvk {

namespace {

void printAndAbort(const char* condition, const char* message, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

// Failures may come from any thread.
std::atomic<assertionHandler> currentHandler{&printAndAbort};

} // namespace

assertionHandler setAssertionHandler(assertionHandler handler)
{
    // Null is swapped for the default here, so assertionFailed can call the pointer unchecked.
    return currentHandler.exchange(handler ? handler : &printAndAbort);
}

void assertionFailed(const char* condition, const char* message, const char* file, int line)
{
    currentHandler.load()(condition, message, file, line);
}

} // namespace tvk
