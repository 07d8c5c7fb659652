// Quitting ends the program, whatever windows are open: the built tarvick started as a user
// starts it, on this test's display with a home folder of its own and a project folder on its
// command line, the Texture Grid tool window opened from the Tools menu, then File > Quit by its
// shortcut, the question about unsaved changes answered when a region was renamed first. The
// process must end. It is driven from outside with xdotool, as the user's keyboard drives it.

#include "foundation/file_util.h"
#include "support/event_wait.h"
#include "support/test_paths.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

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
    void TearDown() override
    {
        // Still running only when the test failed: ended here, not left to the next test.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        fs::remove_all(folder);
    }

    // The program started on the folder, with its main window up.
    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString((folder / "home").string()));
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
                      {QString::fromStdString((folder / "project").string())});
        ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
        // Its title names the project's folder before the program's name.
        ASSERT_TRUE(windowsShown(".* - Tarvick", 1)) << "the main window never showed";
        mainWindow = shownWindows(".* - Tarvick").front();
    }

    // xdotool run with the arguments; its output.
    static QString xdotool(const QStringList& arguments)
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
    static QStringList shownWindows(const QString& title)
    {
        return xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"})
            .split('\n', Qt::SkipEmptyParts);
    }
    static bool windowsShown(const QString& title, int count)
    {
        return tvk::test::processEventsUntil([&] { return shownWindows(title).size() >= count; });
    }
    // The window holding the keyboard's focus.
    static QString focusedWindow() { return xdotool({"getwindowfocus", "-f"}).trimmed(); }
    // Keys typed into the main window, made the active one first.
    void typeIntoMainWindow(const QStringList& keys)
    {
        const bool managed = !qEnvironmentVariableIsEmpty("TVK_TEST_WM");
        xdotool({managed ? "windowactivate" : "windowfocus", "--sync", mainWindow});
        xdotool(QStringList{"key", "--delay", "50"} + keys);
    }

    std::string savedCharacter() const
    {
        return readFileToString((folder / "project" / "character.csf").string());
    }

    fs::path folder;
    QProcess program;
    QString mainWindow;
};

TEST_P(QuitEndsProgram, WithAToolWindowOpen)
{
    const before steps = GetParam().steps;
    start();
    if (HasFatalFailure()) return;
    const std::string savedBefore = savedCharacter();

    // Tools is the sixth menu; its first item is highlighted, the Texture Grid Window the fourth
    // enabled one.
    typeIntoMainWindow(
        {"alt+f", "Right", "Right", "Right", "Right", "Right", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(windowsShown("Texture Grid", 1)) << "the Texture Grid window never showed";

    if (steps != before::nothing) {
        // The first region's name in the meshing page's table, edited as F2 opens it.
        typeIntoMainWindow({"Tab", "Tab", "F2", "ctrl+a", "r", "e", "n", "a", "m", "e", "d", "Return"});
    }
    typeIntoMainWindow({"ctrl+q"});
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

    EXPECT_TRUE(program.waitForFinished(tvk::test::kWaitDeadlineMs))
        << "the program still runs, with " << shownWindows("Texture Grid").size()
        << " Texture Grid window and " << shownWindows(".* - Tarvick").size() << " main window shown";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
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

} // namespace
