#pragma once

// What the start screen's choices do, shared by the start screen and the plainer start
// window: the new-project dialog, opening a project folder, and the online pages (which the
// export windows open too). Main thread only.

#include <string>

class QWidget;
class startHost;

enum class startPage { runtimes, samples, tutorials, documentation, webViewer };

// The page's path under the online service's address.
const char* startPagePath(startPage page);
// Opens the page in the default browser; nothing while the service has no address.
void openStartPage(startPage page);
// Opens the page of that path under the service's address in the default browser; nothing
// while the service has no address.
void openServicePage(const std::string& path);
// Asks for a project folder in a dialog on the window and opens it in the main window, after
// the open project's unsaved changes are settled. True when a project was loaded; false when
// the user cancelled or the folder could not be opened.
bool openProjectFromStartScreen(startHost& host, QWidget* window);
