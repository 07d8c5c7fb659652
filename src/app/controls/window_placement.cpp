#include "app/controls/window_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// The frame the window manager gave the last window it framed: the best guess for one it has
// not framed yet (none without a manager).
QMargins& lastFrameMargins()
{
    static QMargins margins;
    return margins;
}

// The window's own frame once the manager has framed it; until then null.
QMargins ownFrameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QMargins expectedFrameMargins(const QWidget* window)
{
    const QMargins own = ownFrameMargins(window);
    if (own.isNull()) return lastFrameMargins();
    lastFrameMargins() = own;
    return own;
}

// Windows the user opens and places; menus, popups and tool tips place themselves.
bool isPlacedWindow(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// The window made no larger than the available area of its screen, less its frame.
void fitSizeOnScreen(QWidget* window, QScreen* screen, const QMargins& margins)
{
    const QSize room = screen->availableGeometry().size().shrunkBy(margins);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
}

// Fits each window's size as it shows, and the whole window once it is exposed: a window
// manager has framed it by then, and where a shown window goes before that is the manager's
// choice.
class windowsOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide) {
            auto* window = qobject_cast<QWidget*>(watched);
            if (!window || !window->isWindow() || !isPlacedWindow(window)) return false;
            std::erase_if(unexposed, [window](const QPointer<QWidget>& w) { return !w || w == window; });
            if (type == QEvent::Hide || window->isMaximized() || window->isFullScreen()) return false;
            if (QScreen* screen = window->screen())
                fitSizeOnScreen(window, screen, expectedFrameMargins(window));
            unexposed.emplace_back(window);
        } else if (type == QEvent::Expose && !unexposed.empty()) {
            const auto shown =
                std::find_if(unexposed.begin(), unexposed.end(), [watched](const QPointer<QWidget>& w) {
                    return w && w->windowHandle() == watched;
                });
            if (shown == unexposed.end() || !static_cast<QWindow*>(watched)->isExposed()) return false;
            const QPointer<QWidget> window = *shown;
            unexposed.erase(shown);
            fitWindowOnScreen(window);
        }
        return false;
    }

private:
    // Shown and not exposed yet.
    std::vector<QPointer<QWidget>> unexposed;
};

} // namespace

void fitWindowOnScreen(QWidget* window)
{
    if (window->isMaximized() || window->isFullScreen() || window->isMinimized()) return;
    const QMargins margins = expectedFrameMargins(window);
    // A window's position is its frame's.
    QScreen* screen =
        QGuiApplication::screenAt(QRect(window->pos(), window->size().grownBy(margins)).center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    fitSizeOnScreen(window, screen, margins);
    // A window nobody placed yet is placed when it maps; one placed, or framed already, is moved in.
    if (!window->testAttribute(Qt::WA_Moved) && ownFrameMargins(window).isNull()) return;
    const QRect area = screen->availableGeometry();
    const QRect frame(window->pos(), window->size().grownBy(margins));
    const QPoint inside(
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
        std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (inside != frame.topLeft()) window->move(inside);
}

void keepWindowsOnScreen()
{
    static QPointer<windowsOnScreen> installed;
    if (installed || !QCoreApplication::instance()) return;
    installed = new windowsOnScreen(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

void showToolWindowOnScreen(QWidget* toolWindow, QPoint firstPlace)
{
    if (!toolWindow->testAttribute(Qt::WA_Moved)) toolWindow->move(firstPlace);
    fitWindowOnScreen(toolWindow);
    toolWindow->show();
    toolWindow->raise();
}
