#pragma once

// Every top-level window on an X display gets a colormap of its own. Programs that read the
// screen window by window (xwd -root) read all the windows that share a visual and a colormap
// from the lowest of them, where the part another window covers is undefined: Qt gives every
// window of a visual one colormap, so a GL window over the GL main window came out black
// although the screen showed it. With a colormap each, every window is read from itself; on
// the TrueColor visuals used here a colormap holds no colours and costs nothing. Nothing is
// done on other platforms. Installed once, by the application, after the QApplication exists;
// main thread only.

namespace tvk::qt {

void giveEachWindowItsOwnColormap();

} // namespace tvk::qt
