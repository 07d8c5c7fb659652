#pragma once

// The main window's side of what the rig canvas and its tool windows ask: the window's
// menus and editing lock, the editing bars and panels in its motor-edit holder, and the loop
// analysis window. Main thread only.

#include "app/canvas/rig_canvas_host.h"

class MainWindowController;

// Made by the window for its rig canvas.
class windowRigCanvasHost final : public rigCanvasHost {
public:
    explicit windowRigCanvasHost(MainWindowController& window) : window(window) {}

    void allowMenus(bool allowed) override;
    void lockEditing(bool locked) override;
    QWidget* openPathEditBar(RigRenderView& canvas) override;
    QWidget* openWarpEditBar(RigRenderView& canvas) override;
    void openDeformEditPanel(RigRenderView& canvas, const std::string& motorType) override;
    std::shared_ptr<canvasAnalysisWindow> makeAnalysisWindow(renderPoseMeshEntity* pose) override;

private:
    MainWindowController& window;
};

// The host of the tool windows the delegate makes: the application's main window.
rigCanvasTools& applicationRigCanvasTools();
