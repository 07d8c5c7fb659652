/*
 * Opens and closes the animation tool windows, which it finds by class name in the delegate's
 * controller registry. A tool that is not created comes back null, and its command then does
 * nothing.
 */
#include "app/compose/anim_compose_window.h"
#include "app/controller/anim_controller_window.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/tool_window_commands.h"

void MainWindowController::myAnimComposeTool()
{
    AppDelegate* delegate = getAppDelegate();
    auto* tool = delegate ? qobject_cast<AnimComposeWindowController*>(
                                delegate->getControllers().getController("AnimComposeWindowController"))
                          : nullptr;
    if (!tool) return;
    tool->prepareToShow();
    // Reparenting hides a window, so it has to come before open().
    tool->setParent(this, Qt::Dialog);
    tool->open();
}

void MainWindowController::myAnimController()
{
    showAnimController(true);
}

void MainWindowController::closeRigToolWindows()
{
    // focusSplitViewWorker runs this at each page switch, so closing must be harmless for a tool
    // that is not open.
    showAnimLayoutDialog(false);
    showAnimLayerOrderDialog(false);
    showAnimController(false);
    closeAnimParticlesTool();
}

void MainWindowController::showAnimController(bool flag)
{
    AppDelegate* delegate = getAppDelegate();
    auto* tool = delegate ? qobject_cast<AnimControllerWindowController*>(
                                delegate->getControllers().getController("AnimControllerWindowController"))
                          : nullptr;
    if (!tool) return;
    if (!flag) {
        tool->setActive(false);
        tool->closeOutWindow();
        return;
    }
    // Floating over the main window.
    if (tool->parentWidget() != this) tool->setParent(this, Qt::Dialog);
    // Needed after setParent, which hides the window; a tool already parented here skips that and
    // stays up.
    tool->show();
    tool->raise();
    tool->getRenderView()->reloadTool();
    tool->reloadData();
    tool->setActive(true);
    // Rendering starts last, once the view and the data are reloaded.
    tool->startGLRenders();
}
