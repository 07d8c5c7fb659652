#pragma once

// The keyboard handed to a window on an X display that has no window manager. With a manager
// the manager gives the keyboard to the window under one that closes; without one X leaves it
// with no window, and Qt's own request for it carries the time of the last event, which X
// refuses as older than that loss. Nothing is done with a manager or on other platforms. Main
// thread only.

class QWidget;

namespace tvk::qt {

// Whether the program hands the keyboard between its windows itself: on X with no manager.
bool programHandsKeyboard();
// Whether the keyboard was given to the shown window: only without a window manager.
bool giveKeyboardWithoutWindowManager(QWidget* window);
// Without a window manager, hands the keyboard from the window that is hiding to the one under
// it when the hiding one holds it, or no window does. Done while X still maps the hiding window,
// X never holds the keyboard with no window in between, which Qt would take for the program
// losing it (closing its open menus).
void passKeyboardWithoutWindowManager(const QWidget* hiding, QWidget* under);

} // namespace tvk::qt
