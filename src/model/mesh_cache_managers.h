#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

class meshBone;
class meshRenderRegion;

// One bone at one baked frame.
class meshBoneCache {
public:
    explicit meshBoneCache(const std::string& boneName) : name(boneName) {}
    virtual ~meshBoneCache() = default;

    std::string name;
    glm::vec4 worldStartPt{0.0f};
    glm::vec4 worldEndPt{0.0f};
};

// One region's displacement fields at one baked frame; empty where the field was off.
class meshDisplacementCache {
public:
    explicit meshDisplacementCache(const std::string& regionName) : name(regionName) {}
    virtual ~meshDisplacementCache() = default;

    std::vector<glm::vec2>& getLocalDisplacements() { return localDisplacements; }
    std::vector<glm::vec2>& getPostDisplacements() { return postDisplacements; }

    std::string name;
    std::vector<glm::vec2> localDisplacements;
    std::vector<glm::vec2> postDisplacements;
};

// One region's UV warp at one baked frame.
class meshUVWarpCache {
public:
    explicit meshUVWarpCache(const std::string& regionName) : name(regionName) {}
    virtual ~meshUVWarpCache() = default;

    void setUvWarpLocalOffset(const glm::vec2& v) { uvWarpLocalOffset = v; }
    const glm::vec2& getUvWarpLocalOffset() const { return uvWarpLocalOffset; }
    void setUvWarpGlobalOffset(const glm::vec2& v) { uvWarpGlobalOffset = v; }
    const glm::vec2& getUvWarpGlobalOffset() const { return uvWarpGlobalOffset; }
    void setUvWarpScale(const glm::vec2& v) { uvWarpScale = v; }
    const glm::vec2& getUvWarpScale() const { return uvWarpScale; }

    std::string name;
    glm::vec2 uvWarpLocalOffset{0.0f, 0.0f};
    glm::vec2 uvWarpGlobalOffset{0.0f, 0.0f};
    glm::vec2 uvWarpScale{-1.0f, -1.0f};
    bool enabled = false;
    int32_t uvLevel = 0;
};

// One region's opacity and colour tints (percent) at one baked frame.
class meshOpacityCache {
public:
    explicit meshOpacityCache(const std::string& regionName) : name(regionName) {}
    virtual ~meshOpacityCache() = default;

    std::string name;
    float opacity = 100.0f;
    float red = 100.0f;
    float green = 100.0f;
    float blue = 100.0f;
};

// A list of names (bones or regions) by position, to resolve cached entries against.
using cacheNameIndex = std::unordered_map<std::string, int32_t>;

// A value no cache has had yet: marks a change of a cache's slots, unique across caches so
// that a cache made where another was freed never looks unchanged.
inline uint64_t freshCacheGeneration()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// Where the entries of each frame slot of one cache stand in a caller's name list: found once
// per slot, on the first reading after the cache's slots changed, so that applying a frame
// then costs no lookup by name. Keep one per cache and list, and reset it when the list
// changes; used by one thread at a time. It also holds the cache's whole frames as last
// published, so that a reader of a baked cache touches nothing the other readers write.
class cacheSlotTargets {
public:
    void reset()
    {
        slotLists.clear();
        frames.reset();
        framesGeneration = 0;
    }

private:
    template <typename Entry> friend class meshCacheManagerBase;
    const void* cache = nullptr;
    const cacheNameIndex* names = nullptr;
    uint64_t generation = 0;
    // Per slot, which of positionLists holds each of its entries' position in the list (-1
    // for none), or -1 until found. Slots that list the same names in the same order, as
    // a bake stores them, share one list.
    std::vector<int32_t> slotLists;
    std::vector<std::vector<int32_t>> positionLists;
    // The published frames of `cache` this reader holds, and their generation.
    std::shared_ptr<const void> frames;
    uint64_t framesGeneration = 0;
};

// What the four cache managers share: one slot of entries per frame from startTime to
// endTime, a ready bit per slot and a lock. The baker stores frames while players read
// them, so the slots and the ready bits are only touched under `mutex`; `allReady`
// latches once every bit was seen set and is cleared only by initFrameRange.
//
// Once every slot is ready the frames are published: the first reading that finds them whole
// hands them out as an immutable block, which readers then use without the lock (a crowd of
// characters reads one clip's caches on many threads). Any change takes them back first, and
// changes a copy while a reader still holds them, so a reader never sees a half-written frame.
template <typename Entry> class meshCacheManagerBase {
public:
    using FrameTable = std::vector<std::vector<Entry>>;

    meshCacheManagerBase() = default;
    meshCacheManagerBase(const meshCacheManagerBase& other)
    {
        std::lock_guard<std::mutex> lock(other.mutex);
        copyFrom(other);
    }
    meshCacheManagerBase& operator=(const meshCacheManagerBase& other)
    {
        if (this != &other) {
            std::scoped_lock lock(mutex, other.mutex);
            copyFrom(other);
        }
        return *this;
    }
    virtual ~meshCacheManagerBase() = default;

    void initFrameRange(int32_t start, int32_t end)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Frames a reader still holds are left to it; only storage no one reads is reused.
        if (!ownFramesLocked(false)) frames = std::make_shared<frameBlock>();
        startTime = start;
        endTime = end;
        const int64_t count = std::max<int64_t>(0, int64_t(end) - int64_t(start) + 1);
        // The old slots' storage is kept for the frames stored next: a rebake then writes
        // into memory it already has instead of faulting in fresh pages for every frame.
        for (std::vector<Entry>& slot : frames->table) {
            if (!slot.empty()) spareSlots.push_back(std::move(slot));
        }
        if (spareSlots.size() > size_t(count)) spareSlots.resize(size_t(count));
        frames->table.clear();
        frames->table.resize(static_cast<size_t>(count));
        frames->flatPoints.clear();
        readyBits.assign(static_cast<size_t>(count), 0);
        readyCount = 0;
        allReady = false;
        generation = freshCacheGeneration();
    }

    void markAllFramesReady()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The frames are not changed: readers may keep what they hold.
        unpublishLocked();
        std::fill(readyBits.begin(), readyBits.end(), uint8_t(1));
        readyCount = readyBits.size();
        generation = freshCacheGeneration();
    }

    bool isAllReady()
    {
        if (allReady) {
            return true;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (!readyBits.empty() && readyCount == readyBits.size() &&
            int64_t(readyCount) == int64_t(endTime) - int64_t(startTime) + 1) {
            allReady = true;
        }
        return allReady;
    }

    // Direct access for fillers and exporters, without the lock: the caller makes sure no
    // bake runs at the same time. The writable form counts as a change of the slots, and
    // takes them back from the readers first.
    FrameTable& getFrameCaches()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ownFramesLocked(true);
        frames->flatPoints.clear();
        generation = freshCacheGeneration();
        return frames->table;
    }
    const FrameTable& getFrameCaches() const { return frames->table; }
    int32_t getStartTime() const { return startTime; }
    int32_t getEndTime() const { return endTime; }

    // Whether the slot a whole frame maps to (see frameIndexForTime) was baked.
    bool isFrameReady(int32_t frame) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !frames->table.empty() && isReady(frameIndexForTime(frame));
    }

    int32_t frameIndexForTime(int32_t frame) const
    {
        return slotIndex(frames->table.size(), startTime, frame);
    }

    // Whether the frames are out to lock-free readers now (for tests).
    bool isPublished() const { return publishedGeneration.load(std::memory_order_acquire) != 0; }

protected:
    // The frames, and for the bone cache each slot's world points (start and end of each entry
    // in entry order) made when they are published: a frame read by index then streams 32
    // bytes a bone rather than whole entries.
    struct frameBlock {
        FrameTable table;
        std::vector<std::vector<glm::vec4>> flatPoints;
        int32_t startTime = 0;
        uint64_t generation = 0;
    };

    static int32_t slotIndex(size_t slotCount, int32_t start, int32_t frame)
    {
        if (slotCount == 0) {
            return 0;
        }
        const int64_t index = int64_t(frame) - int64_t(start);
        return static_cast<int32_t>(std::clamp<int64_t>(index, 0, int64_t(slotCount) - 1));
    }

    // Fills the frame's entries from a bones or regions map in its iteration order, with
    // fill(entry, key, item) over the storage of a spare slot where there is one, then
    // replaces the frame's slot and marks it ready.
    template <typename Map, typename Fill> void storeEntries(int32_t frame, const Map& map, Fill&& fill)
    {
        std::vector<Entry> entries;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!spareSlots.empty()) {
                entries = std::move(spareSlots.back());
                spareSlots.pop_back();
            }
        }
        if (entries.size() > map.size()) entries.erase(entries.begin() + std::ptrdiff_t(map.size()), entries.end());
        entries.reserve(map.size());
        size_t k = 0;
        for (const auto& [key, item] : map) {
            if (k == entries.size()) entries.emplace_back(key);
            fill(entries[k++], key, item);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (frames->table.empty()) {
            return;
        }
        ownFramesLocked(true);
        frames->flatPoints.clear();
        const int32_t index = frameIndexForTime(frame);
        std::swap(frames->table[index], entries);
        if (!entries.empty()) spareSlots.push_back(std::move(entries));
        if (size_t(index) < readyBits.size() && readyBits[index] == 0) {
            readyBits[index] = 1;
            ++readyCount;
        }
        generation = freshCacheGeneration();
    }

    // Under the lock, calls read(floorSlot, ceilSlot, fraction) with the two slots around
    // the time when both are ready; does nothing otherwise.
    template <typename Read> void readFramesAt(float time, Read&& read) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        readSlotsLocked(time, [&](int32_t iF, int32_t iC, float fraction) {
            read(frames->table[iF], frames->table[iC], fraction);
        });
    }

    // The frames to read for `targets`: the published block, without the lock when the
    // reader already holds it; null while the frames are not published.
    const frameBlock* publishedFrames(cacheSlotTargets& targets) const
    {
        const uint64_t published = publishedGeneration.load(std::memory_order_acquire);
        if (published == 0) {
            targets.frames.reset();
            return nullptr;
        }
        if (targets.cache != this || targets.framesGeneration != published || !targets.frames) {
            std::shared_ptr<const frameBlock> block = publishedBlock.load(std::memory_order_acquire);
            if (!block) {
                targets.frames.reset();
                return nullptr;
            }
            targets.framesGeneration = block->generation;
            targets.frames = std::move(block);
        }
        return static_cast<const frameBlock*>(targets.frames.get());
    }

    // Calls read(block, floorSlot index, ceilSlot index, fraction, floor slot's entry positions
    // in `names`) with the two slots around the time when both are ready: from the published
    // frames without the lock, else under the lock (publishing the frames when they are whole).
    template <typename Read>
    void readBlockAt(float time, cacheSlotTargets& targets, const cacheNameIndex& names, Read&& read) const
    {
        if (const frameBlock* block = publishedFrames(targets)) {
            readSlots(block->table.size(), block->startTime, time, [](int32_t) { return true; },
                      [&](int32_t iF, int32_t iC, float fraction) {
                          read(*block, iF, iC, fraction,
                               resolvedPositions(targets, names, block->table, block->generation, iF));
                      });
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (publishLocked()) {
            lock.unlock();
            readBlockAt(time, targets, names, read);
            return;
        }
        readSlotsLocked(time, [&](int32_t iF, int32_t iC, float fraction) {
            read(*frames, iF, iC, fraction, resolvedPositions(targets, names, frames->table, generation, iF));
        });
    }

    // As readFramesAt, handing read the floor slot's entry positions in `names` too.
    template <typename Read>
    void readResolvedAt(float time, cacheSlotTargets& targets, const cacheNameIndex& names, Read&& read) const
    {
        readBlockAt(time, targets, names,
                    [&](const frameBlock& block, int32_t iF, int32_t iC, float fraction,
                        const std::vector<int32_t>& positions) {
                        read(block.table[size_t(iF)], block.table[size_t(iC)], fraction, positions);
                    });
    }

    // The slot's entry positions in `names`, for the frames of that generation; the targets
    // belong to one reader.
    const std::vector<int32_t>& resolvedPositions(cacheSlotTargets& targets, const cacheNameIndex& names,
                                                  const FrameTable& table, uint64_t tableGeneration,
                                                  int32_t slot) const
    {
        if (targets.cache != this || targets.names != &names || targets.generation != tableGeneration ||
            targets.slotLists.size() != table.size()) {
            targets.cache = this;
            targets.names = &names;
            targets.generation = tableGeneration;
            targets.slotLists.assign(table.size(), -1);
            targets.positionLists.clear();
        }
        int32_t& list = targets.slotLists[slot];
        if (list < 0) {
            std::vector<int32_t> positions;
            positions.reserve(table[slot].size());
            for (const Entry& entry : table[slot]) {
                auto it = names.find(entry.name);
                positions.push_back(it == names.end() ? -1 : it->second);
            }
            if (targets.positionLists.empty() || targets.positionLists.back() != positions) {
                targets.positionLists.push_back(std::move(positions));
            }
            list = int32_t(targets.positionLists.size()) - 1;
        }
        return targets.positionLists[size_t(list)];
    }

    // The slot indices around the time among `slotCount` slots from `start`, when ready(index)
    // holds for both.
    template <typename Ready, typename Read>
    static void readSlots(size_t slotCount, int32_t start, float time, Ready&& ready, Read&& read)
    {
        if (slotCount == 0 || !std::isfinite(time)) {
            return;
        }
        // Clamping the time first picks the same slots as clamping the frames, and keeps
        // the float-to-int conversion defined for far-off times.
        const float first = float(start);
        const float last = float(int64_t(start) + int64_t(slotCount) - 1);
        const float t = std::clamp(time, first, last);
        const float f = std::floor(t);
        const int32_t iF = slotIndex(slotCount, start, static_cast<int32_t>(f));
        const int32_t iC = slotIndex(slotCount, start, static_cast<int32_t>(std::ceil(t)));
        if (ready(iF) && ready(iC)) {
            read(iF, iC, t - f);
        }
    }

    // The slot indices around the time, for a caller holding the lock.
    template <typename Read> void readSlotsLocked(float time, Read&& read) const
    {
        if (readyBits.empty()) {
            return;
        }
        readSlots(frames->table.size(), startTime, time, [this](int32_t i) { return isReady(i); }, read);
    }

    // As readEntryAt for every name of the list at once, read(i, floorEntry, ceilEntry,
    // fraction) for the i-th name the floor slot holds: one pass over the slot and the list
    // rather than a search of the slot per name.
    template <typename Read> void readEntriesAt(const std::vector<std::string>& names, float time, Read&& read) const
    {
        readFramesAt(time, [&](const std::vector<Entry>& floorSlot, const std::vector<Entry>& ceilSlot,
                               float fraction) {
            std::unordered_map<std::string_view, size_t> firstOf;
            firstOf.reserve(floorSlot.size());
            for (size_t k = 0; k < floorSlot.size(); ++k) {
                firstOf.emplace(floorSlot[k].name, k);
            }
            for (size_t i = 0; i < names.size(); ++i) {
                auto it = firstOf.find(names[i]);
                if (it != firstOf.end()) {
                    const size_t k = it->second;
                    read(i, floorSlot[k], k < ceilSlot.size() ? ceilSlot[k] : floorSlot[k], fraction);
                }
            }
        });
    }

    // As readFramesAt, for the first entry of the floor slot with the given name and its
    // counterpart at the same position of the ceil slot (the floor entry again when the
    // ceil slot is shorter).
    template <typename Read> void readEntryAt(const std::string& name, float time, Read&& read) const
    {
        readFramesAt(time, [&](const std::vector<Entry>& floorSlot, const std::vector<Entry>& ceilSlot,
                               float fraction) {
            for (size_t k = 0; k < floorSlot.size(); ++k) {
                if (floorSlot[k].name == name) {
                    read(floorSlot[k], k < ceilSlot.size() ? ceilSlot[k] : floorSlot[k], fraction);
                    return;
                }
            }
        });
    }

    // Under the lock. The frames, never null; while published they are not changed. A
    // reading that publishes them may swap in a copy (see publishLocked).
    mutable std::shared_ptr<frameBlock> frames = std::make_shared<frameBlock>();
    // Slots dropped by initFrameRange or replaced by a store, whose storage the next stores
    // reuse; never read as frames, and not copied with the cache.
    FrameTable spareSlots;
    std::vector<uint8_t> readyBits;
    size_t readyCount = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    std::atomic<bool> allReady{false};
    // Changes with the slots, for the slot targets resolved against them.
    std::atomic<uint64_t> generation{freshCacheGeneration()};
    mutable std::mutex mutex;

private:
    bool isReady(int32_t index) const { return size_t(index) < readyBits.size() && readyBits[index] != 0; }

    // Hands the frames out to lock-free readers when every slot is ready; true when they are
    // out. Under the lock.
    bool publishLocked() const
    {
        if (publishedGeneration.load(std::memory_order_relaxed) != 0) return true;
        if (readyBits.empty() || readyCount != readyBits.size() || frames->table.size() != readyBits.size()) {
            return false;
        }
        // Readers may still hold these frames from an earlier publishing (the slots were only
        // marked ready since): what they read is not written again.
        if (frames.use_count() != 1) {
            auto own = std::make_shared<frameBlock>();
            own->table = frames->table;
            frames = std::move(own);
        }
        frames->startTime = startTime;
        frames->generation = generation;
        if constexpr (std::is_same_v<Entry, meshBoneCache>) {
            frames->flatPoints.assign(frames->table.size(), {});
            for (size_t slot = 0; slot < frames->table.size(); ++slot) {
                std::vector<glm::vec4>& points = frames->flatPoints[slot];
                points.reserve(2 * frames->table[slot].size());
                for (const meshBoneCache& entry : frames->table[slot]) {
                    points.push_back(entry.worldStartPt);
                    points.push_back(entry.worldEndPt);
                }
            }
        }
        publishedBlock.store(std::shared_ptr<const frameBlock>(frames), std::memory_order_release);
        publishedGeneration.store(generation, std::memory_order_release);
        return true;
    }

    // Takes the frames back from lock-free readers. Under the lock.
    void unpublishLocked()
    {
        if (publishedGeneration.load(std::memory_order_relaxed) == 0) return;
        publishedGeneration.store(0, std::memory_order_release);
        publishedBlock.store(nullptr, std::memory_order_release);
    }

    // Takes the frames back and makes sure no reader holds them any more; when one does and
    // `copy` is set, the cache goes on with a copy of its own. True when the frames this
    // returns with are the ones it had. Under the lock.
    bool ownFramesLocked(bool copy)
    {
        unpublishLocked();
        // Readers get the frames only from publishedBlock, now empty: the count cannot rise.
        if (frames.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            return true;
        }
        if (copy) {
            auto own = std::make_shared<frameBlock>();
            own->table = frames->table;
            frames = std::move(own);
        }
        return false;
    }

    void copyFrom(const meshCacheManagerBase& other)
    {
        ownFramesLocked(false);
        frames = std::make_shared<frameBlock>();
        frames->table = other.frames->table;
        readyBits = other.readyBits;
        readyCount = other.readyCount;
        startTime = other.startTime;
        endTime = other.endTime;
        allReady = other.allReady.load();
        generation = freshCacheGeneration();
    }

    // The frames as handed out to lock-free readers, and their generation (0 while they are
    // not out): a reader holding that generation reads what it holds without touching these.
    mutable std::atomic<std::shared_ptr<const frameBlock>> publishedBlock;
    mutable std::atomic<uint64_t> publishedGeneration{0};
};

class meshBoneCacheManager : public meshCacheManagerBase<meshBoneCache> {
public:
    void storeFrame(int32_t frame, const std::unordered_map<std::string, meshBone*>& bonesMap);
    void applyAtTime(const std::unordered_map<std::string, meshBone*>& bonesMap, float time);
    // The same into flat arrays of world points, by the bones' positions in `names`. It reads
    // the slots' points from flat copies made on the first such reading after the slots
    // change.
    void applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names, glm::vec4* starts, glm::vec4* ends,
                     float time);
    // (start, end) of the bone at the time; zeros when a frame is not ready or the bone
    // is not cached.
    std::pair<glm::vec4, glm::vec4> interpolateBoneAtTime(const std::string& boneName, float time);
    // The same for every bone of the list, in one pass.
    std::vector<std::pair<glm::vec4, glm::vec4>> interpolateBonesAtTime(const std::vector<std::string>& boneNames,
                                                                        float time);

};

class meshDisplacementCacheManager : public meshCacheManagerBase<meshDisplacementCache> {
public:
    void storeFrame(int32_t frame, const std::unordered_map<std::string, meshRenderRegion*>& regionsMap);
    void applyAtTime(const std::unordered_map<std::string, meshRenderRegion*>& regionsMap, float time);
    // The same onto regions[i] for the entry of the name at position i of `names`.
    void applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names,
                     const std::vector<meshRenderRegion*>& regions, float time);
    void getDisplacementsAtTime(const std::string& regionName, std::vector<glm::vec2>& outLocal,
                                std::vector<glm::vec2>& outPost, float time);
    // The same for every region of the list, in one pass: outLocal[i] and outPost[i] for the
    // i-th name (sized to the list; each starts empty).
    void getDisplacementsAtTime(const std::vector<std::string>& regionNames,
                                std::vector<std::vector<glm::vec2>>& outLocal,
                                std::vector<std::vector<glm::vec2>>& outPost, float time);
    void applyRegionAtTime(const std::string& regionName, meshRenderRegion* region, float time);
    void getLocalDisplacementsAtTime(const std::string& regionName, std::vector<glm::vec2>& outLocal,
                                     float time);
};

class meshUVWarpCacheManager : public meshCacheManagerBase<meshUVWarpCache> {
public:
    void storeFrame(int32_t frame, const std::unordered_map<std::string, meshRenderRegion*>& regionsMap);
    void applyAtTime(const std::unordered_map<std::string, meshRenderRegion*>& regionsMap, float time);
    void applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names,
                     const std::vector<meshRenderRegion*>& regions, float time);
    void getUvWarpAtTime(meshRenderRegion* region, glm::vec2& outLocalOffset, glm::vec2& outGlobalOffset,
                         glm::vec2& outScale, float time);
    // The same for every region of the list, in one pass: local offset, global offset and scale
    // (zeros and a scale of -1 where it gives those).
    std::vector<std::array<glm::vec2, 3>> getUvWarpsAtTime(const std::vector<meshRenderRegion*>& regions, float time);
};

class meshOpacityCacheManager : public meshCacheManagerBase<meshOpacityCache> {
public:
    void storeFrame(int32_t frame, const std::unordered_map<std::string, meshRenderRegion*>& regionsMap);
    void applyAtTime(const std::unordered_map<std::string, meshRenderRegion*>& regionsMap, float time);
    void applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names,
                     const std::vector<meshRenderRegion*>& regions, float time);
    void getOpacityAtTime(meshRenderRegion* region, float& outOpacity, float time);
    // The opacities of every region of the list, in one pass; 0 where the cache holds none.
    std::vector<float> getOpacitiesAtTime(const std::vector<meshRenderRegion*>& regions, float time);
};
