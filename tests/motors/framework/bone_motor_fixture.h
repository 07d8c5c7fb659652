#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "model/rig_fixture.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"

namespace bonetest {

using rigtest::addBone;
using rigtest::pt;

// Each motor of the manager as its type and bone names ("meshIKMotor: a b"), in stepping order.
inline std::vector<std::string> describeMotors(meshBonesMotorManager& manager)
{
    std::vector<std::string> lines;
    for (const meshBonesMotor* motor : manager.getMotors()) {
        std::string line = motor->getTypeName() + ":";
        for (const meshBone* bone : motor->getBones()) line += " " + bone->getName();
        lines.push_back(line);
    }
    return lines;
}

// Puts the whole tree into its rest pose with its posed frames handed down.
inline void poseAtRest(meshBone* root)
{
    root->computeRestParentTransforms();
    root->resetToRest();
    root->computeParentTransforms();
}

// A small rig: r -> a -> b -> c, with a side bone s under r; tag ids 1 to 5 in that order.
class smallRigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = addBone(nullptr, "r", pt(0, 0), pt(1, 0), 1);
        tree.root = r;
        a = addBone(r, "a", pt(1, 0), pt(2, 0), 2);
        b = addBone(a, "b", pt(2, 0), pt(3, 0), 3);
        c = addBone(b, "c", pt(3, 0), pt(4, 0), 4);
        s = addBone(r, "s", pt(1, 0), pt(1, 1), 5);
        poseAtRest(r);
    }

    rigtest::boneTree tree;
    meshBone *r = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *s = nullptr;
};

// The framework's stand-in for a real bone motor: turns its chain path about the first path
// point by its curve "bend" (degrees) and carries the chain along. Every run is logged.
class testBendMotor : public meshBonesMotor {
public:
    explicit testBendMotor(bool physics = false, int minBones = 1, std::vector<std::string>* log = nullptr)
        : physics(physics), minBones(minBones), log(log)
    {
        setTypeName("testBendMotor");
        updateCallbacks["bend"] = [this](basicInterpolator* curve) { bend = curve->value; };
    }

    int minBoneCount() const override { return minBones; }
    bool isPhysicsMotor() const override { return physics; }

    void setupMotor() override
    {
        meshBonesMotor::setupMotor();
        ++setups;
    }

    void runMotor() override
    {
        seen.push_back(bend);
        if (log) {
            log->push_back(getName());
        }
        if (restPath.empty()) {
            return;
        }
        const glm::vec3 pivot = restPath.front();
        for (size_t i = 0; i < path.size(); ++i) {
            path[i] = pivot + meshBoneUtil::rotateVec3Z(restPath[i] - pivot, bend * 0.017453292f);
        }
        setBonesFromChainOffsets();
    }

    void dataPrepareWrite(rapidjson::Document& doc) override
    {
        meshBonesMotor::dataPrepareWrite(doc);
        setType("testBendMotor");
    }

    float bend = 0.0f;
    std::vector<float> seen;
    int setups = 0;
    bool physics;
    int minBones;
    std::vector<std::string>* log;
};

} // namespace bonetest
