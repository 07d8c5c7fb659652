/*
 * Passes one canvas character to the widget screen, as a key press if it stands for a special key
 * and as typed text otherwise. No release follows the press, and the screen's answer is not passed
 * on.
 */
#include "widgets/ui_bridge_keys.h"

#include "widgets/screenx.h"

namespace tvk::ui_bridge {

namespace {
constexpr int kKeyPress = 1;
}

void forwardKeyToWidgets(char32_t key, nanogui::ScreenX& screen)
{
    // Stays -1 for a character that is not a special key, which selects the character event below.
    int code = -1;
    switch (key) {
    case kLeftArrowCharacter:
        code = 263;
        break;
    case kRightArrowCharacter:
        code = 262;
        break;
    case kDeleteCharacter:
        code = 259;
        break;
    case kReturnCharacter:
        code = 257;
        break;
    default:
        break;
    }
    if (code >= 0)
        screen.keyCallbackEvent(code, 0, kKeyPress, 0);
    else
        screen.charCallbackEvent(static_cast<unsigned int>(key));
}

} // namespace tvk::ui_bridge
