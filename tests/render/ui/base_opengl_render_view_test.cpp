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

namespace {

// Draws on request, and on every tick while its content is said to move.
class onRequestView : public countingView {
public:
    onRequestView() { drawOnRequest(); }
    bool moving = false;

protected:
    bool keepsDrawing() const override { return moving; }
};

// Lets the event loop run for that many ticks of a probe timer.
void runIdleStretch(int ticks)
{
    int ticked = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticked; });
    probe.start(20);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return ticked >= ticks; }));
}

} // namespace

TEST(BaseOpenGLRenderView, AViewDrawingOnRequestDrawsAfterInputAndWhileItsContentMovesOnly)
{
    onRequestView view;
    view.resize(64, 48);
    view.show();
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, tvk::test::kWaitDeadlineMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, tvk::test::kWaitDeadlineMs));
    view.initGLWork();
    EXPECT_FALSE(view.isDrawing()) << "no timer of its own";
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !view.isFramePending(); }));
    const int rested = view.draws;
    ASSERT_NO_FATAL_FAILURE(runIdleStretch(10));
    EXPECT_EQ(view.draws, rested);

    // A key typed into another window may change what the view shows: it draws the frames that
    // settle the change, then rests.
    QTest::keyClick(&other, Qt::Key_A);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !view.isFramePending(); }));
    EXPECT_EQ(view.draws, rested + BaseOpenGLRenderView::kSettleFrames);
    ASSERT_NO_FATAL_FAILURE(runIdleStretch(10));
    EXPECT_EQ(view.draws, rested + BaseOpenGLRenderView::kSettleFrames);

    // While the content moves the frames go on; once it stands they stop. Asked from a worker.
    view.moving = true;
    std::thread([&view] { view.requestFrame(); }).join();
    const int moving = view.draws;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return view.draws >= moving + 10; }));
    view.moving = false;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !view.isFramePending(); }));
    const int stopped = view.draws;
    ASSERT_NO_FATAL_FAILURE(runIdleStretch(10));
    EXPECT_EQ(view.draws, stopped);
    EXPECT_EQ(view.paintedFrames(), view.draws);
}
