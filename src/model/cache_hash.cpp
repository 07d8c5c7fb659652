/*
 * Folds the contents of up to four caches into one running 64-bit value. cacheHash passes each
 * cache to addFrames, which feeds counts and sorted names, while a lambda per cache type feeds the
 * entry's values. The order of these calls is part of the result, so rearranging them changes the
 * hash.
 */
#include "model/cache_hash.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/mesh_cache_managers.h"

namespace {

// FNV-1a over the bytes fed to it.
class fnv1a {
public:
    void bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    // Hashes the object's raw memory, so T must have no padding or pointers; 0.0 and -0.0 count as
    // different.
    template <typename T> void add(const T& item) { bytes(&item, sizeof(item)); }
    void add(const std::string& text)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab" then "c"
        // differs from "a" then "bc".
        add(text.size());
        bytes(text.data(), text.size());
    }
    template <typename T> void add(const std::vector<T>& items)
    {
        add(items.size());
        bytes(items.data(), items.size() * sizeof(T));
    }

    std::uint64_t value = 0xcbf29ce484222325ull;
};

// Every frame in order, its entries in name order (a frame is stored in a map's order).
template <typename Manager, typename AddEntry>
void addFrames(fnv1a& hash, const Manager* cache, AddEntry addEntry)
{
    // A null cache adds nothing, whereas an empty one still adds its frame count of 0.
    if (!cache) return;
    const auto& frames = cache->getFrameCaches();
    hash.add(frames.size());
    for (const auto& frame : frames) {
        // Sorting pointers leaves the const frame untouched and copies no entries.
        std::vector<const typename std::decay_t<decltype(frame)>::value_type*> entries;
        for (const auto& entry : frame)
            entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->name < b->name; });
        hash.add(entries.size());
        for (const auto* entry : entries) {
            hash.add(entry->name);
            addEntry(*entry);
        }
    }
}

} // namespace

std::uint64_t cacheHash(const meshBoneCacheManager* bones, const meshDisplacementCacheManager* displacements,
                        const meshUVWarpCacheManager* uvWarps, const meshOpacityCacheManager* opacities)
{
    fnv1a hash;
    addFrames(hash, bones, [&](const meshBoneCache& e) {
        hash.add(e.worldStartPt);
        hash.add(e.worldEndPt);
    });
    addFrames(hash, displacements, [&](const meshDisplacementCache& e) {
        hash.add(e.localDisplacements);
        hash.add(e.postDisplacements);
    });
    addFrames(hash, uvWarps, [&](const meshUVWarpCache& e) {
        hash.add(e.uvWarpLocalOffset);
        hash.add(e.uvWarpGlobalOffset);
        hash.add(e.uvWarpScale);
        hash.add(e.enabled);
        hash.add(e.uvLevel);
    });
    addFrames(hash, opacities, [&](const meshOpacityCache& e) {
        // Feeding the floats one by one keeps the rest of the entry out of the hash.
        for (float value : {e.opacity, e.red, e.green, e.blue})
            hash.add(value);
    });
    return hash.value;
}
