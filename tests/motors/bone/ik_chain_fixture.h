#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "bone_rig_fixture.h"
#include "motors/framework/basic_interpolator.h"

namespace iktest {

using bonerig::pt;

constexpr float kPi = 3.14159265f;

inline bool isFinite(const glm::vec4& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Counter-clockwise turn (radians) from direction a to direction b.
inline float turnBetween(const glm::vec2& a, const glm::vec2& b)
{
    return std::atan2(a.x * b.y - a.y * b.x, glm::dot(a, b));
}

// A chain of bones, each the first's child, laid through the given points; the first starts
// at points[0] with no parent. Tag ids from 1, names "b1", "b2", …
class ikChainTest : public ::testing::Test {
protected:
    void buildChain(const std::vector<glm::vec2>& points)
    {
        meshBone* parent = nullptr;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            meshBone* bone =
                bonetest::addBone(parent, "b" + std::to_string(i + 1), pt(points[i].x, points[i].y),
                                  pt(points[i + 1].x, points[i + 1].y), int(i) + 1);
            if (!parent) {
                tree.root = bone;
            }
            bones.push_back(bone);
            parent = bone;
        }
        bonetest::poseAtRest(tree.root);
    }

    // Drops the motors and the chain, for a test that builds another.
    void clearChain()
    {
        manager.deleteAllMotors();
        bones.clear();
        if (tree.root) {
            tree.root->deleteChildren();
            delete tree.root;
            tree.root = nullptr;
        }
    }

    // count bones of the given length along +x from the origin.
    void buildStraightChain(int count, float length)
    {
        std::vector<glm::vec2> points;
        for (int i = 0; i <= count; ++i) {
            points.emplace_back(length * float(i), 0.0f);
        }
        buildChain(points);
    }

    static void setConstants(meshBonesMotor* motor, const std::map<std::string, float>& values)
    {
        for (const auto& [name, value] : values) {
            motor->setInterpolator(name, new constantInterpolator(value));
        }
    }

    // A motor of the type over the whole chain, set up on the rest pose, with constant curves.
    template <typename Motor> Motor* install(const std::map<std::string, float>& values, int ikFlip = 1)
    {
        auto* motor = new Motor();
        motor->setName("motor_" + std::to_string(manager.getMotors().size() + 1));
        motor->setBoneChain(bones);
        motor->setIkFlip(ikFlip);
        setConstants(motor, values);
        motor->setupMotor();
        manager.addMotor(motor);
        return motor;
    }

    void rewind() { bonerig::rewind(manager, tree.root); }
    void playTo(int frame) { bonerig::playTo(manager, tree.root, frame); }

    // The posed start of every bone, then the last bone's end.
    std::vector<glm::vec2> posedPoints() const
    {
        std::vector<glm::vec2> out;
        for (const meshBone* bone : bones) {
            out.emplace_back(bone->getWorldStartPt());
        }
        out.emplace_back(bones.back()->getWorldEndPt());
        return out;
    }

    bool allFinite() const
    {
        for (const meshBone* bone : bones) {
            if (!isFinite(bone->getWorldStartPt()) || !isFinite(bone->getWorldEndPt())) {
                return false;
            }
        }
        return true;
    }

    // Direction of bone i as posed.
    glm::vec2 direction(size_t i) const
    {
        return glm::normalize(glm::vec2(bones[i]->getWorldEndPt() - bones[i]->getWorldStartPt()));
    }

    rigtest::boneTree tree;
    std::vector<meshBone*> bones;
    meshBonesMotorManager manager;
};

} // namespace iktest
