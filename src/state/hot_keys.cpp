/*
 * Keeps two program-wide maps, key to action name and action name to handler, and joins them by
 * name only when a key is run, so a key can be bound before its action is registered.
 */
#include "state/hot_keys.h"

#include <iterator>

namespace AppSideUtil {

std::unordered_map<std::string, hotKeyAction>& getHotKeyActions()
{
    static std::unordered_map<std::string, hotKeyAction> actions;
    return actions;
}

std::unordered_map<int32_t, std::string>& getHotKeyTable()
{
    static std::unordered_map<int32_t, std::string> table;
    return table;
}

std::string setHotKey(int32_t keyCode, const std::string& actionName)
{
    auto& table = getHotKeyTable();
    if (auto bound = table.find(keyCode); bound != table.end()) return bound->second;
    // Runs before the insert, so moving an action from key 'a' to 'b' leaves only 'b' bound.
    std::erase_if(table, [&](const auto& entry) { return entry.second == actionName; });
    table[keyCode] = actionName;
    return {};
}

bool runHotKeyAction(int32_t keyCode)
{
    const auto& table = getHotKeyTable();
    const auto bound = table.find(keyCode);
    if (bound == table.end()) return false;
    const auto& actions = getHotKeyActions();
    const auto action = actions.find(bound->second);
    if (action == actions.end() || !action->second) return false;
    // A copy: the handler may re-register the actions.
    const hotKeyAction handler = action->second;
    handler();
    return true;
}

} // namespace AppSideUtil
