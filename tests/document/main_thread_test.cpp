#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "document/clip_operations.h"
#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "document/undo_snapshots.h"
#include "state/drovane_utilities.h"
#include "support/assertion_capture.h"

namespace DU = DrovaneUtilities;

namespace {

TEST(DocumentThreads, EntryPointsRefuseWorkers)
{
    // Without the check the calls would run on the worker for real.
    TVK_SKIP_WITHOUT_ASSERTIONS();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"restoreProject",
         [] {
             std::string clip;
             DU::restoreProject("/nonexistent/character.csf", clip);
         }},
        {"saveCharacterData", [] { DU::saveCharacterData("/nonexistent/character.csf", "", false); }},
        {"undo", [] { DU::undo(DU::UNDO_ANIMATION, "default"); }},
        {"switchAnimClip", [] { DU::switchAnimClip("default", false); }},
        {"createNewProject", [] { DU::createNewProject("/nonexistent", ""); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(tvk::test::refusedOffTheMainThread(call)) << name;
}

} // namespace
