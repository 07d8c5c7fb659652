#include "app/shell/main_window_controller.h"

#include "platform/version.h"
#include "render/ui/base_opengl_render_view.h"

namespace {
// Canvases redraw from a 0.01 s timer.
constexpr int kCanvasTimerMs = 10;
}

MainWindowController::MainWindowController(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromUtf8(tvk::programName()));
    setMinimumSize(800, 600);
    canvas_view = new BaseOpenGLRenderView(this);
    setCentralWidget(canvas_view);
    canvas_view->startDrawing(kCanvasTimerMs);
}
