#pragma once

// Escape closes the window it reaches, as the window's close button does: every window of the
// application other than the main window, whatever it holds. A control that uses Escape itself
// (an edited cell, an open list) takes it first; a key its controls leave goes on to their
// window, where this closes it. Without a window manager a window has no close button, so
// Escape is the way out of it. Main thread only.

// From now on Escape closes every such window; once per application.
void closeWindowsWithEscape();

// From now on a window the user leaves (closed, with Escape or otherwise) hands the keyboard to
// the window under it: the modal window still holding the input, else the window it belongs to,
// else the main window. A window manager does so itself; without one the keyboard is left with
// no window, and the next key (Quit's, say) reaches none. Once per application.
void keyboardFollowsWindows();
