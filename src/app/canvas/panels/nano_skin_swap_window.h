#pragma once

// The skin-swap tool window: the user picks the active skin swap, switches swapping on and
// off, creates, duplicates, renames and removes swaps, and adds or removes regions of the
// active swap. It acts on the engine state's SkinSwapCollection, each edit an undo step of the
// page it is on (read again after an undo or redo), asks its questions through
// the bridge's alerts (queued on the main queue, so they never run inside a widget event),
// and reaches the canvases through the link its host fills. Every visible text passes
// through the UI translation table. Read-only windows have no editing buttons. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct NVGcontext;

namespace nanogui {
class Button;
class CheckBox;
class ComboBox;
class ListboxPanel;
class ScreenX;
class Window;
} // namespace nanogui

// What the window asks of the canvases and the project; a missing function does nothing.
struct skinSwapCanvasLink {
    // The names of the regions the canvas (or the page's region list) has selected.
    std::function<std::vector<std::string>()> selectedRegionNames;
    // The canvas selects the region of that name; an unknown name is ignored.
    std::function<void(const std::string&)> selectRegion;
    // The bone canvas shows only the regions now visible.
    std::function<void()> refreshVisibleRegions;
    // The canvas of that main mode (1 bone, 2 rig) rebuilds its information renders.
    std::function<void(int mainMode)> rebuildInfoRenders;
};

class NanoSkinSwapWindow {
public:
    // Builds the window, hidden, on the screen.
    NanoSkinSwapWindow(NVGcontext* ctx, nanogui::ScreenX* screen, bool editable, skinSwapCanvasLink link = {});
    virtual ~NanoSkinSwapWindow();
    NanoSkinSwapWindow(const NanoSkinSwapWindow&) = delete;
    NanoSkinSwapWindow& operator=(const NanoSkinSwapWindow&) = delete;

    // Shows or hides the window, then brings the check box, buttons and lists up to date.
    void setVisible(bool flag);
    // Swap names into the combo box, the active swap's regions into the list.
    void refreshLists();
    void updateButtonStates();

    nanogui::Window* window = nullptr;
    nanogui::ListboxPanel* regionList = nullptr;
    nanogui::ComboBox* swapCombo = nullptr;
    nanogui::Button* addRegionButton = nullptr;
    nanogui::Button* removeRegionButton = nullptr;
    nanogui::Button* newSwapButton = nullptr;
    nanogui::Button* removeSwapButton = nullptr;
    nanogui::Button* duplicateSwapButton = nullptr;
    nanogui::Button* renameSwapButton = nullptr;
    nanogui::Button* selectRegionButton = nullptr;
    nanogui::Button* closeButton = nullptr;
    nanogui::CheckBox* activeCheck = nullptr;

private:
    void build();
    void refreshCanvases();
    // Before each edit of the swaps: an undo step of the page, which marks the project changed.
    void takeUndoStep();
    // Asks for a name on the main queue; a non-empty answer goes to use.
    void askName(std::function<void(const std::string&)> use);
    void newSwap(const std::string& name);
    void duplicateSwap(const std::string& name);
    void renameSwap(const std::string& name);
    void removeSwap();
    void addRegions();
    void removeRegions();
    void selectMeshRegion();
    // The region name of each selected list row.
    std::vector<std::string> selectedRowNames() const;

    NVGcontext* ctx;
    nanogui::ScreenX* screen;
    bool editable;
    skinSwapCanvasLink link;
    // Queued questions answer only while the window lives.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::vector<std::string> rowNames;
};
