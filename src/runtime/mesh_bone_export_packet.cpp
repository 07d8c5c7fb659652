/*
 * Builds an export packet by copying each argument into its member; the frame range is stored as
 * given, so a start after the end is left to the JSON writer, which then finds no frames.
 */
#include "runtime/mesh_bone_export_packet.h"

meshBoneExportPacket::meshBoneExportPacket(const meshBoneCacheManager& boneCache,
                                           const meshDisplacementCacheManager& displacementCache,
                                           const meshUVWarpCacheManager& uvWarpCache,
                                           const meshOpacityCacheManager& opacityCache,
                                           const std::string& clipName, int32_t startFrame, int32_t endFrame)
    : boneCache(boneCache), displacementCache(displacementCache), uvWarpCache(uvWarpCache),
      opacityCache(opacityCache), clipName(clipName), startFrame(startFrame), endFrame(endFrame)
{
}
