#pragma once

// The window of a tool module: a dialog whose whole content is the module's host view. Its view
// is made active when it is asked to start and draws once its GL is made on the window's first
// show; it stops when the window is closed. Main thread only.

#include "widgets/ui/module_host_view.h"

#include <QDialog>

class moduleHostWindow : public QDialog {
    Q_OBJECT
public:
    // The window takes the view as its child.
    moduleHostWindow(moduleHostView* view, const char* objectName, const QString& title, QSize size,
                     QWidget* parent = nullptr);

    // initGLRenders now.
    virtual void startGLRenders();
    // The view active; its GL work set up the first time.
    void initGLRenders();
    // The view inactive and the window hidden.
    virtual void closeOutWindow();

    moduleHostView* getHostView() const { return host_view; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window as its close button does, through closeOutWindow.
    void reject() override;

private:
    moduleHostView* host_view;
    bool gl_done_init = false;
};
