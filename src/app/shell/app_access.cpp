/*
 * Holds the application's delegate pointer and start file path, and finds the main window and its
 * canvases through the delegate, answering null where a link in that chain is absent.
 */
#include "app/shell/app_access.h"

#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"

namespace {
// Not owned: the delegate registers itself and takes itself out in its destructor.
AppDelegate* appDelegate = nullptr;
std::string startFilePath;
} // namespace

void setAppDelegate(AppDelegate* delegate)
{
    appDelegate = delegate;
}

AppDelegate* getAppDelegate()
{
    return appDelegate;
}

MainWindowController* getMainWindowController()
{
    return appDelegate ? appDelegate->getMainWindowController() : nullptr;
}

RigRenderView* getMainRigRenderView()
{
    MainWindowController* window = getMainWindowController();
    return window ? window->getRigRenderView() : nullptr;
}

BoneRenderView* getMainBoneRenderView()
{
    MainWindowController* window = getMainWindowController();
    return window ? window->getBoneRenderView() : nullptr;
}

void setStartFilePath(const std::string& path)
{
    startFilePath = path;
}

std::string getStartFilePath()
{
    return startFilePath;
}
