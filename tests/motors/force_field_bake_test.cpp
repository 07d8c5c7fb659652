// Real force fields reach the motors that ask for forces: the bake steps the clip's fields
// before the bone motors, so a physics chain listing a field's id is pushed by it, and a soft
// body's particles are pushed the same way.
#include <gtest/gtest.h>

#include "motors/animation_cache_bake.h"
#include "motors/bone/ik_chain_fixture.h"
#include "motors/deform/deform_fixture.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/motor_install.h"
#include "motors/scene/force_field_motor.h"
#include "motors/scene/force_field_motor_manager.h"

namespace {

// Bakes a physics chain against fields that outlive a single bake: a curve set on a field by the
// test still holds at the next bakedTip call, while the chain motor is built anew.
class ForceFieldBakeTest : public iktest::ikChainTest {
protected:
    // The chain's simulated tip after baking frames 0 to 12 with the chain listing the ids.
    glm::vec3 bakedTip(const std::vector<int>& ids)
    {
        // Drops the previous call's chain motor, so neither its simulated state nor its listed ids
        // carry over into this bake.
        manager.deleteAllMotors();
        auto* motor = new meshBendPhysicsMotor();
        motor->setName("motor_1");
        motor->setBoneChain(bones);
        motor->setPhysicsMode(1);
        // With gravity off, a straight chain has nothing but a field to lift its tip, which is
        // what lets the test compare y with exactly 0.
        setConstants(motor, {{"stiffness", 10}, {"stretchStiffness", 100}, {"damping", 5}, {"gravityFactor", 0}});
        for (int id : ids)
            motor->addForceFieldId(id);
        manager.addMotor(motor);
        // The same fields go to the motor manager here and to the bake below, as the bake has to
        // step the very fields the chain's ids refer to.
        manager.setForceFieldManager(&fields);
        motor->setupMotor();

        meshBoneUtil::bakeBonesMap bonesMap;
        for (meshBone* bone : bones)
            bonesMap[bone->getName()] = bone;
        meshBoneUtil::computeAnimationCaches(0, 12, nullptr, &manager, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, &fields, nullptr, tree.root, bonesMap, {});
        return motor->getSimPoints().back();
    }

    forceFieldMotorManager fields;
};

} // namespace

TEST_F(ForceFieldBakeTest, PhysicsChainIsPushedByTheFieldsItLists)
{
    buildStraightChain(3, 1.0f);
    ASSERT_TRUE(meshBoneUtil::installForceFieldMotor(0.0f, &fields, "forceFieldDirectionMotor"));
    forceFieldMotor* field = fields.getMotors()[0];
    // A curve with one key holds at every frame, so the angle stays at 90 for the whole bake.
    field->setInterpolator("angle", new bezierPathSplineInterpolator(0.0f, 90.0f));
    field->setInterpolator("angleDelta", new bezierPathSplineInterpolator(0.0f, 0.0f));
    // The ids used below rest on this: 1 names the installed field and 2 names none.
    ASSERT_EQ(field->getUniqueId(), 1);

    EXPECT_EQ(bakedTip({}).y, 0.0f);
    EXPECT_EQ(bakedTip({2}).y, 0.0f) << "no field has id 2";
    const float pushed = bakedTip({1}).y;
    EXPECT_GT(pushed, 0.1f) << "the field pushes up";
    // Deleting the bone motors leaves the field in place, so the scale is the one thing that
    // differs between the two bakes compared here.
    field->setInterpolator("scale", new bezierPathSplineInterpolator(0.0f, 0.1f));
    const float weaker = bakedTip({1}).y;
    EXPECT_GT(weaker, 0.0f);
    EXPECT_LT(weaker, pushed) << "a weaker field pushes less";
}

TEST(ForceFieldSoftBody, ParticlesArePushedAlongTheFieldTheyList)
{
    forceFieldMotorManager fields;
    ASSERT_TRUE(meshBoneUtil::installForceFieldMotor(0.0f, &fields, "forceFieldDirectionMotor"));
    fields.getMotors()[0]->setInterpolator("angleDelta", new bezierPathSplineInterpolator(0.0f, 0.0f));
    // No clip bake steps the fields in this test, so they are reset and stepped once by hand
    // before the body runs.
    fields.resetAllToTime(0.0f);
    fields.runStep();

    deformtest::oneRegionMotor<meshDeformPBDMotor> body(tvk::test::regionSet::gridPts(5, 5, glm::vec2(0, 0), 2.0f),
                                                       tvk::test::regionSet::gridTris(5, 5));
    body.mgr.setForceFieldManager(&fields);
    // Gravity is keyed to 0 so that it adds nothing to the push measured below.
    deformtest::keyCurve(*body.motor, "gravity", 0.0f, 0.0f);
    body.motor->addForceFieldId(fields.getMotors()[0]->getUniqueId());
    body.run(4);
    float meanX = 0.0f;
    for (const glm::vec2& d : body.post())
        meanX += d.x / float(body.post().size());
    EXPECT_GT(meanX, 0.1f) << "the field points along +x";
}
