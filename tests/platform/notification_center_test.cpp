/*
 * Tests a centre that passes named notifications to registered observers, at once and on the
 * posting thread unless a deferral is open there. Observers are told apart by an address, which is
 * also the handle for removing them, and most handlers append a label to a vector whose order is
 * then compared. A deferral is a scoped object: while the outermost one on a thread lives, that
 * thread's posts are held, and they are delivered in posting order when it closes.
 */
#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using tvk::Notification;
using tvk::NotificationCenter;
using tvk::NotificationDeferral;

namespace {

// Each test uses its own centre, so nothing registered elsewhere in the process interferes.
class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter centre;
    std::vector<std::string> heard;

    // The observer address serves as a key, so the tests pass the addresses of unrelated locals to
    // stand for separate observers. The label is captured by value because the string passed in
    // may be a temporary that is gone by the time of a post.
    void listen(const void* observer, const std::string& label, const char* name)
    {
        centre.addObserver(
            observer, [this, label](const Notification&) { heard.push_back(label); }, name);
    }
};

TEST(NotificationNames, AreTheFortyNineDistinctNamesSpeltAsTheirIdentifiers)
{
    const auto names = tvk::allNotificationNames();
    EXPECT_EQ(names.size(), 49u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 49u);
    // One name is spelt NOFITY instead of NOTIFY. The check accepts exactly that exception, since
    // each string has to equal its identifier.
    for (const char* name : names)
        EXPECT_TRUE(std::string(name).rfind("MAIN_NOTIFY_", 0) == 0 ||
                    std::string(name) == "MAIN_NOFITY_ANIM_INTERPS_VALUE_CHANGE")
            << name;
    EXPECT_STREQ(MAIN_NOFITY_ANIM_INTERPS_VALUE_CHANGE, "MAIN_NOFITY_ANIM_INTERPS_VALUE_CHANGE");
    EXPECT_STREQ(MAIN_NOTIFY_ANIM_VIS_CHANGE, "MAIN_NOTIFY_ANIM_VIS_CHANGE");
}

TEST_F(NotificationCenterTest, DeliversToObserversOfTheNameInRegistrationOrderWithTheSender)
{
    int sender = 0;
    std::vector<const void*> objects;
    listen(this, "first", MAIN_NOTIFY_FRAME_CHANGE);
    listen(&heard, "other name", MAIN_NOTIFY_GUIDE_CHANGE);
    centre.addObserver(
        &objects, [&](const Notification& n) { objects.push_back(n.object); }, MAIN_NOTIFY_FRAME_CHANGE);
    listen(&sender, "third", MAIN_NOTIFY_FRAME_CHANGE);

    centre.postNotificationName(MAIN_NOTIFY_FRAME_CHANGE, &sender);
    centre.postNotificationName(MAIN_NOTIFY_FRAME_CHANGE, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third", "first", "third"}));
    EXPECT_EQ(objects, (std::vector<const void*>{&sender, nullptr}));
}

TEST_F(NotificationCenterTest, NamesMatchLetterForLetterAndUnobservedNamesAreNoOps)
{
    listen(this, "misspelt", MAIN_NOFITY_ANIM_INTERPS_VALUE_CHANGE);
    // Spelt NOTIFY here, while the observer is registered under NOFITY, so nothing may be heard.
    centre.postNotificationName("MAIN_NOTIFY_ANIM_INTERPS_VALUE_CHANGE", nullptr);
    centre.postNotificationName(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_DONE, nullptr);
    EXPECT_TRUE(heard.empty());
    centre.postNotificationName("MAIN_NOFITY_ANIM_INTERPS_VALUE_CHANGE", nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"misspelt"});
}

TEST_F(NotificationCenterTest, DeliversSynchronouslyOnThePostingThread)
{
    // A default-constructed id names no thread, so a handler that never ran would leave the two
    // ids unequal.
    std::thread::id receivedOn;
    centre.addObserver(
        this, [&](const Notification&) { receivedOn = std::this_thread::get_id(); }, MAIN_NOTIFY_PATH_CHANGE);
    std::thread::id postedOn;
    std::thread poster([&] {
        postedOn = std::this_thread::get_id();
        centre.postNotificationName(MAIN_NOTIFY_PATH_CHANGE, nullptr);
        // Delivered before the post returns.
        EXPECT_EQ(receivedOn, postedOn);
    });
    poster.join();
    EXPECT_EQ(receivedOn, postedOn);
}

TEST_F(NotificationCenterTest, HandlersMayRemoveObserveAndPostDuringDelivery)
{
    int late = 0, guideObserver = 0;
    // The first handler removes the second before its turn and registers a third, which
    // hears only later posts; it also posts another name, delivered at once.
    centre.addObserver(
        this,
        [&](const Notification&) {
            heard.push_back("first");
            centre.removeObserver(&late);
            centre.addObserver(
                &heard, [&](const Notification&) { heard.push_back("added"); }, MAIN_NOTIFY_WARP_CHANGE);
            centre.postNotificationName(MAIN_NOTIFY_GUIDE_CHANGE, nullptr);
        },
        MAIN_NOTIFY_WARP_CHANGE);
    listen(&late, "removed", MAIN_NOTIFY_WARP_CHANGE);
    listen(&late, "nested", MAIN_NOTIFY_GUIDE_CHANGE);
    listen(&guideObserver, "guide", MAIN_NOTIFY_GUIDE_CHANGE);

    // Only the first warp handler runs: "removed" is gone before its turn and "added" came too
    // late for this post. The nested guide post reaches "guide" but not "nested", because
    // removeObserver() without a name dropped the registrations of &late under both names.
    centre.postNotificationName(MAIN_NOTIFY_WARP_CHANGE, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "guide"}));
    // The two left are the first handler and the one it added.
    EXPECT_EQ(centre.observerCount(MAIN_NOTIFY_WARP_CHANGE), 2u);

    // Without this the first handler would run again on the next post and register a further
    // "added" observer.
    centre.removeObserver(this, MAIN_NOTIFY_WARP_CHANGE);
    heard.clear();
    centre.postNotificationName(MAIN_NOTIFY_WARP_CHANGE, nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"added"});
}

TEST_F(NotificationCenterTest, ADeferralDeliversAfterItClosesInPostingOrder)
{
    listen(this, "frame", MAIN_NOTIFY_FRAME_CHANGE);
    listen(this, "start", MAIN_NOTIFY_ANIM_START_PLAYING);
    {
        NotificationDeferral outer;
        centre.postNotificationName(MAIN_NOTIFY_ANIM_START_PLAYING, nullptr);
        {
            NotificationDeferral inner;
            centre.postNotificationName(MAIN_NOTIFY_FRAME_CHANGE, nullptr);
        }
        // Only the outermost deferral releases them.
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(NotificationDeferral::active());
        centre.postNotificationName(MAIN_NOTIFY_ANIM_START_PLAYING, nullptr);
    }
    EXPECT_FALSE(NotificationDeferral::active());
    // Repeated names are not merged: both start posts arrive, with the frame post between them.
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "frame", "start"}));
}

// The frame posts while it holds its lock; an observer that takes the same lock must neither
// deadlock nor run while the poster still holds it.
TEST_F(NotificationCenterTest, AnObserverTakingThePostersLockRunsOnceTheLockIsReleased)
{
    std::mutex drawLock;
    bool lockWasFree = false;
    centre.addObserver(
        this,
        [&](const Notification&) {
            lockWasFree = drawLock.try_lock();
            if (lockWasFree) drawLock.unlock();
        },
        MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE);
    {
        // The order of these two declarations matters. Locals are destroyed in reverse, so the
        // lock is released first and the deferral then delivers; swapped, the handler would run
        // while the mutex is still held.
        NotificationDeferral deferral;
        std::lock_guard<std::mutex> lock(drawLock);
        centre.postNotificationName(MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE, nullptr);
    }
    EXPECT_TRUE(lockWasFree);
}

TEST_F(NotificationCenterTest, ADeferralHoldsOnlyItsOwnThreadsPosts)
{
    listen(this, "other thread", MAIN_NOTIFY_PATH_CHANGE);
    // Stays open until the test ends, so the label can be in heard only if the other thread's post
    // was delivered without waiting for this deferral.
    NotificationDeferral deferral;
    std::thread([&] { centre.postNotificationName(MAIN_NOTIFY_PATH_CHANGE, nullptr); }).join();
    EXPECT_EQ(heard, std::vector<std::string>{"other thread"});
}

} // namespace
