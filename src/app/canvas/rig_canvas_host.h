#pragma once

// What the rig canvas and its tool windows ask of the window around them, and what the
// panels they hand input to must answer. The window's side fills these in (app/shell);
// without a host the canvas makes no panel and locks nothing. Main thread only.

#include "render/imgui_manager.h"

#include <box2d/b2_math.h>

#include <memory>
#include <string>

class QWidget;
class RigRenderView;
class renderPoseMeshEntity;

// An editing bar that takes the canvas's pointer in its edit mode (paths in 104, warps in 107).
class canvasEditBar {
public:
    virtual ~canvasEditBar() = default;
    // The press and the release at a world point; each drag with the pointer's step since
    // the last event (world units for paths, view points with y downward for warps).
    virtual void mouseActionDown(const b2Vec2& point) = 0;
    virtual void mouseActionDragged(const b2Vec2& delta) = 0;
    virtual void mouseActionUp(const b2Vec2& point) = 0;
};

// The loop analysis window, drawn in the canvas's ImGui layer.
class canvasAnalysisWindow : public IMGuiManager::client {
public:
    // Ends a loop preview; nothing when none runs.
    virtual void stopTesting() = 0;
    // True once the user closed the window: the canvas takes it down.
    virtual bool getIsDismissed() const = 0;
};

class rigCanvasHost {
public:
    virtual ~rigCanvasHost() = default;

    // The window's menus allowed or not, and its editing controls locked or unlocked.
    virtual void allowMenus(bool allowed) = 0;
    virtual void lockEditing(bool locked) = 0;

    // The editing bars, made and shown as the motor-edit holder's top page; the bar
    // (a QWidget that is a canvasEditBar), or null when none was made. The holder owns it.
    virtual QWidget* openPathEditBar(RigRenderView& canvas) = 0;
    virtual QWidget* openWarpEditBar(RigRenderView& canvas) = 0;
    // The edit panel of a deform motor type, for the types that have one.
    virtual void openDeformEditPanel(RigRenderView& canvas, const std::string& motorType) = 0;

    // The loop analysis of the posed character; the caller holds the draw lock.
    virtual std::shared_ptr<canvasAnalysisWindow> makeAnalysisWindow(renderPoseMeshEntity* pose) = 0;
};

// What the canvas's tool windows (anchor point, guide drawing) are handed.
class rigCanvasTools {
public:
    virtual ~rigCanvasTools() = default;
    // The main window's rig canvas; null before it exists.
    virtual RigRenderView* canvas() const = 0;
    // The window's editing controls locked while a tool is in use.
    virtual void lockEditing(bool locked) = 0;
};
