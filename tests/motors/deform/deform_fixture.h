#pragma once

// One deform motor on one region of a manager, the region weighted fully to a single bone
// "b" that lies at rest from (0, 0) to (10, 0) and can be posed rigidly.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "model/mesh_bone.h"
#include "model/rig_fixture.h"
#include "motors/motor_factories.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "support/region_set.h"

namespace deformtest {

using glm::vec2;

// Keys the motor's key curve at the frame.
inline void keyCurve(interpolatorManager& motor, const std::string& name, float frame, float value)
{
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
    ASSERT_NE(curve, nullptr) << name;
    curve->setKey(frame, value);
}

inline bool finite(vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

template <class Motor> struct oneRegionMotor {
    tvk::test::regionSet regions;
    rigtest::boneTree tree{new meshBone("b", rigtest::pt(0, 0), rigtest::pt(10, 0), glm::mat4(1.0f))};
    meshDeformMotor::bonesMapType bones{{"b", tree.root}};
    meshDeformMotorManager mgr;
    Motor* motor = new Motor();

    // install: bound to the region with its default curves at frame 0; otherwise only added.
    oneRegionMotor(std::vector<vec2> pts, std::vector<int> tris, bool install = true, int unusedLeading = 0)
    {
        const int n = int(pts.size()) + unusedLeading;
        regions.add("r", 7, std::move(pts), std::move(tris), unusedLeading);
        regions.build();
        region().getWeights()["b"] = std::vector<float>(std::size_t(n), 1.0f);
        tree.root->computeRestParentTransforms();
        tree.root->resetToRest();
        poseBone(vec2(0, 0), vec2(10, 0));
        if (install) {
            motor->installOnRegion(&region(), &bones);
            motor->createDefaultInterpolators(0.0f);
        }
        motor->setName(mgr.makeUniqueMotorName());
        mgr.addMotor(motor);
    }

    meshRenderRegion& region() { return regions[0]; }
    std::vector<vec2>& local() { return region().getLocalDisplacements(); }
    std::vector<vec2>& post() { return region().getPostDisplacements(); }
    vec2 rest(int i) { return region().getRestPtXY(i); }

    // The bone's posed ends; the skinning follows at once.
    void poseBone(vec2 start, vec2 end)
    {
        tree.root->setWorldStartPt(glm::vec4(start, 0, 1));
        tree.root->setWorldEndPt(glm::vec4(end, 0, 1));
        tree.root->computeWorldDeltaTransforms();
    }

    void start()
    {
        mgr.setTime(0.0f);
        mgr.prepareForBake(0.0f);
    }
    // Starts a bake and runs steps of it.
    void run(int steps)
    {
        start();
        for (int s = 0; s < steps; ++s)
            mgr.runStep();
    }

    // The manager saved as JSON text and read back in place of its motors, which the region
    // rebuild binds to the region and bones again. Returns the saved text.
    std::string saveAndRead()
    {
        rapidjson::Document doc(rapidjson::kObjectType);
        dataExSerialize::dataNode::runPrepareWrite(&mgr, doc);
        mgr.dataWrite(doc);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        mgr.getValue().Accept(writer);
        const std::string text = buffer.GetString();

        rapidjson::Document back;
        back.Parse(text.c_str());
        EXPECT_FALSE(back.HasParseError());
        mgr.deleteAllMotors();
        mgr.dataReadBack(back, back, meshBoneUtil::createDeformMotor);
        motor = nullptr;
        if (mgr.getMotors().size() == 1) motor = dynamic_cast<Motor*>(mgr.getMotors()[0]);
        EXPECT_NE(motor, nullptr) << text;
        if (motor) {
            motor->setRegion(&region());
            motor->setBonesMap(&bones);
        }
        return text;
    }

    // Where the region's points are drawn: skinned with the displacements its flags switch on.
    std::vector<vec2> drawn()
    {
        std::vector<float> out;
        skinRegion(region(), out, &bones);
        std::vector<vec2> pts;
        for (std::size_t i = 0; i + 2 < out.size(); i += 3)
            pts.emplace_back(out[i], out[i + 1]);
        return pts;
    }
};

// Turns a point about the bone's rest start by angle, then moves it by offset: the rigid map
// poseBone(offset, offset + rotate((10, 0))) applies.
inline vec2 rigid(vec2 p, float angle, vec2 offset)
{
    return offset + vec2(std::cos(angle) * p.x - std::sin(angle) * p.y, std::sin(angle) * p.x + std::cos(angle) * p.y);
}

} // namespace deformtest
