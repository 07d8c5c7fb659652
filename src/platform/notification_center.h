#pragma once

// The notification centre through which views, window controllers and engine code tell each
// other about changes. A notification is a bare name and the object that posted it (or null);
// observers register for a name from any sender.
//
// Delivery is synchronous, on the posting thread, to every observer of the name in the order
// they registered. Observers may register, remove themselves or post from inside a handler.
// The one exception to synchronous delivery is a NotificationDeferral: code that holds a lock
// while it posts (the canvas's draw lock during a frame) opens one before taking the lock, and
// its notifications reach the observers once the deferral closes, after the lock is released,
// so an observer that takes the same lock cannot deadlock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

struct Notification {
    std::string name;
    // The poster; handlers must not rely on it.
    const void* object = nullptr;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // The observer is a key for removal only; it is never dereferenced. An observer must be
    // removed before it dies, on the thread that posts to it.
    void addObserver(const void* observer, Handler handler, std::string_view name);
    // Every registration of the observer, or only those for the name.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, std::string_view name);

    // A name nobody observes is a no-op.
    void postNotificationName(std::string_view name, const void* object);

    size_t observerCount(std::string_view name) const;

private:
    friend class NotificationDeferral;
    struct Registration {
        const void* observer;
        std::string name;
        Handler handler;
        bool removed = false;
    };
    void deliver(const Notification& notification);

    mutable std::mutex registry_lock;
    std::vector<std::shared_ptr<Registration>> registrations;
};

// While one is open on a thread, notifications posted on that thread wait; when the
// outermost one closes they are delivered in the order they were posted. Open it before
// taking a lock that observers might take, so that it closes after the lock is released.
class NotificationDeferral {
public:
    NotificationDeferral();
    ~NotificationDeferral();
    NotificationDeferral(const NotificationDeferral&) = delete;
    NotificationDeferral& operator=(const NotificationDeferral&) = delete;

    // True while a deferral is open on the calling thread.
    static bool active();
};

} // namespace tvk
