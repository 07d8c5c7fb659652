#pragma once

// Waiting in window tests for something the program does (a load, a bake, a window shown).

#include <QTest>

#include <utility>

namespace tvk::test {

// Only a failing test waits this long, so it is long: a loaded machine may slow a test many
// times over, and that must not fail it.
inline constexpr int kWaitDeadlineMs = 120000;

// Processes events until done() holds; false if it still does not at the deadline.
template <typename Predicate> bool waitUntil(Predicate&& done)
{
    return QTest::qWaitFor(std::forward<Predicate>(done), kWaitDeadlineMs);
}

} // namespace tvk::test
