#include "app/shell/app_delegate.h"
#include "platform/qt/main_queue_pump.h"
#include "platform/qt/qt_user_defaults.h"
#include "render/ui/base_opengl_render_view.h"
#include "state/engine_state.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Every canvas shares one pixel format; it must be the default before the
    // application object exists so all contexts can share resources.
    QSurfaceFormat::setDefaultFormat(BaseOpenGLRenderView::pixelFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvick");
    tvk::qt::installMainQueuePump();
    tvk::qt::settingsUserDefaults userDefaults;
    tvk::setStandardUserDefaults(&userDefaults);

    int result = 0;
    {
        AppDelegate delegate;
        // A project folder given on the command line is the platform's request to open it,
        // made before start-up has finished. The application object has taken its own
        // options out of argc and argv.
        const std::string folder = AppDelegate::commandLineProjectFolder(argc, argv);
        if (!folder.empty()) delegate.openFile(folder);
        delegate.setShowsStartScreen(true);
        delegate.applicationDidFinishLaunching();
        result = QApplication::exec();
    }
    // The windows are gone; nothing uses the engine state any more.
    tvk::engine_state::releaseEngineState();
    tvk::setStandardUserDefaults(nullptr);
    return result;
}
