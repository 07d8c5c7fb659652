/*
 * Answers the engine's bridge calls with the application's own windows: alerts become modal
 * dialogs, and the remaining requests go to the main window, its rig canvas or a controller held
 * by the delegate. The target is looked up on each call and nothing is stored here, so a call made
 * while no window or canvas exists still has a defined outcome: it does nothing, answers false, or
 * does the work without a canvas.
 */
#include "app/shell/app_interface_host.h"

#include "app/animate/playback_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/editing/sprite_size_window.h"
#include "app/motors/deform_control_pts_edit_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_window_controller.h"
#include "platform/report.h"
#include "state/engine_state.h"
#include "state/rig_renames.h"

#include <QApplication>

int qtInterfaceHost::runAlert(tvk::ui_bridge::alertRequest& request)
{
    // One that only informs waits for the long work holding the window (a save, say): its
    // status and banner go when the work is done, not when the alert is closed.
    MainWindowController* window = getMainWindowController();
    if (window && window->isBusy() && request.buttons.size() <= 1 && !request.hasTextField) {
        // The request is captured by value because the dialog runs after this call has returned,
        // when the caller's object may be gone. The lambda is mutable so that the dialog gets a
        // copy it may change.
        window->runAfterLongOperation([request]() mutable {
            alertDialog dialog(request, QApplication::activeWindow());
            dialog.exec();
        });
        // Nobody has pressed a button yet, so 0 is a fixed answer. That is why alerts with two or
        // more buttons or a text field never take this path.
        return 0;
    }
    alertDialog dialog(request, QApplication::activeWindow());
    dialog.exec();
    if (request.hasTextField) request.fieldText = dialog.fieldText().toStdString();
    return dialog.pressedButton();
}

bool qtInterfaceHost::performMainWindowAction(const std::string& action)
{
    MainWindowController* window = getMainWindowController();
    // Qt finds the method by name at run time, so an action must be a slot or an invokable method
    // without required arguments. A missing window ends in the same report and false as an unknown
    // name.
    if (window && QMetaObject::invokeMethod(window, action.c_str())) return true;
    tvk::report() << "The main window has no action " << action << ".";
    return false;
}

bool qtInterfaceHost::runLockedOnMainCanvas(const std::function<void()>& work)
{
    if (RigRenderView* canvas = getMainRigRenderView()) return canvas->runUnderDrawLock(work);
    // No canvas draws, so there is nothing to hold off.
    work();
    return true;
}

void qtInterfaceHost::renameBoneOnCanvas(meshBone* bone, const std::string& name)
{
    if (RigRenderView* canvas = getMainRigRenderView())
        canvas->renameBone(bone, name);
    else
        AppSideUtil::renameBone(bone, name);
}

void qtInterfaceHost::refreshRigDataView()
{
    if (MainWindowController* window = getMainWindowController()) window->refreshRigDataView();
}

void qtInterfaceHost::setRigViewRecomputeCache()
{
    if (RigRenderView* canvas = getMainRigRenderView()) canvas->setRecomputeCache(true);
}

void qtInterfaceHost::setRemoveBtnEnabled(bool enabled)
{
    MainWindowController* window = getMainWindowController();
    QWidget* top = window ? window->getMotorEditHolderView()->getTopTabSubview() : nullptr;
    // The cast gives null for a null page as well as for another kind of page, so this one test
    // covers no window, no top page and a different panel.
    if (auto* bar = qobject_cast<DeformControlPtsEditView*>(top)) bar->getRemoveBtn()->setEnabled(enabled);
}

void qtInterfaceHost::setLoopTestPlayback(bool flag)
{
    MainWindowController* window = getMainWindowController();
    if (!window) return;
    if (flag)
        window->endPlayBackWorker();
    else
        window->startPlayBackWorker();
    window->getPlaybackView()->enableUI(flag);
}

void qtInterfaceHost::showRigFrame(float frame)
{
    if (RigRenderView* canvas = getMainRigRenderView()) canvas->updateToTime(frame);
}

void qtInterfaceHost::showSpriteAutoSizeWindow()
{
    AppDelegate* delegate = getAppDelegate();
    if (SpriteSizeWindowController* dialog = delegate ? delegate->getSpriteAutoSizeWindow() : nullptr)
        dialog->runModal();
}

bool qtInterfaceHost::createProjectFromPath(const std::string& folder, const std::string& imagePath,
                                            const std::string& regionsSheet, const std::string& madeFrom)
{
    MainWindowController* window = getMainWindowController();
    return window && window->createProjectFromPath(folder, imagePath, nullptr, regionsSheet, madeFrom);
}
