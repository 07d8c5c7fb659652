#pragma once

// How views, window controllers and engine-facing code reach the application: the delegate,
// through it the main window, and the project the platform asked to open before start-up
// had finished. Main thread only.

#include <string>

class AppDelegate;
class MainWindowController;

// Stored once, in start-up; never cleared.
void setAppDelegate(AppDelegate* delegate);
// Null until start-up has stored it; open-file requests use that to defer.
AppDelegate* getAppDelegate();
// The delegate's main window controller; null before either exists.
MainWindowController* getMainWindowController();

// Empty at program start.
void setStartFilePath(const std::string& path);
std::string getStartFilePath();
