/*
 * Turns a Qt key press into one call on the widget screen. sendKeyPress tries the table of special
 * keys first, then letters with Control, then the typed text, and the first that fits decides
 * whether a key or a character event is sent.
 */
#include "widgets/ui/qt_keys.h"

#include "widgets/screenx.h"

#include <QKeyEvent>

namespace nanogui {

int toolkitKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; Shift itself still arrives through the modifiers.
    case Qt::Key_Backtab: return key::Tab;
    case Qt::Key_Backspace: return key::Backspace;
    case Qt::Key_Delete: return key::Delete;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_End: return key::End;
    case Qt::Key_Return: return key::Enter;
    case Qt::Key_Enter: return key::KeypadEnter;
    case Qt::Key_Escape: return key::Escape;
    default: return -1;
    }
}

int toolkitModifiers(Qt::KeyboardModifiers modifiers)
{
    // Only one value is returned, so Control is tested first: Ctrl+Shift gives 341, not a
    // combination.
    if (modifiers & Qt::ControlModifier)
        return key::ControlModifier;
    if (modifiers & Qt::ShiftModifier)
        return key::ShiftModifier;
    return 0;
}

bool sendKeyPress(ScreenX& screen, const QKeyEvent& event)
{
    const int modifiers = toolkitModifiers(event.modifiers());
    const int code = toolkitKey(event.key());
    const int action = event.isAutoRepeat() ? key::Repeat : key::Press;
    if (code >= 0)
        return screen.keyCallbackEvent(code, int(event.nativeScanCode()), action, modifiers);
    // With Control held, the text of a letter is usually a control character, which the test below
    // would drop. Qt's letter codes are the capitals' ASCII codes, so Ctrl+C is sent as 67.
    if (modifiers == key::ControlModifier && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return screen.keyCallbackEvent(event.key(), int(event.nativeScanCode()), action, modifiers);
    // Counted in code points, so a character outside the 16-bit range, two units in a QString,
    // still counts as one.
    const QList<uint> codepoints = event.text().toUcs4();
    if (codepoints.size() != 1 || codepoints.front() < 32 || codepoints.front() == 127)
        return false;
    return screen.charCallbackEvent(codepoints.front());
}

} // namespace nanogui
