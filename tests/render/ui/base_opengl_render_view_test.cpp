#include "render/gl_host.h"
#include "render/ui/base_opengl_render_view.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts its draws and notes the frame buffer GL code is to treat as the screen.
class countingView : public BaseOpenGLRenderView {
public:
    int draws = 0;
    unsigned hostFramebuffer = 0;
    bool lockFree = false;

protected:
    void drawView() override
    {
        // Subclasses take the lock themselves; the base must not hold it.
        lockFree = draw_lock.try_lock();
        if (lockFree)
            draw_lock.unlock();
        ++draws;
        hostFramebuffer = tvk::gl::hostFramebuffer();
    }
};

} // namespace

TEST(BaseOpenGLRenderView, DrawsOnlyOnceItsContextExists)
{
    countingView view;
    view.resize(64, 48);
    QApplication::processEvents();
    EXPECT_FALSE(view.isReady());
    EXPECT_EQ(view.draws, 0);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, tvk::test::kWaitDeadlineMs));
    const QImage frame = view.grabFramebuffer();
    EXPECT_TRUE(view.isReady());
    EXPECT_GE(view.draws, 1);
    EXPECT_TRUE(view.lockFree);
    EXPECT_EQ(view.hostFramebuffer, view.defaultFramebufferObject());
    EXPECT_NE(view.hostFramebuffer, 0u);
    EXPECT_EQ(frame.width(), int(64 * view.pixelScale()));
}

TEST(BaseOpenGLRenderView, StartingTwiceKeepsOneSixtyHertzTimer)
{
    BaseOpenGLRenderView view;
    EXPECT_FALSE(view.isDrawing());
    view.startDrawing();
    view.startDrawing();
    EXPECT_TRUE(view.isDrawing());
    view.stopDrawing();
    EXPECT_FALSE(view.isDrawing());

    // From a worker the start waits for the main thread.
    std::thread worker([&view] { view.startDrawing(); });
    worker.join();
    EXPECT_FALSE(view.isDrawing());
    QApplication::processEvents();
    EXPECT_TRUE(view.isDrawing());
    view.initGLWork();
    EXPECT_TRUE(view.hasMouseTracking());
}

TEST(BaseOpenGLRenderView, ScreenPositionsCountFromTheBottom)
{
    BaseOpenGLRenderView view;
    view.resize(120, 100);
    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), view.mapToGlobal(QPointF(10, 20)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(view.getScreenPos(&press), QPointF(10, 80));
}
