/*
 * Checks how Qt key events become toolkit key codes, modifiers and characters. The two mapping
 * functions are compared with fixed values, and sendKeyPress is run against a screen that records
 * what it is handed and reports it as taken.
 */
#include "widgets/ui/qt_keys.h"

#include "widgets/screenx.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace nanogui;

namespace {

// Records what the screen is handed, without a theme or a context.
class RecordingScreen : public ScreenX {
public:
    bool keyboardEvent(int key, int, int action, int modifiers) override
    {
        keys.push_back({key, action, modifiers});
        return true;
    }
    bool keyboardCharacterEvent(unsigned int codepoint) override
    {
        chars.push_back(codepoint);
        return true;
    }
    std::vector<std::array<int, 3>> keys;
    std::vector<unsigned> chars;
};

} // namespace

TEST(QtKeys, KeysMapToTheToolkitCodes)
{
    // Return and Enter have different codes, and a key without a code of its own gives -1.
    const std::pair<int, int> table[] = {
        {Qt::Key_Tab, 258},  {Qt::Key_Backspace, 259}, {Qt::Key_Right, 262}, {Qt::Key_Left, 263},
        {Qt::Key_Down, 264}, {Qt::Key_Up, 265},        {Qt::Key_Home, 268},  {Qt::Key_End, 269},
        {Qt::Key_Return, 257}, {Qt::Key_Enter, 3},     {Qt::Key_A, -1},      {Qt::Key_Space, -1},
    };
    for (const auto& [qt, code] : table)
        EXPECT_EQ(toolkitKey(qt), code) << qt;
}

TEST(QtKeys, ControlWinsOverShift)
{
    EXPECT_EQ(toolkitModifiers(Qt::NoModifier), 0);
    EXPECT_EQ(toolkitModifiers(Qt::ShiftModifier), 340);
    EXPECT_EQ(toolkitModifiers(Qt::ControlModifier), 341);
    EXPECT_EQ(toolkitModifiers(Qt::ControlModifier | Qt::ShiftModifier), 341);
}

TEST(QtKeys, PressesReachTheScreenAsKeysOrOneCharacter)
{
    RecordingScreen screen;
    sendKeyPress(screen, QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier));
    // With Control held the event's text is a control character, so the letter must arrive as the
    // key 'C' and not as a character.
    sendKeyPress(screen, QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03"));
    sendKeyPress(screen, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    // One character may be several bytes in UTF-8; it still arrives as the single code point 0xE9.
    // Text of two characters is refused and leaves no record.
    sendKeyPress(screen, QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("é")));
    EXPECT_FALSE(sendKeyPress(screen, QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "ab")));
    const std::vector<std::array<int, 3>> keys{{263, 1, 340}, {'C', 1, 341}};
    EXPECT_EQ(screen.keys, keys);
    EXPECT_EQ(screen.chars, (std::vector<unsigned>{'a', 0xE9}));
}
