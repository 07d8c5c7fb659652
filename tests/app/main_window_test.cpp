/*
 * Shows the main window, opens the animate page and reads one canvas frame back, to prove that the
 * clear colour held in engine state reaches the pixels.
 */
#include "app/canvas/rig_render_view.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "state/engine_state.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsTheRigCanvasClearedToTheBackground)
{
    // The clear colour is global to the process, so the old one is kept to be put back once the
    // frame is grabbed.
    const glm::vec4 background = tvk::engine_state::getGLClearColor();
    tvk::engine_state::setGLClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    MainWindowController window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    EXPECT_GE(window.width(), 800);
    EXPECT_GE(window.height(), 600);

    tvk::test::showAnimatePage(window);
    RigRenderView* canvas = window.getRigRenderView();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->getInitReady(); }));
    const QImage frame = canvas->grabFramebuffer();
    tvk::engine_state::setGLClearColor(background.r, background.g, background.b, background.a);
    tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(canvas->context()->isValid());
    // Major times ten plus minor makes one comparable number: 3.3 gives 33 and passes, 3.2 gives
    // 32 and fails.
    EXPECT_GE(canvas->context()->format().majorVersion() * 10 + canvas->context()->format().minorVersion(),
              33);
    const QColor corner = frame.pixelColor(4, frame.height() - 4);
    EXPECT_EQ(corner.red(), 0);
    EXPECT_EQ(corner.green(), 255);
    EXPECT_EQ(corner.blue(), 0);
}
