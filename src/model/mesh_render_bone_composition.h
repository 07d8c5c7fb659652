#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class meshBone;
class meshRenderRegion;

// The posed rig: a bone tree (owned elsewhere) and the regions it skins (owned here), with
// name indexes of both that are rebuilt on demand, not kept in step automatically.
class meshRenderBoneComposition {
public:
    meshRenderBoneComposition() = default;
    meshRenderBoneComposition(const meshRenderBoneComposition&) = delete;
    meshRenderBoneComposition& operator=(const meshRenderBoneComposition&) = delete;
    virtual ~meshRenderBoneComposition();

    void setRootBone(meshBone* bone) { rootBone = bone; }
    meshBone* getRootBone() const { return rootBone; }

    // Takes ownership of the region.
    void addRegion(meshRenderRegion* region);
    std::vector<meshRenderRegion*>& getRegions() { return regions; }
    meshRenderRegion* getRegionWithId(int32_t tagId) const;

    void initBoneMap();
    void initRegionsMap();
    std::unordered_map<std::string, meshBone*>& getBonesMap() { return bonesMap; }
    std::unordered_map<std::string, meshRenderRegion*>& getRegionsMap() { return regionsMap; }

    // Hands the posed frames down the tree (when asked), computes every bone's world delta
    // transform and aligns the dual-quaternion signs with the root's.
    void updateAllTransforms(bool computeParents);
    void resetToWorldRestPts();

private:
    meshBone* rootBone = nullptr;
    std::unordered_map<std::string, meshBone*> bonesMap;
    std::vector<meshRenderRegion*> regions;
    std::unordered_map<std::string, meshRenderRegion*> regionsMap;
};
