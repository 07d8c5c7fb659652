/*
 * Exercises the bridge between the program and its interface: alerts, work under the draw lock,
 * work queued for the main thread, file paths and notifications. A FakeInterfaceHost stands in for
 * the interface while it is in scope, handing out scripted answers and recording the alerts shown.
 * Without one, the alerts fall back to the report stream, which is read through captureReports()
 * and takeReports(). Queued work runs when the test itself drains the main queue.
 */
#include "platform/dispatch.h"
#include "platform/ui_bridge.h"
#include "support/fake_interface_host.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

using tvk::ui_bridge::alertStyle;

TEST(BridgeAlerts, TextInputAnswersTheTypedTextOnOkAndNothingOtherwise)
{
    tvk::test::FakeInterfaceHost host;
    // Answers are used up in order, one per alert. The first member is the button index: 0 is OK,
    // and both 1 and -1 give an empty result even though text came with them.
    host.answers = {{0, "Walk Cycle"}, {1, "ignored"}, {-1, "ignored"}};
    EXPECT_EQ(tvk::ui_bridge::runTextInputAlert("New Name:", "Skin1"), "Walk Cycle");
    EXPECT_EQ(tvk::ui_bridge::runTextInputAlert("New Name:", "Skin1"), "");
    EXPECT_EQ(tvk::ui_bridge::runTextInputAlert("New Name:", "Skin1"), "");

    ASSERT_EQ(host.alerts.size(), 3u);
    const auto& shown = host.alerts[0];
    EXPECT_EQ(shown.message, "New Name:");
    EXPECT_EQ(shown.informativeText, "");
    EXPECT_TRUE(shown.hasTextField);
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"OK", "Cancel"}));
}

TEST(BridgeAlerts, ConfirmAndErrorAlertsAreWarningsWithTheirButtons)
{
    tvk::test::FakeInterfaceHost host;
    host.answers = {{0, ""}, {1, ""}, {0, ""}};
    EXPECT_TRUE(tvk::ui_bridge::runConfirmAlert("Remove SkinSwap",
                                                 "Are you sure you want to remove this Skin Swap?"));
    EXPECT_FALSE(tvk::ui_bridge::runConfirmAlert("Remove SkinSwap", "Are you sure?"));
    tvk::ui_bridge::showErrorAlert("Error Processing", "details");

    ASSERT_EQ(host.alerts.size(), 3u);
    EXPECT_EQ(host.alerts[0].style, alertStyle::warning);
    EXPECT_EQ(host.alerts[0].informativeText, "Are you sure you want to remove this Skin Swap?");
    EXPECT_EQ(host.alerts[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_FALSE(host.alerts[0].hasTextField);
    EXPECT_EQ(host.alerts[2].style, alertStyle::warning);
    EXPECT_EQ(host.alerts[2].buttons, std::vector<std::string>{"OK"});
}

TEST(BridgeAlerts, WithoutAnInterfaceTheTextIsPrintedAndTheAnswerIsCancel)
{
    // No host is in scope here, so the alerts return at once: false for the confirmation and an
    // empty string for the text input. Title and details are joined with a dash; the text input
    // has no details, so its message stands alone on the line.
    tvk::test::captureReports();
    EXPECT_FALSE(tvk::ui_bridge::runConfirmAlert("Remove SkinSwap", "Sure?"));
    EXPECT_EQ(tvk::ui_bridge::runTextInputAlert("New Name:", "x"), "");
    EXPECT_EQ(tvk::test::takeReports(), "Remove SkinSwap - Sure?\nNew Name:\n");
}

TEST(BridgeLocking, LockedWorkIsRefusedWithAMessageInsideADrawnFrame)
{
    tvk::test::FakeInterfaceHost host;
    int ran = 0;
    EXPECT_TRUE(tvk::ui_bridge::runWithDrawLock("hideBaryCentricDraw", [&] { ++ran; }));
    // From here the host reports a frame in progress. The second call must return false without
    // running its work, so ran stays at 1 from the first call.
    host.insideFrame = true;
    tvk::test::captureReports();
    EXPECT_FALSE(tvk::ui_bridge::runWithDrawLock("hideBaryCentricDraw", [&] { ++ran; }));
    const std::string said = tvk::test::takeReports();
    EXPECT_NE(said.find("ui_bridge::hideBaryCentricDraw()"), std::string::npos) << said;
    EXPECT_NE(said.find("inside a drawn frame"), std::string::npos) << said;
    EXPECT_EQ(ran, 1);
}

TEST(BridgeQueued, QueuedWorkRunsLaterOnTheMainQueueWithItsOwnCopies)
{
    // Empties the queue first, so work left by an earlier test cannot run in the later drain.
    tvk::dispatch::drainMainQueue();
    std::vector<int> seen;
    {
        int frame = 12;
        std::thread([&seen, frame] {
            // Captures frame by value because both the thread and the block have ended before the
            // work runs. seen is captured by reference and must outlive the drain below.
            tvk::ui_bridge::queueOnMain([&seen, frame] { seen.push_back(frame); });
        }).join();
    }
    // Still empty although the thread has been joined: queueing alone doesn't run the work.
    EXPECT_TRUE(seen.empty());
    tvk::dispatch::drainMainQueue();
    EXPECT_EQ(seen, std::vector<int>{12});
}

TEST(BridgePaths, AtlasFilesSitInTheFolder)
{
    EXPECT_EQ(
        tvk::ui_bridge::getAtlasFilePaths("/p/walk.tvkProj"),
        std::make_pair(std::string("/p/walk.tvkProj/atlas.json"), std::string("/p/walk.tvkProj/atlas.png")));
}

TEST(BridgePosts, BoneUserSelectionChangeIsPostedWithoutASender)
{
    tvk::test::NotificationRecorder recorder;
    tvk::ui_bridge::postBoneUserSelectionChange();
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].name, MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE);
    EXPECT_EQ(recorder.posted[0].object, nullptr);
}

} // namespace
