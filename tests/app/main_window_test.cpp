#include "app/shell/main_window_controller.h"
#include "render/ui/base_opengl_render_view.h"

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsCanvasClearedToBackground)
{
    MainWindowController window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GE(window.width(), 800);
    EXPECT_GE(window.height(), 600);

    BaseOpenGLRenderView* canvas = window.canvas();
    ASSERT_NE(canvas, nullptr);
    canvas->setClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    const QImage frame = canvas->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(canvas->context()->isValid());
    EXPECT_GE(canvas->context()->format().majorVersion() * 10 + canvas->context()->format().minorVersion(), 33);
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_EQ(centre.red(), 0);
    EXPECT_EQ(centre.green(), 255);
    EXPECT_EQ(centre.blue(), 0);
}
