/*
 * Answers the start screens by passing each request to the application delegate or the main
 * window. Both are looked up again at every call and nothing is cached, so the one shared host can
 * be handed out before either exists.
 */
#include "app/shell/start_host_adapter.h"

#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/create_project_window.h"
#include "app/shell/main_window_controller.h"

void startHostAdapter::showNewProjectDialog(QWidget* window)
{
    AppDelegate* delegate = getAppDelegate();
    CreateProjectWindowController* dialog = delegate ? delegate->getCreateProjectWindowController() : nullptr;
    if (!dialog) return;
    // The fields are set up before the sheet appears, at each showing, because the delegate hands
    // out the dialog rather than one made here.
    dialog->initUI();
    dialog->showAsSheetOn(window);
}

CreateProjectPSDWindowController* startHostAdapter::psdProjectDialog() const
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->getCreateProjectPSDWindowController() : nullptr;
}

MeshProjectCreateGLWindowController* startHostAdapter::meshProjectWindow() const
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->getMeshProjectCreateGLWindow() : nullptr;
}

SplashScreenGLController* startHostAdapter::splashScreen() const
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->getSplashScreenWindow() : nullptr;
}

bool startHostAdapter::settleUnsavedChanges()
{
    AppDelegate* delegate = getAppDelegate();
    // Without a delegate the answer is true, so the caller goes on as if nothing needed settling.
    return !delegate || delegate->settleUnsavedChanges();
}

bool startHostAdapter::openProject(const std::string& folder)
{
    MainWindowController* window = getMainWindowController();
    // False covers both a missing main window and a load that failed.
    return window && window->loadProjectFromPath(folder, false);
}

void startHostAdapter::allowMenus()
{
    if (MainWindowController* window = getMainWindowController()) window->setAllowMenus(true);
}

startHost& applicationStartHost()
{
    static startHostAdapter host;
    return host;
}
