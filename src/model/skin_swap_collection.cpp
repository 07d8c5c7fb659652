/*
 * Keeps named sets of region names in a map sorted by name, converts them to and from JSON, and
 * answers whether a region is to be drawn. The active swap is held by name, not by pointer, so it
 * can name a swap that is gone; the lookups then answer -1 or show the region. The key of a map
 * entry and the name inside its swap have to agree, and adding, renaming and reading each set
 * both. The document and the exported file get their list from one builder, so the layout is the
 * same in both.
 */
#include "model/skin_swap_collection.h"

#include <algorithm>
#include <iterator>

#include <rapidjson/document.h>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "model/runtime_json_member.h"

using namespace dataExSerialize;

namespace {

const char* const skinSwapListKey = "skinSwapList";

// Gives one member per swap in name order, each wrapping what SkinSwap::writeData adds. An empty
// swap "Default" becomes "Default": {"swap": {"swap_items": [], "name": "Default"}}.
rapidjson::Value buildSkinSwapList(rapidjson::Document& doc, const std::map<std::string, SkinSwap>& swaps)
{
    rapidjson::Value list(rapidjson::kObjectType);
    for (const auto& [swapName, swap] : swaps) {
        rapidjson::Value entry(rapidjson::kObjectType);
        swap.writeData(doc, entry);
        putMember(doc, list, swapName, entry);
    }
    return list;
}

} // namespace

void SkinSwap::writeData(rapidjson::Document& doc, rapidjson::Value& parent) const
{
    std::vector<std::string> items(swapItems.begin(), swapItems.end());
    std::sort(items.begin(), items.end());

    rapidjson::Value swap(rapidjson::kObjectType);
    writeStringArray(doc, swap, "swap_items", items);
    writeString(doc, swap, "name", name);
    putMember(doc, parent, "swap", swap);
}

void SkinSwap::readData(const rapidjson::Value& obj)
{
    if (!obj.IsObject()) return;
    auto found = obj.FindMember("swap");
    // Without the member the swap keeps the items and name it already had.
    if (found == obj.MemberEnd()) return;
    const std::vector<std::string> items = readStringArray(found->value, "swap_items");
    swapItems = std::unordered_set<std::string>(items.begin(), items.end());
    name = readString(found->value, "name");
}

SkinSwapCollection::SkinSwapCollection()
{
    addSkinSwap("Default", nullptr);
    activeSwapName = "Default";
}

void SkinSwapCollection::writeData(rapidjson::Document& doc) const
{
    if (!doc.IsObject()) doc.SetObject();
    rapidjson::Value list = buildSkinSwapList(doc, swaps);
    putMember(doc, doc, skinSwapListKey, list);
}

void SkinSwapCollection::readData(const rapidjson::Value& obj)
{
    const rapidjson::Value* list = nullptr;
    if (obj.IsObject()) {
        auto found = obj.FindMember(skinSwapListKey);
        if (found != obj.MemberEnd()) list = &found->value;
    }
    if (list) {
        swaps.clear();
        // A list that is not an object reads as an empty one.
        if (list->IsObject()) {
            for (const auto& member : list->GetObject()) {
                if (!dataExSerialize::isObjectElement(
                        member.value, "SkinSwapCollection::readData()",
                        "skin swap " + std::string(member.name.GetString(), member.name.GetStringLength())))
                    continue;
                SkinSwap swap;
                swap.readData(member.value);
                // Stored under the name it holds; a later swap of that name replaces the earlier.
                swaps[swap.name] = swap;
            }
        }
    }

    activeSwapName.clear();
    if (swaps.empty()) addSkinSwap("Default", nullptr);
    // The map holds at least one swap by now, so begin() can be dereferenced. Swaps "Default" and
    // "Armor" make "Armor" active.
    activeSwapName = swaps.begin()->first;
}

bool SkinSwapCollection::addSkinSwap(const std::string& swapName, const SkinSwap* source)
{
    if (swaps.count(swapName)) return false;
    // Inserting into a std::map moves no other entry, so source may point at a swap of this same
    // collection.
    SkinSwap& swap = swaps[swapName];
    swap.name = swapName;
    if (source) swap.swapItems = source->swapItems;
    return true;
}

bool SkinSwapCollection::removeSkinSwap(const std::string& swapName)
{
    if (!swaps.erase(swapName)) return false;
    // The active swap changes even if another one was removed. Removing the last swap leaves the
    // old name in place, where it matches nothing.
    if (!swaps.empty()) activeSwapName = swaps.begin()->first;
    return true;
}

bool SkinSwapCollection::renameSkinSwap(const std::string& oldName, const std::string& newName)
{
    auto found = swaps.find(oldName);
    // Renaming a swap to its present name fails too, because that name counts as taken.
    if (found == swaps.end() || swaps.count(newName)) return false;
    // A map key cannot be changed in place, so the swap is moved out and inserted again. Pointers
    // to it from getSkinSwap are invalid afterwards.
    SkinSwap swap = std::move(found->second);
    swaps.erase(found);
    swap.name = newName;
    swaps.emplace(newName, std::move(swap));
    activeSwapName = newName;
    return true;
}

SkinSwap* SkinSwapCollection::getSkinSwap(const std::string& swapName)
{
    auto found = swaps.find(swapName);
    return found == swaps.end() ? nullptr : &found->second;
}

void SkinSwapCollection::clearSkinSwaps()
{
    swaps.clear();
}

std::vector<std::string> SkinSwapCollection::getSkinSwapNames() const
{
    std::vector<std::string> names;
    names.reserve(swaps.size());
    for (const auto& entry : swaps)
        names.push_back(entry.first);
    return names;
}

int32_t SkinSwapCollection::getActiveSkinSwapIndex() const
{
    auto found = swaps.find(activeSwapName);
    if (found == swaps.end()) return -1;
    // Map iterators cannot be subtracted, so this walks from the start; the count matches
    // getSkinSwapNames because both follow the map's order.
    return int32_t(std::distance(swaps.begin(), found));
}

std::string SkinSwapCollection::getNewSkinSwapName() const
{
    return getUniqueName("Swap", getSkinSwapNames());
}

void SkinSwapCollection::pruneSkinSwapRegions(const std::vector<std::string>& regionNames)
{
    // The set makes each test a hash lookup. An empty regionNames empties every swap.
    const std::unordered_set<std::string> existing(regionNames.begin(), regionNames.end());
    for (auto& entry : swaps) {
        std::erase_if(entry.second.swapItems,
                      [&](const std::string& region) { return !existing.count(region); });
    }
}

bool SkinSwapCollection::isRegionShown(const std::string& regionName) const
{
    // Swapping off or a missing active swap shows everything, whereas an active swap with no items
    // hides every region.
    if (!enabled) return true;
    auto active = swaps.find(activeSwapName);
    if (active == swaps.end()) return true;
    return active->second.swapItems.count(regionName) > 0;
}

bool SkinSwapCollection::writeSkinSwapsToFile(const std::string& path) const
{
    // Declared outside the callback, which returns its address, so that the value is still alive
    // when the caller of the callback uses it.
    rapidjson::Value list;
    return addRuntimeJsonMember(path, skinSwapListKey, "SkinSwapCollection::writeSkinSwapsToFile()",
                                [&](rapidjson::Document& doc) {
                                    list = buildSkinSwapList(doc, swaps);
                                    return &list;
                                });
}
