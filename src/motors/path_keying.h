#pragma once

#include <vector>

#include <glm/vec2.hpp>

class meshBone;
class meshBoneCacheManager;
class meshBonesMotor;
class meshFKMotor;
class meshPathMotor;

// Keys bone motor curves from a drawn path: an FK motor's angle and position, an IK motor's
// target, a pin rope's pin. Curves are replaced, not merged; a curve that is missing or no key curve is skipped,
// and a path without keys changes nothing. Times are frame numbers; bones are read from the
// baked bone cache. Main thread, by the rig canvas's path transfer with the draw lock held.

namespace meshBoneUtil {

// Over the path's time range, the FK motor's curves follow the path read timeOffset frames
// earlier: with keyPosition, "posX" and "posY" put the bone's start on the path plus posOffset;
// with keyAngle, "angle" turns with the path's direction, plus angleOffset, unwrapped so that a
// path that circles once ends 360 degrees on. parentBone (null for a root bone) is the bone
// whose baked frame the values are measured in. Only a meshFKMotor is keyed.
void transferPathToFKMotor(float timeOffset, float angleOffset, const meshPathMotor& path, bool keyAngle,
                           bool keyPosition, const glm::vec2& posOffset, meshBonesMotor& motor,
                           meshBoneCacheManager& cache, const meshBone* parentBone);

// The FK offsets ("posX", "posY") that put the motor's bone on the path at timeOffset frames
// earlier, plus posOffset, for every frame first to last.
std::vector<glm::vec2> samplePathForFKMotor(const meshPathMotor& path, const glm::vec2& posOffset,
                                            meshFKMotor& motor, meshBoneCacheManager& cache,
                                            const meshBone* parentBone, int first, int last, int timeOffset);

// Gives the FK motor's "angle" curve one point per path point, moved by timeOffset: the value
// the curve had there plus the turn from the motor's baked first bone to the path point.
void addPathAnglesToFKMotor(float timeOffset, const meshPathMotor& path, meshBonesMotor& motor,
                            meshBoneCacheManager& cache);

// Gives the IK motor's "targetX" and "targetY" one point per path point: the point plus offset,
// moved by timeOffset. Only a meshIKMotor (or a motor derived from it) is keyed.
void copyPathToIKTarget(float timeOffset, const meshPathMotor& path, const glm::vec2& offset,
                        meshBonesMotor& motor);

// The same for a pin rope motor's "pinX" and "pinY".
void copyPathToPin(float timeOffset, const meshPathMotor& path, const glm::vec2& offset, meshBonesMotor& motor);

} // namespace meshBoneUtil
