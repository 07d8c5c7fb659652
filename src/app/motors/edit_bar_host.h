#pragma once

// What the editing bars beside the animating canvas (deform, path and warp) ask of the window
// around them: the canvas's draw lock, its bakes and the editor it shows for the motor being
// edited, the timeline with its keys editor, and holding the window still while a bar works. The main window
// fills it and hands it to the canvas, which hands it to each bar it makes; a bar never looks the window or
// the canvas up. Main thread only.

#include "app/motors/motor_panel_hosts.h"

#include <cstdint>
#include <string>

class CurveImportWIndowController;
class deformRenderComponent;
class interpolatorManager;

class editBarHost : public rigMotorEdits {
public:
    // The editor the canvas shows for the motor being edited, null when none. Under the draw
    // lock.
    virtual deformRenderComponent* deformEditor() const = 0;
    // The canvas leaves the deform editing mode; whoever shows the bar takes it down.
    virtual void finishDeformEditing() = 0;
    // The timeline moves to the frame.
    virtual void showFrame(int32_t frame) = 0;
    // The timeline goes back to the clip's first frame.
    virtual void rewindTimeline() = 0;
    // The keys editor lists the motor's curves, once.
    virtual void addToKeysEditor(interpolatorManager* motor) = 0;
    // The keys editor highlights the named motor and draws again.
    virtual void highlightInKeysEditor(const std::string& name) = 0;
    // While held, the menus are off and the clip button hidden.
    virtual void holdWindow(bool hold) = 0;
    // The curve import options the path bar's Import runs; null while the application has none.
    virtual CurveImportWIndowController* curveImportWindow() const = 0;

    virtual ~editBarHost() = default;
};
