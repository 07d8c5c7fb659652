#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <rapidjson/fwd.h>

// A named set of region names: the regions drawn while this swap is the active one.
class SkinSwap {
public:
    SkinSwap() = default;
    virtual ~SkinSwap() = default;

    // Adds "swap": {"swap_items", "name"} to parent; the items are sorted so that saving an
    // unchanged swap writes the same text.
    virtual void writeData(rapidjson::Document& doc, rapidjson::Value& parent) const;
    // Reads "swap" of obj when present; missing members read as empty.
    virtual void readData(const rapidjson::Value& obj);

    std::unordered_set<std::string> swapItems;
    std::string name;
};

// The character's skin swaps, the active one and the switch that makes the renderer and the
// bone canvas draw only the regions the active swap lists.
class SkinSwapCollection {
public:
    // One empty swap "Default", active; swapping off.
    SkinSwapCollection();
    virtual ~SkinSwapCollection() = default;

    // Puts "skinSwapList" into doc, replacing an earlier member of that name.
    virtual void writeData(rapidjson::Document& doc) const;
    // Replaces the swaps when obj holds "skinSwapList"; either way the first swap by name
    // becomes active, a "Default" swap being added when none is left. enabled is kept.
    virtual void readData(const rapidjson::Value& obj);

    // False when the name is taken. The new swap copies source's regions (none when null);
    // the active swap stays.
    bool addSkinSwap(const std::string& swapName, const SkinSwap* source);
    // False when absent. The first remaining swap by name becomes active.
    bool removeSkinSwap(const std::string& swapName);
    // False when oldName is absent or newName taken; the renamed swap becomes active.
    bool renameSkinSwap(const std::string& oldName, const std::string& newName);
    SkinSwap* getSkinSwap(const std::string& swapName);
    // The active name and the switch stay.
    void clearSkinSwaps();
    std::vector<std::string> getSkinSwapNames() const;
    // Position of the active swap in getSkinSwapNames, -1 when it does not exist.
    int32_t getActiveSkinSwapIndex() const;
    // "Swap" and the smallest number from 0 that no swap's name takes.
    std::string getNewSkinSwapName() const;
    // Every swap keeps only the regions that still exist.
    void pruneSkinSwapRegions(const std::vector<std::string>& regionNames);
    bool isRegionShown(const std::string& regionName) const;

    // Adds "skinSwapList" to the exported character file at path (replacing an earlier one).
    // False, with a message and the file left as it was, when the file holds no JSON object or
    // cannot be written.
    bool writeSkinSwapsToFile(const std::string& path) const;

    std::map<std::string, SkinSwap> swaps;
    std::string activeSwapName;
    // Not saved: swapping starts off in every session.
    bool enabled = false;
};
