/*
 * Draws the mesh warp window each frame for whichever warp is selected and turns slider moves into
 * changes on it. update picks the stage from mode and fetches the warp afresh, so no pointer to it
 * is kept between frames. Changes pass through edit, which runs the hook first. Stage clicks and
 * rotation keys go into one request slot, where the latest replaces any earlier one; the mode
 * itself changes only through setMode.
 */
#include "render/warp_node_edit_module.h"

#include "document/engine_values.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "state/engine_state.h"

#include <imgui.h>

#include <array>
#include <cmath>

namespace WarpNodeEditSpace {

namespace {

constexpr float kUIScaleCap = 2.0f;
// The "Animate" button stands this far after "Setup".
constexpr float kStageButtonGap = 50.0f;
constexpr float kMinSize = 1.0f, kMaxSize = 25.0f;
constexpr float kMinWarpScale = 0.1f, kMaxWarpScale = 1.0f;
constexpr float kMaxRotation = 90.0f;
// A rotation moved less than this (summed over the axes) keys nothing.
constexpr float kRotationKeyThreshold = 0.01f;
constexpr std::array<const char*, 3> kRotationCurves = {"RotateX", "RotateY", "RotateZ"};

// Call this straight after the control it measures, since ImGui remembers only the last item.
// After a multi-field slider the box covers the whole row.
WarpNodeEditModule::box lastItemBox()
{
    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
    return {low.x, low.y, high.x, high.y};
}

} // namespace

void WarpNodeEditModule::setMode(int value)
{
    // The position restored is the one saved at the last stage click, or 0, 0 before any click.
    mode = value;
    restore_position = true;
}

int WarpNodeEditModule::takeModeRequest()
{
    // Reading clears the slot, so a request is acted on once.
    const int request = mode_request;
    mode_request = kNoRequest;
    return request;
}

void WarpNodeEditModule::edit(const std::function<void()>& change)
{
    if (before_edit) before_edit();
    change();
}

int WarpNodeEditModule::update()
{
    const int count = client::update();
    meshWarpMotor* warp = tvk::engine_state::getSelectedWarpMotor();
    if (!warp || (mode != kSetup && mode != kAnimate)) return count;
    const float scale = tvk::engine_state::getUIScale(kUIScaleCap);
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth * scale, kWindowHeight * scale), ImGuiCond_FirstUseEver);
    // The two stages have different titles, so ImGui treats them as separate windows with their
    // own positions. Setting the position for one frame only leaves the user free to drag the
    // window afterwards.
    if (restore_position) {
        ImGui::SetNextWindowPos(ImVec2(window_x, window_y));
        restore_position = false;
    }
    ImGui::Begin(mode == kSetup ? "Mesh Warp Setup" : "Mesh Warp Animate", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    window_box = {position.x, position.y, position.x + size.x, position.y + size.y};
    drawStageButtons();
    if (mode == kSetup)
        drawSetup(*warp);
    else
        drawAnimate(*warp);
    ImGui::End();
    return count;
}

void WarpNodeEditModule::drawStageButtons()
{
    const int other = mode == kSetup ? kGoToAnimate : kGoToSetup;
    // A radio button also reports a click when it is already on; the mode test drops that case.
    bool clicked = ImGui::RadioButton("Setup", mode == kSetup) && mode != kSetup;
    setup_box = lastItemBox();
    ImGui::SameLine(0.0f, kStageButtonGap);
    // The button call stands left of the "or" so that it always runs. With clicked first, a click
    // on "Setup" would leave "Animate" undrawn for that frame.
    clicked = (ImGui::RadioButton("Animate", mode == kAnimate) && mode != kAnimate) || clicked;
    animate_box = lastItemBox();
    if (!clicked) return;
    mode_request = other;
    window_x = window_box.x0;
    window_y = window_box.y0;
}

void WarpNodeEditModule::drawSetup(meshWarpMotor& warp)
{
    const glm::vec3 shownSize = warp.getMeshScale();
    float size[3] = {shownSize.x, shownSize.y, shownSize.z};
    ImGui::SliderFloat3("Size", size, kMinSize, kMaxSize, "%.3f");
    value_box = lastItemBox();
    const glm::vec3 shownScale = warp.getGlobalWarpScale();
    float warpScale[2] = {shownScale.x, shownScale.y};
    ImGui::SliderFloat2("WarpScale", warpScale, kMinWarpScale, kMaxWarpScale, "%.3f");
    // The z of the warp scale is its on flag.
    const glm::vec3 newSize(size[0], size[1], size[2]), newScale(warpScale[0], warpScale[1], 1.0f);
    // Untouched sliders hand back the same floats, so exact comparison is enough to detect a move.
    // The z of newScale is always 1, so a warp whose flag holds another value counts as changed
    // and is switched on without any slider being moved.
    if (newSize != shownSize || newScale != shownScale)
        edit([&] {
            warp.setMeshScale(newSize);
            warp.setGlobalWarpScale(newScale);
        });
}

void WarpNodeEditModule::drawAnimate(meshWarpMotor& warp)
{
    // A curve that is missing or of another kind becomes null here; its axis then shows 0 and is
    // never keyed.
    std::array<bezierPathSplineInterpolator*, 3> curves{};
    for (size_t i = 0; i < curves.size(); ++i)
        curves[i] = dynamic_cast<bezierPathSplineInterpolator*>(warp.getInterpolator(kRotationCurves[i]));
    const int frame = tvk::engine_state::getCurrentTime();
    // Curves are read at the frame scaled by their step, as they run.
    const float t = curves[0] ? float(frame) * curves[0]->step : 0.0f;
    float shown[3] = {};
    for (size_t i = 0; i < curves.size(); ++i)
        shown[i] = curves[i] ? curves[i]->valueAt(t) : 0.0f;
    float rotation[3] = {shown[0], shown[1], shown[2]};
    ImGui::SliderFloat3("Rotation", rotation, -kMaxRotation, kMaxRotation, "%.3f");
    value_box = lastItemBox();
    // The moves of all axes add up: 0.004 on each of three gives 0.012 and sets keys, while 0.008
    // on one axis alone does not.
    float change = 0.0f;
    for (int i = 0; i < 3; ++i)
        change += std::fabs(rotation[i] - shown[i]);
    if (change <= kRotationKeyThreshold) return;
    edit([&] {
        // One moved axis keys every curve present, so the frame holds the whole rotation as shown.
        for (size_t i = 0; i < curves.size(); ++i)
            if (curves[i]) curves[i]->setKey(float(frame), rotation[i]);
    });
    mode_request = kRotationKeyed;
}

} // namespace WarpNodeEditSpace
