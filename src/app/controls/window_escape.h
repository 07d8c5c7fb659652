#pragma once

// Escape closes the window it reaches, as the window's close button does: every window of the
// application other than the main window, whatever it holds. A control that uses Escape itself
// (an edited cell, an open list) takes it first; a key its controls leave goes on to their
// window, where this closes it. Without a window manager a window has no close button, so
// Escape is the way out of it. Main thread only.

// From now on Escape closes every such window; once per application.
void closeWindowsWithEscape();

// From now on a window that opens (other than the main window) takes the keyboard, and one the
// user leaves (closed, with Escape or otherwise) hands it to the window under it: the modal
// window still holding the input, else the window it belongs to, else the main window. A window
// manager does both itself; without one a new window gets the keyboard only once clicked, and a
// window left leaves it with no window, so that the next key (Escape's, Quit's) reaches none.
// Once per application.
void keyboardFollowsWindows();
