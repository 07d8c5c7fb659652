#include "state/rig_renames.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "state/drovane_utilities.h"
#include "state/posed_character_mesh.h"

namespace AppSideUtil {

void renameBone(meshBone* bone, const std::string& name)
{
    const std::string oldName = bone->getName();
    bone->setName(name);

    if (posedCharacterMesh* posed = DrovaneUtilities::getRenderPoseEntity()) {
        for (meshRenderBoneComposition* composition : posed->getRenderCompositions()) {
            for (meshRenderRegion* region : composition->getRegions())
                region->renameWeightBone(oldName, name);
            composition->initBoneMap();
            composition->initRegionsMap();
        }
        if (meshBoneCacheManager* caches = posed->getBoneCacheManager()) {
            for (auto& frame : caches->getFrameCaches())
                for (meshBoneCache& entry : frame)
                    if (entry.name == oldName) entry.name = name;
        }
    }

    if (meshBoneComposition* rig = DrovaneUtilities::getGlobalBoneComposition())
        for (meshTriPackage* package : rig->getTriPackages())
            package->renameBoneWeights(oldName, name);
}

} // namespace AppSideUtil
