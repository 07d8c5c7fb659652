/*
 * Holds the names in one list macro, so the constants and the table of them cannot drift apart.
 * The list is expanded here into one global character array per entry, and again in
 * notification_names.cpp into the table behind allNotificationNames(). A poster or observer passes
 * the constant where a name is wanted, so a misspelt constant fails to compile instead of going
 * out as text nobody listens for. The list macro stays defined after the header because the table
 * needs it; the macro that declares the constants is removed at once.
 */
#pragma once

// The names the views, window controllers and engine code post to each other through the
// notification centre. Each constant's text is its own identifier, letter for letter,
// including the one name spelt "MAIN_NOFITY_".

#include <span>

// X stands for a macro that the user of the list passes in. It is applied to each entry in turn
// with nothing in between, so it has to bring its own comma or semicolon. Each line but the last
// must end in its backslash, or the list stops there and the rest spills out as stray code. A //
// comment inside would swallow the entries after it, since lines are joined before comments are
// removed. A repeated entry does not compile, as it defines its constant twice.
#define TVK_NOTIFICATION_NAMES(X)                                                                            \
    X(MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE)                                                       \
    X(MAIN_NOTIFY_ANIM_CLEAR_INTERPS)                                                                        \
    X(MAIN_NOTIFY_ANIM_CLIP_CHANGE)                                                                          \
    X(MAIN_NOTIFY_ANIM_END_PLAYING)                                                                          \
    X(MAIN_NOTIFY_ANIM_RESTORE_FOCUS_HOLDER)                                                                 \
    X(MAIN_NOTIFY_ANIM_RESYNC_INTERPS)                                                                       \
    X(MAIN_NOTIFY_ANIM_START_PLAYING)                                                                        \
    X(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_DONE)                                                                    \
    X(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED)                                                                \
    X(MAIN_NOTIFY_ANIM_VIS_CHANGE)                                                                           \
    X(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE)                                                               \
    X(MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE)                                                                   \
    X(MAIN_NOTIFY_BONE_SELECTION_CHANGE)                                                                     \
    X(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE)                                                                \
    X(MAIN_NOTIFY_FORCE_FIELD_CHANGE)                                                                        \
    X(MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE)                                                              \
    X(MAIN_NOTIFY_FRAME_CHANGE)                                                                              \
    X(MAIN_NOTIFY_GUIDE_CHANGE)                                                                              \
    X(MAIN_NOTIFY_GUIDE_SELECTION_CHANGE)                                                                    \
    X(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE)                                                               \
    X(MAIN_NOTIFY_PATH_CHANGE)                                                                               \
    X(MAIN_NOTIFY_PATH_SELECTION_CHANGE)                                                                     \
    X(MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE)                                                             \
    X(MAIN_NOTIFY_REGION_MOTOR_VALUE_CHANGE)                                                                 \
    X(MAIN_NOTIFY_REGION_NEW_CHANGE)                                                                         \
    X(MAIN_NOTIFY_REGION_SELECTION_CHANGE)                                                                   \
    X(MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE)                                                              \
    X(MAIN_NOTIFY_REGION_WEIGHT_ASSOCIATION_CHANGE)                                                          \
    X(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA)                                                                 \
    X(MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH)                                                                    \
    X(MAIN_NOTIFY_RIG_FORCE_FIELD_MODE_SWITCH)                                                               \
    X(MAIN_NOTIFY_RIG_GUIDE_MODE_SWITCH)                                                                     \
    X(MAIN_NOTIFY_RIG_MODE_SWITCH)                                                                           \
    X(MAIN_NOTIFY_RIG_PATH_MODE_SWITCH)                                                                      \
    X(MAIN_NOTIFY_RIG_VIS_CHANGE)                                                                            \
    X(MAIN_NOTIFY_RIG_WARP_MODE_SWITCH)                                                                      \
    X(MAIN_NOTIFY_TEST_AVAILABLE)                                                                            \
    X(MAIN_NOTIFY_TEST_EMPTY)                                                                                \
    X(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE)                                                           \
    X(MAIN_NOTIFY_USER_FRAME_CHANGE)                                                                         \
    X(MAIN_NOTIFY_USER_RIG_BONE_CHANGE)                                                                      \
    X(MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE)                                                            \
    X(MAIN_NOTIFY_USER_RIG_NEW_BONE_CHANGE)                                                                  \
    X(MAIN_NOTIFY_USER_RIG_REGION_CHANGE)                                                                    \
    X(MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE)                                                          \
    X(MAIN_NOTIFY_WARP_CHANGE)                                                                               \
    X(MAIN_NOTIFY_WARP_SELECTION_CHANGE)                                                                     \
    X(MAIN_NOTIFY_WEIGHT_GROUP_BONE_SELECTION_CHANGE)                                                        \
    X(MAIN_NOFITY_ANIM_INTERPS_VALUE_CHANGE)

// The # operator turns the identifier into text: MAIN_NOTIFY_FRAME_CHANGE becomes an array of 25
// chars, 24 for the name and one for the closing null, and has length 24 as a string_view.
// Renaming an entry therefore changes its text too, and code that spells the old text by hand
// would no longer match. With inline the program shares one array per name, however many files
// include the header; constexpr alone would give each file its own copy.
#define TVK_DECLARE_NOTIFICATION_NAME(id) inline constexpr char id[] = #id;
// Expanded outside namespace tvk, so the constants are global and need no prefix; the table inside
// tvk still finds them by ordinary lookup. No semicolon follows because each expanded declaration
// ends in its own.
TVK_NOTIFICATION_NAMES(TVK_DECLARE_NOTIFICATION_NAME)
#undef TVK_DECLARE_NOTIFICATION_NAME

namespace tvk {

// Every name above, in the order listed.
std::span<const char* const> allNotificationNames();

} // namespace tvk
