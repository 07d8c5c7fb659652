#pragma once

// The text in the rig-building canvas's corner naming the weighted bone and the regions it
// influences (bone mode, weight sub-mode) over a key to the weight overlay's colours in the
// lower corner, or the region under the pointer (region mode). The
// bone's text waits until 20 frames have been drawn since its last update, so it does not
// flicker while the selection changes. Updated and drawn on the canvas's thread; the lock
// keeps an update and a frame apart.

#include <mutex>
#include <string>
#include <vector>

struct NVGcontext;

struct RigDisplayModule {
    // Frames to wait after a bone update.
    static constexpr int kReadyFrames = 20;

    int fontNormal = -1;
    int fontBold = -1;
    std::string selected_bone_name;
    // Empty means every region.
    std::vector<std::string> selected_bone_region_names;
    std::string selected_region_name;
    bool is_ready = false;
    mutable std::mutex data_lock;
    int ready_cnter = 0;

    // The interface fonts of the context ("regular", "bold"), registered when it has none.
    void loadFonts(NVGcontext* ctx);
    void setBoneInfo(const std::string& boneName, const std::vector<std::string>& regionNames);
    void setRegionName(const std::string& name);
    // A bone update is waiting out its frames: its canvas draws them without being asked.
    bool waitsToShow() const;
    // Bone edit mode 2 with sub-mode 10 shows the bone's regions; mode 1 the region's name.
    void draw(NVGcontext* ctx, int boneEditMode, int boneSubmode, int width, int height);
};
