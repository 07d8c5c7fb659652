#pragma once

// Baking the live clip's animation caches for a posed character: the rig canvas's own, or a
// temporary one built from the editor rig for a baker that needs only the caches (the clip
// composer). Main thread; a canvas bake must be cancelled first. Written in motion_tools.cpp.

class meshBoneCacheManager;
class meshDisplacementCacheManager;
class meshOpacityCacheManager;
class meshUVWarpCacheManager;
class posedCharacterMesh;

namespace AppSideUtil {

// The frames from start to end, both included, into the character's four caches with its
// motor managers and the clip's controllers. Nothing without a posed rig.
void bakeCachesForPoseEntity(int startFrame, int endFrame, posedCharacterMesh& entity);
// The same into the given caches, on a character posed from the editor rig for this bake
// alone and bound to the live clip's managers (made where the clip lacks them). The motors
// are linked to its regions for the bake; afterwards they are linked back to the regions of
// the given character, when there is one, and the capture replay keeps its root. Nothing
// without an editor rig.
void bakeCachesWithTemporaryPose(posedCharacterMesh* entity, int startFrame, int endFrame,
                                 meshBoneCacheManager* boneCache, meshDisplacementCacheManager* displacementCache,
                                 meshUVWarpCacheManager* uvWarpCache, meshOpacityCacheManager* opacityCache);

} // namespace AppSideUtil
