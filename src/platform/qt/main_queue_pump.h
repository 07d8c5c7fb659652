#pragma once

// Runs the dispatch layer's main queue from Qt's event loop: every task queued on the main
// queue, from any thread, is drained on the GUI thread once it is due. Installed once, by
// the application, after the QApplication exists.

namespace tvk::qt {

void installMainQueuePump();

} // namespace tvk::qt
