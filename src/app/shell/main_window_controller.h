#pragma once

#include <QMainWindow>

class MainCanvasView;

// The main document window. For now it hosts the character canvas only.
class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget* parent = nullptr);

    MainCanvasView* canvas() const { return canvas_view; }

private:
    MainCanvasView* canvas_view = nullptr;
};
