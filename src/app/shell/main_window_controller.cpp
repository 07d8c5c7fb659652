#include "app/shell/main_window_controller.h"

#include "app/canvas/main_canvas_view.h"
#include "platform/version.h"

MainWindowController::MainWindowController(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf8(tvk::programName()));
    setMinimumSize(800, 600);
    canvas_view = new MainCanvasView(this);
    setCentralWidget(canvas_view);
}
