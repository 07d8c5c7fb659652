/*
 * Bakes one scene twice, on a single thread and then with the thread setting at 0, and requires
 * bit-identical displacements. The scene gives each of seven motors a region of its own, so the
 * motors can step side by side. Each bake rewinds the manager, steps it and copies every region's
 * displacement lists after each step, and the test compares the two recordings list by list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deform_fixture.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "platform/dispatch.h"

using deformtest::keyCurve;
using glm::vec2;
using tvk::test::regionSet;

namespace {

// One region of each motor kind, every one bent over the first frames, all weighted to one
// bone posed away from its rest.
struct everyKind {
    regionSet regions;
    // Declared before the bone map, whose initializer reads tree.root.
    rigtest::boneTree tree{new meshBone("b", rigtest::pt(0, 0), rigtest::pt(10, 0), glm::mat4(1.0f))};
    meshDeformMotor::bonesMapType bones{{"b", tree.root}};
    meshDeformMotorManager mgr;

    everyKind()
    {
        const int kinds = 7;
        for (int k = 0; k < kinds; ++k)
            regions.add("r" + std::to_string(k), k, regionSet::gridPts(12, 8, vec2(0, 0), 1.0f),
                        regionSet::gridTris(12, 8));
        regions.build();
        tree.root->computeRestParentTransforms();
        tree.root->resetToRest();
        // The bone goes from (0, 0)-(10, 0) to (1, 2)-(9, 8). The new vector (8, 6) still has
        // length 10, so the pose turns and moves without stretching. The delta transforms are
        // computed last so that they take in the new ends.
        tree.root->setWorldStartPt(glm::vec4(1, 2, 0, 1));
        tree.root->setWorldEndPt(glm::vec4(9, 8, 0, 1));
        tree.root->computeWorldDeltaTransforms();

        auto* cage = install<meshDeformMeanValueMotor>(0);
        keyCurve(*cage, "Point2Y", 6.0f, 12.0f);
        auto* normal = install<meshDeformXformMotor>(1);
        keyCurve(*normal, "scaleX", 6.0f, 1.4f);
        auto* fast = install<meshDeformXformMotor>(2);
        fast->setDeformType(meshDeformXformMotor::fastDeformType);
        keyCurve(*fast, "translateY", 6.0f, 3.0f);
        // This motor gets pinned points instead of a keyed curve.
        auto* soft = install<meshDeformPBDMotor>(3);
        for (int x = 0; x < 12; ++x)
            soft->addConstrainedPoint(x);
        auto* grid = install<meshDeformGridMotor>(4);
        grid->initGridFromRegion(4, true, 0.0f);
        keyCurve(*grid, "Point_2_3_Y", 6.0f, 10.0f);
        // The two motors differ only in the post-binding setting, so both ways of binding are
        // covered.
        for (int k : {5, 6}) {
            auto* points = install<meshDeformControlPtsMotor>(k);
            const char* names[] = {"PX", "PY", "A", "SX", "SY"};
            // The first two values repeat the control point's place (6, 4), so it starts at rest
            // and moves only through the keys at 6.
            const float values[] = {6, 4, 0, 1, 1};
            for (int c = 0; c < 5; ++c)
                points->setInterpolator(names[c], new bezierPathSplineInterpolator(0.0f, values[c]));
            points->addControlPt(meshDeformControlPt(vec2(6, 4), 2.0f), "PX", "PY", "A", "SX", "SY");
            keyCurve(*points, "A", 6.0f, 30.0f);
            keyCurve(*points, "PX", 6.0f, 9.0f);
            points->setUsePostBindings(k == 6);
        }
    }

    template <class Motor> Motor* install(int k)
    {
        // One full weight for each of the 96 points, under the name the bone has in the map; set
        // before the motor is installed on the region.
        regions[k].getWeights()["b"] = std::vector<float>(12 * 8, 1.0f);
        auto* motor = new Motor();
        motor->installOnRegion(&regions[k], &bones);
        // Default curves are made here, so callers can key them on the returned motor.
        motor->createDefaultInterpolators(0.0f);
        motor->setName(mgr.makeUniqueMotorName());
        mgr.addMotor(motor);
        return motor;
    }

    // Both displacement lists of every region after each of the steps, one after the other.
    std::vector<std::vector<vec2>> bake(std::size_t threads, int steps)
    {
        tvk::dispatch::setParallelLoopThreads(threads);
        // Rewinds the scene, so a second bake starts from the same state as the first instead of
        // continuing it.
        mgr.setTime(0.0f);
        mgr.prepareForBake(0.0f);
        std::vector<std::vector<vec2>> out;
        for (int s = 0; s < steps; ++s) {
            mgr.runStep();
            for (meshRenderRegion* region : regions.all()) {
                out.push_back(region->getLocalDisplacements());
                out.push_back(region->getPostDisplacements());
            }
        }
        // The thread count outlives this call, so it is set back to 0 for whatever runs next.
        tvk::dispatch::setParallelLoopThreads(0);
        return out;
    }
};

} // namespace

TEST(RegionMotorsInParallel, StepBitIdenticallyOnOneThreadAndOnAll)
{
    everyKind scene;
    ASSERT_EQ(scene.mgr.getParallelMotors().size(), 0u) << "filled by the bake";
    const std::vector<std::vector<vec2>> serial = scene.bake(1, 10);
    ASSERT_EQ(scene.mgr.getParallelMotors().size(), 7u);
    const std::vector<std::vector<vec2>> parallel = scene.bake(0, 10);
    ASSERT_EQ(parallel.size(), serial.size());
    // Seven regions with two lists each make 14 lists per step. Index 31 is step 2, list 3: the
    // post displacements of region 1.
    for (std::size_t k = 0; k < serial.size(); ++k)
        EXPECT_EQ(parallel[k], serial[k]) << "step " << k / 14 << ", list " << k % 14;

    // Every motor bends its region.
    for (std::size_t r = 0; r < 7; ++r) {
        // Guards against two bakes that agree because nothing moved. Either list of the last step
        // may hold the bend, so the larger length counts.
        float largest = 0.0f;
        for (vec2 d : serial[serial.size() - 14 + 2 * r])
            largest = std::max(largest, glm::length(d));
        for (vec2 d : serial[serial.size() - 14 + 2 * r + 1])
            largest = std::max(largest, glm::length(d));
        EXPECT_GT(largest, 0.1f) << "region " << r;
    }
}
