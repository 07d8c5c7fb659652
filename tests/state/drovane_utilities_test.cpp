/*
 * Tests the process-wide state behind DrovaneUtilities: the time range and current frame,
 * animation clips, selections, shared motor managers, copied keys and undo snapshots. That state
 * outlives a test, so the fixtures put it back themselves, and pointers to managers owned by a
 * test are taken out before those managers die. Undo snapshots are kept in one list per context,
 * with their time ranges in a separate map keyed by the snapshot's address, so the two have to be
 * changed together.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/project_sections.h"
#include "model/mesh_anim_clip.h"
#include "model/morph_shape.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/sound_motor_manager.h"
#include "particles/particles_manager.h"
#include "sound/sound_asset_manager.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/project_state.h"

namespace DU = DrovaneUtilities;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The engine state is process-wide: every test starts from the start-up time range and
// without selections or managers.
class EngineStateTest : public ::testing::Test {
protected:
    // Resetting before the test as well covers state left by fixtures that do not derive from this
    // one, such as SelectedBoneMotorTest.
    void SetUp() override { resetEngineState(); }
    void TearDown() override { resetEngineState(); }

    static void resetEngineState()
    {
        // The range comes first: setCurrentTime clamps to it, and resetAnimClips copies it into
        // the default clip.
        DU::setGlobalTimeRange(0, 280);
        DU::setCurrentTime(0);
        DU::getSelectedBones().clear();
        DU::getSelectedRegions().clear();
        DU::setSelectedBoneMotor(nullptr);
        DU::setGlobalBonesMotorManager(nullptr);
        DU::setGlobalDeformMotorManager(nullptr);
        DU::resetAnimClips();
    }
};

TEST_F(EngineStateTest, TimeRangeNeedsStartBeforeEndAndHoldsTheCurrentFrame)
{
    // Equal ends are refused just like reversed ones, so the range stays as SetUp left it.
    DU::setGlobalTimeRange(10, 10);
    DU::setGlobalTimeRange(20, 5);
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(0, 280));

    DU::setCurrentTime(300);
    EXPECT_EQ(DU::getCurrentTime(), 280);
    DU::setCurrentTime(-5);
    EXPECT_EQ(DU::getCurrentTime(), 0);

    DU::setGlobalTimeRange(40, 90);
    EXPECT_EQ(DU::clampToGlobalTimeRange(12), 40);
    // Changing the range does not move the current frame either: it is still 0, now outside 40 to
    // 90.
    EXPECT_EQ(DU::getCurrentTime(), 0) << "clamping a frame does not store it";
}

TEST_F(EngineStateTest, SwitchingClipsAppliesTheirRangeAndStart)
{
    // The default clip holds index 0, so "walk" becomes 1 and "back" becomes 2.
    DU::addAnimClip(meshAnimClip("walk", 40, 90));
    DU::addAnimClip(meshAnimClip("back", 90, 40));
    EXPECT_EQ(DU::getActiveClipName(), "default");

    DU::setActiveClipByName("walk");
    EXPECT_EQ(DU::getActiveClipIndex(), 1);
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(40, 90));
    EXPECT_EQ(DU::getCurrentTime(), 40);

    // The range 90 to 40 breaks the rule that start comes before end and is refused. The clip's
    // start is still applied, and 90 fits the range left by "walk".
    DU::setActiveClipByName("back");
    EXPECT_EQ(DU::getGlobalTimeRange(), std::make_pair(40, 90)) << "a reversed clip keeps the range";
    EXPECT_EQ(DU::getCurrentTime(), 90);

    DU::setActiveClipByName("missing");
    EXPECT_EQ(DU::getActiveClipName(), "back");

    DU::setGlobalTimeRange(5, 15);
    // The active clip is still "back", since the missing name changed nothing, so its reversed
    // times are overwritten with 5 and 15.
    DU::storeRangeInActiveClip();
    EXPECT_EQ(DU::findAnimClip("back")->start_time, 5);
    EXPECT_EQ(DU::findAnimClip("back")->end_time, 15);

    // The added clips go, and the one default clip takes the current global range, not the
    // start-up range.
    DU::resetAnimClips();
    ASSERT_EQ(DU::getAnimClips().size(), 1u);
    EXPECT_EQ(DU::getAnimClips()[0].name, "default");
    EXPECT_EQ(DU::getAnimClips()[0].start_time, 5);
    EXPECT_EQ(DU::getActiveClipIndex(), 0);
}

TEST_F(EngineStateTest, UniqueClipNamesCountFromZero)
{
    // The plain name "default" is taken, but the numbered names start at 0 whatever else exists.
    EXPECT_EQ(DU::makeUniqueClipName(), "default0");
    DU::addAnimClip(meshAnimClip("default0", 0, 10));
    EXPECT_EQ(DU::makeUniqueClipName(), "default1");
    EXPECT_TRUE(DU::hasAnimClip("default0"));
    EXPECT_FALSE(DU::hasAnimClip("default2"));
}

TEST_F(EngineStateTest, TheWarpManagerIsMadeOnceAndTheMorphShapeHasItsDefaultTargets)
{
    EXPECT_NE(DU::getWarpMotorManager(), nullptr);
    EXPECT_EQ(DU::getWarpMotorManager(), DU::getWarpMotorManager());

    // Cuts the list down to show that the next getMorphShape() call fills it up to three targets
    // again.
    DU::getMorphShape()->getTargets().resize(1);
    const auto& targets = DU::getMorphShape()->getTargets();
    ASSERT_EQ(targets.size(), 3u);
    // The targets lie on a circle of radius 10 at 0, 120 and 240 degrees; at 120 that gives 10 *
    // -0.5 = -5 and 10 * 0.866 = 8.66.
    EXPECT_NEAR(targets[0].pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(targets[1].pos.x, -5.0f, 1e-4f);
    EXPECT_NEAR(targets[1].pos.y, 8.66f, 1e-2f);
    EXPECT_NEAR(targets[2].pos.y, -8.66f, 1e-2f);
    EXPECT_EQ(targets[2].name, "");
}

// Publishes its own manager as the global one. It derives from the rig fixture and not from
// EngineStateTest, so it has to clear the selections itself.
class SelectedBoneMotorTest : public bonetest::smallRigTest {
protected:
    void SetUp() override
    {
        bonetest::smallRigTest::SetUp();
        DU::setGlobalBonesMotorManager(&manager);
    }
    // Runs before the manager member is destroyed, so that no global pointer to it or its motors
    // is left.
    void TearDown() override
    {
        DU::getSelectedBones().clear();
        DU::setSelectedBoneMotor(nullptr);
        DU::setGlobalBonesMotorManager(nullptr);
    }

    // The manager takes over the motor; the returned pointer is good until the manager removes it.
    meshBonesMotor* add(const std::string& name, std::vector<meshBone*> bones)
    {
        auto* motor = new bonetest::testBendMotor();
        motor->setName(name);
        motor->setBoneChain(bones);
        manager.addMotor(motor);
        return motor;
    }

    meshBonesMotorManager manager;
};

TEST_F(SelectedBoneMotorTest, ASingleMotorOnTheSelectedBonesBecomesSelected)
{
    // Both selected bones belong to this motor. The motor on s touches neither, so it is not among
    // the matches.
    meshBonesMotor* chain = add("chain", {a, b});
    add("side", {s});
    DU::getSelectedBones() = {a, b};

    EXPECT_THAT(DU::updateSelectedBoneMotor(), ElementsAre(chain));
    EXPECT_EQ(DU::getSelectedBoneMotor(), chain);

    // b now has two motors. With more than one match the choice is unclear, so all are returned
    // and none is selected.
    add("extra", {b});
    EXPECT_EQ(DU::updateSelectedBoneMotor().size(), 2u);
    EXPECT_EQ(DU::getSelectedBoneMotor(), nullptr);

    // Selected by hand to show that an update without selected bones also drops an earlier choice.
    DU::setSelectedBoneMotor(chain);
    DU::getSelectedBones().clear();
    EXPECT_THAT(DU::updateSelectedBoneMotor(), IsEmpty());
    EXPECT_EQ(DU::getSelectedBoneMotor(), nullptr);
}

// A bone motor of another class than testBendMotor.
class otherBendMotor : public bonetest::testBendMotor {};

// Pasting pushes undo snapshots into the process-wide lists, so this fixture has to empty them
// too.
class KeysAtFrameTest : public SelectedBoneMotorTest {
protected:
    void TearDown() override
    {
        // The ranges are keyed by the addresses of these snapshots and would be stale without
        // them.
        DU::getUndoStates().clear();
        DU::getUndoTimeRanges().clear();
        SelectedBoneMotorTest::TearDown();
    }

    // "bend" from 30 at frame 0 to 50 at frame 10.
    bezierPathSplineInterpolator* keyed(meshBonesMotor* motor, float first, float second)
    {
        // The constructor sets the key at frame 0 and addKey the one at frame 10; the curve is
        // rebuilt once both are in.
        auto* curve = new bezierPathSplineInterpolator(0.0f, first);
        curve->addKey(10.0f, second);
        curve->rebuildCurve();
        motor->setInterpolator("bend", curve);
        return curve;
    }
};

TEST_F(KeysAtFrameTest, PastesIntoMotorsOfTheCopiedClassEvenAfterTheSourceIsGone)
{
    meshBonesMotor* source = add("source", {a});
    keyed(source, 30.0f, 50.0f);
    DU::setSelectedBoneMotor(source);
    EXPECT_EQ(DU::copyKeysAtFrame(0, 10), 1);
    // Deletes the motor and its keys, so the paste below works only if the copy held values and
    // not pointers into the source.
    manager.removeAndDeleteMotor(source);

    meshBonesMotor* target = add("target", {b});
    // This curve is flat at 0, so a value of 50 at frame 20 can only have come from the paste.
    bezierPathSplineInterpolator* curve = keyed(target, 0.0f, 0.0f);
    DU::setSelectedBoneMotor(target);
    EXPECT_EQ(DU::pasteKeysAtFrame(0, 20), 1);
    EXPECT_TRUE(curve->hasKeyAtTime(20.0f));
    EXPECT_FLOAT_EQ(curve->valueAtStep(20.0f), 50.0f);
    EXPECT_EQ(DU::getUndoStates()[DU::UNDO_ANIMATION].size(), 1u);

    // The curve carries the same name, "bend", so the refusal below comes from the motor's class
    // alone.
    auto* other = new otherBendMotor();
    other->setBoneChain({c});
    manager.addMotor(other);
    bezierPathSplineInterpolator* otherCurve = keyed(other, 0.0f, 0.0f);
    DU::setSelectedBoneMotor(other);
    EXPECT_EQ(DU::pasteKeysAtFrame(0, 20), 0);
    EXPECT_FALSE(otherCurve->hasKeyAtTime(20.0f));
    EXPECT_EQ(DU::getUndoStates()[DU::UNDO_ANIMATION].size(), 2u) << "the snapshot comes first";

    // With 7 as the first argument neither call finds a key to handle, and the paste returns
    // before taking a snapshot: the count stays at 2.
    EXPECT_EQ(DU::copyKeysAtFrame(7, 10), 0);
    EXPECT_EQ(DU::pasteKeysAtFrame(7, 10), 0);
    EXPECT_EQ(DU::getUndoStates()[DU::UNDO_ANIMATION].size(), 2u);

    // Another target leaves the copied keys alone.
    DU::setSelectedBoneMotor(target);
    // The refused paste and the copy that found nothing have not overwritten the copied value.
    EXPECT_EQ(DU::pasteKeysAtFrame(0, 30), 1);
    EXPECT_FLOAT_EQ(curve->valueAtStep(30.0f), 50.0f);
}

TEST_F(EngineStateTest, LazyManagersAreMadeOnceAndLinked)
{
    EXPECT_EQ(DU::getWarpMotorManager(), DU::getWarpMotorManager());
    EXPECT_NE(DU::getPathMotorManager(), nullptr);
    EXPECT_NE(DU::getGuideMotorManager(), nullptr);

    soundMotorManager* sounds = DU::getSoundMotorManager();
    EXPECT_EQ(sounds->getMotors().size(), 1u);
    // The sound motors hold the assets through their base class, so the pointer is converted
    // before the two are compared.
    EXPECT_EQ(sounds->getSoundAssets(), static_cast<soundFileSource*>(DU::getSoundAssetManager()));

    meshBonesMotorManager bones;
    DU::setGlobalBonesMotorManager(&bones);
    // The controller manager is linked to the bones manager that is global at this moment.
    EXPECT_EQ(DU::getControllerMotorManager()->getBonesMotorManager(), &bones);
    interpolatorManager controller;
    DU::setSelectedControllerMotor(&controller);
    const auto controllers = DU::getControllerMotorManager();
    // Resetting also clears the selected controller, which could otherwise outlast the manager it
    // was chosen from.
    DU::resetControllerMotorManager();
    EXPECT_NE(DU::getControllerMotorManager(), controllers);
    EXPECT_EQ(DU::getSelectedControllerMotor(), nullptr);
    // The bones manager is local to this test, so the global pointer is cleared before it goes out
    // of scope.
    DU::setGlobalBonesMotorManager(nullptr);

    const auto layers = DU::getLayerMotorManager();
    EXPECT_EQ(DU::getLayerMotorManager(), layers);
    DU::resetLayerMotorManager();
    EXPECT_NE(DU::getLayerMotorManager(), layers);

    const auto particles = DU::getParticlesManager();
    DU::releaseParticlesManager();
    EXPECT_NE(DU::getParticlesManager(), particles);

    EXPECT_EQ(DU::getMorphShape()->getTargets().size(), 3u);
}

// Every snapshot carries the comments text, set to the push's number before it.
class UndoTest : public EngineStateTest {
protected:
    void SetUp() override
    {
        EngineStateTest::SetUp();
        // Snapshots are written by the project document's writer.
        DU::setProjectSectionsWriter(&DU::writeProjectSections);
        // The overflow test counts on this limit: it pushes 20 snapshots and then one more.
        DU::setUndoLimit(20);
        // Cleared so that a test can see a push set it.
        DU::setProjectChanged(false);
    }
    void TearDown() override
    {
        DU::getUndoStates().clear();
        DU::getUndoTimeRanges().clear();
        DU::clearRedoStacks();
        // Animation-only snapshots start from this document, so its members would otherwise reach
        // later tests.
        DU::getBaseDocument().SetNull();
        DU::setComments("");
        EngineStateTest::TearDown();
    }

    // The number is set before the push because the snapshot records the comments text as it is at
    // that moment.
    void push(DU::undoContext context, bool animationOnly, bool clearRedo)
    {
        DU::setComments(std::to_string(++pushes));
        DU::pushUndoState(context, animationOnly, clearRedo);
    }

    static void addRedo(DU::undoContext context)
    {
        auto snapshot = std::make_unique<rapidjson::Document>();
        // The address has to be taken before the move below empties the pointer. It stays a valid
        // key, since moving the owner does not move the document.
        DU::getRedoTimeRanges()[snapshot.get()] = {1, 2};
        DU::getRedoStates()[context].push_back(std::move(snapshot));
    }

    // Gives the pushes still held, oldest first, which shows both what was dropped and the order
    // of the rest.
    static std::vector<std::string> pushNumbers(DU::undoContext context)
    {
        std::vector<std::string> numbers;
        for (const auto& snapshot : DU::getUndoStates()[context])
            numbers.push_back((*snapshot)["comments"].GetString());
        return numbers;
    }

    // Each test gets a new fixture object, so the numbers start from 1 every time.
    int pushes = 0;
};

TEST_F(UndoTest, SnapshotsRecordTheTimeRangeAndMarkTheProjectChanged)
{
    DU::setGlobalTimeRange(5, 50);
    push(DU::UNDO_RIG, false, false);

    EXPECT_TRUE(DU::getProjectChanged());
    ASSERT_EQ(DU::getUndoStates()[DU::UNDO_RIG].size(), 1u);
    // The time range is looked up by the snapshot's raw address; the list remains its owner.
    const rapidjson::Document* snapshot = DU::getUndoStates()[DU::UNDO_RIG].front().get();
    EXPECT_EQ(DU::getUndoTimeRanges().at(snapshot), std::make_pair(5, 50));
    EXPECT_EQ(pushNumbers(DU::UNDO_RIG), std::vector<std::string>{"1"});
}

TEST_F(UndoTest, AnimationOnlySnapshotsStartFromTheBaseDocument)
{
    rapidjson::Document& base = DU::getBaseDocument();
    base.SetObject();
    base.AddMember("MeshGrid", "kept", base.GetAllocator());

    // The first push is animation-only and the second is full, so only the first should carry the
    // base document's member.
    push(DU::UNDO_ANIMATION, true, true);
    push(DU::UNDO_ANIMATION, false, true);

    const auto& list = DU::getUndoStates()[DU::UNDO_ANIMATION];
    ASSERT_TRUE(list.front()->HasMember("MeshGrid"));
    EXPECT_STREQ((*list.front())["MeshGrid"].GetString(), "kept");
    EXPECT_FALSE(list.back()->HasMember("MeshGrid"));
}

TEST_F(UndoTest, OverflowDropsTheOldestAndThatContextsRedo)
{
    // Fills the list exactly to the limit. These pushes do not ask for the redo to be cleared, so
    // a redo lost later is lost through the overflow.
    for (int i = 0; i < 20; ++i)
        push(DU::UNDO_ANIMATION, false, false);
    addRedo(DU::UNDO_ANIMATION);
    addRedo(DU::UNDO_RIG);
    // Used only as a map key after the overflow has freed the snapshot, never read through.
    const rapidjson::Document* oldest = DU::getUndoStates()[DU::UNDO_ANIMATION].front().get();

    push(DU::UNDO_ANIMATION, false, false);

    std::vector<std::string> expected;
    // Push 21 drops push 1, leaving 2 to 21.
    for (int i = 2; i <= 21; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(pushNumbers(DU::UNDO_ANIMATION), expected);
    EXPECT_EQ(DU::getUndoTimeRanges().count(oldest), 0u);
    EXPECT_THAT(DU::getRedoStates()[DU::UNDO_ANIMATION], IsEmpty());
    EXPECT_EQ(DU::getRedoStates()[DU::UNDO_RIG].size(), 1u) << "other contexts keep their redo";
    // The range of the dropped animation redo went with it; the one left belongs to UNDO_RIG.
    EXPECT_EQ(DU::getRedoTimeRanges().size(), 1u);
}

TEST_F(UndoTest, ClearRedoEmptiesEveryContextsRedo)
{
    addRedo(DU::UNDO_TEXTURE);
    addRedo(DU::UNDO_ANIMATION);
    push(DU::UNDO_RIG, false, false);
    // A push that does not ask for clearing leaves the redo of both contexts in place.
    EXPECT_EQ(DU::getRedoStates().size(), 2u);

    push(DU::UNDO_RIG, false, true);
    // The map itself ends up empty, so the contexts' entries are gone and not just their lists.
    EXPECT_THAT(DU::getRedoStates(), IsEmpty());
    EXPECT_THAT(DU::getRedoTimeRanges(), IsEmpty());
    EXPECT_EQ(pushNumbers(DU::UNDO_RIG), (std::vector<std::string>{"1", "2"}));
}

} // namespace
