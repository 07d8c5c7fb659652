// Entry point of the widget test programs: a QApplication must exist before any widget.
#include "render/ui/base_opengl_render_view.h"
#include "support/gl_driver_pin.h"
#include "support/test_paths.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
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
