// The windows that hold a GL view as the user meets them: the program started as tarvick
// starts it (the test program's main sets the same surface format and shared contexts) with a
// project folder on its command line, the project's canvas drawn in the main window, then each
// window opened over it from its menu item or button with clicks, with the pointer left in a
// corner of the screen outside it, and left with Escape. The window must open centred over the
// main window; what the display shows of it (the X server's own pixels, read back from the
// screen) must be what the window draws, before anything but its opening asks it to draw; and
// the window and its frame must lie inside the screen's available area; the start screen and the
// main window the same. Opening a window and leaving it leaves the project unchanged. The screen and the window manager are the test runner's: ctest runs the
// program on a 1600 x 1000 screen alone and on a 1280 x 800 one under openbox
// (tests/support/run_on_own_display.sh). A screenshot of the whole screen taken with xwd must
// show the window as the screen does. Every window's display picture is saved in the
// screenshot folder under its name, the screen's size and "wm" when a manager frames it.

#include "app/display/app_on_display.h"
#include "app/display/tool_window_openers.h"
#include "app/start/splash_screen.h"
#include "render/ui/base_opengl_render_view.h"
#include "state/engine_state.h"
#include "support/display_picture.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QMenuBar>
#include <QOpenGLWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace engine_state = tvk::engine_state;

// The screen's size, and whether a window manager frames the windows, as names of pictures.
std::string displayName()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QByteArray manager = qgetenv("TVK_TEST_WM");
    return std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
           (manager.isEmpty() ? "" : "_wm");
}

// The window, with the frame its manager gave it, inside the available area of its screen.
testing::AssertionResult insideScreen(const QWidget* window)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (area.contains(frame)) return testing::AssertionSuccess();
    const auto text = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) +
               "+" + std::to_string(r.y());
    };
    return testing::AssertionFailure() << window->windowTitle().toStdString() << "'s frame " << text(frame)
                                       << " reaches out of the screen's available area " << text(area);
}

// The view has drawn a frame since it was asked for one.
testing::AssertionResult drawsAFrame(QOpenGLWidget* view)
{
    auto* canvas = qobject_cast<BaseOpenGLRenderView*>(view);
    if (!canvas) return tvk::test::framesShown(view, 1);
    const int drawn = canvas->paintedFrames();
    canvas->requestFrame();
    if (tvk::test::processEventsUntil([&] { return canvas->paintedFrames() > drawn; }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << view->metaObject()->className() << " drew no frame";
}

// The window framed, when a window manager runs, and inside the screen's available area; the
// manager frames a window only after it maps, and the program fits it again then.
testing::AssertionResult placedInsideScreen(const QWidget* window)
{
    const bool managed = !qgetenv("TVK_TEST_WM").isEmpty();
    (void)tvk::test::processEventsUntil([&] {
        const bool framed = !managed || !window->windowHandle()->frameMargins().isNull();
        return framed && insideScreen(window);
    });
    if (managed && window->windowHandle()->frameMargins().isNull())
        return testing::AssertionFailure()
               << "the window manager never framed " << window->windowTitle().toStdString();
    return insideScreen(window);
}

// Whether the picture is black all over: what a view that never reached the screen leaves.
bool allBlack(const QImage& picture)
{
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            if (qGray(picture.pixel(x, y)) > 8) return false;
    return true;
}

// Each visible view of the window has drawn and draws no more: the frame its showing asked for
// and the settling frames after it are done (a view on its own timer goes on drawing anyway).
bool viewsSettled(const QList<QOpenGLWidget*>& views)
{
    for (QOpenGLWidget* view : views) {
        auto* canvas = qobject_cast<BaseOpenGLRenderView*>(view);
        if (!canvas || !canvas->isVisible()) continue;
        if (canvas->paintedFrames() == 0 || (!canvas->isDrawing() && canvas->isFramePending())) return false;
    }
    return true;
}

// The window as the display shows it, against what it draws: it holds a GL view, it lies inside
// the screen, and with nothing asked of it but its showing the display catches up with the
// window's own picture of itself, where no view is black, and xwd reads the screen so; each of
// its visible views draws when asked. The display's pixels are saved under the name.
testing::AssertionResult showsOnDisplay(const std::string& name, QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs))
        return testing::AssertionFailure() << name << " never showed";
    const QList<QOpenGLWidget*> views = window->findChildren<QOpenGLWidget*>();
    if (views.isEmpty()) return testing::AssertionFailure() << name << " holds no GL view";
    if (testing::AssertionResult placed = placedInsideScreen(window); !placed) return placed;
    if (!tvk::test::processEventsUntil([&] { return viewsSettled(views); }))
        return testing::AssertionFailure() << name << "'s views did not draw once shown";
    QImage shown, drawn;
    testing::AssertionResult same = testing::AssertionFailure();
    (void)tvk::test::processEventsUntil([&] {
        drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown = tvk::test::displayedPicture(window);
        same = tvk::test::picturesMatch(shown, drawn);
        return bool(same);
    });
    const std::string picture = "display_" + displayName() + "_" + name;
    shown.save(QString::fromStdString(tvk::test::screenshotPath(picture + ".png").string()));
    if (!same)
        return testing::AssertionFailure()
               << "the display does not show what " << name << " draws: " << same.message()
               << tvk::test::keepFailedPictures(picture, shown, drawn);
    for (QOpenGLWidget* view : views)
        if (view->isVisible() && allBlack(shown.copy(QRect(view->mapTo(window, QPoint(0, 0)), view->size()))))
            return testing::AssertionFailure()
                   << name << "'s " << view->metaObject()->className() << " is black on the display";
    // A screenshot of the whole screen, taken as people take one, shows the window too.
    std::string why;
    const QImage screenshot = tvk::test::xwdPicture(window, why);
    if (screenshot.isNull()) return testing::AssertionFailure() << why;
    screenshot.save(QString::fromStdString(tvk::test::screenshotPath(picture + ".xwd.png").string()));
    if (testing::AssertionResult read = tvk::test::picturesMatch(screenshot, shown); !read)
        return testing::AssertionFailure() << "xwd -root does not read " << name << " as the screen shows it: "
                                           << read.message()
                                           << tvk::test::keepFailedPictures(picture + ".xwd", screenshot, shown);
    for (QOpenGLWidget* view : views)
        if (view->isVisible())
            if (testing::AssertionResult drawn = drawsAFrame(view); !drawn) return drawn << " in " << name;
    return testing::AssertionSuccess();
}

// The window's frame centred over the main window, as far as the screen's available area lets
// it (a pixel off for an odd difference of sizes); one the user works beside (not modal)
// centred over the part below the menu bar, leaving the menu bar in sight.
testing::AssertionResult centredOver(const QWidget* window, const QMainWindow* main)
{
    const QRect area = window->screen()->availableGeometry();
    const QMenuBar* menus = main->menuBar();
    const QRect menuBar(menus->mapToGlobal(QPoint(0, 0)), menus->size());
    QRect over = main->frameGeometry();
    if (!window->isModal()) over.setTop(menuBar.bottom() + 1);
    const QRect frame = window->frameGeometry();
    QRect centred(QPoint(0, 0), frame.size());
    centred.moveCenter(over.center());
    centred.moveTo(std::clamp(centred.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
                   std::clamp(centred.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    const std::string title = window->windowTitle().toStdString();
    if ((frame.topLeft() - centred.topLeft()).manhattanLength() > 2)
        return testing::AssertionFailure() << title << "'s frame is at " << frame.x() << "," << frame.y()
                                           << ", not centred over the main window at " << centred.x() << ","
                                           << centred.y();
    if (!window->isModal() && frame.intersects(menuBar))
        return testing::AssertionFailure() << title << " covers the main window's menu bar";
    return testing::AssertionSuccess();
}

// Each window opened over the main window, its page shown first with its canvas drawn.
class GlWindowsOverTheMainWindow : public tvk::test::AppOnDisplay {
protected:
    // The page shown with its canvas drawn, as the Edit menu's item shows it.
    void showPage(const std::string& page)
    {
        ASSERT_TRUE(tvk::test::showPage(clicks, *window, page));
        QOpenGLWidget* canvas = page == "Meshing" ? static_cast<QOpenGLWidget*>(window->getTextureRenderView())
                                : page == "Rig"   ? static_cast<QOpenGLWidget*>(window->getBoneRenderView())
                                                  : static_cast<QOpenGLWidget*>(window->getRigRenderView());
        ASSERT_TRUE(drawsAFrame(canvas)) << page;
    }

    tvk::test::syntheticClicks clicks;
};


TEST_F(GlWindowsOverTheMainWindow, EachShowsOnTheDisplayWhatItDrawsInsideTheScreen)
{
    const std::filesystem::path folder = path("project");
    std::filesystem::copy(tvk::test::dataPath("formats") / "project", folder,
                          std::filesystem::copy_options::recursive);
    startWith(folder);
    EXPECT_TRUE(placedInsideScreen(window));

    for (const tvk::test::toolWindow& shown : tvk::test::kToolWindows) {
        SCOPED_TRACE(shown.name);
        showPage(shown.page);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(tvk::test::pointerInTheCorner());
        // Checked once the window is up, from the event loop: a modal window's own included.
        bool checked = false;
        tvk::test::answerWhenOpen(
            std::string("the check of ") + shown.name, [&] { return tvk::test::shownWindowTitled(shown.title); },
            [&](QWidget& opened) {
                EXPECT_FALSE(opened.frameGeometry().contains(QCursor::pos())) << "the pointer is over the window";
                EXPECT_TRUE(showsOnDisplay(shown.name, &opened));
                if (!shown.placedBesideTheCanvas) {
                    // Placed again once the window manager has framed it.
                    testing::AssertionResult centred = testing::AssertionFailure();
                    (void)tvk::test::processEventsUntil(
                        [&] { return bool(centred = centredOver(&opened, window)); });
                    EXPECT_TRUE(centred);
                }
                checked = true;
                // Typed into the window, where the user's keys go.
                QTest::keyClick(opened.focusWidget() ? opened.focusWidget() : &opened, Qt::Key_Escape);
            });
        ASSERT_TRUE(shown.open(clicks, *window));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return checked; }));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !tvk::test::shownWindowTitled(shown.title); }));
        tvk::test::runQueued();
        EXPECT_FALSE(engine_state::getProjectChanged()) << "opening and leaving the window changed nothing";
    }
}

TEST_F(GlWindowsOverTheMainWindow, TheStartScreenShowsOnTheDisplayInsideTheScreen)
{
    ASSERT_TRUE(tvk::test::pointerInTheCorner());
    delegate->setShowsStartScreen(true);
    delegate->applicationDidFinishLaunching();
    window = delegate->getMainWindowController();
    SplashScreenGLController* start = delegate->getSplashScreenWindow();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return start->isVisible(); }));
    EXPECT_FALSE(start->frameGeometry().contains(QCursor::pos())) << "the pointer is over the start screen";
    EXPECT_TRUE(showsOnDisplay("start_screen", start));
    EXPECT_TRUE(placedInsideScreen(window));
}

} // namespace
