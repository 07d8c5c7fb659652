#pragma once

// The application's side of what the start screens and the project-making windows ask: the
// delegate's dialogs and unsaved-changes question, and the main window. Main thread only.

#include "app/start/start_host.h"

// Over the delegate start-up stored; before it (or without a main window) nothing opens and
// nothing is asked.
class startHostAdapter final : public startHost {
public:
    void showNewProjectDialog(QWidget* window) override;
    CreateProjectPSDWindowController* psdProjectDialog() const override;
    MeshProjectCreateGLWindowController* meshProjectWindow() const override;
    SplashScreenGLController* splashScreen() const override;
    bool settleUnsavedChanges() override;
    bool openProject(const std::string& folder) override;
    void allowMenus() override;
};

// The host of the start windows the delegate makes.
startHost& applicationStartHost();
