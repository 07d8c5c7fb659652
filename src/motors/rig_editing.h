#pragma once

// Edits of the editor rig that must keep its motors consistent: removing bones (their motors
// shrunk or replaced by FK motors, their weights dropped), re-parenting bones (their motors
// replaced by FK motors, world rest places kept), removing regions with the motors bound to
// them, and dropping the motors whose region is gone. Main thread, with the canvas's draw lock
// held and no bake running; the caller asks for the caches to be recomputed afterwards.

class meshBone;
class meshBoneComposition;
class meshBonesMotorManager;
class meshDeformMotorManager;
class meshOpacityMotorManager;
class meshRenderBoneComposition;
class meshTriPackage;
class meshUVMotorManager;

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

} // namespace meshBoneUtil
