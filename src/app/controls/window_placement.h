#pragma once

// Windows open wholly inside the available area of their screen (the screen less its panels):
// one larger than that area is made smaller, one placed partly off it is moved in, and the
// window manager's frame (title bar and borders) counts. A window the program does not place
// itself opens centred over the window it belongs to (its parent's, else the main window), as
// dialogs do, no larger than the main window; one the user works beside (not modal) opens below
// the main window's menu bar and covers no more than most of the rest (unless its minimum size
// asks for more), so that the menus, the toolbar and the canvas edges stay in sight and in
// reach. Where the user moves or sizes a window afterwards is kept. A manager frames a window
// only once it is mapped, so a window is fitted as it shows, with the frame the manager gave the
// windows before it, and again once its own frame is known. Main thread only.

#include <QPoint>

class QWidget;

// Whether the window is one the user opens and places (a window, dialog or tool window); menus,
// popups and tool tips place themselves.
bool isPlacedWindow(const QWidget* window);
// Moves and shrinks the window, as little as needed, so that it and its frame lie inside the
// available area of its screen. A window not placed yet is only shrunk: the window manager, or
// the system, places it.
void fitWindowOnScreen(QWidget* window);
// From now on every window, dialog and tool window is placed and fitted as it opens; once per
// application.
void keepWindowsOnScreen();
// Shows the tool window and brings it to the front: the first time with its top-left corner at
// the point, later where the user left it; either way fitted on its screen.
void showToolWindowOnScreen(QWidget* toolWindow, QPoint firstPlace);
