#pragma once

class meshBoneComposition;
class meshBonesMotorManager;
class meshRenderBoneComposition;

namespace meshBoneUtil {

// Gives every bone of the rig that no motor of the manager holds an FK motor of its own,
// named by the manager, keyed at the frame with angle 0, scale 1 and position (0, 0); then
// sorts the manager's motors by the posed rig's hierarchy. Bones already driven keep their
// motors.
void installDefaultMotors(float frame, const meshRenderBoneComposition& posed, const meshBoneComposition& rig,
                          meshBonesMotorManager& manager);

} // namespace meshBoneUtil
