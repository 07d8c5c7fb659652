/*
 * Checks the editing tools that convert, loop, extend and unwrap bone motors through the global
 * engine state. The fixture publishes a small animated character as the live one, and the tests
 * then select bones or motors and call a tool. Two things are checked throughout: the effect on
 * the arm's motor or the time range, and the number of animation undo snapshots. A refused call
 * must add none, while a successful one adds exactly one.
 */
#include "state/motion_tools.h"

#include <gtest/gtest.h>

#include "motors/bone/mesh_free_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/forward_bone_motors.h"
#include "posed_character_fixture.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

namespace engine_state = tvk::engine_state;

namespace {

// The two-region character as the canvas holds it: its posed entity and its clip's manager
// are the live ones.
class motionToolsTest : public ::testing::Test {
protected:
    // Binding comes first because animating looks up the entity's composition and its arm region.
    // The global range runs to frame 40 although the clip's last key is at frame 10.
    void SetUp() override
    {
        character.bind(entity);
        character.animate(entity);
        entity.setCachePlayback(true);
        engine_state::setRenderPoseEntity(&entity);
        engine_state::setGlobalBonesMotorManager(&character.bonesMotors);
        engine_state::setGlobalTimeRange(0, 40);
    }
    // The engine state outlives each test, while the character and entity die with the fixture, so
    // the pointers to them are withdrawn here. Emptying the undo lists lets the next test count
    // snapshots from zero.
    void TearDown() override
    {
        engine_state::setRenderPoseEntity(nullptr);
        engine_state::setGlobalBonesMotorManager(nullptr);
        engine_state::getSelectedBones().clear();
        engine_state::setSelectedBoneMotor(nullptr);
        engine_state::getUndoStates().clear();
        engine_state::getUndoTimeRanges().clear();
    }

    size_t snapshots() { return engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(); }
    // Looked up afresh on each call, because a conversion can put a different motor on the arm and
    // a kept pointer would then be stale.
    meshBonesMotor* armMotor() { return character.bonesMotors.getMotorsWithBone(character.arm).front(); }

    posedtest::twoRegionCharacter character;
    posedCharacterMesh entity;
};

TEST_F(motionToolsTest, ConversionBakesTheClipFirstAndTakesOneSnapshot)
{
    // Establishes that nothing is baked yet, so the same check after the conversion proves that
    // the conversion did the baking.
    EXPECT_FALSE(meshBoneUtil::isCacheBakedOver(*entity.getBoneCacheManager(), 0, 40));
    ASSERT_TRUE(engine_state::convertAllMotorsToFK(true, 50.0f));
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_TRUE(meshBoneUtil::isCacheBakedOver(*entity.getBoneCacheManager(), 0, 40));
    EXPECT_NE(dynamic_cast<meshFreeFKMotor*>(armMotor()), nullptr);

    // Nothing to convert from: refused before any snapshot.
    engine_state::setRenderPoseEntity(nullptr);
    EXPECT_FALSE(engine_state::convertAllMotorsToFK(true, 50.0f));
    EXPECT_EQ(snapshots(), 1u);
}

TEST_F(motionToolsTest, ALoopWithABlendShortensTheTimeRange)
{
    // The conversion takes the first snapshot itself, which is why the refused loop below still
    // counts one and the accepted loop two.
    ASSERT_TRUE(engine_state::convertMotorToFK(armMotor(), true, 50.0f));
    EXPECT_FALSE(engine_state::makeAnimationLoop(5, 50.0f)) << "a blend of 10 frames or fewer";
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 40));

    // A blend of 15 frames on the range 0 to 40 moves the start to 0 + 15 + 1 = 16 and leaves the
    // end alone.
    ASSERT_TRUE(engine_state::makeAnimationLoop(15, 50.0f));
    EXPECT_EQ(snapshots(), 2u);
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(16, 40));
    EXPECT_NE(dynamic_cast<meshFKMotor*>(armMotor()), nullptr);
}

TEST_F(motionToolsTest, ForwardMotorsRunOnTheSelectedFKBones)
{
    deltaAmpForwardBoneMotor delta;
    EXPECT_EQ(engine_state::checkForwardBoneMotor(delta), engine_state::forwardMotorRefusal::noBoneSelected);
    EXPECT_FALSE(engine_state::runForwardBoneMotor(delta, 0.0f, 10.0f, 50.0f)) << "nothing selected";
    engine_state::getSelectedBones() = {character.arm};
    physicsForwardBoneMotor physics;
    EXPECT_EQ(engine_state::checkForwardBoneMotor(physics), engine_state::forwardMotorRefusal::tooFewBones);
    EXPECT_FALSE(engine_state::canRunForwardBoneMotor(physics)) << "one bone of two";
    // Frames past the clip cannot be read back for the bake.
    engine_state::getSelectedBones() = {character.root, character.arm};
    EXPECT_FALSE(engine_state::runForwardBoneMotor(physics, 0.0f, 60.0f, 50.0f));
    EXPECT_EQ(snapshots(), 0u);
    engine_state::getSelectedBones() = {character.arm};

    // Fetched before the run and read after it, so the test also relies on the motor keeping the
    // same curve object. The clip turns 9 degrees a frame, which gives 90 at frame 10 before the
    // run.
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(armMotor()->getInterpolator("angle"));
    ASSERT_TRUE(engine_state::runForwardBoneMotor(delta, 0.0f, 10.0f, 50.0f));
    EXPECT_EQ(snapshots(), 1u);
    EXPECT_FLOAT_EQ(angle->valueAtStep(10.0f), 180.0f) << "90 degrees of turn doubled";
}

TEST_F(motionToolsTest, UnwrappingTheSelectedFKAngleIsOneAnimationUndoStep)
{
    EXPECT_FALSE(AppSideUtil::unwrapFKAngleCurve()) << "no motor selected";
    meshRotateCycleMotor cycle;
    // This motor has a keyed angle, so only its type can be the reason for the refusal.
    cycle.setInterpolator("angle", bonetest::keyedCurve({350.0f, 10.0f}));
    engine_state::setSelectedBoneMotor(&cycle);
    EXPECT_FALSE(AppSideUtil::unwrapFKAngleCurve()) << "no FK motor";
    meshFKMotor constant;
    constant.setInterpolator("angle", new constantInterpolator(350.0f));
    engine_state::setSelectedBoneMotor(&constant);
    EXPECT_FALSE(AppSideUtil::unwrapFKAngleCurve()) << "an angle without keys";
    EXPECT_EQ(snapshots(), 0u);

    // From 350 to 10 is a jump of -340, so a full turn is added and 10 becomes 370. The same turn
    // carries on to 30 and 200, giving 390 and 560, since their own steps of 20 and 170 stay under
    // half a turn.
    armMotor()->setInterpolator("angle", bonetest::keyedCurve({350.0f, 10.0f, 30.0f, 200.0f}));
    engine_state::setSelectedBoneMotor(armMotor());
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
    // A range whose end lies before its start holds no frames and yields zero bounds.
    const auto none = meshBoneUtil::getAnimationBounds(entity, 10, 5);
    EXPECT_EQ(none, std::make_pair(glm::vec2(0.0f), glm::vec2(0.0f)));
    EXPECT_EQ(entity.getRenderTime(), 3.0f);

    // The body stays; the arm sweeps from lying right to standing up about (4, 0), its far
    // corners reaching out furthest at 9 and 81 degrees.
    const auto [low, high] = meshBoneUtil::getAnimationBounds(entity, 0, 10);
    EXPECT_EQ(entity.getRenderTime(), 3.0f);
    EXPECT_NEAR(low.x, -14.0f, 1e-3f);
    EXPECT_NEAR(low.y, -10.0f, 1e-3f);
    // The far corners lie (18, 4) and (18, -4) from the pivot, about 18.439 away at 12.5 degrees
    // either side of the arm. At 9 degrees the lower one is 3.5 degrees below level, so x reaches
    // 4 + 18.404. Only whole frames are sampled, so the full 18.439 is not reached.
    EXPECT_NEAR(high.x, 22.404f, 1e-3f);
    EXPECT_NEAR(high.y, 18.404f, 1e-3f);
}

} // namespace
