// Quitting ends the program, whatever windows were open: the built tarvick started as a user
// starts it, on this test's display with a home folder of its own and a project folder on its
// command line, driven from outside with xdotool, as the user's keyboard and pointer drive it.
// The Texture Grid tool window opened from the Tools menu, then File > Quit by its shortcut, the
// question about unsaved changes answered when a region was renamed first; and each tool window
// with a GL view, and the start screen shown again, opened, left with Escape, then Quit. The
// process must end, with status 0.

#include "app/display/app_on_display.h"
#include "app/display/tool_window_openers.h"
#include "foundation/file_util.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"
#include "support/test_paths.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// xdotool run with the arguments; its output.
QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(tvk::test::kWaitDeadlineMs)) {
        tool.kill();
        tool.waitForFinished();
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " did not end";
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}
// The program's windows on the display whose whole title the pattern matches.
QStringList shownWindows(const QString& title)
{
    return xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
}
bool windowsShown(const QString& title, int count)
{
    return tvk::test::processEventsUntil([&] { return shownWindows(title).size() >= count; });
}
// The window holding the keyboard's focus.
QString focusedWindow()
{
    return xdotool({"getwindowfocus", "-f"}).trimmed();
}

// Whether X held the keyboard with no window since this was made: the root took it, as it does
// when the window holding it is unmapped before the keyboard is handed on. The program, with no
// window of its own holding it then, takes itself to have lost it and closes its open menus.
class keyboardWithNoWindow {
public:
    keyboardWithNoWindow() : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const uint32_t focusChanges = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &focusChanges);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    ~keyboardWithNoWindow() { xcb_disconnect(connection); }
    keyboardWithNoWindow(const keyboardWithNoWindow&) = delete;
    keyboardWithNoWindow& operator=(const keyboardWithNoWindow&) = delete;

    bool happened()
    {
        // The reply comes after every event of the changes made before it.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_FOCUS_IN &&
                reinterpret_cast<const xcb_focus_in_event_t*>(event)->event == root)
                seen = true;
            std::free(event);
        }
        return seen;
    }

private:
    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    bool seen = false;
};

bool windowManagerRuns()
{
    return !qEnvironmentVariableIsEmpty("TVK_TEST_WM");
}

// The built program, started on a project folder with a home folder of its own.
class startedProgram {
public:
    // Still running only when the test failed: ended here, not left to the next test.
    ~startedProgram()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // Started, with its main window up.
    void start(const fs::path& home, const fs::path& project)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.remove("XDG_CONFIG_HOME");
        // What is checked is that the program ends, by its exit status. A sanitizer build's leak
        // check at its exit would fail that status on the session bus library's blocks, whose
        // allocations the check cannot trace back to suppress them; the heap at exit is the
        // in-process tests' to check.
        const QString asan = environment.value("ASAN_OPTIONS");
        environment.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "detect_leaks=0");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QString::fromStdString(tvk::test::builtProgramPath().string()),
                      {QString::fromStdString(project.string())});
        ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
        // Its title names the project's folder before the program's name.
        ASSERT_TRUE(windowsShown(".* - Tarvick", 1)) << "the main window never showed";
        mainWindow = shownWindows(".* - Tarvick").front();
    }

    // The window made the active one, as a click on it makes it, until it holds the focus: keys
    // typed before would go to the window that had it.
    static testing::AssertionResult activate(const QString& window)
    {
        xdotool({windowManagerRuns() ? "windowactivate" : "windowfocus", "--sync", window});
        if (tvk::test::processEventsUntil([&] { return focusedWindow() == window; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the window never took the focus";
    }
    // Keys typed into the main window, made the active one first.
    void typeIntoMainWindow(const QStringList& keys)
    {
        ASSERT_TRUE(activate(mainWindow));
        xdotool(QStringList{"key", "--delay", "50"} + keys);
    }
    // Quit by its shortcut, nothing changed: the program ends with status 0.
    void quitEnds(const QString& otherWindow)
    {
        typeIntoMainWindow({"ctrl+q"});
        EXPECT_TRUE(program.waitForFinished(tvk::test::kWaitDeadlineMs))
            << "the program still runs, with " << shownWindows(otherWindow).size() << " " << otherWindow.toStdString()
            << " window, " << shownWindows("Tarvick").size() << " question and "
            << shownWindows(".* - Tarvick").size() << " main window shown";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QProcess program;
    QString mainWindow;
};

// What the user does before quitting and how the question about the changes is answered.
enum class before { nothing, renameAndSave, renameAndDontSave };

struct quitCase {
    const char* name;
    before steps;
};
void PrintTo(const quitCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuitEndsProgram : public testing::TestWithParam<quitCase> {
protected:
    void SetUp() override
    {
        folder = tvk::test::scratchPath(std::string("quit_") + GetParam().name);
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        fs::copy(tvk::test::dataPath("canvas") / "project", folder / "project", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string savedCharacter() const
    {
        return tvk::test::fileBytes((folder / "project" / "character.csf").string());
    }

    fs::path folder;
    startedProgram tarvick;
};

TEST_P(QuitEndsProgram, WithAToolWindowOpen)
{
    const before steps = GetParam().steps;
    tarvick.start(folder / "home", folder / "project");
    if (HasFatalFailure()) return;
    const std::string savedBefore = savedCharacter();

    // Tools is the sixth menu; its first item is highlighted, the Texture Grid Window the fourth
    // enabled one.
    tarvick.typeIntoMainWindow(
        {"alt+f", "Right", "Right", "Right", "Right", "Right", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(windowsShown("Texture Grid", 1)) << "the Texture Grid window never showed";
    // It takes the keyboard as it opens; the user goes back to the main window after that.
    const QString grid = shownWindows("Texture Grid").front();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return focusedWindow() == grid; }))
        << "the Texture Grid window never took the keyboard";

    if (steps != before::nothing) {
        // The first region's name in the meshing page's table, edited as F2 opens it.
        tarvick.typeIntoMainWindow({"Tab", "Tab", "F2", "ctrl+a", "r", "e", "n", "a", "m", "e", "d", "Return"});
    }
    tarvick.typeIntoMainWindow({"ctrl+q"});
    if (steps != before::nothing) {
        // The question is titled with the program's name alone. It is answered once it holds
        // the focus, as a user answers what they see in front: keys typed before go to the
        // window that had it, and are lost.
        ASSERT_TRUE(windowsShown("Tarvick", 1)) << "no question about the renamed region";
        const QString question = shownWindows("Tarvick").front();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return focusedWindow() == question; }))
            << "the question never took the focus";
        // Save is the default button; Don't Save the next one.
        xdotool(steps == before::renameAndSave ? QStringList{"key", "Return"}
                                               : QStringList{"key", "--delay", "50", "Tab", "space"});
    }

    EXPECT_TRUE(tarvick.program.waitForFinished(tvk::test::kWaitDeadlineMs))
        << "the program still runs, with " << shownWindows("Texture Grid").size()
        << " Texture Grid window and " << shownWindows(".* - Tarvick").size() << " main window shown";
    EXPECT_EQ(tarvick.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarvick.program.exitCode(), 0);
    if (steps == before::renameAndSave) {
        EXPECT_NE(savedCharacter().find("renamed"), std::string::npos);
    }
    if (steps == before::renameAndDontSave) {
        EXPECT_EQ(savedCharacter(), savedBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitEndsProgram,
                         testing::Values(quitCase{"Unchanged", before::nothing},
                                         quitCase{"Save", before::renameAndSave},
                                         quitCase{"DontSave", before::renameAndDontSave}),
                         [](const testing::TestParamInfo<quitCase>& info) { return info.param.name; });

// A click the user makes: where it lands on the screen, what the control shows there just
// before, and whether the click closes the control's window (a menu's item, a chooser's choice).
struct screenClick {
    QRect area;
    QImage looks;
    bool closesItsWindow = false;
};

// The clicks of a road made here, noted with where they land and what the controls show there,
// so that the same clicks can be made with the real pointer on the program started alone, each
// once it shows the same.
class notedClicks : public tvk::test::controlClicks {
public:
    void click(QWidget& control, const QRect& area) override
    {
        // As the window shows once it has laid itself out: a popup just shown has not yet.
        tvk::test::runQueued();
        QWidget* window = control.window();
        const QRect inWindow(control.mapTo(window, area.topLeft()), area.size());
        noted.push_back({QRect(control.mapToGlobal(area.topLeft()), area.size()), window->grab(inWindow).toImage()});
        made.click(control, area);
        noted.back().closesItsWindow = !window->isVisible();
    }

    std::vector<screenClick> noted;

private:
    tvk::test::syntheticClicks made;
};

// The screen's pixels of the area, whichever program's windows show there.
QImage screenPicture(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Each tool window opened in the program started alone with the clicks a user makes, then left
// with Escape, and Quit. Where those clicks land is found first by opening the window in this
// process, on the same screen, as the program lays its windows out there.
class QuitAfterAToolWindowLeftWithEscape : public tvk::test::AppOnDisplay,
                                           public testing::WithParamInterface<tvk::test::toolWindow> {
protected:
    // The clicks that open the window here, from its page on; the window left again.
    std::vector<screenClick> clicksThatOpen(const tvk::test::toolWindow& tool)
    {
        const fs::path project = path("project");
        fs::copy(tvk::test::dataPath("canvas") / "project", project, fs::copy_options::recursive);
        startWith(project);
        if (HasFatalFailure()) return {};
        notedClicks clicks;
        EXPECT_TRUE(tvk::test::showPage(clicks, *window, tool.page));
        // Its own event loop runs while a modal window is open: it is left from there.
        tvk::test::answerWhenOpen(
            std::string("the closing of ") + tool.name, [&] { return tvk::test::shownWindowTitled(tool.title); },
            [](QWidget& opened) {
                QTest::keyClick(opened.focusWidget() ? opened.focusWidget() : &opened, Qt::Key_Escape);
            });
        EXPECT_TRUE(tool.open(clicks, *window));
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return !tvk::test::shownWindowTitled(tool.title); }));
        endApp();
        return clicks.noted;
    }

    // The click made with the real pointer once the screen shows there what it showed here.
    static void clickOnceShown(const screenClick& click)
    {
        QImage shown;
        testing::AssertionResult same = testing::AssertionFailure();
        (void)tvk::test::processEventsUntil([&] {
            shown = screenPicture(click.area);
            same = tvk::test::picturesMatch(shown, click.looks);
            return bool(same);
        });
        const QPoint at = click.area.center();
        ASSERT_TRUE(same) << "the program never showed at " << at.x() << "," << at.y() << " what was clicked there: "
                          << same.message() << tvk::test::keepFailedPictures("quit_click", shown, click.looks);
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdotool({"click", "1"});
        // An open menu holds the pointer: a click made before the program has taken this one and
        // closed the menu goes to the menu, and is lost. The next click waits until it has gone,
        // as the user waits to see it go.
        if (click.closesItsWindow) {
            ASSERT_TRUE(tvk::test::processEventsUntil(
                [&] { return !tvk::test::picturesMatch(screenPicture(click.area), click.looks); }))
                << "what was clicked at " << at.x() << "," << at.y() << " never closed";
        }
    }

    startedProgram tarvick;
};

TEST_P(QuitAfterAToolWindowLeftWithEscape, QuitThenEndsTheProgram)
{
    const tvk::test::toolWindow& tool = GetParam();
    ASSERT_TRUE(tvk::test::pointerInTheCorner());
    const std::vector<screenClick> clicks = clicksThatOpen(tool);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(clicks.empty());

    const fs::path folder = path("alone");
    fs::create_directories(folder / "home");
    fs::copy(tvk::test::dataPath("canvas") / "project", folder / "project", fs::copy_options::recursive);
    tarvick.start(folder / "home", folder / "project");
    if (HasFatalFailure()) return;
    for (const screenClick& click : clicks) {
        clickOnceShown(click);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(windowsShown(tool.title, 1)) << tool.title << " never showed";
    // It takes the keyboard as it opens: no click inside is needed for Escape to reach it.
    const QString opened = shownWindows(tool.title).front();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return focusedWindow() == opened; }))
        << tool.title << " never took the keyboard";
    keyboardWithNoWindow lost;
    xdotool({"key", "Escape"});
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return shownWindows(tool.title).empty(); }))
        << "Escape left " << tool.title << " open";
    // A window manager hands the keyboard on itself; without one the program does, straight on.
    if (!windowManagerRuns()) {
        EXPECT_EQ(focusedWindow(), tarvick.mainWindow);
        EXPECT_FALSE(lost.happened())
            << "the keyboard was left with no window as " << tool.title << " closed";
    }
    tarvick.quitEnds(tool.title);
}

INSTANTIATE_TEST_SUITE_P(ToolWindows, QuitAfterAToolWindowLeftWithEscape, testing::ValuesIn(tvk::test::kToolWindows),
                         [](const testing::TestParamInfo<tvk::test::toolWindow>& info) { return info.param.name; });

// New Project shows the start screen again over the open project: Escape leaves it.
TEST(QuitAfterTheStartScreen, ShownAgainAndLeftWithEscape)
{
    const fs::path folder = tvk::test::scratchPath("quit_start_screen");
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::copy(tvk::test::dataPath("canvas") / "project", folder / "project", fs::copy_options::recursive);
    {
        startedProgram tarvick;
        tarvick.start(folder / "home", folder / "project");
        if (testing::Test::HasFatalFailure()) return;
        tarvick.typeIntoMainWindow({"ctrl+n"});
        ASSERT_TRUE(windowsShown("Welcome", 1)) << "the start screen never showed";
        const QString welcome = shownWindows("Welcome").front();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return focusedWindow() == welcome; }))
            << "the start screen never took the keyboard";
        keyboardWithNoWindow lost;
        xdotool({"key", "Escape"});
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return shownWindows("Welcome").empty(); }))
            << "Escape left the start screen open";
        if (!windowManagerRuns()) {
            EXPECT_EQ(focusedWindow(), tarvick.mainWindow);
            EXPECT_FALSE(lost.happened())
                << "the keyboard was left with no window as the start screen closed";
        }
        tarvick.quitEnds("Welcome");
    }
    fs::remove_all(folder);
}

} // namespace
