#pragma once

// The window in which a new project is made from a textured 3D mesh. Its mesh-projection
// view is not built yet, so the window says so; what closing it means is: when no project is
// open and the tool has not made one, the start screen comes back with a dismiss count of 0.
// Main thread only.

#include <QWidget>

class MeshProjectCreateGLWindowController : public QWidget {
    Q_OBJECT
public:
    explicit MeshProjectCreateGLWindowController(QWidget* parent = nullptr);

    void windowDidLoad();
    // Closing shows the start screen again (when no project is open) until told otherwise.
    void startGLRenders();
    // Up and modal to the application.
    void showModal();
    // Cleared by the tool once it has made a project.
    void setReturnToSplash(bool flag) { return_to_splash = flag; }
    bool getReturnToSplash() const { return return_to_splash; }
    // The window goes; the start screen comes back when it should.
    void closeOutWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool return_to_splash = false;
};
