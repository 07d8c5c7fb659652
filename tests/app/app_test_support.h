#pragma once

// Helpers of the window tests: answering the application's alerts and file dialogs as a user
// would, pictures and screenshots, and the least rig a project's character is posed from.

#include "app/controls/segmented_control.h"
#include "app/export/export_main_mode_popover.h"
#include "app/shell/app_access.h"
#include "app/shell/app_interface_host.h"
#include "app/shell/main_mode_popover.h"
#include "app/shell/main_window_controller.h"
#include "document/live_clip_fixture.h"
#include "foundation/image_file.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "platform/dispatch.h"
#include "platform/qt/main_queue_pump.h"
#include "platform/qt/x11_keyboard.h"
#include "render/ui/base_opengl_render_view.h"
#include "state/engine_state.h"
#include "state/hot_keys.h"
#include "support/armed_answers.h"
#include "support/display_picture.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tvk::test {

// The engine state emptied around each test, and the application's own state as a fresh start
// has it: no start file, no hot keys, the meshing mode.
class AppSession : public LiveClip {
protected:
    void SetUp() override
    {
        LiveClip::SetUp();
        useBuiltResources();
        setStartFilePath("");
        AppSideUtil::getHotKeyTable().clear();
    }
    void TearDown() override
    {
        setStartFilePath("");
        AppSideUtil::getHotKeyTable().clear();
        AppSideUtil::getHotKeyActions().clear();
        tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_TEXTURE);
        LiveClip::TearDown();
    }
};

// The application's side of the bridge, as start-up installs it, for windows tested alone.
class InstalledQtHost {
public:
    InstalledQtHost() { tvk::ui_bridge::setInterfaceHost(&host); }
    ~InstalledQtHost() { tvk::ui_bridge::setInterfaceHost(nullptr); }

private:
    qtInterfaceHost host;
};

// The main queue drained from the event loop, as the application drains it, while this lives.
class PumpedMainQueue {
public:
    PumpedMainQueue() { tvk::qt::installMainQueuePump(); }
    ~PumpedMainQueue() { tvk::dispatch::setMainQueueWakeup(nullptr); }
    PumpedMainQueue(const PumpedMainQueue&) = delete;
    PumpedMainQueue& operator=(const PumpedMainQueue&) = delete;
};

// Runs what the window has queued for the event loop (posted events, queued calls, layouts)
// and the main queue's due tasks, until neither has more.
inline void runQueued()
{
    // Work that queues more work at once for ever is a fault, not a reason to hang.
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::sendPostedEvents();
        if (tvk::dispatch::drainMainQueue() == 0) return;
    }
    ADD_FAILURE() << "the main queue never ran dry";
}

// Waits until the canvas has put count more frames on screen, so a picture taken next shows
// what the last change drew.
inline testing::AssertionResult framesShown(QOpenGLWidget* canvas, int count = 2, int timeoutMs = 10000)
{
    QSignalSpy shown(canvas, &QOpenGLWidget::frameSwapped);
    const bool done = tvk::test::processEventsUntil([&] {
        canvas->update();
        return shown.count() >= count;
    });
    if (done) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the canvas showed " << shown.count() << " of " << count << " frames";
}

// The canvas has drawn what was asked of it and rests: five probe ticks in a row without a
// frame painted or asked for.
inline testing::AssertionResult canvasRests(const BaseOpenGLRenderView& canvas)
{
    int quiet = 0, painted = canvas.paintedFrames();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        quiet = !canvas.isFramePending() && canvas.paintedFrames() == painted ? quiet + 1 : 0;
        painted = canvas.paintedFrames();
    });
    probe.start(20);
    if (tvk::test::processEventsUntil([&] { return quiet >= 5; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the canvas keeps drawing";
}

// What the alert that was answered said.
struct AnsweredAlert {
    bool shown = false;
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
};

// Presses the button of that title on the next alert that opens (the next with that message,
// when one is given), typing text into its field first when one is given. The answer lasts
// until the test ends; left unused, it fails the test.
inline std::shared_ptr<AnsweredAlert> answerNextAlert(const QString& button, const QString& typed = QString(),
                                                      const QString& message = QString())
{
    auto answered = std::make_shared<AnsweredAlert>();
    const auto said = [](alertDialog& dialog) { return dialog.findChild<QLabel*>("alertMessage")->text(); };
    answerNextModal<alertDialog>(
        "the answer \"" + button.toStdString() + "\" to the next alert" +
            (message.isNull() ? std::string() : " saying \"" + message.toStdString() + "\""),
        [=](alertDialog& dialog) {
            answered->shown = true;
            answered->message = said(dialog).toStdString();
            if (auto* informative = dialog.findChild<QLabel*>("alertInformativeText"))
                answered->informativeText = informative->text().toStdString();
            if (!typed.isNull()) {
                // An alert without a field (a refusal where a prompt was expected) is answered
                // without typing; the caller's checks on what it said then fail.
                if (auto* field = dialog.findChild<QLineEdit*>("alertTextField")) field->setText(typed);
            }
            QPushButton* pressed = nullptr;
            for (QPushButton* candidate : dialog.findChildren<QPushButton*>()) {
                answered->buttons.push_back(candidate->text().toStdString());
                if (candidate->text() == button) pressed = candidate;
            }
            if (pressed)
                pressed->click();
            else
                dialog.reject();
        },
        [=](alertDialog& dialog) { return message.isNull() || said(dialog) == message; });
    return answered;
}

// Chooses the item of that title in the menu open() pops up, as the user does, once: a menu
// that closes before its item is clicked is a fault of the window, not a reason to try again.
// open() may run the menu in its own loop or return at once.
inline testing::AssertionResult chooseFromMenu(const std::function<void()>& open, const QString& title)
{
    enum class Outcome { waiting, fired, noSuchItem, closedFirst, clickLost };
    // Watches for the first menu to show, clicks its item once the event loop has drawn it,
    // and notes a menu that hides while still waiting for the click.
    class Chooser : public QObject {
    public:
        explicit Chooser(const QString& title) : title(title) {}
        Outcome outcome = Outcome::waiting;
        QPointer<QMenu> menu;
        QStringList offered;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* shown = qobject_cast<QMenu*>(watched);
            if (!shown || outcome != Outcome::waiting) return false;
            if (event->type() == QEvent::Show && !menu) {
                menu = shown;
                QMetaObject::invokeMethod(this, [this] { click(); }, Qt::QueuedConnection);
            } else if (event->type() == QEvent::Hide && shown == menu && !clicking) {
                outcome = Outcome::closedFirst;
            }
            return false;
        }

    private:
        void click()
        {
            if (outcome != Outcome::waiting || !menu) return;
            for (QAction* item : menu->actions()) {
                offered << item->text() + (item->isEnabled() ? "" : " (disabled)");
                if (item->text() != title || !item->isEnabled()) continue;
                QObject::connect(item, &QAction::triggered, this, [this] { outcome = Outcome::fired; });
                clicking = true;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                clicking = false;
                if (outcome == Outcome::waiting) outcome = Outcome::clickLost;
                return;
            }
            outcome = Outcome::noSuchItem;
            menu->close();
        }
        QString title;
        bool clicking = false;
    };

    Chooser chooser(title);
    qApp->installEventFilter(&chooser);
    open();
    (void)tvk::test::processEventsUntil([&] { return chooser.outcome != Outcome::waiting; });
    qApp->removeEventFilter(&chooser);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    const std::string item = "\"" + title.toStdString() + "\"";
    switch (chooser.outcome) {
    case Outcome::fired: return testing::AssertionSuccess();
    case Outcome::noSuchItem:
        return testing::AssertionFailure() << "the menu has no enabled " << item
                                           << "; it offers: " << chooser.offered.join(", ").toStdString();
    case Outcome::closedFirst: return testing::AssertionFailure() << "the menu closed before " << item << " was clicked";
    case Outcome::clickLost: return testing::AssertionFailure() << "the click on " << item << " triggered nothing";
    case Outcome::waiting: break;
    }
    return testing::AssertionFailure() << (chooser.menu ? "the menu stayed open without a choice"
                                                        : "no menu opened within 5 s");
}

// The item of the window's menu bar that carries the menu of that title, or null.
inline QAction* menuBarItem(QMainWindow* window, const QString& menuTitle)
{
    for (QAction* candidate : window->menuBar()->actions())
        if (QString(candidate->text()).remove('&') == menuTitle) return candidate;
    return nullptr;
}

// Opens the menu of that title on the window's menu bar with a click, as the user does, and
// chooses its item of that title.
inline testing::AssertionResult chooseMenuItem(QMainWindow* window, const QString& menuTitle, const QString& title)
{
    QMenuBar* bar = window->menuBar();
    QAction* menu = menuBarItem(window, menuTitle);
    if (!menu) return testing::AssertionFailure() << "the menu bar has no " << menuTitle.toStdString();
    return chooseFromMenu(
        [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu).center()); }, title);
}

// Opens the menu of that title on the window's menu bar with a click, as the user does: the
// menu once it shows and has been drawn, or null. For a test that looks at the open menu, or
// whose chosen item opens a popup of its own (chooseMenuItem closes what is left open).
inline QMenu* openMenuBarMenu(QMainWindow* window, const QString& menuTitle)
{
    QMenuBar* bar = window->menuBar();
    QAction* item = menuBarItem(window, menuTitle);
    if (!item || !item->menu()) return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(item).center());
    if (!processEventsUntil([&] { return QApplication::activePopupWidget() == item->menu(); })) return nullptr;
    runQueued();
    return item->menu();
}

// Chooses the path in the next file dialog that opens, as the user would, and accepts it. The
// answer lasts until the test ends; left unused, it fails the test.
inline void answerNextFileDialog(const QString& path)
{
    answerNextModal<QFileDialog>("the choice of " + path.toStdString() + " in the next file dialog",
                                 [path](QFileDialog& dialog) {
                                     dialog.selectFile(path);
                                     QMetaObject::invokeMethod(&dialog, "accept");
                                 });
}

// A 64 by 64 picture of a red bar above a blue one on a clear ground: two regions.
inline bool writeBarsImage(const std::string& path)
{
    const int size = 64;
    std::vector<unsigned char> pixels(size * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 8; x < 56; ++x) {
            const bool red = y >= 6 && y < 26, blue = y >= 38 && y < 58;
            if (!red && !blue) continue;
            unsigned char* p = &pixels[std::size_t(y * size + x) * 4];
            p[0] = red ? 255 : 0;
            p[2] = blue ? 255 : 0;
            p[3] = 255;
        }
    return saveAppleImage(path, pixels.data(), size, size, false);
}

// What the rig-building page would make of the open project's picture: one bone, "root", over
// its regions, every region weighted wholly to it.
inline meshBone* weightRegionsToOneBone()
{
    meshGrid& grid = *tvk::engine_state::getGlobalMeshGrid();
    meshBoneComposition& rig = *tvk::engine_state::getGlobalBoneComposition();
    auto* root = new meshBone("root", glm::vec4(0.5f, 0.5f, 0, 1), glm::vec4(0.75f, 0.5f, 0, 1), glm::mat4(1.0f));
    rig.setRootBone(root);
    root->computeRestParentTransforms();
    for (const meshGridEntity& region : grid.getGridEntities()) {
        meshTriPackage* package = region.makeTriPackage(grid, false).release();
        package->getWeightMap()["root"] = std::vector<float>(package->getTriPts().size(), 1.0f);
        rig.addTriPackage(package);
    }
    return root;
}

// Clicks a segment of one of the main window's toolbar controls, once it is shown and enabled.
inline void clickToolbarSegment(MainWindowController& window,
                                segmentedControl* (MainWindowController::*control)() const, int segment)
{
    ASSERT_TRUE(processEventsUntil([&] {
        segmentedControl* shown = (window.*control)();
        return shown && shown->isVisible() && shown->segmentButton(segment)->isEnabled();
    }));
    QTest::mouseClick((window.*control)()->segmentButton(segment), Qt::LeftButton);
}

// The pictures side by side (or stacked), saved in the screenshot folder under the name.
inline bool saveScreenshotSheet(const std::string& name, const std::vector<QImage>& pictures, bool stacked)
{
    int width = 0, height = 0;
    for (const QImage& picture : pictures) {
        width = stacked ? std::max(width, picture.width()) : width + picture.width();
        height = stacked ? height + picture.height() : std::max(height, picture.height());
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    int offset = 0;
    for (const QImage& picture : pictures) {
        painter.drawImage(stacked ? QPoint(0, offset) : QPoint(offset, 0), picture);
        offset += stacked ? picture.height() : picture.width();
    }
    painter.end();
    return sheet.save(QString::fromStdString(screenshotPath(name).string()));
}

// The window switched to the animation mode, as the user's pick of that mode does: its page,
// with the rig canvas, shows.
inline void showAnimatePage(MainWindowController& window)
{
    tvk::engine_state::setMainMode(tvk::engine_state::MAIN_MODE_FULL_BODY);
    window.focusSplitView();
}

// The button of the toolbar's item, clicked as the user does once it is enabled (work that just
// ended re-enables it from the event queue); fails when the item is missing or its button stays
// disabled.
inline testing::AssertionResult clickToolbarItem(MainWindowController& window, const char* identifier)
{
    QAction* item = window.getToolbarItem(identifier);
    auto* button = item ? window.getMainToolBar()->widgetForAction(item)->findChild<QToolButton*>() : nullptr;
    if (!button) return testing::AssertionFailure() << "no toolbar button " << identifier;
    if (!tvk::test::processEventsUntil([&] { return button->isEnabled(); }))
        return testing::AssertionFailure() << identifier << " is disabled: " << button->toolTip().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    return testing::AssertionSuccess();
}

// The keyboard given to the window, as the user's click into it gives it. Without a window
// manager Qt's own request carries the last event's time, which X refuses once the keyboard has
// moved since (the program hands it on as its windows open and close).
inline void giveKeyboard(QWidget* window)
{
    if (!tvk::qt::giveKeyboardWithoutWindowManager(window)) window->activateWindow();
}

// The window given the keyboard, until Qt counts it as the active one.
inline testing::AssertionResult madeActive(QWidget* window)
{
    giveKeyboard(window);
    if (!QTest::qWaitForWindowActive(window, tvk::test::kWaitDeadlineMs))
        return testing::AssertionFailure() << "the window did not activate";
    return testing::AssertionSuccess();
}

// The tool window shown and made the active one, so that keys reach it rather than the main
// window's shortcuts.
inline testing::AssertionResult shownAndActive(QWidget* tool)
{
    if (!QTest::qWaitForWindowExposed(tool, tvk::test::kWaitDeadlineMs))
        return testing::AssertionFailure() << "the window did not show";
    return madeActive(tool);
}

// The display's pointer moved off the window, as a hand taken off the mouse, and every crossing
// the display reported before delivered: no hover highlight or tooltip of the window then
// depends on where the pointer happened to be or on when the display reported it.
inline testing::AssertionResult pointerOffWindow(QWidget* window)
{
    const QRect screen = window->screen()->geometry();
    const QRect frame = window->window()->frameGeometry();
    QPoint away = screen.bottomRight();
    if (frame.contains(away)) away = screen.topLeft();
    if (frame.contains(away)) return testing::AssertionFailure() << "the window covers the screen";
    QCursor::setPos(window->screen(), away);
    // The display reports crossings in the order they happen, so once a marker mapped under the
    // pointer has its entering delivered, so has every crossing before it: an entering of the
    // window still on its way would otherwise pass the check below and hover it afterwards.
    // The marker belongs to the window so that a modal window does not keep its crossings from
    // it; an open popup takes every crossing, so the marker would never be entered then.
    if (!QApplication::activePopupWidget()) {
        QWidget marker(window->window(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        marker.setAttribute(Qt::WA_ShowWithoutActivating);
        marker.setGeometry(QRect(away, QSize(1, 1)).adjusted(-4, -4, 4, 4) & screen);
        marker.show();
        if (!processEventsUntil([&] { return marker.underMouse(); }))
            return testing::AssertionFailure()
                   << "the display never reported the pointer entering its marker";
    }
    const auto hovered = [window] {
        if (window->underMouse()) return true;
        for (const QWidget* child : window->findChildren<QWidget*>())
            if (child->underMouse()) return true;
        return false;
    };
    if (!tvk::test::processEventsUntil([&] { return QCursor::pos(window->screen()) == away && !hovered(); }))
        return testing::AssertionFailure() << "the window still has a widget under the pointer";
    return testing::AssertionSuccess();
}

// The window as the user meets it once it is up: the active one (its focus frames, current
// rows and text cursor depend on that), with the pointer off it. For a picture the test goes
// on to use or alter; looksAsExpected compares one as it is.
inline testing::AssertionResult settledForPicture(QWidget* window)
{
    if (testing::AssertionResult active = shownAndActive(window); !active) return active;
    // The display may call it active before the application has moved the focus into it.
    if (!processEventsUntil([window] { return QApplication::activeWindow() == window->window(); })) {
        const QWidget* active = QApplication::activeWindow();
        const QWindow* focus = QGuiApplication::focusWindow();
        const QWidget* popup = QApplication::activePopupWidget();
        return testing::AssertionFailure()
               << "the application did not make the window its active one; active: "
               << (active ? active->metaObject()->className() : "none") << ", focus window: "
               << (focus ? focus->objectName().toStdString() + " \"" + focus->title().toStdString() + "\""
                         : "none")
               << ", popup: " << (popup ? popup->metaObject()->className() : "none");
    }
    return pointerOffWindow(window);
}

// The window, settled as the user meets it, against its expected picture. A window with a GL
// view is held to it on the display too (displayShowsExpected), where a view that draws but is
// not composited into its window as drawn shows otherwise.
inline testing::AssertionResult looksAsExpected(const std::string& name, QWidget* window)
{
    if (testing::AssertionResult settled = settledForPicture(window); !settled) return settled;
    if (testing::AssertionResult grabbed = matchesExpectedPicture(name, window->grab().toImage()); !grabbed)
        return grabbed;
    for (const QOpenGLWidget* view : window->findChildren<QOpenGLWidget*>())
        if (view->isVisible()) return displayShowsExpected(name, window);
    return testing::AssertionSuccess();
}

// The toolbar's Export button, clicked as the user does: the export chooser's content once its
// popover shows; null when the button is missing or disabled, or the chooser did not show.
inline ExportMainModeViewController* openExportChooser(MainWindowController& window)
{
    if (!clickToolbarItem(window, "MAIN_APP_TOOLBAR_EXPORT_ID")) return nullptr;
    popover* chooser = window.getExportModePopover();
    if (!tvk::test::processEventsUntil([&] { return chooser->isVisible(); })) return nullptr;
    return qobject_cast<ExportMainModeViewController*>(chooser->getContentViewController());
}

} // namespace tvk::test
