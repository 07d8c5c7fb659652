#pragma once

// The window's side of the interface the animate page's timeline, playback bar, clip button
// and dialogs are handed. The window makes one for the parts it makes; the delegate's dialogs
// use the one over the main window. Main thread only.

#include "app/animate/animate_hosts.h"

#include <functional>

class MainWindowController;

// Over the window the getter answers; while it answers null (before the main window exists)
// there is no canvas, bar or editor and nothing happens. The dialogs are the delegate's.
class animateHostAdapter final : public animatePageHost {
public:
    explicit animateHostAdapter(std::function<MainWindowController*()> window) : window(std::move(window)) {}

    RigRenderView* canvas() const override;
    PlaybackView* playbackBar() const override;
    KnotEditorHolderView* keysEditor() const override;
    SplineEditorHolderView* curveEditor() const override;
    void stopAllRenders() override;
    void showActiveClipFromStart() override;
    void showStatus(const QString& message) override;
    void undoOrRedo(bool undo) override;
    QWidget* dialog(const char* className) const override;

private:
    std::function<MainWindowController*()> window;
};

// The host of the animate dialogs the delegate makes: the application's main window.
animateHostAdapter& applicationAnimateHost();
