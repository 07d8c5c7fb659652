/*
 * Expands the shared name list into one static array, so the returned span stays valid throughout
 * the run.
 */
#include "platform/notification_names.h"

namespace tvk {

namespace {
#define TVK_LIST_NOTIFICATION_NAME(id) id,
const char* const kNames[] = {TVK_NOTIFICATION_NAMES(TVK_LIST_NOTIFICATION_NAME)};
#undef TVK_LIST_NOTIFICATION_NAME
} // namespace

std::span<const char* const> allNotificationNames()
{
    return kNames;
}

} // namespace tvk
