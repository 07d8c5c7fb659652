#pragma once

// The "Useful Shortcuts" panel the rig and bone canvases draw over their frame: the keyboard
// shortcuts of the editing mode the main window chose, shown until a click in the canvas or a
// change of mode switches it off. The state is process-wide and guarded by one lock, taken by
// the setter and by the drawing.

#include <string>
#include <utility>
#include <vector>

struct NVGcontext;

namespace AppSideUtil {

// On: the tips become those of the mode keys (a main-mode key "ENGINE_MAIN_..._MODE" and an
// edit-mode key "ENGINE_EDIT_MODE_..."). Off keeps the last list. The third key is unused.
void setShortcutTipsMode(bool on, const std::string& mainModeKey, const std::string& editModeKey,
                         const std::string& thirdKey);
bool getShortcutTipsShown();
// The (description, keys) entries shown while on.
std::vector<std::pair<std::string, std::string>> getShownShortcutTips();
// Draws the panel in a vector frame of its own, centred in the view; nothing while the tips
// are off or their list is empty.
void drawShortcutTips(NVGcontext* ctx, float width, float height);

} // namespace AppSideUtil
