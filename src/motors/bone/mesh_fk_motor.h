#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_motor.h"

class basicInterpolator;
class meshBoneGuiTranslateAndMoveNode;

// Poses one bone from the curves "angle" (degrees, counter-clockwise from its rest direction),
// "posX" and "posY" (offset of its start from its rest start), all in the space of its parent
// as the parent stands posed at that frame. Most keyframe animation flows through it. A "scale"
// curve is stored, saved and keyed from the tip handle, but the pose never reads it.
class meshFKMotor : public meshBonesMotor {
public:
    meshFKMotor();

    bool isNotFKMotor() const override;
    // Also rebuilds the bone's handle at its posed start and end.
    void setupMotor() override;
    void runMotor() override;
    // Keys from the motor's handle: the tip turns and stretches the bone, the base moves it.
    void keyGuiNode(float frame, int nodeIndex) override;
    void syncGuiNodes(float frame) override;
    // Turns the bone a quarter degree per unit of amount: left or up clockwise, right or down
    // counter-clockwise. Only an "angle" key curve is nudged.
    void nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // Keys "angle", "posX" and "posY" so the bone starts at the world point start and points
    // at end. The stretch is not keyed.
    void keyFromBonePose(const glm::vec3& start, const glm::vec3& end, float frame);
    // position is already in the motor's offset space; only key curves are keyed.
    void setPoseKeys(const glm::vec2& position, float frame, float angle);

private:
    // Where the tip would be at angle 0 and scale 1, from the bone's posed start.
    glm::vec4 restOrientedTip() const;

    float posX = 0.0f;
    float posY = 0.0f;
    float angle = 0.0f;
    // Never bound to its curve: the FK pose keeps the bone's length.
    float scale = 1.0f;
};

// Writes value into a motor's curve: a constant takes it as its constant, a key curve gets a
// key at frame; a missing curve or any other kind is left alone.
void keyCurve(basicInterpolator* curve, float frame, float value);

// Moves the point the motor's key curves xName and yName key a quarter unit per amount at the
// frame, by the first flag set in the order left, right, up, down; nothing unless both are key
// curves.
void nudgeKeyedPoint(meshBonesMotor& motor, const char* xName, const char* yName, bool left, bool right, bool up,
                     bool down, float frame, float amount);

// Keys the motor's key curves xName and yName from (frame, value) samples, then rebuilds them.
// Keys nothing, with a message naming caller, when a list is empty or a curve is no key curve.
void keyCurvesFromSamples(meshBonesMotor& motor, const char* xName, const char* yName,
                          const std::vector<glm::vec2>& xSamples, const std::vector<glm::vec2>& ySamples,
                          const char* caller);

// The turn (degrees, counter-clockwise positive) and length ratio that carry a0 -> a1 onto
// b0 -> b1. A b segment of no length gives (0, 0). An a segment too short to have a direction
// gives (0, 1): no turn and no stretch can be read from it.
std::pair<float, float> angleAndScaleBetween(const glm::vec3& a0, const glm::vec3& a1, const glm::vec3& b0,
                                             const glm::vec3& b1);
// True when a0 -> a1 is too short for angleAndScaleBetween to measure from.
bool isDegenerateReference(const glm::vec3& a0, const glm::vec3& a1);

// The offset ("posX", "posY" in x and y) that puts the start of the motor's bone at boneIndex
// on the world point p, given its parent's current pose.
glm::vec4 worldPointToFKOffset(meshBonesMotor& motor, int boneIndex, const glm::vec4& p);
// p in the frame of the segment frameStart -> frameEnd (along it, and across it to the left),
// less the local rest start of the motor's bone at boneIndex; z and w are p's.
glm::vec4 worldPointToFrameOffset(meshBonesMotor& motor, int boneIndex, const glm::vec4& p,
                                  const glm::vec3& frameStart, const glm::vec3& frameEnd);

// What the FK and free FK motors share: their curve bindings and help texts (under the motor's
// exchange type name), and their one handle over the first bone.
namespace fkMotorShared {

void bindCurvesAndHelp(meshBonesMotor& motor, float& angle, float& posX, float& posY);
// Replaces the motor's handles by one tip-and-base handle at its first bone's posed points.
void resetHandle(meshBonesMotor& motor);
// Moves the last handle to the last bone's posed start and end.
void syncHandle(meshBonesMotor& motor);
// The motor's handle at index when it is a tip-and-base handle over a bone; else null.
meshBoneGuiTranslateAndMoveNode* handleAt(meshBonesMotor& motor, int index);
// Keys "angle" and "scale" from a tip dragged to pos, measured against tip, where the bone's
// tip would be at angle 0 and scale 1. A bone without length keys nothing; caller names the
// operation in the message.
void keyDraggedTip(meshBonesMotor& motor, const glm::vec3& start, const glm::vec3& tip, const glm::vec3& pos,
                   float frame, const char* caller);

} // namespace fkMotorShared
