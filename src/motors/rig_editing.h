#pragma once

// Edits of the editor rig that must keep its motors consistent: removing bones (their motors
// shrunk or replaced by FK motors, their weights dropped), re-parenting bones (their motors
// replaced by FK motors, world rest places kept), removing regions with the motors bound to
// them, and dropping the motors whose region is gone. Main thread, with the canvas's draw lock
// held and no bake running; the caller asks for the caches to be recomputed afterwards.
// Also the check that a clip's motors act only on bones and regions of the posed rig.

#include <string>

class meshBone;
class meshBoneComposition;
class meshBonesMotorManager;
class meshDeformMotorManager;
class meshOpacityMotorManager;
class meshRenderBoneComposition;
class meshTriPackage;
class meshUVMotorManager;
class meshWarpMotorManager;

namespace meshBoneUtil {

// Removes the bone with its descendants and returns how many bones went. Each motor of the
// manager loses the removed bones; one left with fewer bones than it needs is replaced by FK
// motors on what it kept, keyed at keyTime. The rig's packages lose the removed bones' weights;
// the posed rig's regions lose them too and are renormalised, and its bone index is rebuilt.
// The manager and the posed rig may be null.
int removeBone(float keyTime, meshBoneComposition* rig, meshRenderBoneComposition* posed,
               meshBonesMotorManager* manager, meshBone* bone);

// Hangs the bone (with its subtree) under newParent, keeping every world rest point. A new
// parent inside the subtree must be one of the bone's direct children: the two swap places.
// False, changing nothing, when the bone is the root and newParent lies outside its subtree,
// or newParent lies deeper in the subtree (or is the bone). When both the manager and the posed
// rig are given, the bones of the first motor holding the bone get FK motors of their own,
// keyed at keyTime, before the tree changes. root is the rig's root.
bool reparentBone(meshBone* bone, meshBone* newParent, meshBone* root, meshBoneComposition* rig,
                  meshBonesMotorManager* manager, meshRenderBoneComposition* posed, int keyTime);

// Removes the package from the rig and destroys it, and deletes the deform, UV swap and opacity
// motors bound to its region. Each manager may be null. The rig's weight-package lists keep the
// package's id; lookups skip it.
void removeTriPackage(meshBoneComposition* rig, meshDeformMotorManager* deformMotors, meshUVMotorManager* uvMotors,
                      meshOpacityMotorManager* opacityMotors, meshTriPackage* package);

// Deletes the deform, UV swap and opacity motors whose region the posed rig no longer has.
void removeMotorsOfMissingRegions(meshRenderBoneComposition* posed, meshDeformMotorManager* deformMotors,
                                  meshUVMotorManager* uvMotors, meshOpacityMotorManager* opacityMotors);

// The managers of one clip whose motors act on bones or regions; any may be null.
struct clipRigMotors {
    meshBonesMotorManager* bones = nullptr;
    meshDeformMotorManager* deform = nullptr;
    meshUVMotorManager* uv = nullptr;
    meshOpacityMotorManager* opacity = nullptr;
    meshWarpMotorManager* warp = nullptr;
};

// What a bake relies on: each bone motor drives bones the posed rig maps by their names; each
// deform, UV-swap and opacity motor names a region of the rig by its id and is bound to that
// region or to none; each warp motor names regions of the rig. Describes the first motor that
// fails this; empty when none does.
std::string findMotorOffPosedRig(meshRenderBoneComposition& posed, const clipRigMotors& motors);
// Asserts that findMotorOffPosedRig finds nothing; called after the edits of the rig or of its
// posed copy that could leave a motor behind.
void assertMotorsOnPosedRig(meshRenderBoneComposition& posed, const clipRigMotors& motors);

} // namespace meshBoneUtil
