#include "app/controls/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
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

// The window made no larger than the available area of its screen, less its frame.
void fitSizeOnScreen(QWidget* window, QScreen* screen, const QMargins& margins)
{
    const QSize room = screen->availableGeometry().size().shrunkBy(margins);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
}

// Where the frame's top left goes for the frame to lie inside the area, moved as little as
// possible; a frame larger than the area keeps to its top left.
QPoint insideArea(const QRect& frame, const QRect& area)
{
    return {std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
            std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()))};
}

// The window a new one opens over: its parent's, else the application's main window.
QWidget* ownerWindow(const QWidget* window)
{
    if (QWidget* parent = window->parentWidget()) return parent->window();
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate != window && qobject_cast<QMainWindow*>(candidate)) return candidate;
    return nullptr;
}

// The share of the main window below its menu bar that a window the user works beside may
// cover: the main window's menus, toolbar and canvas edges stay in sight and in reach around it.
constexpr double kBesideMainWindowShare = 0.85;

// Where a window opens over its owner, and the room it has there: a modal window, which takes
// the input anyway, over the owner's whole frame; one the user works beside over the main
// window (not modal) over most of the part below the menu bar.
QRect areaOver(const QWidget* window, const QWidget* owner)
{
    QRect over = owner->frameGeometry();
    const auto* main = qobject_cast<const QMainWindow*>(owner);
    if (!main || window->isModal()) return over;
    if (const QWidget* menus = main->menuWidget(); menus && menus->isVisible())
        over.setTop(menus->mapToGlobal(QPoint(0, menus->height())).y());
    return over;
}

// A window nobody placed is opened centred over the window it belongs to, as Qt opens dialogs,
// and no larger than the room it has there (unless its minimum size asks for more). From then
// on it counts as placed: it opens again where it was left.
void centreOverOwner(QWidget* window, const QMargins& margins)
{
    if (window->testAttribute(Qt::WA_Moved)) return;
    const QWidget* owner = ownerWindow(window);
    if (!owner || !owner->isVisible() || owner->isMinimized()) return;
    const QRect over = areaOver(window, owner);
    if (qobject_cast<const QMainWindow*>(owner)) {
        const QSize room = window->isModal() ? over.size() : over.size() * kBesideMainWindowShare;
        const QSize size = window->size().boundedTo(room.shrunkBy(margins)).expandedTo(window->minimumSize());
        if (size != window->size()) window->resize(size);
    }
    QRect frame(QPoint(0, 0), window->size().grownBy(margins));
    frame.moveCenter(over.center());
    if (const QScreen* screen = owner->screen()) frame.moveTopLeft(insideArea(frame, screen->availableGeometry()));
    // Until the manager has framed a shown window, Qt hands it the window's own place, and the
    // frame comes around that.
    window->move(ownFrameMargins(window).isNull() ? frame.topLeft() + QPoint(margins.left(), margins.top())
                                                  : frame.topLeft());
}

// Places each window as it shows and fits its size, and fits the whole window once it is
// exposed: a window manager has framed it by then, and where a shown window goes before that is
// the manager's choice.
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
            const QMargins margins = expectedFrameMargins(window);
            centreOverOwner(window, margins);
            if (QScreen* screen = window->screen()) fitSizeOnScreen(window, screen, margins);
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
    const QRect frame(window->pos(), window->size().grownBy(margins));
    const QPoint inside = insideArea(frame, screen->availableGeometry());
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
