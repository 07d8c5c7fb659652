/*
 * Runs the timeline's dialogs for the main window's menu. Each command gets its dialog from the
 * host, does nothing if there is none, and waits in exec until it closes. Only the range command
 * goes on to edit the clip here, with the frames read back from its dialog.
 */
#include "app/animate/anim_menu_commands.h"

#include "app/animate/anim_range_windows.h"
#include "app/animate/animate_hosts.h"
#include "app/animate/ghosting_window_controller.h"
#include "app/motors/motor_panel_hosts.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/knot_editing.h"

namespace engine_state = tvk::engine_state;

void openAnimLoopWindow(animatePageHost& host)
{
    if (auto* loop = host.dialogOf<AnimLoopWindowController>("AnimLoopWindowController")) loop->exec();
}

void removeAllMotorKnotsInRange(animatePageHost& host, rigMotorEdits& rig)
{
    auto* range = host.dialogOf<RangeInputWindowController>("RangeInputWindowController");
    if (!range) return;
    const auto [start, end] = engine_state::getGlobalTimeRange();
    range->prepareWithRange(start, end);
    range->setWindowTitle("Remove All Motor Animation Knots in Range");
    range->exec();
    if (range->getDoneVal() != 1) return;
    const int32_t first = range->getStart(), last = range->getEnd();
    // The snapshot comes before the removal so that one undo brings the keys back, and both share
    // one draw lock so no drawing falls between them. The bake and the resync follow, once the
    // keys are gone.
    rig.underDrawLock([&] {
        engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
        engine_state::removeKnotsInRange(first, last);
    });
    rig.askForBake();
    // The timeline's rows show the curves as they now are.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, nullptr);
    host.showStatus(QString("Removed every motor's keys from frame %1 to %2").arg(first).arg(last));
}

void openGhostingWindow(animatePageHost& host)
{
    auto* ghosting = host.dialogOf<GhostingWindowController>("GhostingWindowController");
    if (!ghosting) return;
    ghosting->loadSettings();
    ghosting->exec();
}
