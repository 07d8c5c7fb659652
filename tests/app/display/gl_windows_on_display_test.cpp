// The windows that hold a GL view as the user meets them: the program started as tarvick
// starts it (the test program's main sets the same surface format and shared contexts) with a
// project folder on its command line, the project's canvas drawn in the main window, then each
// window opened over it from its menu item or button with clicks. What the display shows of the
// window (the X server's own pixels, read back from the screen) must be what the window draws,
// and the window and its frame must lie inside the screen's available area; the start screen
// and the main window the same. The screen and the window manager are the test runner's: ctest
// runs the program on a 1600 x 1000 screen alone and on a 1280 x 800 one under openbox
// (tests/support/run_on_own_display.sh). A screenshot of the whole screen taken with xwd must
// show the window as the screen does. Every window's display picture is saved in the
// screenshot folder under its name, the screen's size and "wm" when a manager frames it.

#include "app/app_test_support.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app/start/splash_screen.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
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

// The window as the display shows it, against what it draws: it holds a GL view, it lies inside
// the screen, each of its visible views has drawn, and the display catches up with the window's
// own picture of itself, where no view is black. The display's pixels are saved under the name.
testing::AssertionResult showsOnDisplay(const std::string& name, QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs))
        return testing::AssertionFailure() << name << " never showed";
    const QList<QOpenGLWidget*> views = window->findChildren<QOpenGLWidget*>();
    if (views.isEmpty()) return testing::AssertionFailure() << name << " holds no GL view";
    if (testing::AssertionResult placed = placedInsideScreen(window); !placed) return placed;
    for (QOpenGLWidget* view : views)
        if (view->isVisible())
            if (testing::AssertionResult drawn = drawsAFrame(view); !drawn) return drawn << " in " << name;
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
    return testing::AssertionSuccess();
}

// A visible window of the application with that title, other than the main window.
QWidget* shownWindowTitled(const QString& title)
{
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->isVisible() && candidate->windowTitle() == title &&
            !qobject_cast<MainWindowController*>(candidate))
            return candidate;
    return nullptr;
}

// A page of the main window and what the user does there to open a window.
struct glWindow {
    const char* name;
    const char* title;
    const char* page;
    std::function<testing::AssertionResult(MainWindowController&)> open;
};

// The menu bar's menu opened with a click, then its submenu, and the item clicked there.
testing::AssertionResult chooseSubmenuItem(MainWindowController& window, const QString& menuTitle,
                                           const QString& submenuTitle, const QString& title)
{
    QMenuBar* bar = window.menuBar();
    QMenu* menu = nullptr;
    for (QAction* candidate : bar->actions())
        if (QString(candidate->text()).remove('&') == menuTitle) menu = candidate->menu();
    if (!menu) return testing::AssertionFailure() << "no menu " << menuTitle.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    if (!tvk::test::processEventsUntil([&] { return menu->isVisible(); }))
        return testing::AssertionFailure() << menuTitle.toStdString() << " did not open";
    QMenu* submenu = nullptr;
    for (QAction* candidate : menu->actions())
        if (candidate->text() == submenuTitle) submenu = candidate->menu();
    if (!submenu) return testing::AssertionFailure() << "no submenu " << submenuTitle.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                      menu->actionGeometry(submenu->menuAction()).center());
    if (!tvk::test::processEventsUntil([&] { return submenu->isVisible(); }))
        return testing::AssertionFailure() << submenuTitle.toStdString() << " did not open";
    for (QAction* item : submenu->actions())
        if (item->text() == title) {
            if (!item->isEnabled())
                return testing::AssertionFailure()
                       << title.toStdString() << " is disabled: " << item->toolTip().toStdString();
            QTest::mouseClick(submenu, Qt::LeftButton, Qt::NoModifier,
                              submenu->actionGeometry(item).center());
            return testing::AssertionSuccess();
        }
    return testing::AssertionFailure() << submenuTitle.toStdString() << " has no " << title.toStdString();
}

// The export chooser opened from the toolbar and its choice clicked.
std::function<testing::AssertionResult(MainWindowController&)> exportChoice(const char* button)
{
    return [button](MainWindowController& window) -> testing::AssertionResult {
        ExportMainModeViewController* chooser = tvk::test::openExportChooser(window);
        if (!chooser) return testing::AssertionFailure() << "the export chooser did not open";
        auto* choice = chooser->findChild<QPushButton*>(button);
        if (!choice || !choice->isEnabled())
            return testing::AssertionFailure() << button << " cannot be clicked";
        QTest::mouseClick(choice, Qt::LeftButton);
        return testing::AssertionSuccess();
    };
}

std::function<testing::AssertionResult(MainWindowController&)> menuItem(const char* menu, const char* item)
{
    return
        [menu, item](MainWindowController& window) { return tvk::test::chooseMenuItem(&window, menu, item); };
}

std::function<testing::AssertionResult(MainWindowController&)>
submenuItem(const char* menu, const char* submenu, const char* item)
{
    return [=](MainWindowController& window) { return chooseSubmenuItem(window, menu, submenu, item); };
}

std::function<testing::AssertionResult(MainWindowController&)> toolbarButton(const char* identifier)
{
    return [identifier](MainWindowController& window) {
        return tvk::test::clickToolbarItem(window, identifier);
    };
}

const glWindow kGlWindows[] = {
    {"texture_grid", "Texture Grid", "Meshing", menuItem("Tools", "Texture Grid Window")},
    {"add_regions", "Add Regions", "Rig", toolbarButton("MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID")},
    {"anim_rig_graph", "Animation Rig Layout Graph", "Animate",
     toolbarButton("MAIN_APP_TOOLBAR_ANIM_GRAPH_ID")},
    {"region_ordering", "Region Ordering and Event Triggers", "Animate",
     menuItem("Animate", "Animate Region Ordering/Event Triggers")},
    {"animation_controllers", "Animation Controllers", "Animate",
     submenuItem("Animate", "Motors/Swaps/Effects", "Animation Controllers")},
    {"region_node_graph", "Region Node Execution Graph", "Animate",
     submenuItem("Animate", "Motors/Swaps/Effects", "Region Node Execution Graph")},
    {"particle_fx", "Particle FX", "Animate",
     submenuItem("Animate", "Motors/Swaps/Effects", "Flow: Advanced Particle FX")},
    {"compositor", "Animation Compositor", "Animate",
     submenuItem("Animate", "Motors/Swaps/Effects", "Animation Compositor")},
    {"post_process", "Video Post Process", "Animate", toolbarButton("MAIN_APP_TOOLBAR_POST_PROCESS_ID")},
    {"mocap_transfer", "Mocap Transfer", "Animate", toolbarButton("MAIN_APP_TOOLBAR_ANIM_MOCAP_ID")},
    {"export_to_game_engines", "Export to Game Engines", "Animate", exportChoice("gameEngineExportBtn")},
    {"game_engine_export", "Game Engine Export", "Animate", exportChoice("gameExportToolBtn")},
};

// The user's settings in a file of the test's own, the engine state emptied around the test.
class AppOnDisplay : public tvk::test::AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
    }
    void TearDown() override
    {
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    // Started as tarvick starts: the folder named on the command line opened before start-up.
    void startWith(const std::filesystem::path& folder)
    {
        delegate.openFile(folder.string());
        delegate.setShowsStartScreen(true);
        delegate.applicationDidFinishLaunching();
        window = delegate.getMainWindowController();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tvk::test::kWaitDeadlineMs));
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return engine_state::getProjectPath() == folder.string(); }));
    }

    // The page shown with its canvas drawn, as the Edit menu's item shows it.
    void showPage(const char* page)
    {
        ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", page));
        const std::string name = page;
        const int mode = name == "Meshing" ? engine_state::MAIN_MODE_TEXTURE
                         : name == "Rig"   ? engine_state::MAIN_MODE_BODY_PART
                                           : engine_state::MAIN_MODE_FULL_BODY;
        QOpenGLWidget* canvas = mode == engine_state::MAIN_MODE_TEXTURE
                                    ? static_cast<QOpenGLWidget*>(window->getTextureRenderView())
                                : mode == engine_state::MAIN_MODE_BODY_PART
                                    ? static_cast<QOpenGLWidget*>(window->getBoneRenderView())
                                    : static_cast<QOpenGLWidget*>(window->getRigRenderView());
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return engine_state::getMainMode() == mode && canvas->isVisible();
        })) << page;
        ASSERT_TRUE(drawsAFrame(canvas)) << page;
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    AppDelegate delegate;
    MainWindowController* window = nullptr;
};

class GlWindowsOverTheMainWindow : public AppOnDisplay {};

TEST_F(GlWindowsOverTheMainWindow, EachShowsOnTheDisplayWhatItDrawsInsideTheScreen)
{
    const std::filesystem::path folder = path("project");
    std::filesystem::copy(tvk::test::dataPath("formats") / "project", folder,
                          std::filesystem::copy_options::recursive);
    startWith(folder);
    EXPECT_TRUE(placedInsideScreen(window));

    for (const glWindow& shown : kGlWindows) {
        SCOPED_TRACE(shown.name);
        showPage(shown.page);
        if (HasFatalFailure()) return;
        // Checked once the window is up, from the event loop: a modal window's own included.
        bool checked = false;
        tvk::test::answerWhenOpen(
            std::string("the check of ") + shown.name, [&] { return shownWindowTitled(shown.title); },
            [&](QWidget& opened) {
                EXPECT_TRUE(showsOnDisplay(shown.name, &opened));
                checked = true;
                // As its title bar's close button closes it.
                opened.close();
            });
        ASSERT_TRUE(shown.open(*window));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return checked; }));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !shownWindowTitled(shown.title); }));
    }
}

TEST_F(GlWindowsOverTheMainWindow, TheStartScreenShowsOnTheDisplayInsideTheScreen)
{
    delegate.setShowsStartScreen(true);
    delegate.applicationDidFinishLaunching();
    window = delegate.getMainWindowController();
    SplashScreenGLController* start = delegate.getSplashScreenWindow();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return start->isVisible(); }));
    EXPECT_TRUE(showsOnDisplay("start_screen", start));
    EXPECT_TRUE(placedInsideScreen(window));
}

} // namespace
