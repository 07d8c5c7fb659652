/*
 * Each call asks the getter for the main window again and forwards to it or to one of its views,
 * so nothing found here is kept between calls. A missing window or timeline turns a query into
 * null and an action into nothing. Dialogs take another path, through the application delegate's
 * controllers.
 */
#include "app/shell/animate_host_adapter.h"

#include "app/animate/timeline_view.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"


RigRenderView* animateHostAdapter::canvas() const
{
    MainWindowController* shown = window();
    return shown ? shown->getRigRenderView() : nullptr;
}

PlaybackView* animateHostAdapter::playbackBar() const
{
    MainWindowController* shown = window();
    return shown ? shown->getPlaybackView() : nullptr;
}

KnotEditorHolderView* animateHostAdapter::keysEditor() const
{
    MainWindowController* shown = window();
    TimelineView* timeline = shown ? shown->getTimelineView() : nullptr;
    return timeline ? timeline->getKnotHolderView() : nullptr;
}

SplineEditorHolderView* animateHostAdapter::curveEditor() const
{
    MainWindowController* shown = window();
    TimelineView* timeline = shown ? shown->getTimelineView() : nullptr;
    return timeline ? timeline->getSplineHolderView() : nullptr;
}

void animateHostAdapter::stopAllRenders()
{
    if (MainWindowController* shown = window()) shown->stopAllRenders();
}

void animateHostAdapter::showActiveClipFromStart()
{
    // The canvas is refreshed before playback is set to the start time.
    if (MainWindowController* shown = window()) {
        shown->refreshRigRenderView();
        shown->setPlaybackToStartTime();
    }
}

void animateHostAdapter::showStatus(const QString& message)
{
    if (MainWindowController* shown = window()) shown->tellUser(message);
}

void animateHostAdapter::undoOrRedo(bool undo)
{
    MainWindowController* shown = window();
    // The menu item's own validation decides, so undo and redo from here are refused whenever the
    // menu would refuse them.
    if (!shown || !shown->validateMenuItem(shown->getMenuItem(undo ? "undoMenuItem" : "redoMenuItem"))) return;
    if (undo)
        shown->myUndo();
    else
        shown->myRedo();
}

QWidget* animateHostAdapter::dialog(const char* className) const
{
    AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->getControllers().getController(className) : nullptr;
}

animateHostAdapter& applicationAnimateHost()
{
    // Built on first use. The getter is called at each request, so the host may be made before the
    // main window.
    static animateHostAdapter host([] { return getMainWindowController(); });
    return host;
}
