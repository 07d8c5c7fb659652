#include "app/controls/window_escape.h"

#include "app/controls/window_placement.h"
#include "platform/qt/x11_keyboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// A window the user opens (a tool window, a dialog): not the main window, a menu or a popup, and
// not a message box, which answers Escape with its own button.
bool closesWithEscape(const QWidget* window)
{
    return isPlacedWindow(window) && !qobject_cast<const QMainWindow*>(window) &&
           !qobject_cast<const QMessageBox*>(window);
}

// Sees each key press at every widget it reaches: a control that takes the key ends its way
// there, one that leaves it hands it on to its parent, up to the window.
class escapeClosesWindows : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !closesWithEscape(window)) return false;
        window->close();
        return true;
    }
};

// The window the keyboard goes back to once the window is left.
QWidget* windowUnder(const QWidget* left, QWidget* owner)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != left && modal->isVisible())
        return modal;
    if (owner && owner->isVisible()) return owner;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(candidate) && candidate->isVisible()) return candidate;
    return nullptr;
}

// Gives the keyboard to each window that opens, and hands it on from a window that hides.
// Without a window manager it goes to the window under as the window begins to hide, while X
// still maps it, when the hiding one holds it or no window does, whatever Qt counts as active:
// handed on any later, X would hold it with no window for a moment, which Qt takes for the
// program losing it (closing its open menus). With a manager, once the hide is done, from the
// window Qt saw holding it, and only if the manager has given it to no window by then.
class keyboardHandOff : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::Show && type != QEvent::Hide) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return false;
        if (type == QEvent::WindowActivate) {
            holder = window;
            return false;
        }
        if (!isPlacedWindow(window) || qobject_cast<const QMainWindow*>(window)) return false;
        if (type == QEvent::Show) {
            handOnAsItBeginsToHide(window);
            if (takesKeyboardAsItOpens(window)) {
                // The show event comes before the window is mapped; X gives the keyboard only
                // to a mapped window.
                QPointer<QWidget> opened = window;
                QMetaObject::invokeMethod(
                    this,
                    [opened] {
                        if (opened) tvk::qt::giveKeyboardWithoutWindowManager(opened);
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        if (window != holder || tvk::qt::programHandsKeyboard()) return false;
        QPointer<QWidget> left = window;
        QPointer<QWidget> owner = ownerOf(window);
        QMetaObject::invokeMethod(
            this,
            [left, owner] {
                QWidget* under = windowUnder(left, owner);
                const QWidget* active = QApplication::activeWindow();
                if (under && (!active || !active->isVisible())) under->activateWindow();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    static bool takesKeyboardAsItOpens(const QWidget* window)
    {
        return !window->testAttribute(Qt::WA_ShowWithoutActivating) &&
               !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    }

    static QWidget* ownerOf(const QWidget* window)
    {
        return window->parentWidget() ? window->parentWidget()->window() : nullptr;
    }

    // The platform window says it turns invisible before it is unmapped, the widget's hide
    // event only after.
    void handOnAsItBeginsToHide(QWidget* window)
    {
        QWindow* platformWindow = window->windowHandle();
        if (!platformWindow || platformWindow->property(handsOnKeyboard).toBool()) return;
        platformWindow->setProperty(handsOnKeyboard, true);
        QPointer<QWidget> hiding = window;
        connect(platformWindow, &QWindow::visibleChanged, this, [hiding](bool visible) {
            if (!visible && hiding)
                tvk::qt::passKeyboardWithoutWindowManager(hiding, windowUnder(hiding, ownerOf(hiding)));
        });
    }

    static constexpr const char* handsOnKeyboard = "tvkHandsOnKeyboard";
    QPointer<QWidget> holder;
};

} // namespace

void keyboardFollowsWindows()
{
    static QPointer<keyboardHandOff> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new keyboardHandOff(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

void closeWindowsWithEscape()
{
    static QPointer<escapeClosesWindows> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new escapeClosesWindows(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
