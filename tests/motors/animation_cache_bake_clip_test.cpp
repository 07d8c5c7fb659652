// A whole clip baked with the real motors: FK and rotate cycle on the bones; poly, flap and
// blink on three regions; a sphere warp over a fourth.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/mesh_cache_managers.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/keyed_curve.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "support/region_set.h"
#include "support/wait_until.h"

using glm::vec2;
using glm::vec3;
using tvk::test::regionSet;

namespace {

// Both ends are baked, which makes 24 frames. The first is not 0, so a frame number is not the
// same as a count of baked frames.
constexpr int kStart = 4;
constexpr int kEnd = 27;

// A single key at frame 0, so the curve has the same value over the whole bake.
bezierPathSplineInterpolator* constant(float value)
{
    return new bezierPathSplineInterpolator(0.0f, value);
}

// The small rig r -> a -> b -> c (s beside): an FK motor turns r, a rotate cycle swings b, c.
// Regions "poly", "flap", "blink" and "warped", each weighted fully to one bone.
class bakeWholeClipTest : public bonetest::smallRigTest {
protected:
    // Regions and bones are collected by name before any motor is made, because the motors are
    // installed on them through these maps and pointers.
    void SetUp() override
    {
        bonetest::smallRigTest::SetUp();
        for (const char* name : {"poly", "flap", "blink", "warped"}) {
            // The set grows with each add, so the four regions start at x = 0, 2, 4 and 6 and do
            // not overlap. The ids run from 1 to 4 in the same way.
            const float x = 2.0f * float(set.all().size());
            set.add(name, int32_t(names.size()) + 1, regionSet::gridPts(3, 3, vec2(x, 0), 0.5f),
                    regionSet::gridTris(3, 3));
            names.push_back(name);
        }
        // Called after the last add and before set[k] is used, since pointers to the regions are
        // kept from here on in the map and the motors.
        set.build();
        const char* weightBone[4] = {"r", "a", "c", "s"};
        for (int k = 0; k < 4; ++k) {
            meshRenderRegion& region = set[k];
            region.getWeights()[weightBone[k]] = std::vector<float>(std::size_t(region.getNumPts()), 1.0f);
            regions[region.getName()] = &region;
        }
        for (meshBone* bone : r->getAllChildren())
            bones[bone->getName()] = bone;

        fk = new meshFKMotor();
        fk->setName("fk");
        // A failed assertion in SetUp() ends it, and the framework then skips the test body, so
        // the test does not run with a half-built rig.
        ASSERT_TRUE(fk->setBoneChain({r}));
        // The ramp rises by 2 degrees a frame, and its count of kEnd + 1 takes in frame 0 as well
        // as frame 27, where the angle is 54.
        fk->setInterpolator("angle", bonetest::keyedCurve(bonetest::ramp(kEnd + 1, 2.0f)));
        fk->setInterpolator("posX", constant(0.0f));
        fk->setInterpolator("posY", constant(0.0f));
        boneMotors.addMotor(fk);

        auto* cycle = new meshRotateCycleMotor();
        cycle->setName("cycle");
        ASSERT_TRUE(cycle->setBoneChain({b, c}));
        for (const auto& [curve, value] : std::vector<std::pair<std::string, float>>{{"startAngle", -30.0f},
                                                                                     {"endAngle", 30.0f},
                                                                                     {"phase", 0.0f},
                                                                                     {"speed", 4.0f},
                                                                                     {"pivotX", 0.0f},
                                                                                     {"pivotY", 0.0f}})
            cycle->setInterpolator(curve, constant(value));
        boneMotors.addMotor(cycle);

        // Kept in a member under its own type, because the test later asks it for the curves of a
        // single point.
        poly = new meshDeformPolyMotor();
        poly->installOnRegion(&set[0], &bones);
        poly->createDefaultInterpolators(0.0f);
        // Point 4 is the middle of the 3 by 3 grid, and `first` is its x curve. The keys rise by
        // 0.05 a frame to 1.35 at frame 27; the other points keep their default curves.
        auto* px = static_cast<bezierPathSplineInterpolator*>(poly->getPointCurves(4).first);
        for (int f = 1; f <= kEnd; ++f)
            px->setKey(float(f), 0.05f * float(f));
        meshDeformMotor* flap = new meshDeformFlapMotor();
        flap->installOnRegion(&set[1], &bones);
        flap->createDefaultInterpolators(0.0f);
        meshDeformMotor* blink = new meshDeformBlinkMotor();
        blink->installOnRegion(&set[2], &bones);
        blink->createDefaultInterpolators(0.0f);
        // Each name is made right before its motor is added, so that the manager already knows the
        // earlier names when it picks the next.
        for (meshDeformMotor* motor : {static_cast<meshDeformMotor*>(poly), flap, blink}) {
            motor->setName(deformMotors.makeUniqueMotorName());
            deformMotors.addMotor(motor);
        }

        auto* sphere = new meshSphereWarpMotor();
        const char* curves[9] = {"TranslateX", "TranslateY", "TranslateZ", "RotateX", "RotateY",
                                 "RotateZ",    "ScaleX",     "ScaleY",     "ScaleZ"};
        // The first six curves, shifts and turns, are 0 and the three scales are 1, so the sphere
        // starts out without any motion of its own.
        for (int k = 0; k < 9; ++k)
            sphere->setInterpolator(curves[k], constant(k >= 6 ? 1.0f : 0.0f));
        auto* turn = new bezierPathSplineInterpolator(0.0f, 0.0f);
        // The key lies beyond the last baked frame, so the turn is still going on throughout the
        // bake. The curve replaces the constant RotateX set in the loop and must come after it.
        turn->setKey(40.0f, 60.0f);
        sphere->setInterpolator("RotateX", turn);
        sphere->setMeshScale(vec3(3.0f));
        // The warped region's grid runs from x = 6 to 7 and y = 0 to 1, so this puts the sphere's
        // centre on the grid's centre.
        sphere->setMeshTranslate(vec3(6.5f, 0.5f, 0.0f));
        // The meshes are built after the scale and the position are set, and before the region is
        // added.
        sphere->buildDisplayMesh();
        sphere->buildWarpMesh();
        sphere->addRegion(&set[3]);
        sphere->setName(warpMotors.makeUniqueMotorName());
        warpMotors.addMotor(sphere);
    }

    // Runs the same bake in either mode. With true the caches are full on return; with false the
    // work may go on afterwards, and the caller has to wait for it before reading.
    void recompute(bool synchronous)
    {
        meshBoneUtil::recomputeCaches(kStart, kEnd, &boneCache, &boneMotors, &displacementCache, &uvWarpCache,
                                      &opacityCache, &deformMotors, nullptr, &warpMotors, nullptr, nullptr,
                                      nullptr, r, bones, regions, synchronous);
    }

    // Returns the post displacements of one region at a whole frame, and checks on the way that no
    // local ones are left.
    std::vector<vec2> post(const std::string& region, int frame)
    {
        std::vector<vec2> local, postOut;
        displacementCache.getDisplacementsAtTime(region, local, postOut, float(frame));
        EXPECT_TRUE(local.empty()) << "after the warp pass every region is in post form";
        return postOut;
    }

    regionSet set;
    std::vector<std::string> names;
    meshBoneUtil::bakeBonesMap bones;
    meshBoneUtil::bakeRegionsMap regions;
    meshBonesMotorManager boneMotors;
    meshDeformMotorManager deformMotors;
    meshWarpMotorManager warpMotors;
    meshFKMotor* fk = nullptr;
    meshDeformPolyMotor* poly = nullptr;
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
};

TEST_F(bakeWholeClipTest, BakesEveryMotorKindIntoTheCachesAlikeInBothModes)
{
    recompute(true);
    // The bake leaves the curves where stepping them over its frames leaves them.
    {
        const auto* px = static_cast<bezierPathSplineInterpolator*>(poly->getPointCurves(4).first);
        // A second curve is stepped by hand as the expected result. The step is copied separately
        // from the keys, and the curve is then moved to kStart and updated once for each of the 24
        // frames.
        bezierPathSplineInterpolator stepped(0.0f, 0.0f);
        stepped.copyFrom(*px);
        stepped.step = px->step;
        stepped.reset();
        stepped.setTime(float(kStart));
        for (int frame = kStart; frame <= kEnd; ++frame)
            stepped.update();
        EXPECT_EQ(px->t, stepped.t);
        EXPECT_EQ(px->value, stepped.value);
        // Ends on the last key, 0.05 * 27 = 1.35, which would differ if the bake had stopped short
        // or put the curve back to its start.
        EXPECT_EQ(px->value, 0.05f * float(kEnd));
    }
    for (int frame = kStart; frame <= kEnd; ++frame) {
        SCOPED_TRACE(frame);
        // Asserted before anything is read, as values from a frame that is not ready would say
        // nothing about the motors.
        ASSERT_TRUE(boneCache.isFrameReady(frame) && displacementCache.isFrameReady(frame) &&
                    uvWarpCache.isFrameReady(frame) && opacityCache.isFrameReady(frame));

        // FK: r turns 2 degrees a frame about its start.
        const float angle = 2.0f * float(frame) * 0.017453292f;
        const auto [rStart, rEnd] = boneCache.interpolateBoneAtTime("r", float(frame));
        EXPECT_NEAR(rEnd.x, std::cos(angle), 1e-3f);
        EXPECT_NEAR(rEnd.y, std::sin(angle), 1e-3f);

        // Poly, unwarped: its point 4 moved 0.05 a frame in rest space, carried rigidly by r.
        const std::vector<vec2> polyPost = post("poly", frame);
        ASSERT_EQ(polyPost.size(), 9u);
        // The turn of r changes the direction of the displacement but not its length, so the
        // length is compared: 0.5 at frame 10. Point 0 has no keys of its own and must not move.
        EXPECT_NEAR(glm::length(polyPost[4]), 0.05f * float(frame), 1e-3f);
        EXPECT_NEAR(glm::length(polyPost[0]), 0.0f, 1e-4f);
    }
    // The cycle swings c away from its rest line; flap and blink displace their regions.
    float cMoved = 0.0f, flapMoved = 0.0f, warpMoved = 0.0f;
    // Takes the largest movement over the clip, since a motor may well be at its rest position in
    // some single frame.
    for (int frame = kStart; frame <= kEnd; ++frame) {
        const auto [cStart, cEnd] = boneCache.interpolateBoneAtTime("c", float(frame));
        cMoved = std::max(cMoved, std::abs(cEnd.y - cStart.y));
        for (const vec2& d : post("flap", frame))
            flapMoved = std::max(flapMoved, glm::length(d));
        for (const vec2& d : post("warped", frame))
            warpMoved = std::max(warpMoved, glm::length(d));
    }
    EXPECT_GT(cMoved, 0.05f);
    EXPECT_GT(flapMoved, 1e-3f);
    EXPECT_GT(warpMoved, 1e-2f) << "the sphere's turn about x moves the warped region";

    // Copies, not references: the second bake fills the same caches again, and the comparison
    // would otherwise be of the new values with themselves.
    const auto syncBones = boneCache.getFrameCaches();
    const auto syncDisplacements = displacementCache.getFrameCaches();
    recompute(false);
    (void)tvk::test::waitUntil([&] { return displacementCache.isAllReady() && !meshBoneUtil::isBaking(); });
    // Follows the wait in any case. If the wait ran out of time, no background bake may go on
    // writing while the caches are compared or the fixture is taken down; the assertion after it
    // then reports the timeout.
    meshBoneUtil::cancelCacheBakes();
    ASSERT_TRUE(displacementCache.isAllReady());
    ASSERT_EQ(displacementCache.getFrameCaches().size(), syncDisplacements.size());
    // Both modes must agree exactly, with no tolerance, so the split into background work may not
    // change the order in which values are computed for a frame.
    for (std::size_t f = 0; f < syncDisplacements.size(); ++f) {
        for (std::size_t k = 0; k < syncBones[f].size(); ++k)
            EXPECT_EQ(boneCache.getFrameCaches()[f][k].worldEndPt, syncBones[f][k].worldEndPt);
        for (std::size_t k = 0; k < syncDisplacements[f].size(); ++k)
            EXPECT_EQ(displacementCache.getFrameCaches()[f][k].postDisplacements,
                      syncDisplacements[f][k].postDisplacements);
    }
}

} // namespace
