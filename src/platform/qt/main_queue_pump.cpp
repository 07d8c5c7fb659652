#include "platform/qt/main_queue_pump.h"

#include "platform/dispatch.h"

#include <QCoreApplication>
#include <QTimer>

namespace tvk::qt {

void installMainQueuePump()
{
    dispatch::setMainQueueWakeup([](std::chrono::milliseconds delay) {
        // Called on the submitting thread: the timer is started from the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [delay] {
                QTimer::singleShot(delay, QCoreApplication::instance(), [] { dispatch::drainMainQueue(); });
            },
            Qt::QueuedConnection);
    });
    // Tasks queued before the pump existed.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { dispatch::drainMainQueue(); });
}

} // namespace tvk::qt
