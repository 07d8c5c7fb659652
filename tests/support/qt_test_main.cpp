// Entry point of the widget test programs: a QApplication must exist before any widget.
#include "render/ui/base_opengl_render_view.h"
#include "support/gl_driver_pin.h"
#include "support/test_paths.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A virtual display busy with other test programs can refuse a connection for a moment, and
// Qt aborts on the first refusal; wait for the display to take one before starting Qt.
void waitForDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (std::getenv("DISPLAY") == nullptr || (platform != nullptr && std::strcmp(platform, "xcb") != 0))
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool connected = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (connected)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "the display %s refused every connection for 10 s\n", std::getenv("DISPLAY"));
}

} // namespace

int main(int argc, char** argv)
{
    waitForDisplay();
    QSurfaceFormat::setDefaultFormat(BaseOpenGLRenderView::pixelFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tvk::test::useBuiltResources();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Before the application takes its GL displays down with it.
    tvk::test::keepGlDriversLoaded();
    return result;
}
