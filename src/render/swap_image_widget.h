#pragma once

// The "Swap Image Preview" tool window of the rig-building canvas: the user picks a picture to
// try on the selected region, crops it in whole pixels, reloads it with the crop or closes the
// preview. The window only records requests and values; the canvas reads them each frame and
// builds or removes the preview. Runs inside the canvas's frame, under its draw lock.

#include "render/imgui_manager.h"

#include <cstdint>
#include <string>

class SwapImageWidget : public IMGuiManager::client {
public:
    SwapImageWidget() = default;

    int update() override;

    void setVisible(bool flag) { visible = flag; }
    bool isVisible() const { return visible; }
    // Each true once per press.
    bool takeLoadRequest();
    bool takeApplyRequest();
    bool takeCloseRequest();
    // Negative indices (no selection) keep the last target.
    void setTargetRegion(int index);
    int getTargetRegion() const { return target_region; }
    void setShownRegion(int index) { shown_region = index; }
    int getShownRegion() const { return shown_region; }
    void setImagePath(const std::string& path) { image_path = path; }
    const std::string& getImagePath() const { return image_path; }

    // What the window's controls do.
    void requestLoad() { load_request = true; }
    void requestApply() { apply_request = true; }
    void requestClose();

    int32_t crop_left = 0;
    int32_t crop_right = 0;
    int32_t crop_top = 0;
    int32_t crop_bottom = 0;

private:
    std::string image_path;
    bool load_request = false;
    bool apply_request = false;
    bool visible = false;
    bool close_request = false;
    int32_t target_region = -1;
    int32_t shown_region = -1;
};
