#pragma once

// What the animate page's timeline, playback bar, clip button and dialogs ask of the window
// around them. The shell fills it and hands it to each it makes; none looks the window up.
// Main thread only.

#include <QWidget>

class KnotEditorHolderView;
class PlaybackView;
class RigRenderView;
class SplineEditorHolderView;

class animatePageHost {
public:
    // The animating canvas; null before the window exists.
    virtual RigRenderView* canvas() const = 0;
    // The playback bar under the canvas; null before the window exists.
    virtual PlaybackView* playbackBar() const = 0;
    // The timeline's keys and curve editors; null before the timeline exists.
    virtual KnotEditorHolderView* keysEditor() const = 0;
    virtual SplineEditorHolderView* curveEditor() const = 0;
    // Every render of the window stops: before a clip change or an export.
    virtual void stopAllRenders() = 0;
    // The canvas shows the active clip afresh, from the range's first frame.
    virtual void showActiveClipFromStart() = 0;
    // The window's status bar shows the message.
    virtual void showStatus(const QString& message) = 0;
    // The window's Edit > Undo (or with undo false Redo), when its menu would allow it now; it
    // runs from the event loop, so work queued after this call sees it done.
    virtual void undoOrRedo(bool undo) = 0;
    // The application's dialog made for the class name; null before start-up made it.
    virtual QWidget* dialog(const char* className) const = 0;

    // The dialog of that class, as its class; null when there is none.
    template <typename Dialog> Dialog* dialogOf(const char* className) const
    {
        return qobject_cast<Dialog*>(dialog(className));
    }

    virtual ~animatePageHost() = default;
};
