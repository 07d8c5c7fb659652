#include <gtest/gtest.h>

#include <functional>

#include "state/drovane_side_files.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/project_state.h"
#include "support/assertion_capture.h"

namespace DU = DrovaneUtilities;

namespace {

TEST(EngineStateThreads, EntryPointsRefuseWorkers)
{
    // Without the check the calls would run on the worker for real.
    TVK_SKIP_WITHOUT_ASSERTIONS();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"getGlobalMeshGrid", [] { DU::getGlobalMeshGrid(); }},
        {"setCurrentTime", [] { DU::setCurrentTime(3); }},
        {"getWarpMotorManager", [] { DU::getWarpMotorManager(); }},
        {"getSelectedBones", [] { DU::getSelectedBones(); }},
        {"pushUndoState", [] { DU::pushUndoState(DU::UNDO_ANIMATION, false, false); }},
        {"getComments", [] { DU::getComments(); }},
        {"saveParticlesCache", [] { DU::saveParticlesCache(); }},
        {"releaseEngineState", [] { DU::releaseEngineState(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(tvk::test::refusedOffTheMainThread(call)) << name;
}

} // namespace
