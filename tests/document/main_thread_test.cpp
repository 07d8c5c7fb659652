/*
 * Checks that entry points of the document code, such as restoring, saving, undoing and switching
 * clips, refuse to run off the main thread. Each call is wrapped in a function and passed to a
 * helper that reports whether it was refused, and a failure prints the call's name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "document/clip_operations.h"
#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "document/undo_snapshots.h"
#include "state/engine_state.h"
#include "support/assertion_capture.h"

namespace engine_state = tvk::engine_state;

namespace {

TEST(DocumentThreads, EntryPointsRefuseWorkers)
{
    // Without the check the calls would run on the worker for real.
    TVK_SKIP_WITHOUT_ASSERTIONS();
    // The calls share one signature without arguments, so restoreProject declares the string it
    // needs inside its own function.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"restoreProject",
         [] {
             std::string clip;
             engine_state::restoreProject("/nonexistent/character.csf", clip);
         }},
        {"saveCharacterData", [] { engine_state::saveCharacterData("/nonexistent/character.csf", "", false); }},
        {"undo", [] { engine_state::undo(engine_state::UNDO_ANIMATION, "default"); }},
        {"switchAnimClip", [] { engine_state::switchAnimClip("default", false); }},
        {"createNewProject", [] { engine_state::createNewProject("/nonexistent", ""); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(tvk::test::refusedOffTheMainThread(call)) << name;
}

} // namespace
