#include "app/start/start_actions.h"

#include "app/controls/interface_helpers.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/create_project_window.h"
#include "app/shell/main_window_controller.h"
#include "app/start/online_content.h"
#include "platform/report.h"

#include <QDesktopServices>
#include <QUrl>

const char* startPagePath(startPage page)
{
    switch (page) {
    case startPage::runtimes:
        return "runtimes";
    case startPage::samples:
        return "samples";
    case startPage::tutorials:
        return "tutorials";
    case startPage::documentation:
        return "docs/quick-start";
    }
    return "";
}

void openServicePage(const std::string& path)
{
    const std::string url = onlineContent::serviceUrl(path);
    if (url.empty()) {
        tvk::report() << "openServicePage() - The online service has no address; not opening " << path;
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void openStartPage(startPage page)
{
    openServicePage(startPagePath(page));
}

void showNewProjectDialog(QWidget* window)
{
    AppDelegate* delegate = getAppDelegate();
    CreateProjectWindowController* dialog = delegate ? delegate->getCreateProjectWindowController() : nullptr;
    if (!dialog) return;
    dialog->initUI();
    dialog->showAsSheetOn(window);
}

bool openProjectFromStartScreen(QWidget* window)
{
    MainWindowController* main = getMainWindowController();
    if (!main) return false;
    const std::string folder = pickProjectFolder(window, false);
    if (folder.empty()) return false;
    AppDelegate* delegate = getAppDelegate();
    if (delegate && !delegate->settleUnsavedChanges()) return false;
    return main->loadProjectFromPath(folder, false);
}
