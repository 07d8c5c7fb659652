/*
 * Holds a bone tree and the regions it skins, and finds both by name. The maps store plain
 * pointers and are filled by the init calls, so those must run again after a region or bone is
 * added or renamed. A pose update goes down the tree first, then aligns signs against the root's
 * finished transform.
 */
#include "model/mesh_render_bone_composition.h"

#include "model/mesh_bone.h"
#include "model/mesh_render_region.h"

meshRenderBoneComposition::~meshRenderBoneComposition()
{
    for (meshRenderRegion* region : regions) {
        delete region;
    }
}

void meshRenderBoneComposition::addRegion(meshRenderRegion* region)
{
    regions.push_back(region);
}

meshRenderRegion* meshRenderBoneComposition::getRegionWithId(int32_t tagId) const
{
    for (meshRenderRegion* region : regions) {
        if (region->getTagId() == tagId) {
            return region;
        }
    }
    return nullptr;
}

void meshRenderBoneComposition::initBoneMap()
{
    std::unordered_map<std::string, meshBone*> newMap;
    if (rootBone) {
        // Of two bones sharing a name, the first in pre-order is the one indexed.
        for (meshBone* bone : rootBone->getAllChildren()) {
            newMap.emplace(bone->getName(), bone);
        }
    }
    bonesMap = std::move(newMap);
}

void meshRenderBoneComposition::initRegionsMap()
{
    regionsMap.clear();
    for (meshRenderRegion* region : regions) {
        // Of regions sharing a name, the last one added wins, unlike the bone map.
        regionsMap[region->getName()] = region;
    }
}

void meshRenderBoneComposition::updateAllTransforms(bool computeParents)
{
    if (!rootBone) {
        return;
    }
    if (computeParents) {
        rootBone->computeParentTransforms();
    }
    // Must follow the parent pass and precede the sign fix, which reads its results.
    rootBone->computeWorldDeltaTransforms();
    const dualQuat rootDq = rootBone->getWorldDq();
    rootBone->fixDqSigns(rootDq);
}

void meshRenderBoneComposition::resetToWorldRestPts()
{
    if (rootBone) {
        rootBone->resetToRest();
    }
}
