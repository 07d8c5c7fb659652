#pragma once

// The one translation of Qt key events into the widget screen's key codes and modifier
// values, for every host view that feeds a screen.

#include <Qt>

class QKeyEvent;

namespace nanogui {

class ScreenX;

// Toolkit code of a Qt key that the screen takes as a key (Tab 258, Backspace 259,
// arrows 262-265, Home 268, End 269, Return 257, keypad Enter 3, Escape 256, Delete 261),
// or -1 for keys that arrive as typed characters.
int toolkitKey(int qtKey);

// 341 while Control is held (whatever else is), 340 while Shift alone is, else 0.
int toolkitModifiers(Qt::KeyboardModifiers modifiers);

// Hands a key press to the screen: keys with a toolkit code, and letters with Control
// held (so text boxes can select, copy, cut and paste), as key events; otherwise the
// typed text as one character. Composed input of several characters is dropped.
// Returns whether the screen took it.
bool sendKeyPress(ScreenX& screen, const QKeyEvent& event);

} // namespace nanogui
