/*
 * Delivers named notifications synchronously, on the thread that posts them, to the handlers
 * registered under exactly that name. A post goes straight to delivery or, while the posting
 * thread has a deferral open, into a list that the outermost deferral delivers in posting order as
 * it ends. The registrations are guarded by registry_lock; the deferral depth and the pending list
 * are per thread and need no lock.
 */
#include "platform/notification_center.h"

#include <algorithm>

namespace tvk {

namespace {

struct PendingNotification {
    // Not owned: the center has to outlive the deferral during which it was posted to.
    NotificationCenter* center;
    Notification notification;
};

// Counts nested deferrals on this thread; posts from other threads are not held back by them.
thread_local int deferralDepth = 0;
thread_local std::vector<PendingNotification> pendingNotifications;

} // namespace

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, Handler handler, std::string_view name)
{
    auto registration =
        std::make_shared<Registration>(Registration{observer, std::string(name), std::move(handler)});
    std::lock_guard<std::mutex> lock(registry_lock);
    // Duplicates are kept, so an observer added twice for one name is called twice per post.
    registrations.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard<std::mutex> lock(registry_lock);
    std::erase_if(registrations, [&](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer) return false;
        // A delivery under way holds its own reference to the registration, so erasing it from the
        // list would not stop the call; the flag does.
        r->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name)
{
    std::lock_guard<std::mutex> lock(registry_lock);
    std::erase_if(registrations, [&](const std::shared_ptr<Registration>& r) {
        if (r->observer != observer || r->name != name) return false;
        r->removed = true;
        return true;
    });
}

void NotificationCenter::postNotificationName(std::string_view name, const void* object)
{
    Notification notification{std::string(name), object};
    if (deferralDepth > 0) {
        pendingNotifications.push_back({this, std::move(notification)});
        return;
    }
    deliver(notification);
}

size_t NotificationCenter::observerCount(std::string_view name) const
{
    std::lock_guard<std::mutex> lock(registry_lock);
    return size_t(std::count_if(registrations.begin(), registrations.end(),
                                [&](const std::shared_ptr<Registration>& r) { return r->name == name; }));
}

void NotificationCenter::deliver(const Notification& notification)
{
    // The handlers run without the registry lock, so they may observe, remove and post; one
    // removed by an earlier handler of this delivery is skipped.
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        std::lock_guard<std::mutex> lock(registry_lock);
        // Collected in registration order; an observer added by a handler first hears the next
        // notification.
        for (const std::shared_ptr<Registration>& r : registrations)
            if (r->name == notification.name) receivers.push_back(r);
    }
    for (const std::shared_ptr<Registration>& r : receivers) {
        bool removed;
        {
            std::lock_guard<std::mutex> lock(registry_lock);
            removed = r->removed;
        }
        if (!removed) r->handler(notification);
    }
}

NotificationDeferral::NotificationDeferral()
{
    ++deferralDepth;
}

NotificationDeferral::~NotificationDeferral()
{
    // With two nested deferrals, the inner one takes the depth from 2 to 1 and returns; the outer
    // one reaches 0 and delivers.
    if (--deferralDepth > 0) return;
    // Taken out first: a handler that posts now is delivered at once, inside this loop.
    std::vector<PendingNotification> pending;
    pending.swap(pendingNotifications);
    for (const PendingNotification& p : pending)
        p.center->deliver(p.notification);
}

bool NotificationDeferral::active()
{
    return deferralDepth > 0;
}

} // namespace tvk
