#include "app/shell/app_access.h"

#include "app/shell/app_delegate.h"

namespace {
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

void setStartFilePath(const std::string& path)
{
    startFilePath = path;
}

std::string getStartFilePath()
{
    return startFilePath;
}
