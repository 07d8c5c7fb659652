#pragma once

// Edits of the editor rig's bone tree that need no motor: new bone chains with unique names,
// tag ids and weight entries, copies of subtrees, parent lookups and flattening a bone's rest
// parent. Removing and re-parenting bones also repair the motors, so they live with the motor
// layer. Main thread; no lock of their own.

#include <string>
#include <vector>

class meshBone;
class meshBoneComposition;

namespace meshBoneUtil {

// "Bone_" and the smallest number from 0 that no bone of the rig has; "Bone_0" without a root.
std::string makeUniqueBoneName(meshBoneComposition* rig);

// Adds count bones in a chain under parent (null: as the rig's new root), each named by
// makeUniqueBoneName, with the next tag id and a zero weight entry in every package. Bone i
// rests from world (0.5 i, 0) to (0.5 i + 1, 0); the caller lays the chain out. Without a
// parent on a rig that has a root nothing is added (with a message) and the result is empty.
std::vector<meshBone*> addBoneChain(int count, meshBoneComposition* rig, meshBone* parent);

// The bone of root's tree holding bone as a direct child; null for the root itself and for a
// bone outside the tree.
meshBone* findParentBone(meshBone* root, meshBone* bone);

// A new bone copying bone, with copies of its descendants as its children. The copy has no
// parent; the caller owns the new tree.
meshBone* cloneBoneTree(meshBone* bone);

// Gives a bone whose rest parent is not exactly the identity the identity instead, keeping its
// world rest points.
void resetRestParentToIdentity(meshBone* bone);

} // namespace meshBoneUtil
