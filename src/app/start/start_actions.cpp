/*
 * Opens the online pages and loads a project chosen by the user. A startPage value becomes a path,
 * then a full URL for the desktop's browser.
 */
#include "app/start/start_actions.h"

#include "app/controls/interface_helpers.h"
#include "app/start/online_content.h"
#include "app/start/start_host.h"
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
    case startPage::webViewer:
        return "web-previewer";
    }
    return "";
}

void openServicePage(const std::string& path)
{
    const std::string url = onlineContent::serviceUrl(path);
    if (url.empty()) {
        // Logged, since the user sees nothing happen.
        tvk::report() << "openServicePage() - The online service has no address; not opening " << path;
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void openStartPage(startPage page)
{
    openServicePage(startPagePath(page));
}

bool openProjectFromStartScreen(startHost& host, QWidget* window)
{
    const std::string folder = pickProjectFolder(window, false);
    // The folder is chosen first, so cancelling that dialog leaves the open project alone; unsaved
    // changes are settled before openProject runs.
    if (folder.empty() || !host.settleUnsavedChanges()) return false;
    return host.openProject(folder);
}
