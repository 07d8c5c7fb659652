/*
 * Edits the bone tree and the regions of a rig while its motors, its weights and the posed copy
 * stay in step with it. Each edit first checks that it applies, then collects what it will need
 * later (names, ids, rest points), and only then changes anything. Motors give up bones before the
 * bones leave the tree, and the posed rig is updated after the rig, whose new root it takes over.
 * The bone edits end by asserting, when there is a posed rig, that no bone motor is left on a bone
 * it lacks.
 */
#include "motors/rig_editing.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "model/bone_tree_editing.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"
#include "platform/assertion.h"

namespace meshBoneUtil {

namespace {

// Takes the motors whose region id passes the test out of the manager and deletes them.
template <typename Manager, typename Test> void deleteRegionMotors(Manager* manager, Test&& test)
{
    if (!manager) return;
    // A copy of the list, since removeMotor changes the manager's own during the loop. Each motor
    // leaves the manager before it is deleted, so the manager is not left with a dangling pointer.
    auto doomed = manager->getMotors();
    std::erase_if(doomed, [&](const auto* motor) { return !test(motor->getRegionId()); });
    for (auto* motor : doomed) {
        manager->removeMotor(motor);
        delete motor;
    }
}

// Each motor loses the removed bones; one left too short for its kind gives way to FK motors
// on what it kept.
void dropBonesFromMotors(float keyTime, meshBonesMotorManager* manager,
                         const std::unordered_set<const meshBone*>& removed)
{
    std::string message;
    // Copied because the loop removes motors from the manager and installs new ones.
    const std::vector<meshBonesMotor*> motors = manager->getMotors();
    for (meshBonesMotor* motor : motors) {
        std::vector<meshBone*> kept = motor->getBones();
        std::erase_if(kept, [&](const meshBone* bone) { return removed.count(bone) != 0; });
        // For a motor that needs two bones and holds three, losing one shortens its chain to two,
        // while losing two deletes it and puts an FK motor on the bone left. The list in kept is a
        // copy, so it outlives the deleted motor.
        if (static_cast<int>(kept.size()) < motor->minBoneCount()) {
            manager->removeAndDeleteMotor(motor);
            installBoneMotor(keyTime, manager, "meshFKMotor", kept, message);
        } else if (kept.size() != motor->getBones().size()) {
            motor->setBoneChain(kept);
        }
    }
}

// The posed rig shares the rig's bones: it follows the new root, forgets the removed bones in
// its index and weights, and renormalises what its regions have left.
void dropBonesFromPosedRig(meshRenderBoneComposition* posed, meshBone* rigRoot,
                           const std::unordered_set<const meshBone*>& removed, const std::vector<std::string>& names)
{
    // The order matters: the root is set before the bone map is rebuilt from it, and each region's
    // weights are erased and normalised before the fast weights are built with the new map.
    if (removed.count(posed->getRootBone()) != 0) posed->setRootBone(rigRoot);
    posed->initBoneMap();
    for (meshRenderRegion* region : posed->getRegions()) {
        auto& weights = region->getWeights();
        for (const std::string& name : names) weights.erase(name);
        normalizeWeights(weights, region->getNumPts());
        region->buildFastWeights(posed->getBonesMap());
        region->resolveMainBone(posed->getRootBone());
    }
}

// Gives each bone of the first motor holding bone a FK motor of its own.
void replaceMotorWithFK(meshBone* bone, meshBonesMotorManager* manager, meshRenderBoneComposition* posed, int keyTime)
{
    const std::vector<meshBonesMotor*> holding = manager->getMotorsWithBone(bone);
    if (holding.empty()) return;
    std::string message;
    // Copied because installing on the first bone may already remove or shrink the motor that owns
    // the list.
    const std::vector<meshBone*> bones = holding.front()->getBones();
    for (meshBone* held : bones) {
        // Installing on one bone at a time takes that bone from its old motor. For a motor on A, B
        // and C, the three rounds leave each bone with an FK motor of its own. The sort is
        // repeated because each round changes the manager's motors.
        installMotorWithConditions(static_cast<float>(keyTime), manager, {held}, "meshFKMotor", message);
        posed->resetToWorldRestPts();
        manager->sortMotorsByHierarchy(*posed);
    }
}

} // namespace

int removeBone(float keyTime, meshBoneComposition* rig, meshRenderBoneComposition* posed,
               meshBonesMotorManager* manager, meshBone* bone)
{
    meshBone* root = rig->getRootBone();
    // The root has no parent to find, so it is tested by itself; any other bone without a parent
    // under this root is not in the tree, and nothing is removed.
    if (!bone || (bone != root && !findParentBone(root, bone))) return 0;

    // The list is relied on to hold the bone itself along with its descendants. Names are copied
    // out while the bones are still in the tree; after the removal the old pointers serve only for
    // comparison by address.
    const std::vector<meshBone*> subtree = bone->getAllChildren();
    const std::unordered_set<const meshBone*> removed(subtree.begin(), subtree.end());
    std::vector<std::string> names;
    for (const meshBone* b : subtree) {
        names.push_back(b->getName());
        rig->getBoneWeightPackagesMap().erase(b->getTagId());
    }

    // Must come before the tree changes, as it still works with the motors' bones and may install
    // FK motors on those that stay.
    if (manager) dropBonesFromMotors(keyTime, manager, removed);

    if (bone == root)
        rig->deleteRootBone();
    else
        root->removeChildBone(bone);

    // Packages key their weights by bone name, unlike the rig's weight-package map above, which
    // goes by tag id.
    for (meshTriPackage* package : rig->getTriPackages())
        for (const std::string& name : names) package->getWeightMap().erase(name);
    if (posed) {
        dropBonesFromPosedRig(posed, rig->getRootBone(), removed, names);
        assertMotorsOnPosedRig(*posed, {.bones = manager});
    }
    return static_cast<int>(subtree.size());
}

bool reparentBone(meshBone* bone, meshBone* newParent, meshBone* root, meshBoneComposition* rig,
                  meshBonesMotorManager* manager, meshRenderBoneComposition* posed, int keyTime)
{
    if (!bone || !newParent || !root) return false;
    const std::vector<meshBone*> subtree = bone->getAllChildren();
    const bool intoSubtree = std::find(subtree.begin(), subtree.end(), newParent) != subtree.end();
    meshBone* oldParent = findParentBone(root, bone);

    // The structure is tested before anything changes, so a refused re-parent changes nothing.
    const bool boneInTree = bone == root || oldParent;
    const bool parentInTree = newParent == root || findParentBone(root, newParent);
    // In a chain A, B, C with root A, moving A under B is allowed, as B is its direct child; A
    // under C is refused, and so is A under itself. C under A is an ordinary move. The root has no
    // old parent, so it cannot go outside its own subtree.
    const bool allowed = intoSubtree ? boneInTree && bone->hasDirectChild(newParent) : oldParent && parentInTree;
    if (!allowed) return false;

    // Runs only once the move is known to be allowed, since it already changes the motors.
    if (manager && posed) replaceMotorWithFK(bone, manager, posed, keyTime);

    std::vector<std::pair<glm::vec4, glm::vec4>> worldRest;
    worldRest.reserve(subtree.size());
    // Taken before the tree changes. The subtree list is kept as well, so entry i still belongs to
    // the same bone when the points are put back.
    for (const meshBone* b : subtree) worldRest.emplace_back(b->getWorldRestStartPt(), b->getWorldRestEndPt());

    if (!intoSubtree) {
        // Only takes the pointer out of the child list; the bone lives on and is hung elsewhere
        // next.
        std::erase(oldParent->getChildren(), bone);
        newParent->addChild(bone);
    } else {
        // The child takes the bone's place and the bone hangs under it.
        std::erase(bone->getChildren(), newParent);
        // The child has already left the bone's list; otherwise each would be a child of the other
        // and a walk down the tree would not end.
        newParent->addChild(bone);
        if (bone == root) {
            // The new root was a child until now, so its parent link has to be cleared.
            newParent->setParent(nullptr);
            rig->setRootBone(newParent);
            if (posed && posed->getRootBone() == bone) posed->setRootBone(newParent);
        } else {
            std::erase(oldParent->getChildren(), bone);
            oldParent->addChild(newParent);
        }
    }

    // Puts the saved world places back on the whole subtree, then recomputes the parent transforms
    // from the root. The transforms come last because they depend on both the new tree and the
    // restored points.
    for (size_t i = 0; i < subtree.size(); ++i) {
        subtree[i]->setRestStartPt(worldRest[i].first);
        subtree[i]->setRestEndPt(worldRest[i].second);
    }
    if (rig->getRootBone()) rig->getRootBone()->computeRestParentTransforms();
    if (posed) assertMotorsOnPosedRig(*posed, {.bones = manager});
    return true;
}

void removeTriPackage(meshBoneComposition* rig, meshDeformMotorManager* deformMotors, meshUVMotorManager* uvMotors,
                      meshOpacityMotorManager* opacityMotors, meshTriPackage* package)
{
    std::vector<meshTriPackage*>& packages = rig->getTriPackages();
    // Searches by address, so a null or unlisted package is turned away without being read.
    auto listed = std::find(packages.begin(), packages.end(), package);
    if (listed == packages.end()) return;
    // Read before the package is deleted, because the motors are matched by this id afterwards.
    const int tagId = package->getTagId();
    packages.erase(listed);
    delete package;

    const auto ofPackage = [tagId](int32_t regionId) { return regionId == tagId; };
    deleteRegionMotors(deformMotors, ofPackage);
    deleteRegionMotors(uvMotors, ofPackage);
    deleteRegionMotors(opacityMotors, ofPackage);
}

void removeMotorsOfMissingRegions(meshRenderBoneComposition* posed, meshDeformMotorManager* deformMotors,
                                  meshUVMotorManager* uvMotors, meshOpacityMotorManager* opacityMotors)
{
    // A region counts as missing when the posed rig finds none with the motor's region id, so the
    // posed rig must already reflect the removal.
    const auto missing = [posed](int32_t regionId) { return posed->getRegionWithId(regionId) == nullptr; };
    deleteRegionMotors(deformMotors, missing);
    deleteRegionMotors(uvMotors, missing);
    deleteRegionMotors(opacityMotors, missing);
}

std::string findMotorOffPosedRig(meshRenderBoneComposition& posed, const clipRigMotors& motors)
{
    const auto& bones = posed.getBonesMap();
    if (motors.bones)
        for (meshBonesMotor* motor : motors.bones->getMotors())
            for (const meshBone* bone : motor->getBones()) {
                const auto mapped = bone ? bones.find(bone->getName()) : bones.end();
                // The name alone is not enough: a bone of the same name at another address also
                // fails, as does a null bone, which is treated as not found.
                if (mapped == bones.end() || mapped->second != bone)
                    return "bone motor \"" + motor->getName() + "\" drives a bone the posed rig lacks";
            }
    // A motor bound to no region passes if its id is known; one bound to a different region object
    // than the id leads to fails.
    const auto offRig = [&posed](int32_t regionId, const meshRenderRegion* bound) {
        const meshRenderRegion* region = posed.getRegionWithId(regionId);
        return !region || (bound && bound != region);
    };
    const auto described = [](const char* kind, const std::string& name) {
        return std::string(kind) + " motor \"" + name + "\" acts on a region the posed rig lacks";
    };
    if (motors.deform)
        for (const meshDeformMotor* motor : motors.deform->getMotors())
            if (offRig(motor->getRegionId(), motor->getRegion()))
                return described("deform", motor->getName());
    if (motors.uv)
        for (const meshUVSwapMotor* motor : motors.uv->getMotors())
            if (offRig(motor->getRegionId(), motor->getRegion()))
                return described("UV swap", motor->getName());
    if (motors.opacity)
        for (const meshOpacityMotor* motor : motors.opacity->getMotors())
            if (offRig(motor->getRegionId(), motor->getRegion()))
                return described("opacity", motor->getName());
    if (motors.warp)
        for (const meshWarpMotor* motor : motors.warp->getMotors())
            for (int32_t regionId : motor->getRegionIds())
                if (offRig(regionId, nullptr)) return described("warp", motor->getName());
    return {};
}

void assertMotorsOnPosedRig(meshRenderBoneComposition& posed, const clipRigMotors& motors)
{
    // Builds without assertions skip the search: the condition is not evaluated there.
    [[maybe_unused]] std::string problem;
    // The search runs inside the condition, and the string it fills then serves as the message.
    TVK_ASSERT((problem = findMotorOffPosedRig(posed, motors)).empty(), problem.c_str());
}

} // namespace meshBoneUtil
