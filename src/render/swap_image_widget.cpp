/*
 * Turns button presses in an ImGui window into flags that the canvas collects through the take
 * methods, while the crop numbers are edited in place. A take reads and clears its flag, so
 * several presses before it count as one. Closing hides the window and leaves a flag behind for
 * the canvas.
 */
#include "render/swap_image_widget.h"

#include "document/engine_values.h"

#include <imgui.h>

namespace {

bool takeSwapWidgetRequest(bool& flag)
{
    const bool was = flag;
    flag = false;
    return was;
}

} // namespace

bool SwapImageWidget::takeLoadRequest()
{
    return takeSwapWidgetRequest(load_request);
}

bool SwapImageWidget::takeApplyRequest()
{
    return takeSwapWidgetRequest(apply_request);
}

bool SwapImageWidget::takeCloseRequest()
{
    return takeSwapWidgetRequest(close_request);
}

void SwapImageWidget::setTargetRegion(int index)
{
    if (index >= 0) target_region = index;
}

void SwapImageWidget::requestClose()
{
    visible = false;
    close_request = true;
}

int SwapImageWidget::update()
{
    const int count = client::update();
    // The base update runs even while hidden, and its count is returned unchanged either way.
    if (!visible) return count;
    const float scale = tvk::engine_state::getUIScale(2.0f);
    ImGui::SetNextWindowSize(ImVec2(320.0f * scale, 200.0f * scale), ImGuiCond_FirstUseEver);
    ImGui::Begin("Swap Image Preview", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    if (ImGui::Button("Set Swap Image...")) requestLoad();
    ImGui::InputInt("Crop Left", &crop_left, 1, 100);
    ImGui::InputInt("Crop Right", &crop_right, 1, 100);
    ImGui::InputInt("Crop Top", &crop_top, 1, 100);
    ImGui::InputInt("Crop Bottom", &crop_bottom, 1, 100);
    if (ImGui::Button("Reload")) requestApply();
    if (ImGui::Button("Close")) requestClose();
    // End must pair with Begin whatever Begin returned.
    ImGui::End();
    return count;
}
