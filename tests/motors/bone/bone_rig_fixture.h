#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"

namespace bonerig {

using rigtest::pt;

// A key curve through (frame, value) keys given in time order.
inline bezierPathSplineInterpolator* keys(std::initializer_list<std::pair<float, float>> list)
{
    auto* curve = new bezierPathSplineInterpolator(list.begin()->first, list.begin()->second);
    for (auto it = list.begin() + 1; it != list.end(); ++it) {
        curve->addKey(it->first, it->second);
    }
    curve->rebuildCurve();
    return curve;
}

// The manager's "motors" section, copied into saved apart from the manager that wrote it.
inline void saveMotors(meshBonesMotorManager& manager, rapidjson::Document& saved)
{
    rapidjson::Document doc(rapidjson::kObjectType);
    dataExSerialize::dataNode::runPrepareWrite(&manager, doc);
    manager.dataWrite(doc);
    saved.CopyFrom(manager.getValue(), saved.GetAllocator());
}

inline bool near(const glm::vec4& p, const glm::vec2& expected, float tolerance = 1e-4f)
{
    return glm::distance(glm::vec2(p), expected) <= tolerance;
}

// Poses the rig at rest and starts the manager's clip again from frame 0.
inline void rewind(meshBonesMotorManager& manager, meshBone* root)
{
    bonetest::poseAtRest(root);
    manager.setStartTime(0.0f);
}

// Plays the clip from frame 0 up to and including frame, from the rest pose.
inline void playTo(meshBonesMotorManager& manager, meshBone* root, int frame)
{
    rewind(manager, root);
    manager.setTime(0.0f);
    for (int f = 0; f <= frame; ++f) {
        manager.runStep();
    }
}

// r stands up from (0, 0) to (0, 2); k turns right from r's tip to (1, 2); g goes on to (2, 2).
// In r's rest frame k runs from (0, 0) to (0, -1), so a motor's parent space and world space
// differ even at rest. Tag ids 1, 2, 3.
class boneRigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = bonetest::addBone(nullptr, "r", pt(0, 0), pt(0, 2), 1);
        tree.root = r;
        k = bonetest::addBone(r, "k", pt(0, 2), pt(1, 2), 2);
        g = bonetest::addBone(k, "g", pt(1, 2), pt(2, 2), 3);
        bonetest::poseAtRest(r);
    }

    // Adds a one-bone motor, set up on the rest pose.
    template <typename Motor> Motor* add(meshBone* bone, const std::string& name)
    {
        auto* motor = new Motor();
        motor->setName(name);
        motor->setBoneChain({bone});
        motor->setupMotor();
        manager.addMotor(motor);
        return motor;
    }

    void playTo(int frame) { bonerig::playTo(manager, r, frame); }

    rigtest::boneTree tree;
    meshBone *r = nullptr, *k = nullptr, *g = nullptr;
    meshBonesMotorManager manager;
};

} // namespace bonerig
