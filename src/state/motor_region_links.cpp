/*
 * Binds a posed character's motors to the regions of its first rig, by region id and, for deform
 * motors, by name as a fallback. The managers must already be set on the character, because each
 * step reads them from there and skips those that are null. Deform motors are linked first, then
 * motors without a region are removed, and the other kinds follow. Motors hold plain region
 * pointers, so the linking has to be repeated when they are to serve another rig.
 */
#include "state/motor_region_links.h"

#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/rig_editing.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "state/controller_bone_marks.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <algorithm>
#include <set>
#include <vector>

namespace AppSideUtil {

namespace {

// Ids are collected in a pass of their own so that list order does not matter. Say motor A holds
// id 5 and motor B, with no valid id, carries the name of region 5: B finds 5 already claimed and
// gets no region, even when it stands before A.
void linkDeformMotors(meshDeformMotorManager& manager, meshRenderBoneComposition& rig)
{
    // A region carries one deform motor: a motor that finds its region by name does not take
    // one that another motor holds by id or took by name before it.
    std::set<int> claimed;
    for (meshDeformMotor* motor : manager.getMotors())
        if (motor->getRegionId() >= 0 && rig.getRegionWithId(motor->getRegionId()))
            claimed.insert(motor->getRegionId());
    for (meshDeformMotor* motor : manager.getMotors()) {
        if (meshRenderRegion* region = rig.getRegionWithId(motor->getRegionId())) {
            motor->setRegion(region);
        } else if (auto byName = rig.getRegionsMap().find(motor->getRegionName());
                   byName != rig.getRegionsMap().end()) {
            meshRenderRegion* named = byName->second;
            // The order of the two tests counts: insert runs only for a motor that may reattach,
            // so one that may not leaves the region free for a later motor. insert reports true
            // just for the first claim of an id.
            if (motor->canReattachByName() && claimed.insert(named->getTagId()).second)
                motor->setRegion(named);
            else
                motor->setRegion(nullptr);
        }
    }
}

void linkWarpMotors(meshWarpMotorManager& manager, meshRenderBoneComposition& rig)
{
    for (meshWarpMotor* motor : manager.getMotors()) {
        // A copy, because the motor's regions are cleared before the same ids are looked up in the
        // new rig.
        const std::vector<int32_t> ids = motor->getRegionIds();
        motor->clearRegions();
        for (int32_t id : ids)
            motor->addRegion(rig.getRegionWithId(id));
    }
}

// Keeps the saved order but drops unknown and repeated ids, then appends the regions it lacks in
// rig order. With regions 1, 2 and 3, a saved order of 3, 9, 3, 1 becomes 3, 1 and then 3, 1, 2.
void rebuildLayerOrder(meshLayerMotor& layer, meshRenderBoneComposition& rig)
{
    std::vector<int> order;
    for (int id : layer.getOrder())
        if (rig.getRegionWithId(id) && std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    for (meshRenderRegion* region : rig.getRegions())
        if (std::find(order.begin(), order.end(), region->getTagId()) == order.end())
            order.push_back(region->getTagId());
    layer.setOrder(order);
}

} // namespace

void linkMotorsToRenderRegions(posedCharacterMesh& character)
{
    if (character.getRenderCompositions().empty()) return;
    meshRenderBoneComposition& rig = *character.getRenderCompositions().front();

    meshDeformMotorManager* deform = character.getDeformMotorManager();
    // Linking goes before the removal below, which also takes unbound deform motors: one that can
    // only be found by name would otherwise be lost with its keys.
    if (deform) linkDeformMotors(*deform, rig);
    // Motors of regions the rig no longer has go, with their keys: unbound deform motors too.
    meshBoneUtil::removeMotorsOfMissingRegions(&rig, deform, character.getUVMotorManager(),
                                               character.getOpacityMotorManager());
    // Done after the removal, so only motors that stay are given the map, which lives inside this
    // rig and must be set again for another one.
    if (deform)
        for (meshDeformMotor* motor : deform->getMotors())
            motor->setBonesMap(&rig.getBonesMap());
    if (meshUVMotorManager* uv = character.getUVMotorManager())
        for (meshUVSwapMotor* motor : uv->getMotors())
            if (meshRenderRegion* region = rig.getRegionWithId(motor->getRegionId())) {
                // Linking the motor is only half of it: the region also has to be told to use its
                // UV warp.
                motor->linkToRegion(region);
                region->setUseUvWarp(true);
            }
    if (meshWarpMotorManager* warp = character.getWarpMotorManager()) linkWarpMotors(*warp, rig);
    if (meshOpacityMotorManager* opacity = character.getOpacityMotorManager()) {
        for (meshOpacityMotor* motor : opacity->getMotors())
            if (meshRenderRegion* region = rig.getRegionWithId(motor->getRegionId())) motor->linkToRegion(region);
        // Every region fades through a motor of its own, a region added since included.
        for (meshRenderRegion* region : rig.getRegions())
            opacity->addMotorForRegion(region);
    }
    if (meshLayerMotorManager* layers = character.getLayerMotorManager())
        for (const auto& layer : layers->getMotors())
            rebuildLayerOrder(*layer, rig);
    collectControllerDrivenBones(tvk::engine_state::getControllerMotorManager().get(),
                                 tvk::engine_state::getSelectedControllerMotor());
    // Comes last because it checks the finished links; any earlier, motors still waiting for their
    // region could trip it.
    assertMotorsOnPosedCharacter(character);
}

// Changes no links itself and has nothing to check without a rig. Layer motors are not among the
// managers passed on.
void assertMotorsOnPosedCharacter(posedCharacterMesh& character)
{
    if (character.getRenderCompositions().empty()) return;
    meshBoneUtil::assertMotorsOnPosedRig(*character.getRenderCompositions().front(),
                                         {.bones = character.getBonesMotorManager(),
                                          .deform = character.getDeformMotorManager(),
                                          .uv = character.getUVMotorManager(),
                                          .opacity = character.getOpacityMotorManager(),
                                          .warp = character.getWarpMotorManager()});
}

} // namespace AppSideUtil
