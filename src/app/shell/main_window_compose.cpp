/*
 * Opens the compose tool over the main window if the registry has created it, preparing it first
 * and reparenting it before open(), because setParent hides a window.
 */
#include "app/compose/anim_compose_window.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_access.h"
#include "app/shell/main_window_controller.h"

void MainWindowController::myAnimComposeTool()
{
    AppDelegate* delegate = getAppDelegate();
    auto* tool = delegate ? qobject_cast<AnimComposeWindowController*>(
                                delegate->getControllers().getController("AnimComposeWindowController"))
                          : nullptr;
    if (!tool) return;
    tool->prepareToShow();
    tool->setParent(this, Qt::Dialog);
    tool->open();
}
