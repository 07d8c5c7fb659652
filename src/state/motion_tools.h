#pragma once

// The live clip's motion tools as the editor's menus and dialogs run them: converting motors
// to FK keys, making the clip loop, repeating a keyed stretch, keying a captured pose, running
// a forward motor and the bone cage. Each one that rewrites animation takes one animation undo
// snapshot first, only once it knows it will change something, and asks the main canvas for a
// cache recompute after. Those reading baked motion bake the live clip first when its bone
// cache misses a frame of the range. Main thread; the caller holds the main canvas's draw lock.

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "motors/fk_bake.h"

class forwardBoneMotor;
class meshAnimPoseCapture;
class meshBone;
class meshBonesMotor;
class posedCharacterMesh;
namespace meshBoneUtil {
class boneMeanValueCage;
}

namespace tvk::engine_state {

// The active clip's bone motor manager, the posed character's first rig and bone cache, and
// the time range; null fields without a character or clip.
meshBoneUtil::fkConversionTarget getLiveConversionTarget();
// Bakes the live clip on this thread when the posed character's bone cache misses a frame of
// the time range. False without a character.
bool bakeLiveCachesIfNeeded();

// One motor (of the active clip) or every motor of the active clip into FK or free FK keys.
bool convertMotorToFK(meshBonesMotor* motor, bool useFreeFK, float detail);
bool convertAllMotorsToFK(bool useFreeFK, float detail);
// The clip made to loop; with a blend the time range becomes the loop's range.
bool makeAnimationLoop(int32_t blendFrames, float detail);
// The given motors' key curves get equal values at both ends of the time range.
bool closeMotorCurveLoops(const std::vector<meshBonesMotor*>& motors);
// The selected bones' motors' keyed stretch startFrame..endFrame written repeatCount more times.
bool repeatMotorCurveRange(int32_t repeatCount, float startFrame, float endFrame);
// The capture keyed into the rig's FK motors at the frame.
bool applyCapturedPoseToFK(const meshAnimPoseCapture& pose, float frame);

// Why the forward motor may not run on the selected bones, checked in this order: none are
// selected, a motor acting on them is no FK motor, fewer are selected than it needs.
enum class forwardMotorRefusal { none, noBoneSelected, notAllFKMotors, tooFewBones };
forwardMotorRefusal checkForwardBoneMotor(const forwardBoneMotor& motor);
bool canRunForwardBoneMotor(const forwardBoneMotor& motor);
// Sets the motor up on the selected bones over startFrame..endFrame (the posed character's
// cache, the active clip's manager) and runs it, its settings as the dialog left them. A motor
// that bakes is refused, before any snapshot, for frames outside the baked clip.
bool runForwardBoneMotor(forwardBoneMotor& motor, float startFrame, float endFrame, float detail);

// Keys the cage's bones below bone at the frame, baking each keyed bone's frame of the posed
// character again at once. No snapshot: the cage tool takes one when a drag starts.
bool applyBoneCage(meshBoneUtil::boneMeanValueCage& cage, meshBone* bone, float frame);

} // namespace tvk::engine_state

namespace AppSideUtil {

// The selected bone motor's angle keys each moved to the turn nearest the key before
// (InterpUtilities::unwrapAngleKeys), as one animation undo step. False, changing nothing,
// unless that motor is an FK or free FK motor with a key curve "angle".
bool unwrapFKAngleCurve();

} // namespace AppSideUtil

namespace meshBoneUtil {

// The min and max corners of the entity's posed points over the frames first..last; both
// (0, 0) when first > last. The entity's render time is put back afterwards.
std::pair<glm::vec2, glm::vec2> getAnimationBounds(posedCharacterMesh& entity, int32_t firstFrame,
                                                   int32_t lastFrame);

} // namespace meshBoneUtil
