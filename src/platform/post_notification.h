#pragma once

// Posting on the default centre, as nearly every poster does.

#include "platform/notification_center.h"

#include <string_view>

namespace tvk {

inline void postNotification(std::string_view name, const void* object)
{
    NotificationCenter::defaultCenter().postNotificationName(name, object);
}

} // namespace tvk
