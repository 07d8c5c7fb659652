#pragma once

#include <cstdint>
#include <string>

#include "model/mesh_cache_managers.h"

// One baked clip handed to the export writers: copies of the four caches, so rebaking the
// live caches for the next clip leaves this one as it was, with the clip's name and the
// frame range to write (which may be narrower than the range the caches hold).
class meshBoneExportPacket {
public:
    meshBoneExportPacket(const meshBoneCacheManager& boneCache,
                         const meshDisplacementCacheManager& displacementCache,
                         const meshUVWarpCacheManager& uvWarpCache,
                         const meshOpacityCacheManager& opacityCache, const std::string& clipName,
                         int32_t startFrame, int32_t endFrame);
    meshBoneExportPacket(const meshBoneExportPacket&) = default;
    meshBoneExportPacket& operator=(const meshBoneExportPacket&) = default;
    virtual ~meshBoneExportPacket() = default;

    meshBoneCacheManager& getBoneCache() { return boneCache; }
    meshDisplacementCacheManager& getDisplacementCache() { return displacementCache; }
    meshUVWarpCacheManager& getUVWarpCache() { return uvWarpCache; }
    meshOpacityCacheManager& getOpacityCache() { return opacityCache; }
    const std::string& getClipName() const { return clipName; }
    int32_t getStartFrame() const { return startFrame; }
    int32_t getEndFrame() const { return endFrame; }

private:
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    std::string clipName;
    int32_t startFrame;
    int32_t endFrame;
};
