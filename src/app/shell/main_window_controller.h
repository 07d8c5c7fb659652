#pragma once

#include <QMainWindow>

class MainCanvasView;

// The main document window. For now it hosts the character canvas only.
class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget* parent = nullptr);

    MainCanvasView* canvas() const { return canvas_view; }

    // Opens the project folder (its "character.csf", the clip "default" or else the first)
    // and shows its character in the canvas. Without the file: the alert "Invalid Folder",
    // false, and the open project stays.
    bool loadProjectFromPath(const QString& folder);

private:
    MainCanvasView* canvas_view = nullptr;
};
