/*
 * Keeps two process-wide tables of booleans: one keyed by category and then item, one keyed by
 * name alone. Each function on the first table takes visibilityMutex once and calls no other
 * function here, since that mutex is not recursive. The second table has no lock.
 */
#include "document/item_visibility.h"

#include <mutex>

namespace tvk::engine_state {

namespace {

std::mutex visibilityMutex;
itemVisibilityTable visibilityTable;
std::unordered_map<std::string, bool> namedFlags;

} // namespace

bool isItemVisible(const std::string& category, const std::string& item)
{
    std::lock_guard<std::mutex> lock(visibilityMutex);
    // Both levels are looked up with find: operator[] would insert a false entry, and merely
    // asking about an item would hide it.
    auto items = visibilityTable.find(category);
    if (items == visibilityTable.end()) return true;
    auto found = items->second.find(item);
    return found == items->second.end() || found->second;
}

void setItemVisible(const std::string& category, const std::string& item, bool flag)
{
    std::lock_guard<std::mutex> lock(visibilityMutex);
    visibilityTable[category][item] = flag;
}

void clearItemVisibility()
{
    std::lock_guard<std::mutex> lock(visibilityMutex);
    visibilityTable.clear();
}

itemVisibilityTable getItemVisibilityTable()
{
    std::lock_guard<std::mutex> lock(visibilityMutex);
    return visibilityTable;
}

void setNamedFlag(const std::string& name, bool flag)
{
    namedFlags[name] = flag;
}

bool testNamedFlag(const std::string& name, bool clear)
{
    auto found = namedFlags.find(name);
    if (found == namedFlags.end()) return false;
    const bool value = found->second;
    if (clear) found->second = false;
    return value;
}

} // namespace tvk::engine_state
