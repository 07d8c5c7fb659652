#pragma once

// What the outlines look up in the engine state and the canvases by name, so that no row
// keeps a pointer past a change: each action finds its part again. Main thread only.

#include <string>

class meshBone;
class meshBonesMotor;
class meshDeformMotor;
class meshRenderRegion;

namespace outlineEngine {

// Under the rig's root bone; null without a rig or such a bone.
meshBone* findRigBone(const std::string& name);
// The first motor of the active clip driving the bone; null when none drives it.
meshBonesMotor* firstMotorOfBone(const meshBone* bone);
// A region of the animation canvas's posed character; null when it has none of that name.
meshRenderRegion* findPosedRegion(const std::string& name);
meshDeformMotor* deformMotorOfRegion(meshRenderRegion* region);
// A region (triangle package) of the rig bears the name.
bool rigHasRegion(const std::string& name);
// Posts the notification with the poster as object.
void post(const char* name, const void* poster);

} // namespace outlineEngine
