#pragma once

// The application started in this process as tarvick starts, with the user's settings in a file
// of the test's own and the engine state emptied around the test; and the real pointer, which
// the tests put where the user leaves it.

#include "app/app_test_support.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "platform/qt/qt_user_defaults.h"
#include "platform/user_defaults.h"
#include "state/engine_state.h"
#include "support/event_wait.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <memory>

namespace tvk::test {

// The real pointer put in the bottom right corner of the screen's available area, where the user
// leaves it, outside the window about to open.
inline testing::AssertionResult pointerInTheCorner()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint corner = screen->availableGeometry().bottomRight();
    QCursor::setPos(screen, corner);
    if (processEventsUntil([&] { return QCursor::pos(screen) == corner; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the pointer did not move to the screen's corner";
}

class AppOnDisplay : public AppSession {
protected:
    void SetUp() override
    {
        AppSession::SetUp();
        engine_state::setProjectPath("");
        engine_state::setCharacterFilePath("");
        engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
        settings = std::make_unique<tvk::qt::settingsUserDefaults>(path("settings.ini"));
        tvk::setStandardUserDefaults(settings.get());
        delegate = std::make_unique<AppDelegate>();
    }
    void TearDown() override
    {
        endApp();
        tvk::setStandardUserDefaults(nullptr);
        AppSession::TearDown();
    }

    // Started as tarvick starts: the folder named on the command line opened before start-up.
    void startWith(const std::filesystem::path& folder)
    {
        delegate->openFile(folder.string());
        delegate->setShowsStartScreen(true);
        delegate->applicationDidFinishLaunching();
        window = delegate->getMainWindowController();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitDeadlineMs));
        ASSERT_TRUE(processEventsUntil([&] { return engine_state::getProjectPath() == folder.string(); }));
    }
    // Every window of the application gone from the display.
    void endApp()
    {
        window = nullptr;
        delegate.reset();
        runQueued();
    }

    std::unique_ptr<tvk::qt::settingsUserDefaults> settings;
    std::unique_ptr<AppDelegate> delegate;
    MainWindowController* window = nullptr;
};

} // namespace tvk::test
