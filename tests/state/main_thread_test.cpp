/*
 * Runs a table of engine state calls through a helper that reports whether each was refused off
 * the main thread. The calls are plain lambdas, so the loop needs no knowledge of their arguments
 * or results.
 */
#include <gtest/gtest.h>

#include <functional>

#include "state/engine_state_side_files.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"
#include "support/assertion_capture.h"

namespace engine_state = tvk::engine_state;

namespace {

TEST(EngineStateThreads, EntryPointsRefuseWorkers)
{
    // Without the check the calls would run on the worker for real.
    TVK_SKIP_WITHOUT_ASSERTIONS();
    // The text beside each call is streamed into the failure message. The loop uses EXPECT, so one
    // call that gets through does not hide the ones after it.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"getGlobalMeshGrid", [] { engine_state::getGlobalMeshGrid(); }},
        {"setCurrentTime", [] { engine_state::setCurrentTime(3); }},
        {"getWarpMotorManager", [] { engine_state::getWarpMotorManager(); }},
        {"getSelectedBones", [] { engine_state::getSelectedBones(); }},
        {"pushUndoState", [] { engine_state::pushUndoState(engine_state::UNDO_ANIMATION, false, false); }},
        {"getComments", [] { engine_state::getComments(); }},
        {"saveParticlesCache", [] { engine_state::saveParticlesCache(); }},
        {"releaseEngineState", [] { engine_state::releaseEngineState(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(tvk::test::refusedOffTheMainThread(call)) << name;
}

} // namespace
