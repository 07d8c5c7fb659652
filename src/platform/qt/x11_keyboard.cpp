#include "platform/qt/x11_keyboard.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* keyboardDisplay()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A manager that follows the desktop conventions names its window on the root window.
bool windowManagerRuns(xcb_connection_t* connection)
{
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    bool runs = false;
    if (atom && atom->atom != XCB_ATOM_NONE && screen) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        runs = property && xcb_get_property_value_length(property) > 0;
        std::free(property);
    }
    std::free(atom);
    return runs;
}

// The window X gives the keys to: a window, none, the root (where the keyboard goes when the
// window holding it closes) or "whichever window is under the pointer".
xcb_window_t keyboardHolder(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t holder = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    return holder;
}

} // namespace

namespace tvk::qt {

bool programHandsKeyboard()
{
    xcb_connection_t* connection = keyboardDisplay();
    return connection && !windowManagerRuns(connection);
}

void passKeyboardWithoutWindowManager(const QWidget* hiding, QWidget* under)
{
    xcb_connection_t* connection = keyboardDisplay();
    if (!connection || windowManagerRuns(connection)) return;
    const xcb_window_t holder = keyboardHolder(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The hiding window's keyboard would go to no window of the program's.
    const bool leftWithNone =
        holder == XCB_NONE || holder == XCB_INPUT_FOCUS_POINTER_ROOT || (screen && holder == screen->root) ||
        (hiding && hiding->internalWinId() && holder == xcb_window_t(hiding->internalWinId()));
    if (leftWithNone) giveKeyboardWithoutWindowManager(under);
}

bool giveKeyboardWithoutWindowManager(QWidget* window)
{
    xcb_connection_t* connection = keyboardDisplay();
    if (!connection || !window || !window->isVisible() || windowManagerRuns(connection)) return false;
    const auto id = xcb_window_t(window->winId());
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    // The focus now carries the server's time, later than any event Qt has seen, so that Qt's own
    // requests for the keyboard (made with that older time) would be refused from now on. An
    // empty property change brings Qt a notify event of a time no earlier than this change.
    const char name[] = "_TVK_KEYBOARD_GIVEN";
    if (xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr)) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        std::free(atom);
    }
    xcb_flush(connection);
    return true;
}

} // namespace tvk::qt
