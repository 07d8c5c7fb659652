#pragma once

#include <QMainWindow>

class BaseOpenGLRenderView;

// The main document window. For now it hosts the character canvas only.
class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget* parent = nullptr);

    BaseOpenGLRenderView* canvas() const { return canvas_view; }

private:
    BaseOpenGLRenderView* canvas_view = nullptr;
};
