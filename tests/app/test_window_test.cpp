// The test window: the engine meshes the program's dragon and draws it in a real window.
#include "app/shell/app_delegate.h"
#include "app/shell/test_window_controller.h"
#include "app_test_support.h"
#include "render/test_render_view.h"
#include "render/ui/test_render_gl_view.h"
#include "scene/body_manager.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

TEST(TestWindow, ShowsTheMeshedPictureAndStepsEveryFrame)
{
    tvk::test::useBuiltResources();
    tvk::test::captureReports();
    TestWindowController window;
    // The window is made and shown without the delegate. The result of the wait below is not
    // checked by itself: if time runs out, the assertions on the core, its entity and its frame
    // count report what was not reached.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tvk::test::kWaitDeadlineMs));
    tvk::test::processEventsUntil([&] {
        return window.render_view->getCore() && window.render_view->getCore()->getFramesDrawn() >= 3;
    });
    tvk::test::takeReports();
    const TestRenderView* core = window.render_view->getCore();
    ASSERT_NE(core, nullptr);
    ASSERT_NE(core->getTestEntity(), nullptr) << "the dragon picture was not meshed";
    EXPECT_GE(core->getFramesDrawn(), 3);
    EXPECT_GE(core->getBodyManager()->frameCount, 3.0f);

    ASSERT_TRUE(tvk::test::pointerOffWindow(&window));
    const QImage frame = window.render_view->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("test_window", frame));
    EXPECT_TRUE(tvk::test::displayShowsExpected("test_window", window.render_view));
    // Grey around the picture, which fills the middle 80 % of the view.
    const QColor corner = frame.pixelColor(3, 3);
    EXPECT_NEAR(corner.red(), 128, 3);
    EXPECT_NEAR(corner.blue(), 128, 3);
    // Samples every fourth pixel both ways inside the middle 80 % and counts those whose three
    // channel distances from grey add up to more than 30. A pixel of (128, 128, 100) gives 28 and
    // is taken as background; (140, 128, 100) gives 12 + 28 = 40 and counts.
    int covered = 0;
    for (int y = frame.height() / 10; y < frame.height() * 9 / 10; y += 4)
        for (int x = frame.width() / 10; x < frame.width() * 9 / 10; x += 4) {
            const QColor c = frame.pixelColor(x, y);
            covered += std::abs(c.red() - 128) + std::abs(c.green() - 128) + std::abs(c.blue() - 128) > 30;
        }
    EXPECT_GT(covered, 200) << "the picture is not drawn";
    // Upright: the purple wing over the yellow belly.
    const QColor wing = frame.pixelColor(270, 140);
    // Both probes are fixed pixels, so they hold for the window's own default size. Image rows
    // count downwards: row 140 lies above row 315, and a picture drawn upside down would fail both
    // colour tests.
    const QColor belly = frame.pixelColor(300, 315);
    EXPECT_TRUE(wing.red() > 110 && wing.blue() > 110 && wing.green() < 100) << wing.name().toStdString();
    EXPECT_TRUE(belly.red() > 180 && belly.green() > 160 && belly.blue() < 140) << belly.name().toStdString();
}

TEST(TestWindow, TheDelegateMakesItOnFirstUse)
{
    tvk::test::useBuiltResources();
    AppDelegate delegate;
    // Asking for the controller does not create it, so null is right until the window is first
    // shown.
    EXPECT_EQ(delegate.getTestWindowController(), nullptr);
    tvk::test::captureReports();
    delegate.showWindowTest();
    TestWindowController* window = delegate.getTestWindowController();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
    // A second request must show the same controller, which is why the pointer kept from the first
    // one is compared afterwards.
    delegate.showWindowTest();
    tvk::test::takeReports();
    EXPECT_EQ(delegate.getTestWindowController(), window);
    EXPECT_TRUE(window->isVisible());
}
