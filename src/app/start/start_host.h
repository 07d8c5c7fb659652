#pragma once

// What the start screens and the project-making windows ask of the application around them.
// The shell fills it and hands it to each it makes; none looks the window or the delegate up.
// Main thread only.

#include <string>

class CreateProjectPSDWindowController;
class MeshProjectCreateGLWindowController;
class QWidget;
class SplashScreenGLController;

class startHost {
public:
    // The new-project dialog, cleared, as a sheet on the window.
    virtual void showNewProjectDialog(QWidget* window) = 0;
    // The start windows the shell made; null before start-up made them.
    virtual CreateProjectPSDWindowController* psdProjectDialog() const = 0;
    virtual MeshProjectCreateGLWindowController* meshProjectWindow() const = 0;
    virtual SplashScreenGLController* splashScreen() const = 0;
    // The open project's unsaved changes saved or dropped as the user says; false when the
    // user cancelled.
    virtual bool settleUnsavedChanges() = 0;
    // The folder's project loaded in the main window; false when there is no window or the
    // folder could not be opened.
    virtual bool openProject(const std::string& folder) = 0;
    // The main window's menus work again: a start screen has gone.
    virtual void allowMenus() = 0;

    virtual ~startHost() = default;
};
