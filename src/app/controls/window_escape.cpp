#include "app/controls/window_escape.h"

#include "app/controls/window_placement.h"
#include "platform/qt/x11_keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QApplication>
#include <QPointer>
#include <QWidget>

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

// Hands the keyboard on from a window that hides. Without a window manager it goes to the window
// under as the window hides, when the hiding one held it or no window does, whatever Qt counts
// as active. With one, once the hide is done, from the window Qt saw holding it, and only if the
// manager has given it to no window by then.
class keyboardFollowsWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::Hide) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return false;
        if (type == QEvent::WindowActivate) {
            holder = window;
            return false;
        }
        if (!isPlacedWindow(window) || qobject_cast<const QMainWindow*>(window)) return false;
        QPointer<QWidget> owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (tvk::qt::passKeyboardWithoutWindowManager(window, windowUnder(window, owner))) return false;
        if (window != holder) return false;
        QPointer<QWidget> left = window;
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
    QPointer<QWidget> holder;
};

} // namespace

void keyboardFollowsWindows()
{
    static QPointer<keyboardFollowsWindow> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new keyboardFollowsWindow(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

void closeWindowsWithEscape()
{
    static QPointer<escapeClosesWindows> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new escapeClosesWindows(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
