#pragma once

// The bridge function (see platform/ui_bridge.h) that hands a key typed in the main
// canvas to its widget screen. Main thread.

namespace nanogui {
class ScreenX;
}

namespace tvk::ui_bridge {

// Character codes of the keys the canvas sees as characters.
inline constexpr char32_t kLeftArrowCharacter = 0xF702;
inline constexpr char32_t kRightArrowCharacter = 0xF703;
inline constexpr char32_t kDeleteCharacter = 0x7F;
inline constexpr char32_t kReturnCharacter = '\r';

// Left and right arrow, delete and return become key presses (codes 263, 262, 259, 257; scan
// code 0, no modifiers); any other character is sent as a character event.
void forwardKeyToWidgets(char32_t key, nanogui::ScreenX& screen);

} // namespace tvk::ui_bridge
