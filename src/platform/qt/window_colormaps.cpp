/*
 * Creates an X colormap for a top-level window once its native window exists and frees it when
 * that native window is about to go. An event filter on the application hears of both moments, and
 * a hash records which window holds which colormap. Requests travel over Qt's own X connection;
 * where there is none, nothing is installed.
 */
#include "platform/qt/window_colormaps.h"

#include <QGuiApplication>
#include <QHash>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t* x11Connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

class ownColormaps : public QObject {
public:
    using QObject::QObject;

    void give(QWindow* window)
    {
        xcb_connection_t* connection = x11Connection();
        // Without a handle there is no native window yet, and winId() would force one into being.
        // The lookup keeps a window from getting a second colormap.
        if (!connection || !window->isTopLevel() || !window->handle() || colormaps.contains(window)) return;
        const xcb_window_t id = xcb_window_t(window->winId());
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        if (attributes && geometry) {
            const xcb_colormap_t colormap = xcb_generate_id(connection);
            // The colormap must match the window's own root and visual, or the server refuses to
            // attach it.
            xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, geometry->root, attributes->visual);
            xcb_change_window_attributes(connection, id, XCB_CW_COLORMAP, &colormap);
            // Requests are buffered; this sends them now rather than with Qt's next traffic.
            xcb_flush(connection);
            colormaps.insert(window, colormap);
        }
        std::free(attributes);
        std::free(geometry);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::PlatformSurface || !watched->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(watched);
        switch (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceCreated:
            give(window);
            break;
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            if (const auto found = colormaps.constFind(window); found != colormaps.constEnd()) {
                if (xcb_connection_t* connection = x11Connection()) {
                    xcb_free_colormap(connection, found.value());
                    xcb_flush(connection);
                }
                // Forgetting the window lets it get a new colormap if its native window is made
                // again.
                colormaps.erase(found);
            }
            break;
        }
        // False lets the event travel on to the window.
        return false;
    }

private:
    QHash<QWindow*, xcb_colormap_t> colormaps;
};

} // namespace

namespace tvk::qt {

void giveEachWindowItsOwnColormap()
{
    // Becomes null when the application deletes the filter, its child, so a later application can
    // install another.
    static QPointer<ownColormaps> installed;
    if (installed || !qGuiApp || !x11Connection()) return;
    installed = new ownColormaps(qGuiApp);
    qGuiApp->installEventFilter(installed);
    // Windows made before now.
    for (QWindow* window : QGuiApplication::topLevelWindows()) installed->give(window);
}

} // namespace tvk::qt
