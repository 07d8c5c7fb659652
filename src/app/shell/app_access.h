#pragma once

// How views, window controllers and engine-facing code reach the application: the delegate,
// through it the main window, and the project the platform asked to open before start-up
// had finished. Main thread only.

#include <string>

class AppDelegate;
class BoneRenderView;
class MainWindowController;
class RigRenderView;

// Stored in start-up; cleared by the delegate as it goes.
void setAppDelegate(AppDelegate* delegate);
// Null until start-up has stored it; open-file requests use that to defer.
AppDelegate* getAppDelegate();
// The delegate's main window controller; null before either exists.
MainWindowController* getMainWindowController();
// The main window's rig canvas; null before the window exists.
RigRenderView* getMainRigRenderView();
// The main window's rig-building canvas; null before the window exists.
BoneRenderView* getMainBoneRenderView();

// Empty at program start.
void setStartFilePath(const std::string& path);
std::string getStartFilePath();
