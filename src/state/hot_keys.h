#pragma once

// The hot keys of the canvases: named actions, and the keys bound to them. A key code is the
// lower-case character code of the key; each action has at most one key. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace AppSideUtil {

using hotKeyAction = std::function<void()>;

// Action name -> handler.
std::unordered_map<std::string, hotKeyAction>& getHotKeyActions();
// Key code -> action name.
std::unordered_map<int32_t, std::string>& getHotKeyTable();

// Binds the key to the action. A key bound already keeps its action, whose name is returned;
// otherwise the action's previous key is unbound and the empty string returned.
std::string setHotKey(int32_t keyCode, const std::string& actionName);
// Runs the action bound to the key; false when the key is unbound or its action unknown.
bool runHotKeyAction(int32_t keyCode);

} // namespace AppSideUtil
