#pragma once

// The mesh warp window drawn inside the rig canvas while the selected warp is edited: in the
// setup stage ("Mesh Warp Setup") the warp mesh's size and the warp scale, in the animate
// stage ("Mesh Warp Animate") the rotation keyed at the current frame. Its stage buttons only
// record a request: the warp editing bar takes it on the next mouse-up over the canvas and
// performs the switch. Drawn inside the canvas's frame, under its draw lock.

#include "render/imgui_manager.h"

#include <functional>

class meshWarpMotor;

namespace WarpNodeEditSpace {

class WarpNodeEditModule : public IMGuiManager::client {
public:
    enum : int { kSetup = 0, kAnimate = 1 };
    enum : int { kNoRequest = -1, kGoToSetup = 0, kGoToAnimate = 1, kRotationKeyed = 2 };
    // The window's first-use size before the interface scale.
    static constexpr float kWindowWidth = 480.0f;
    static constexpr float kWindowHeight = 100.0f;

    WarpNodeEditModule() = default;

    // The window of the current stage over the selected warp; nothing without one.
    int update() override;

    // The window of the new stage opens where the old one stood.
    void setMode(int value);
    int getMode() const { return mode; }
    // The pending request, then none.
    int takeModeRequest();
    int peekModeRequest() const { return mode_request; }
    // Run before the window changes the warp: a bake reading it must stop first.
    void setBeforeEdit(std::function<void()> hook) { before_edit = std::move(hook); }

    // Where the last drawn window and its controls stood, in view points from the top left.
    struct box {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    const box& getWindowBox() const { return window_box; }
    const box& getSetupButtonBox() const { return setup_box; }
    const box& getAnimateButtonBox() const { return animate_box; }
    // "Size" in setup, "Rotation" in animate.
    const box& getValueSliderBox() const { return value_box; }

private:
    void drawSetup(meshWarpMotor& warp);
    void drawAnimate(meshWarpMotor& warp);
    // The two stage buttons; a click on the other stage asks for it.
    void drawStageButtons();
    void edit(const std::function<void()>& change);

    int mode = kSetup;
    int mode_request = kNoRequest;
    float window_x = 0.0f, window_y = 0.0f;
    bool restore_position = false;
    std::function<void()> before_edit;
    box window_box, setup_box, animate_box, value_box;
};

} // namespace WarpNodeEditSpace
