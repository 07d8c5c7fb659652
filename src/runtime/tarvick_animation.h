#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/mesh_cache_managers.h"

struct TarvickJSONData;

namespace TarvickModule {

// One clip of a runtime character file, read into the four per-frame caches the editor
// bakes (bones, displacements, UV warps, opacities) over the frames of its bone track.
// Frames the file skipped (its export thinned the tracks) are interpolated while loading.
// Optionally it holds one posed point array per frame, which posing may use instead of
// skinning (filled by TarvickManager::MakePointCache).
class TarvickAnimation {
public:
    // About nine hours at 30 frames a second: every frame of a clip's range gets a slot in
    // each cache, so a damaged frame key must not make a range reach for billions of them.
    static constexpr int64_t kMaxFrames = int64_t(1) << 20;

    TarvickAnimation() = default;
    // Loads clip `name` of a parsed file. Throws TarvickLoadError, naming the offending
    // member, when the file has no such clip, lacks one of its tracks, holds a value of the
    // wrong type or spans more frames than frameBudget (checked before anything is sized).
    TarvickAnimation(const TarvickJSONData& data, const std::string& name, int64_t frameBudget = kMaxFrames);
    TarvickAnimation(const TarvickAnimation&) = delete;
    TarvickAnimation& operator=(const TarvickAnimation&) = delete;
    virtual ~TarvickAnimation() = default;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& newName) { name = newName; }
    float GetStartTime() const { return startTime; }
    float GetEndTime() const { return endTime; }
    void SetStartTime(int frame) { startTime = float(frame); }
    void SetEndTime(int frame) { endTime = float(frame); }
    // The frames from the start to the end time; 0 for an empty range.
    int64_t GetFrameCount() const { return std::max<int64_t>(0, int64_t(endTime) - int64_t(startTime) + 1); }

    meshBoneCacheManager& GetBonesCache() { return bonesCache; }
    meshDisplacementCacheManager& GetDisplacementCache() { return displacementCache; }
    meshUVWarpCacheManager& GetUVWarpCache() { return uvWarpCache; }
    meshOpacityCacheManager& GetOpacityCache() { return opacityCache; }

    bool HasCachePts() const { return !cachePts.empty(); }
    // One array of 3 floats a point per frame from the start to the end time.
    std::vector<std::vector<float>>& GetCachePts() { return cachePts; }
    void ClearCachePts();
    // The point-cache index of a frame, clamped into the cache; 0 when it is empty.
    int GetIndexByTime(int frame) const;
    // Writes the cached points at a fractional time, interpolated between the two frames
    // around it, into `target` (3 floats a point). Does nothing without a point cache.
    void PoseFromCachePts(float* target, int pointCount, float time) const;

private:
    std::string name;
    float startTime = 0.0f;
    float endTime = 0.0f;
    meshBoneCacheManager bonesCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    std::vector<std::vector<float>> cachePts;
};

} // namespace TarvickModule
