#pragma once

// What the main window's status bar says: what the last action did, or why it was refused. A
// message stands until another replaces it, the project changes after it was said (an edit, a
// save, another project) or another page shows, so it never outlives what it describes. Main
// thread.

#include <QString>

#include <cstdint>

class QStatusBar;

class statusLine {
public:
    explicit statusLine(QStatusBar& bar) : bar(bar) {}

    void say(const QString& message);
    // The project changed: a message said before the change goes.
    void projectChanged();
    // A page shows: a message said on another page goes.
    void pageShown();

private:
    QStatusBar& bar;
    // The project's change count and the page when the message was said.
    uint64_t said_at = 0;
    int32_t said_on_page = -1;
};
