#pragma once

// The bones the clip's pose controllers move, kept for the whole program so that the rig
// canvas can mark them: every bone of every bones motor a controller drives, and apart from
// those the bones of the controller being edited, which the canvas pulses. Refreshed when
// motors are linked to a posed character and when the controller tool's selection changes.
// Main thread only. Written in invalid_motor_marks.cpp, beside the other bone marks.

#include <cstdint>
#include <unordered_set>

class interpolatorManager;
class meshControllerMotor;
class meshControllerMotorManager;

namespace AppSideUtil {

// Both sets emptied, then filled from every controller of the manager and from the selected
// controller alone (none when null). A null manager leaves both empty.
void collectControllerDrivenBones(meshControllerMotorManager* manager, interpolatorManager* selectedController);
// Adds the tag ids of the bones of each bones motor the controller drives, found by id in the
// bones motor manager the controller manager is linked to.
void collectControllerMotorBones(const meshControllerMotorManager& manager, const meshControllerMotor& controller,
                                 std::unordered_set<int32_t>& boneIds);
const std::unordered_set<int32_t>& getControllerDrivenBoneIds();
const std::unordered_set<int32_t>& getSelectedControllerBoneIds();

} // namespace AppSideUtil
