// Linked into every test program: each test ends by releasing the engine state, so the next
// one starts from an empty state and the leak checker sees whatever a teardown leaves behind.
#include <gtest/gtest.h>

#include "state/engine_state.h"

namespace {

class ReleaseEngineStateAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { tvk::engine_state::releaseEngineState(); }
};

// The listener list owns and deletes it.
[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ReleaseEngineStateAfterEachTest);
    return true;
}();

} // namespace
