/*
 * Stamps each message with the project's change count and main mode, then clears the status bar
 * when a later notification finds the matching stamp out of date.
 */
#include "app/shell/status_line.h"

#include "state/engine_state.h"
#include "state/engine_state_undo.h"

#include <QStatusBar>

void statusLine::say(const QString& message)
{
    said_at = tvk::engine_state::getProjectChangeCount();
    said_on_page = tvk::engine_state::getMainMode();
    bar.showMessage(message);
}

void statusLine::projectChanged()
{
    if (tvk::engine_state::getProjectChangeCount() != said_at) bar.clearMessage();
}

void statusLine::pageShown()
{
    if (tvk::engine_state::getMainMode() != said_on_page) bar.clearMessage();
}
