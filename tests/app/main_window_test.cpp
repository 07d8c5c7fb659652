#include "app/shell/main_window_controller.h"
#include "app/canvas/main_canvas_view.h"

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

    MainCanvasView* canvas = window.canvas();
    ASSERT_NE(canvas, nullptr);
    canvas->setClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    const QImage frame = canvas->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(canvas->context()->isValid());
    EXPECT_GE(canvas->context()->format().majorVersion() * 10 + canvas->context()->format().minorVersion(), 33);
    // The scene sits in the middle; the corners show the background.
    const QColor corner = frame.pixelColor(4, frame.height() - 4);
    EXPECT_EQ(corner.red(), 0);
    EXPECT_EQ(corner.green(), 255);
    EXPECT_EQ(corner.blue(), 0);
}
