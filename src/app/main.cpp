#include "app/shell/main_window_controller.h"
#include "render/ui/base_opengl_render_view.h"
#include "state/drovane_utilities.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Every canvas shares one pixel format; it must be the default before the
    // application object exists so all contexts can share resources.
    QSurfaceFormat::setDefaultFormat(BaseOpenGLRenderView::pixelFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvick");

    int result = 0;
    {
        MainWindowController window;
        window.show();
        // A project folder given on the command line is opened, as the desktop's open request.
        if (argc > 1)
            window.loadProjectFromPath(QString::fromLocal8Bit(argv[1]));
        result = QApplication::exec();
    }
    // The windows are gone; nothing uses the engine state any more.
    DrovaneUtilities::releaseEngineState();
    return result;
}
