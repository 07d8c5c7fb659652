// The program rests when nothing happens: with a project open, no canvas of the window draws a
// frame over an idle stretch of the event loop on any page, nor does the start screen, a
// floating tool window or a dialog with a GL view once it has drawn what opening it changed; and
// playback keeps the clip's time, dropping frames rather than stretching it, read on the
// playback bar's frame counter while the test moves the clock playback reads.

#include "app/animate/playback_view.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/editing/add_region_window.h"
#include "app/editing/texture_grid_window.h"
#include "app/start/splash_screen.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/ui/base_opengl_render_view.h"
#include "window_project_fixture.h"

#include <QMenuBar>
#include <QOpenGLWidget>

#include <filesystem>
#include <set>

// Named: the test files of a unity batch share one translation unit.
namespace idle_drawing_test {

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;

// Counts the paint events every GL view of the application receives while it lives.
class glPaintCounter : public QObject {
public:
    glPaintCounter() { qApp->installEventFilter(this); }
    ~glPaintCounter() override { qApp->removeEventFilter(this); }

    std::set<std::string> painted;
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QOpenGLWidget*>(watched)) {
            ++count;
            painted.insert(watched->metaObject()->className());
        }
        return QObject::eventFilter(watched, event);
    }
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

// No shown GL view of the application has a frame asked for or timed.
bool noFramePending()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<BaseOpenGLRenderView*>(widget);
            view && view->isVisible() && view->isFramePending())
            return false;
    return true;
}

// Waits until what the last step started has settled (the frames it asked for, a pointer
// crossing the window reports late, a style's hover fade over a neighbour, which repaints the
// views under it): a few probe ticks in a row without a GL frame drawn or asked for.
void waitUntilQuiet()
{
    glPaintCounter counter;
    int quietTicks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        quietTicks = counter.count == 0 && noFramePending() ? quietTicks + 1 : 0;
        counter.count = 0;
    });
    probe.start(20);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return quietTicks >= 5; })) << "the views keep drawing";
}

// The shown window other than the main one that holds a GL view: the one the last step opened.
QWidget* shownGLWindow(const QWidget* mainWindow)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != mainWindow && top->isVisible() && top->findChild<BaseOpenGLRenderView*>()) return top;
    return nullptr;
}

void clickWidget(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

class IdleDrawing : public tvk::test::WindowProject {
protected:
    void TearDown() override
    {
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        WindowProject::TearDown();
    }

    // The sample project opened from the File menu.
    void openSample()
    {
        window->resize(1400, 900);
        const std::string folder = path("sample");
        fs::copy(tvk::test::dataPath("formats/project"), folder, fs::copy_options::recursive);
        tvk::test::answerNextFileDialog(QString::fromStdString(folder));
        QMenuBar* bar = window->menuBar();
        QAction* file = nullptr;
        for (QAction* candidate : bar->actions())
            if (QString(candidate->text()).remove('&') == "File") file = candidate;
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(tvk::test::chooseFromMenu(
            [&] {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file).center());
            },
            "Open…"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == folder; }));
    }
    // A page picked with the main-mode button's popover.
    void choosePage(const char* button)
    {
        clickWidget(window->getMainModeBtn());
        QWidget* popover = window->getMainModePopOverController();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return popover->isVisible(); }));
        clickWidget(popover->findChild<QPushButton*>(button));
    }
    RigRenderView* animation() const { return window->getRigRenderView(); }
    bool animationSettled() const
    {
        return animation()->getPoseAnimRender() && !animation()->getRecomputeCache() &&
               !animation()->isRecomputing();
    }
    void openAnimatePage()
    {
        ASSERT_NO_FATAL_FAILURE(openSample());
        if (engine_state::getMainMode() != engine_state::MAIN_MODE_FULL_BODY) {
            ASSERT_NO_FATAL_FAILURE(choosePage("fullBodyBtn"));
        }
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY && animation()->isVisible() &&
                   animationSettled();
        }));
    }
    // The window with a GL view the step opens, once it shows and its view has drawn.
    QWidget* openGLWindow(const std::function<void()>& step)
    {
        EXPECT_EQ(shownGLWindow(window), nullptr) << "a window with a GL view is open already";
        step();
        QWidget* opened = nullptr;
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return (opened = shownGLWindow(window)) != nullptr; }))
            << "no window with a GL view opened";
        if (!opened) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(opened, tvk::test::kWaitDeadlineMs));
        EXPECT_TRUE(tvk::test::framesShown(opened->findChild<BaseOpenGLRenderView*>()));
        return opened;
    }
    // The window closed as the user closes it.
    static void closeWindow(QWidget* opened)
    {
        opened->close();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !opened->isVisible(); }));
    }
    // Once the page has drawn what its opening changed, an idle stretch draws nothing.
    void expectNoFrameWhileIdle(const char* page, QWidget* shown = nullptr)
    {
        SCOPED_TRACE(page);
        ASSERT_NO_FATAL_FAILURE(waitUntilQuiet());
        glPaintCounter counter;
        ASSERT_NO_FATAL_FAILURE(runIdleStretch(25));
        EXPECT_EQ(counter.count, 0) << "drawn: " << testing::PrintToString(counter.painted);
        ASSERT_TRUE(tvk::test::saveScreenshotSheet(std::string("idle_drawing_") + page + ".png",
                                                   {(shown ? shown : window)->grab().toImage()}, false));
    }
};

TEST_F(IdleDrawing, NoCanvasDrawsWhileNothingChangesOnAnyPage)
{
    ASSERT_NO_FATAL_FAILURE(openAnimatePage());
    ASSERT_TRUE(tvk::test::framesShown(animation()));
    expectNoFrameWhileIdle("animate");

    // A click on the canvas changes what it shows: it draws, then rests again.
    {
        glPaintCounter afterClick;
        QTest::mouseClick(animation(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return afterClick.painted.count("RigRenderView") > 0; }));
    }
    expectNoFrameWhileIdle("animate_after_click");

    ASSERT_NO_FATAL_FAILURE(choosePage("bodyPartBtn"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && window->getBoneRenderView()->isVisible();
    }));
    ASSERT_TRUE(tvk::test::framesShown(window->getBoneRenderView()));
    expectNoFrameWhileIdle("rig");

    ASSERT_NO_FATAL_FAILURE(choosePage("textureBtn"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getMainMode() == engine_state::MAIN_MODE_TEXTURE && window->getTextureRenderView()->isVisible();
    }));
    ASSERT_TRUE(tvk::test::framesShown(window->getTextureRenderView()));
    expectNoFrameWhileIdle("meshing");
}

// Each floating tool window on the shared host view, opened from the Animate menu over the
// still animation page, rests once it has drawn what opening it changed.
TEST_F(IdleDrawing, NoToolWindowDrawsWhileNothingChanges)
{
    ASSERT_NO_FATAL_FAILURE(openAnimatePage());
    for (const char* item : {"animateAnimRigLayoutItem", "animateAnimLayerOrderItem", "animateAnimRegionNodeItem",
                             "animateAnimParticlesToolItem", "animateAnimComposeToolItem",
                             "animateAnimControllerItem"}) {
        SCOPED_TRACE(item);
        QWidget* tool = openGLWindow([&] {
            QAction* open = window->getMenuItem(item);
            ASSERT_NE(open, nullptr);
            ASSERT_TRUE(open->isEnabled()) << open->toolTip().toStdString();
            open->trigger();
        });
        ASSERT_NE(tool, nullptr);
        expectNoFrameWhileIdle(item, tool);
        ASSERT_NO_FATAL_FAILURE(closeWindow(tool));
    }
}

// The dialogs with a GL view rest as well: the Add Regions window over the rig page and the
// texture grid window over the meshing page.
TEST_F(IdleDrawing, NoDialogWithAGLViewDrawsWhileNothingChanges)
{
    ASSERT_NO_FATAL_FAILURE(openAnimatePage());
    ASSERT_NO_FATAL_FAILURE(choosePage("bodyPartBtn"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && window->getBoneRenderView()->isVisible();
    }));
    QWidget* picker = openGLWindow(
        [&] { ASSERT_TRUE(tvk::test::clickToolbarItem(*window, "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID")); });
    ASSERT_NE(picker, nullptr);
    EXPECT_NE(qobject_cast<AddRegionWindowController*>(picker), nullptr);
    expectNoFrameWhileIdle("add_regions", picker);
    ASSERT_NO_FATAL_FAILURE(closeWindow(picker));

    ASSERT_NO_FATAL_FAILURE(choosePage("textureBtn"));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return engine_state::getMainMode() == engine_state::MAIN_MODE_TEXTURE && window->getTextureRenderView()->isVisible();
    }));
    QWidget* grid = openGLWindow([&] { window->getMenuItem("toolActionsTextureGridWindow")->trigger(); });
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(qobject_cast<TextureGridWindowController*>(grid), nullptr);
    expectNoFrameWhileIdle("texture_grid_window", grid);
    ASSERT_NO_FATAL_FAILURE(closeWindow(grid));
}

TEST_F(IdleDrawing, TheStartScreenDrawsNothingWhileNothingChanges)
{
    // Over the window the fixture opened, as at launch without a project.
    SplashScreenGLController* splash = delegate.getSplashScreenWindow();
    ASSERT_NE(splash, nullptr);
    splash->setDismissCnt(1);
    splash->showModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash, tvk::test::kWaitDeadlineMs));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return splash->getView()->getModule() != nullptr; }));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !splash->getView()->isLoadingOnlineData(); }));
    ASSERT_TRUE(tvk::test::framesShown(splash->getView()));
    expectNoFrameWhileIdle("start_screen", splash);

    // The pointer over a tile: the screen follows it, then rests.
    glPaintCounter hovered;
    QTest::mouseMove(splash->getView(), splash->getView()->rect().center());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return hovered.count > 0; }));
    expectNoFrameWhileIdle("start_screen_hovered", splash);
    splash->closeOutWindow();
}

// Playback shows the frame the clip's time has reached: nothing moves while the clock stands
// still however many ticks pass, and a stretch of time several frames long is one step over
// the frames between (dropped, not shown late).
TEST_F(IdleDrawing, PlaybackKeepsTheClipsTimeAndDropsFramesToKeepIt)
{
    ASSERT_NO_FATAL_FAILURE(openAnimatePage());
    engine_state::setPlaybackSpeed(0);
    double seconds = 100.0;
    animation()->setPlaybackClock([&] { return seconds; });
    PlaybackView* bar = window->getPlaybackView();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return bar->isVisible() && bar->playBtn->isEnabled(); }));
    const auto range = engine_state::getGlobalTimeRange();
    const int32_t start = range.first, end = range.second;
    ASSERT_GE(end - start, 8);
    ASSERT_EQ(engine_state::getCurrentTime(), start);

    std::vector<int> shown;
    bool stopped = false;
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [&](const tvk::Notification&) { shown.push_back(engine_state::getCurrentTime()); },
        MAIN_NOTIFY_FRAME_CHANGE);
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [&](const tvk::Notification&) { stopped = true; }, MAIN_NOTIFY_ANIM_END_PLAYING);
    clickWidget(bar->playBtn);
    ASSERT_TRUE(bar->isPlaying());
    // The clock stands still: the canvas goes on ticking, the frame stays.
    const int framesBefore = animation()->paintedFrames();
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return animation()->paintedFrames() >= framesBefore + 10; }));
    EXPECT_TRUE(shown.empty()) << testing::PrintToString(shown);
    EXPECT_EQ(bar->timeCurrentBtn->text(), QString::number(start));

    // Five frames' time at 60 frames a second: the counter says the fifth frame, the four
    // between were never shown.
    seconds += 5.5 / 60.0;
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return bar->timeCurrentBtn->text() == QString::number(start + 5); }));
    EXPECT_EQ(shown, std::vector<int>{start + 5});
    // One more frame's time: one step.
    seconds += 1.0 / 60.0;
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return bar->timeCurrentBtn->text() == QString::number(start + 6); }));
    EXPECT_EQ(shown, (std::vector<int>{start + 5, start + 6}));

    // A second is past the clip's end: playback shows the last frame and ends there.
    seconds += 1.0;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return stopped && !bar->isPlaying(); }));
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], end);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        return bar->timeCurrentBtn->text() == QString::number(start);
    })) << "the bar comes back to the frame played from";
}

} // namespace idle_drawing_test
