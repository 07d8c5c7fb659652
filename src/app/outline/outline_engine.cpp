/*
 * Finds bones, regions and motors for the outlines by asking the engine state afresh on each call
 * and keeping nothing between calls. The lookups answer null or false when the rig, the posed
 * character or a motor manager is absent, so callers must check the result. A small helper posts
 * notifications through the default center.
 */
#include "app/outline/outline_engine.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "platform/notification_center.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"


namespace engine_state = tvk::engine_state;

namespace outlineEngine {

meshBone* findRigBone(const std::string& name)
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    meshBone* root = rig ? rig->getRootBone() : nullptr;
    return root ? root->findBoneByName(name) : nullptr;
}

// Accepts null, so the result of findRigBone can be passed straight in. Where several motors drive
// the bone, the manager's order decides which one is returned.
meshBonesMotor* firstMotorOfBone(const meshBone* bone)
{
    meshBonesMotorManager* motors = engine_state::getGlobalBonesMotorManager();
    if (!bone || !motors) return nullptr;
    const std::vector<meshBonesMotor*> found = motors->getMotorsWithBone(bone);
    return found.empty() ? nullptr : found.front();
}

meshRenderRegion* findPosedRegion(const std::string& name)
{
    posedCharacterMesh* pose = engine_state::getRenderPoseEntity();
    // Only the first render composition is searched, so front() needs this check for an empty
    // list.
    if (!pose || pose->getRenderCompositions().empty()) return nullptr;
    for (meshRenderRegion* region : pose->getRenderCompositions().front()->getRegions())
        if (region->getName() == name) return region;
    return nullptr;
}

meshDeformMotor* deformMotorOfRegion(meshRenderRegion* region)
{
    meshDeformMotorManager* motors = engine_state::getGlobalDeformMotorManager();
    // A null region gives null, which lets findPosedRegion's result be passed on unchecked.
    return region && motors ? motors->findMotorForRegion(region) : nullptr;
}

bool rigHasRegion(const std::string& name)
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig) return false;
    for (meshTriPackage* package : rig->getTriPackages())
        if (package->getName() == name) return true;
    return false;
}

void post(const char* name, const void* poster)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, poster);
}

} // namespace outlineEngine
