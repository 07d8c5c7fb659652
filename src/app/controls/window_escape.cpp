#include "app/controls/window_escape.h"

#include "app/controls/window_placement.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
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

} // namespace

void closeWindowsWithEscape()
{
    static QPointer<escapeClosesWindows> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new escapeClosesWindows(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
