#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/mesh_bones_motor.h"

// One point of an IK chain as the solver moves it.
struct ikJoint {
    // The allowed range of the joint's accumulated bend (radians).
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    // Rotation accumulated at this joint during the current solve (radians).
    float angle = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    glm::vec3 pos() const { return {x, y, z}; }
    void setPos(const glm::vec3& p)
    {
        x = p.x;
        y = p.y;
        z = p.z;
    }
};

// Poses a chain of two or more bones so that its end reaches the point keyed by "targetX" and
// "targetY" (world units). The first bone's start stays where the posed parent puts it. ikFlip
// keeps the joints after the root to one side, so that an arm or a leg never snaps to its
// mirror solution: 0 any bend (solved by FABRIK, without memory of the last frame), 1 only
// counter-clockwise, 2 only clockwise (both solved by limited CCD, continuing from the last
// frame's solution). The arc, smooth and leg motors change the target, the solve and how the
// result is laid on the bones through the virtual operations after readMotorData.
class meshIKMotor : public meshBonesMotor {
public:
    meshIKMotor();

    int minBoneCount() const override;
    bool acceptsKeySamples() const override;
    // Keys "targetX" and "targetY", which must be key curves; empty lists key nothing.
    void setKeysFromSamples(const std::vector<glm::vec2>& xSamples,
                            const std::vector<glm::vec2>& ySamples) override;
    void setupMotor() override;
    void runMotor() override;
    void keyGuiNode(float frame, int nodeIndex) override;
    // The handle follows the chain's posed end.
    void syncGuiNodes(float frame) override;
    // Moves the keyed target a quarter unit per amount; only when both target curves are key curves.
    void nudgeGuiNode(bool left, bool right, bool up, bool down, float frame, float amount) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The base keys, then "ik_flip".
    void dataWrite(rapidjson::Document& doc) override;
    using meshBonesMotor::readMotorData;
    // A missing or unreadable "ik_flip" reads as 0.
    void readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                       const boneTagIndex& rigBones) override;

    // Copies the solved joints onto the chain path and lays the bones on it.
    virtual void applyJoints();
    // Bone lengths, joints with their limits and the handle, for a chain through points.
    virtual void buildJoints(const std::vector<glm::vec3>& points);
    // Bends the straight joints towards getTarget().
    virtual void solveChain();
    virtual void afterSolve();
    virtual glm::vec3 getTarget() const;

    int getIkFlip() const { return ikFlip; }
    // Only stores the rule: the joint limits follow at the next setupMotor.
    void setIkFlip(int flip) { ikFlip = flip; }
    // The point the target curves key, before any motor moves it.
    glm::vec2 getKeyedTarget() const { return {targetX, targetY}; }
    const std::vector<ikJoint>& getJoints() const { return joints; }

    void setJointLimits();
    // Every joint along +x from the first bone's posed rest start, at the bone lengths, unturned.
    void layJointsStraight();
    // Turns every joint after joint j about it by a radians in the xy plane.
    void rotateJointsAfter(size_t j, float a);

protected:
    // The exact solve of joints 0, 1 and 2 towards getTarget(), with a counter-clockwise bend
    // when ikFlip is 1 and a clockwise one otherwise. Later joints turn with joint 2.
    void solveTwoBoneChain();

    int ikFlip = 1;
    float targetX = 0.0f;
    float targetY = 0.0f;
    std::vector<ikJoint> joints;
    std::vector<ikJoint> prevJoints;
    std::vector<float> boneLengths;
    std::vector<glm::vec2> fabrikIn;
    std::vector<glm::vec2> fabrikOut;
    bool firstSolve = true;

private:
    void solveCcd(const glm::vec3& target, int iterations);
};

// The descriptor of an IK-family motor: it offers the chain's bend rule as the choice "Valid
// IK Angles" (labels "All", "Positive", "Negative" for 0, 1, 2; the smooth chains, on which 0
// bends as 2 does, offer only 1 and 2).
class meshIKFamilyDataWorker : public meshBonesDataWorker {
public:
    meshIKFamilyDataWorker(const std::string& type, const std::string& display, const std::string& text,
                           bool offersAnyBend);

    std::vector<dataExchangeConstant> getProperties() override;
    bool setProperty(const dataExchangeConstant& value) override;

private:
    bool offersAnyBend;
};
