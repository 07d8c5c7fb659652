/*
 * Records per-frame snapshots of bone end points and of region displacements, UV warps and
 * colours, then plays them back at a fractional time. Each storeFrame fills entries through a
 * callback given to storeEntries; the readers get a floor frame, a ceil frame and a fraction
 * between them. Bone points and displacements are interpolated, whereas warps, opacity and colour
 * are held from the floor frame. Playback either finds its targets by name in a map or uses
 * resolved positions, where a negative position means the entry has no target. The query methods
 * return cached values without changing a bone or region.
 */
#include "model/mesh_cache_managers.h"

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"

namespace {

// This weighted form returns a at t = 0 and b at t = 1 for finite values, so whole frames play
// back as stored. For a = 2, b = 6 and t = 0.25 it gives 1.5 + 1.5 = 3.
template <typename T> T lerp(const T& a, const T& b, float t)
{
    return (1.0f - t) * a + t * b;
}

// Interpolates a cached field into the region's own vector when the three lengths agree,
// and zeroes the region's vector otherwise (the field was off at one of the frames).
void blendDisplacements(std::vector<glm::vec2>& target, const std::vector<glm::vec2>& floorValues,
                        const std::vector<glm::vec2>& ceilValues, float fraction)
{
    // The target is never resized, so the region's own point count decides. With 4 points in the
    // region, 4 in the floor frame and 0 in the ceil frame, all 4 become zero rather than fading
    // out.
    if (target.size() == floorValues.size() && target.size() == ceilValues.size()) {
        for (size_t i = 0; i < target.size(); ++i) {
            target[i] = lerp(floorValues[i], ceilValues[i], fraction);
        }
    } else {
        std::fill(target.begin(), target.end(), glm::vec2(0.0f));
    }
}

void applyDisplacementEntry(meshRenderRegion* region, const meshDisplacementCache& floorEntry,
                            const meshDisplacementCache& ceilEntry, float fraction)
{
    // The region's present switches decide which fields are written, not those in force when the
    // frame was stored. A field that is off now keeps its vector; one that is on now but was off
    // then has an empty cached vector and is zeroed by blendDisplacements.
    if (region->getUseLocalDisplacements()) {
        blendDisplacements(region->getLocalDisplacements(), floorEntry.localDisplacements,
                           ceilEntry.localDisplacements, fraction);
    }
    if (region->getUsePostDisplacements()) {
        blendDisplacements(region->getPostDisplacements(), floorEntry.postDisplacements,
                           ceilEntry.postDisplacements, fraction);
    }
}

// The floor frame's warp holds until the next frame; a region whose warp is off and was off
// then keeps its parameters.
void applyUvWarpEntry(meshRenderRegion* region, const meshUVWarpCache& entry)
{
    // The stored flag only takes part in this decision and is not written back, so the region's
    // own warp switch stays as it is. If either flag is set, all four parameters are replaced
    // together.
    if (!(region->getUseUvWarp() || entry.enabled)) {
        return;
    }
    region->setUvWarpLocalOffset(entry.uvWarpLocalOffset);
    region->setUvWarpGlobalOffset(entry.uvWarpGlobalOffset);
    region->setUvWarpScale(entry.uvWarpScale);
    region->setUvLevel(entry.uvLevel);
}

// Opacity and colour have no on/off switch, so they are overwritten unconditionally.
void applyOpacityEntry(meshRenderRegion* region, const meshOpacityCache& entry)
{
    region->setOpacity(entry.opacity);
    region->setRed(entry.red);
    region->setGreen(entry.green);
    region->setBlue(entry.blue);
}

// Output sized like the floor frame's values; where the ceil frame has no value the floor
// value stands. An empty cached field leaves the output as it was.
void lookupDisplacements(std::vector<glm::vec2>& out, const std::vector<glm::vec2>& floorValues,
                         const std::vector<glm::vec2>& ceilValues, float fraction)
{
    if (floorValues.empty()) {
        return;
    }
    // Unlike blendDisplacements, this sizes the output to the cache and never zeroes it. Floor
    // values {2, 4}, a ceil value {6} and a fraction of 0.5 give {4, 4}: the first is blended, the
    // second is the floor value standing alone.
    out.resize(floorValues.size());
    for (size_t i = 0; i < floorValues.size(); ++i) {
        out[i] = i < ceilValues.size() ? lerp(floorValues[i], ceilValues[i], fraction) : floorValues[i];
    }
}

// Keeps the order of the input, so that an index reported for a name is also the index of its
// region. The pointers must not be null, since each one is dereferenced.
std::vector<std::string> regionNames(const std::vector<meshRenderRegion*>& regions)
{
    std::vector<std::string> names;
    names.reserve(regions.size());
    for (const meshRenderRegion* region : regions) {
        names.push_back(region->getName());
    }
    return names;
}

// Requires a map of pointers, because a missing key is reported as null. A key stored with a null
// pointer looks the same to callers, and both are skipped.
template <typename Map> typename Map::mapped_type findIn(const Map& map, const std::string& key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

void meshBoneCacheManager::storeFrame(int32_t frame,
                                      const std::unordered_map<std::string, meshBone*>& bonesMap)
{
    storeEntries(frame, bonesMap, [](meshBoneCache& entry, const std::string& boneName, meshBone* bone) {
        // The map key is stored rather than the bone's own name, and applyAtTime later searches
        // its map with it. Storing and applying must therefore use the same keys.
        entry.name = boneName;
        entry.worldStartPt = bone->getWorldStartPt();
        entry.worldEndPt = bone->getWorldEndPt();
    });
}

void meshBoneCacheManager::applyAtTime(const std::unordered_map<std::string, meshBone*>& bonesMap, float time)
{
    readFramesAt(time, [&](const std::vector<meshBoneCache>& floorSlot,
                           const std::vector<meshBoneCache>& ceilSlot, float fraction) {
        // Both slots were stored from the same bones map, so entries pair by position.
        const size_t count = std::min(floorSlot.size(), ceilSlot.size());
        for (size_t k = 0; k < count; ++k) {
            // The name is taken from the floor entry alone and the ceil entry at the same position
            // is assumed to match. Bones absent from the map are passed over, so a partial map
            // restores just its own bones.
            if (meshBone* bone = findIn(bonesMap, floorSlot[k].name)) {
                bone->setWorldStartPt(lerp(floorSlot[k].worldStartPt, ceilSlot[k].worldStartPt, fraction));
                bone->setWorldEndPt(lerp(floorSlot[k].worldEndPt, ceilSlot[k].worldEndPt, fraction));
            }
        }
    });
}

// Writes into plain arrays instead of bones. Both arrays must be long enough for every
// non-negative position, as the index is not checked here; elements that no cached entry maps to
// keep their previous contents.
void meshBoneCacheManager::applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names, glm::vec4* starts,
                                       glm::vec4* ends, float time)
{
    readBlockAt(time, targets, names,
                [&](const frameBlock& block, int32_t iF, int32_t iC, float fraction,
                    const std::vector<int32_t>& positions) {
                    const std::vector<meshBoneCache>& floorSlot = block.table[size_t(iF)];
                    const std::vector<meshBoneCache>& ceilSlot = block.table[size_t(iC)];
                    // The smaller slot bounds both branches, including the flat one, whose point
                    // arrays must hold two points for each of these entries.
                    const size_t count = std::min(floorSlot.size(), ceilSlot.size());
                    if (block.flatPoints.empty()) {
                        // Frames still being baked, read under the lock.
                        for (size_t k = 0; k < count; ++k) {
                            if (const int32_t i = positions[k]; i >= 0) {
                                starts[i] = lerp(floorSlot[k].worldStartPt, ceilSlot[k].worldStartPt, fraction);
                                ends[i] = lerp(floorSlot[k].worldEndPt, ceilSlot[k].worldEndPt, fraction);
                            }
                        }
                        return;
                    }
                    // Flat points are interleaved per bone, start then end: the entry at k = 3 has
                    // its start at index 6 and its end at index 7. The frame index is the same one
                    // used for the table.
                    const glm::vec4* floorPoints = block.flatPoints[size_t(iF)].data();
                    const glm::vec4* ceilPoints = block.flatPoints[size_t(iC)].data();
                    for (size_t k = 0; k < count; ++k) {
                        if (const int32_t i = positions[k]; i >= 0) {
                            starts[i] = lerp(floorPoints[2 * k], ceilPoints[2 * k], fraction);
                            ends[i] = lerp(floorPoints[2 * k + 1], ceilPoints[2 * k + 1], fraction);
                        }
                    }
                });
}

std::pair<glm::vec4, glm::vec4> meshBoneCacheManager::interpolateBoneAtTime(const std::string& boneName,
                                                                            float time)
{
    // These zeros, w included, are what the caller receives if the callback does not run for this
    // bone and time.
    std::pair<glm::vec4, glm::vec4> result{glm::vec4(0.0f), glm::vec4(0.0f)};
    readEntryAt(boneName, time,
                [&](const meshBoneCache& floorEntry, const meshBoneCache& ceilEntry, float fraction) {
                    result = {lerp(floorEntry.worldStartPt, ceilEntry.worldStartPt, fraction),
                              lerp(floorEntry.worldEndPt, ceilEntry.worldEndPt, fraction)};
                });
    return result;
}

std::vector<std::pair<glm::vec4, glm::vec4>>
meshBoneCacheManager::interpolateBonesAtTime(const std::vector<std::string>& boneNames, float time)
{
    // The result is sized before reading, so result[i] belongs to boneNames[i] even when some
    // names yield nothing; those keep zero vectors. All names are handled in one read call instead
    // of one per bone.
    std::vector<std::pair<glm::vec4, glm::vec4>> result(boneNames.size(), {glm::vec4(0.0f), glm::vec4(0.0f)});
    readEntriesAt(boneNames, time,
                  [&](size_t i, const meshBoneCache& floorEntry, const meshBoneCache& ceilEntry, float fraction) {
                      result[i] = {lerp(floorEntry.worldStartPt, ceilEntry.worldStartPt, fraction),
                                   lerp(floorEntry.worldEndPt, ceilEntry.worldEndPt, fraction)};
                  });
    return result;
}

void meshDisplacementCacheManager::storeFrame(
    int32_t frame, const std::unordered_map<std::string, meshRenderRegion*>& regionsMap)
{
    storeEntries(frame, regionsMap,
                 [](meshDisplacementCache& entry, const std::string& regionName, meshRenderRegion* region) {
                     entry.name = regionName;
                     // Copied into the storage the entry has; a field that is off holds none.
                     if (region->getUseLocalDisplacements()) {
                         entry.localDisplacements = region->getLocalDisplacements();
                     } else {
                         // The empty vector is the record that the field was off. During playback
                         // its length no longer matches a region that has points, which makes
                         // blendDisplacements zero the target instead of using stale offsets.
                         entry.localDisplacements = {};
                     }
                     if (region->getUsePostDisplacements()) {
                         entry.postDisplacements = region->getPostDisplacements();
                     } else {
                         entry.postDisplacements = {};
                     }
                 });
}

void meshDisplacementCacheManager::applyAtTime(
    const std::unordered_map<std::string, meshRenderRegion*>& regionsMap, float time)
{
    readFramesAt(time, [&](const std::vector<meshDisplacementCache>& floorSlot,
                           const std::vector<meshDisplacementCache>& ceilSlot, float fraction) {
        // A slot may be shorter than its neighbour, so only positions present in both are read;
        // regions beyond that keep their current displacements.
        const size_t count = std::min(floorSlot.size(), ceilSlot.size());
        for (size_t k = 0; k < count; ++k) {
            if (meshRenderRegion* region = findIn(regionsMap, floorSlot[k].name)) {
                applyDisplacementEntry(region, floorSlot[k], ceilSlot[k], fraction);
            }
        }
    });
}

void meshDisplacementCacheManager::applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names,
                                               const std::vector<meshRenderRegion*>& regions, float time)
{
    readResolvedAt(time, targets, names,
                   [&](const std::vector<meshDisplacementCache>& floorSlot,
                       const std::vector<meshDisplacementCache>& ceilSlot, float fraction,
                       const std::vector<int32_t>& positions) {
                       const size_t count = std::min(floorSlot.size(), ceilSlot.size());
                       for (size_t k = 0; k < count; ++k) {
                           // The position indexes the regions list directly, so the list must be
                           // in the order that the positions were resolved for, with no null at a
                           // position in use.
                           if (const int32_t i = positions[k]; i >= 0) {
                               applyDisplacementEntry(regions[size_t(i)], floorSlot[k], ceilSlot[k], fraction);
                           }
                       }
                   });
}

void meshDisplacementCacheManager::getDisplacementsAtTime(const std::string& regionName,
                                                          std::vector<glm::vec2>& outLocal,
                                                          std::vector<glm::vec2>& outPost, float time)
{
    // Each output is handled separately and keeps what it held if its field is empty in the floor
    // frame or no entry is read. Callers that reuse vectors must clear them beforehand to tell old
    // values from new ones.
    readEntryAt(
        regionName, time,
        [&](const meshDisplacementCache& floorEntry, const meshDisplacementCache& ceilEntry, float fraction) {
            lookupDisplacements(outLocal, floorEntry.localDisplacements, ceilEntry.localDisplacements,
                                fraction);
            lookupDisplacements(outPost, floorEntry.postDisplacements, ceilEntry.postDisplacements, fraction);
        });
}

void meshDisplacementCacheManager::getDisplacementsAtTime(const std::vector<std::string>& regionNames,
                                                          std::vector<std::vector<glm::vec2>>& outLocal,
                                                          std::vector<std::vector<glm::vec2>>& outPost, float time)
{
    // Here the outputs are reset first, unlike in the single-region form, so an empty inner vector
    // means that no values were cached. The outer vectors are sized before the read because the
    // callback writes to them by index.
    outLocal.assign(regionNames.size(), {});
    outPost.assign(regionNames.size(), {});
    readEntriesAt(regionNames, time,
                  [&](size_t i, const meshDisplacementCache& floorEntry, const meshDisplacementCache& ceilEntry,
                      float fraction) {
                      lookupDisplacements(outLocal[i], floorEntry.localDisplacements, ceilEntry.localDisplacements,
                                          fraction);
                      lookupDisplacements(outPost[i], floorEntry.postDisplacements, ceilEntry.postDisplacements,
                                          fraction);
                  });
}

// The name selects the cached entry and the pointer selects the target, and the two are not
// compared. The region's own switches and point counts still govern the write through
// applyDisplacementEntry.
void meshDisplacementCacheManager::applyRegionAtTime(const std::string& regionName, meshRenderRegion* region,
                                                     float time)
{
    if (region == nullptr) {
        return;
    }
    readEntryAt(regionName, time,
                [&](const meshDisplacementCache& floorEntry, const meshDisplacementCache& ceilEntry,
                    float fraction) { applyDisplacementEntry(region, floorEntry, ceilEntry, fraction); });
}

// Reads the local field alone, with the same rule as the fuller query: an empty floor field leaves
// outLocal unchanged.
void meshDisplacementCacheManager::getLocalDisplacementsAtTime(const std::string& regionName,
                                                               std::vector<glm::vec2>& outLocal, float time)
{
    readEntryAt(
        regionName, time,
        [&](const meshDisplacementCache& floorEntry, const meshDisplacementCache& ceilEntry, float fraction) {
            lookupDisplacements(outLocal, floorEntry.localDisplacements, ceilEntry.localDisplacements,
                                fraction);
        });
}

void meshUVWarpCacheManager::storeFrame(int32_t frame,
                                        const std::unordered_map<std::string, meshRenderRegion*>& regionsMap)
{
    storeEntries(frame, regionsMap, [](meshUVWarpCache& entry, const std::string&, meshRenderRegion* region) {
        // The entry takes the region's own name, while the map form of applyAtTime searches by
        // key. A region is found again only if its map key equals its name.
        entry.name = region->getName();
        entry.uvWarpLocalOffset = region->getUvWarpLocalOffset();
        entry.uvWarpGlobalOffset = region->getUvWarpGlobalOffset();
        entry.uvWarpScale = region->getUvWarpScale();
        entry.uvLevel = region->getUvLevel();
        // The parameters are stored even when the warp is off; this flag tells playback whether
        // they were in force at that frame.
        entry.enabled = region->getUseUvWarp();
    });
}

void meshUVWarpCacheManager::applyAtTime(const std::unordered_map<std::string, meshRenderRegion*>& regionsMap,
                                         float time)
{
    // No interpolation: the floor frame's warp holds until the next frame.
    readFramesAt(
        time, [&](const std::vector<meshUVWarpCache>& floorSlot, const std::vector<meshUVWarpCache>&, float) {
            // Only the floor slot is walked, so its length alone sets the range. At a fraction of
            // 0.9 the floor frame's warp is still applied in full.
            for (const meshUVWarpCache& entry : floorSlot) {
                if (meshRenderRegion* region = findIn(regionsMap, entry.name)) {
                    applyUvWarpEntry(region, entry);
                }
            }
        });
}

void meshUVWarpCacheManager::applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names,
                                         const std::vector<meshRenderRegion*>& regions, float time)
{
    readResolvedAt(time, targets, names,
                   [&](const std::vector<meshUVWarpCache>& floorSlot, const std::vector<meshUVWarpCache>&, float,
                       const std::vector<int32_t>& positions) {
                       // There is no minimum of two sizes here because the ceil slot is not read;
                       // positions must cover each floor entry.
                       for (size_t k = 0; k < floorSlot.size(); ++k) {
                           if (const int32_t i = positions[k]; i >= 0) {
                               applyUvWarpEntry(regions[size_t(i)], floorSlot[k]);
                           }
                       }
                   });
}

void meshUVWarpCacheManager::getUvWarpAtTime(meshRenderRegion* region, glm::vec2& outLocalOffset,
                                             glm::vec2& outGlobalOffset, glm::vec2& outScale, float time)
{
    // The defaults are written before the null check, so the outputs are defined on every path.
    // Zero offsets with a scale of -1 come back for a null region, for an entry that is not read,
    // and for a warp that is off both now and in the floor frame.
    outLocalOffset = glm::vec2(0.0f);
    outGlobalOffset = glm::vec2(0.0f);
    outScale = glm::vec2(-1.0f);
    if (region == nullptr) {
        return;
    }
    readEntryAt(region->getName(), time,
                [&](const meshUVWarpCache& floorEntry, const meshUVWarpCache&, float) {
                    if (region->getUseUvWarp() || floorEntry.enabled) {
                        outLocalOffset = floorEntry.uvWarpLocalOffset;
                        outGlobalOffset = floorEntry.uvWarpGlobalOffset;
                        outScale = floorEntry.uvWarpScale;
                    }
                });
}

std::vector<std::array<glm::vec2, 3>>
meshUVWarpCacheManager::getUvWarpsAtTime(const std::vector<meshRenderRegion*>& regions, float time)
{
    // Each array holds the local offset, the global offset and the scale, in that order, and
    // starts with the defaults of the single-region query. Null regions are not accepted here,
    // since their names are collected first.
    std::vector<std::array<glm::vec2, 3>> result(regions.size(), {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(-1.0f)});
    readEntriesAt(regionNames(regions), time,
                  [&](size_t i, const meshUVWarpCache& floorEntry, const meshUVWarpCache&, float) {
                      if (regions[i]->getUseUvWarp() || floorEntry.enabled) {
                          result[i] = {floorEntry.uvWarpLocalOffset, floorEntry.uvWarpGlobalOffset,
                                       floorEntry.uvWarpScale};
                      }
                  });
    return result;
}

void meshOpacityCacheManager::storeFrame(int32_t frame,
                                         const std::unordered_map<std::string, meshRenderRegion*>& regionsMap)
{
    storeEntries(frame, regionsMap, [](meshOpacityCache& entry, const std::string&, meshRenderRegion* region) {
        // As with the warps, the region's own name is stored, so it must match the key used in the
        // map passed to applyAtTime.
        entry.name = region->getName();
        entry.opacity = region->getOpacity();
        entry.red = region->getRed();
        entry.green = region->getGreen();
        entry.blue = region->getBlue();
    });
}

void meshOpacityCacheManager::applyAtTime(
    const std::unordered_map<std::string, meshRenderRegion*>& regionsMap, float time)
{
    readFramesAt(time, [&](const std::vector<meshOpacityCache>& floorSlot,
                           const std::vector<meshOpacityCache>&, float) {
        // Opacity steps from frame to frame: with 1.0 in the floor frame and 0.0 in the ceil
        // frame, a fraction of 0.5 still gives 1.0.
        for (const meshOpacityCache& entry : floorSlot) {
            if (meshRenderRegion* region = findIn(regionsMap, entry.name)) {
                applyOpacityEntry(region, entry);
            }
        }
    });
}

void meshOpacityCacheManager::applyAtTime(cacheSlotTargets& targets, const cacheNameIndex& names,
                                          const std::vector<meshRenderRegion*>& regions, float time)
{
    readResolvedAt(time, targets, names,
                   [&](const std::vector<meshOpacityCache>& floorSlot, const std::vector<meshOpacityCache>&, float,
                       const std::vector<int32_t>& positions) {
                       for (size_t k = 0; k < floorSlot.size(); ++k) {
                           // Entries without a matching region have a negative position, and
                           // converting that to size_t would index far outside the list, so the
                           // sign is tested first.
                           if (const int32_t i = positions[k]; i >= 0) {
                               applyOpacityEntry(regions[size_t(i)], floorSlot[k]);
                           }
                       }
                   });
}

std::vector<float> meshOpacityCacheManager::getOpacitiesAtTime(const std::vector<meshRenderRegion*>& regions,
                                                              float time)
{
    // A region with no entry read reports 0, the same value as a region cached at zero opacity.
    // The single-region query behaves differently and leaves its output alone.
    std::vector<float> opacities(regions.size(), 0.0f);
    readEntriesAt(regionNames(regions), time,
                  [&](size_t i, const meshOpacityCache& floorEntry, const meshOpacityCache&, float) {
                      opacities[i] = floorEntry.opacity;
                  });
    return opacities;
}

void meshOpacityCacheManager::getOpacityAtTime(meshRenderRegion* region, float& outOpacity, float time)
{
    // For a null region, or when no entry is read, outOpacity keeps the caller's value, so the
    // caller should set its fallback before the call.
    if (region == nullptr) {
        return;
    }
    readEntryAt(region->getName(), time,
                [&](const meshOpacityCache& floorEntry, const meshOpacityCache&, float) {
                    outOpacity = floorEntry.opacity;
                });
}
