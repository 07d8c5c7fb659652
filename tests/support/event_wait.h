#pragma once

// Waiting in window tests for something the program does (a load, a bake, a window shown),
// processing events meanwhile.

#include "support/wait_until.h"

#include <QTest>

#include <utility>

namespace tvk::test {

inline constexpr int kWaitDeadlineMs = int(kWaitDeadline.count());

// Processes events until done() holds; false if it still does not at the deadline.
template <typename Predicate> bool processEventsUntil(Predicate&& done)
{
    return QTest::qWaitFor(std::forward<Predicate>(done), kWaitDeadlineMs);
}

} // namespace tvk::test
