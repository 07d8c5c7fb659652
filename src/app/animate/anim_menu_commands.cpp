#include "app/animate/anim_menu_commands.h"

#include "app/animate/anim_range_windows.h"
#include "app/animate/ghosting_window_controller.h"
#include "app/canvas/rig_render_view.h"
#include "app/motors/motor_panel_controls.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/knot_editing.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace DU = DrovaneUtilities;

namespace {

template <class Controller> Controller* registeredController(const char* className)
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? qobject_cast<Controller*>(delegate->getControllers().getController(className)) : nullptr;
}

} // namespace

void openAnimLoopWindow()
{
    if (auto* loop = registeredController<AnimLoopWindowController>("AnimLoopWindowController")) loop->exec();
}

void removeAllMotorKnotsInRange()
{
    auto* range = registeredController<RangeInputWindowController>("RangeInputWindowController");
    if (!range) return;
    const auto [start, end] = DU::getGlobalTimeRange();
    range->prepareWithRange(start, end);
    range->setWindowTitle("Remove All Motor Animation Knots in Range");
    range->exec();
    if (range->getDoneVal() != 1) return;
    const int32_t first = range->getStart(), last = range->getEnd();
    motorPanels::underDrawLock([&] {
        DU::pushUndoState(DU::UNDO_ANIMATION, true, true);
        DU::removeKnotsInRange(first, last);
    });
    motorPanels::askForBake();
    // The timeline's rows show the curves as they now are.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, nullptr);
}

void openGhostingWindow()
{
    auto* ghosting = registeredController<GhostingWindowController>("GhostingWindowController");
    if (!ghosting) return;
    ghosting->loadSettings();
    ghosting->exec();
}
