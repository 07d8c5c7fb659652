#include "state/motion_tools.h"

#include <gtest/gtest.h>

#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/forward_bone_motors.h"
#include "posed_character_fixture.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"

namespace DU = DrovaneUtilities;

namespace {

// The two-region character as the canvas holds it: its posed entity and its clip's manager
// are the live ones.
class motionToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        character.bind(entity);
        character.animate(entity);
        entity.setCachePlayback(true);
        DU::setRenderPoseEntity(&entity);
        DU::setGlobalBonesMotorManager(&character.bonesMotors);
        DU::setGlobalTimeRange(0, 40);
    }
    void TearDown() override
    {
        DU::setRenderPoseEntity(nullptr);
        DU::setGlobalBonesMotorManager(nullptr);
        DU::getSelectedBones().clear();
        DU::setSelectedBoneMotor(nullptr);
        DU::getUndoStates().clear();
        DU::getUndoTimeRanges().clear();
    }

    size_t snapshots() { return DU::getUndoStates()[DU::UNDO_ANIMATION].size(); }
    meshBonesMotor* armMotor() { return character.bonesMotors.getMotorsWithBone(character.arm).front(); }

    posedtest::twoRegionCharacter character;
    posedCharacterMesh entity;
};

TEST_F(motionToolsTest, ConversionBakesTheClipFirstAndTakesOneSnapshot)
{
    EXPECT_FALSE(meshBoneUtil::isCacheBakedOver(*entity.getBoneCacheManager(), 0, 40));
    ASSERT_TRUE(DU::convertAllMotorsToFK(true, 50.0f));
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_TRUE(meshBoneUtil::isCacheBakedOver(*entity.getBoneCacheManager(), 0, 40));
    EXPECT_NE(dynamic_cast<meshFreeFKMotor*>(armMotor()), nullptr);

    // Nothing to convert from: refused before any snapshot.
    DU::setRenderPoseEntity(nullptr);
    EXPECT_FALSE(DU::convertAllMotorsToFK(true, 50.0f));
    EXPECT_EQ(snapshots(), 1u);
}

TEST_F(motionToolsTest, ALoopWithABlendShortensTheTimeRange)
{
    ASSERT_TRUE(DU::convertMotorToFK(armMotor(), true, 50.0f));
    EXPECT_FALSE(DU::makeAnimationLoop(5, 50.0f)) << "a blend of 10 frames or fewer";
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(0, 40));

    ASSERT_TRUE(DU::makeAnimationLoop(15, 50.0f));
    EXPECT_EQ(snapshots(), 2u);
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(16, 40));
    EXPECT_NE(dynamic_cast<meshFKMotor*>(armMotor()), nullptr);
}

TEST_F(motionToolsTest, ForwardMotorsRunOnTheSelectedFKBones)
{
    deltaAmpForwardBoneMotor delta;
    EXPECT_EQ(DU::checkForwardBoneMotor(delta), DU::forwardMotorRefusal::noBoneSelected);
    EXPECT_FALSE(DU::runForwardBoneMotor(delta, 0.0f, 10.0f, 50.0f)) << "nothing selected";
    DU::getSelectedBones() = {character.arm};
    physicsForwardBoneMotor physics;
    EXPECT_EQ(DU::checkForwardBoneMotor(physics), DU::forwardMotorRefusal::tooFewBones);
    EXPECT_FALSE(DU::canRunForwardBoneMotor(physics)) << "one bone of two";
    // Frames past the clip cannot be read back for the bake.
    DU::getSelectedBones() = {character.root, character.arm};
    EXPECT_FALSE(DU::runForwardBoneMotor(physics, 0.0f, 60.0f, 50.0f));
    EXPECT_EQ(snapshots(), 0u);
    DU::getSelectedBones() = {character.arm};

    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(armMotor()->getInterpolator("angle"));
    ASSERT_TRUE(DU::runForwardBoneMotor(delta, 0.0f, 10.0f, 50.0f));
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_FLOAT_EQ(angle->valueAtStep(10.0f), 180.0f) << "90 degrees of turn doubled";
}

TEST_F(motionToolsTest, UnwrappingTheSelectedFKAngleIsOneAnimationUndoStep)
{
    EXPECT_FALSE(AppSideUtil::unwrapFKAngleCurve()) << "no motor selected";
    meshRotateCycleMotor cycle;
    cycle.setInterpolator("angle", bonetest::keyedCurve({350.0f, 10.0f}));
    DU::setSelectedBoneMotor(&cycle);
    EXPECT_FALSE(AppSideUtil::unwrapFKAngleCurve()) << "no FK motor";
    meshFKMotor constant;
    constant.setInterpolator("angle", new constantInterpolator(350.0f));
    DU::setSelectedBoneMotor(&constant);
    EXPECT_FALSE(AppSideUtil::unwrapFKAngleCurve()) << "an angle without keys";
    EXPECT_EQ(snapshots(), 0u);

    armMotor()->setInterpolator("angle", bonetest::keyedCurve({350.0f, 10.0f, 30.0f, 200.0f}));
    DU::setSelectedBoneMotor(armMotor());
    ASSERT_TRUE(AppSideUtil::unwrapFKAngleCurve());
    EXPECT_EQ(snapshots(), 1u);
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(armMotor()->getInterpolator("angle"));
    const std::vector<float> turned{350.0f, 370.0f, 390.0f, 560.0f};
    for (size_t k = 0; k < turned.size(); ++k)
        EXPECT_FLOAT_EQ(angle->valueAtStep(float(k)), turned[k]) << "frame " << k;
}

TEST_F(motionToolsTest, AnimationBoundsCoverEveryFrameAndKeepTheRenderTime)
{
    character.bake(entity);
    entity.setRenderTime(3.0f);
    const auto none = meshBoneUtil::getAnimationBounds(entity, 10, 5);
    EXPECT_EQ(none, std::make_pair(glm::vec2(0.0f), glm::vec2(0.0f)));
    EXPECT_EQ(entity.getRenderTime(), 3.0f);

    // The body stays; the arm sweeps from lying right to standing up about (4, 0), its far
    // corners reaching out furthest at 9 and 81 degrees.
    const auto [low, high] = meshBoneUtil::getAnimationBounds(entity, 0, 10);
    EXPECT_EQ(entity.getRenderTime(), 3.0f);
    EXPECT_NEAR(low.x, -14.0f, 1e-3f);
    EXPECT_NEAR(low.y, -10.0f, 1e-3f);
    EXPECT_NEAR(high.x, 22.404f, 1e-3f);
    EXPECT_NEAR(high.y, 18.404f, 1e-3f);
}

} // namespace
