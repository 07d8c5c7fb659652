/*
 * Puts two bones with FK motors into a rectangular cage, moves a cage corner and checks what gets
 * keyed and baked. The cage binds the bones to its points when it is made; moving cagePts changes
 * nothing else until applyToBoneTree carries the move at a given time into the motors' curves and
 * the frame cache. Results are read back from both, the cache for the pose and the curves for the
 * key values.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone_cage.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_install.h"

using bonetest::pt;
using glm::vec2;

namespace {

// A root from (0, 0) to (1, 0) and its child from (1, 0) up to (1, 2), each with an FK motor.
class boneCageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = bonetest::addBone(nullptr, "root", pt(0, 0), pt(1, 0), 1);
        tree.root = root;
        child = bonetest::addBone(root, "child", pt(1, 0), pt(1, 2), 2);
        bonetest::poseAtRest(root);
        posed.setRootBone(root);
        // The map is built only once both bones hang in the tree; target() later hands it out by
        // pointer.
        posed.initBoneMap();
        std::string message;
        EXPECT_TRUE(meshBoneUtil::installBoneMotor(0.0f, &manager, "meshFKMotor", {root, child}, message));
        // The tests key at frame 3, which has to lie within this range.
        cache.initFrameRange(0, 10);
    }

    // Collects pointers into the fixture, so the result is valid only as long as the fixture's
    // members are.
    meshBoneUtil::cageFrameTarget target()
    {
        meshBoneUtil::cageFrameTarget t;
        t.boneCache = &cache;
        t.boneMotors = &manager;
        t.rootBone = root;
        t.bonesMap = &posed.getBonesMap();
        return t;
    }

    // The bone must still have a motor, since front() of an empty list is undefined.
    meshBonesMotor* motorOf(meshBone* bone) { return manager.getMotorsWithBone(bone).front(); }

    rigtest::boneTree tree;
    meshBone *root = nullptr, *child = nullptr;
    meshRenderBoneComposition posed;
    meshBonesMotorManager manager;
    meshBoneCacheManager cache;
};

TEST_F(boneCageTest, DraggingACornerKeysTheBonesItCarries)
{
    meshBoneUtil::boneMeanValueCage cage({root, child}, manager);
    // The corners are the box around both bones, counter-clockwise from the lower left. Index 2,
    // the upper right (1, 2), coincides with the child's end.
    ASSERT_EQ(cage.cagePts, (std::vector<vec2>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
    ASSERT_EQ(cage.boneEntries.size(), 2u);
    // Entries are found by bone id, and the child was added with id 2.
    EXPECT_EQ(cage.boneEntries.at(2).fkMotorId, motorOf(child)->id);

    // The child's end goes along with its corner to (2, 4). Seen from its start at (1, 0), that is
    // the direction (1, 4).
    cage.cagePts[2] = vec2(2, 4);
    cage.applyToBoneTree(root, target(), 3.0f);

    // The root stays; the child keeps its start and turns towards (2, 4). FK keys no stretch.
    const auto [rootStart, rootEnd] = cache.interpolateBoneAtTime("root", 3.0f);
    EXPECT_LT(glm::distance(vec2(rootStart), vec2(0, 0)), 1e-4f);
    EXPECT_LT(glm::distance(vec2(rootEnd), vec2(1, 0)), 1e-4f);
    const auto [childStart, childEnd] = cache.interpolateBoneAtTime("child", 3.0f);
    EXPECT_LT(glm::distance(vec2(childStart), vec2(1, 0)), 1e-4f);
    const vec2 direction = glm::normalize(vec2(childEnd) - vec2(childStart));
    EXPECT_LT(glm::distance(direction, glm::normalize(vec2(1, 4))), 1e-4f);
    // The child points straight up at rest, so turning to (1, 4) is clockwise by atan(1/4), about
    // 14 degrees, and the key is negative. The factor converts radians to degrees.
    EXPECT_NEAR(motorOf(child)->getInterpolator("angle")->valueAtStep(3.0f),
                -std::atan2(1.0f, 4.0f) * 57.29578f, 1e-3f);
}

TEST_F(boneCageTest, ACageWithoutAreaOrAMotorGoneKeysNothing)
{
    // The root alone lies on one line: a cage of no height binds nothing.
    meshBoneUtil::boneMeanValueCage flat({root}, manager);
    EXPECT_TRUE(flat.boneEntries.empty());
    // An unbound cage still has its points, so a tool can move them and apply the cage as usual.
    flat.cagePts[2] = vec2(5, 5);
    flat.applyToBoneTree(root, target(), 3.0f);
    EXPECT_FALSE(cache.isFrameReady(3)) << "nothing was keyed, so nothing baked";

    // The child's motor goes while the tool holds the cage.
    meshBoneUtil::boneMeanValueCage cage({root, child}, manager);
    // The cage was bound while this motor existed and still holds its id, so applying it has to
    // cope with an id that leads nowhere.
    manager.removeAndDeleteMotor(motorOf(child));
    cage.cagePts[2] = vec2(2, 4);
    cage.applyToBoneTree(root, target(), 3.0f);

    // Only the root's motor is left; its keys must not have picked up a NaN or infinity.
    for (meshBonesMotor* motor : manager.getMotors()) {
        for (const char* name : {"angle", "posX", "posY"}) {
            const auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
            for (const vec2& p : curve->getPoints()) EXPECT_TRUE(std::isfinite(p.y)) << name;
        }
    }
}

} // namespace
