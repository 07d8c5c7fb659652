/*
 * Checks the rules the process-wide engine state keeps for the time range, animation clips,
 * selected bone motor, copied keys, managers made on demand and undo snapshots. Nothing here is
 * passed between calls: a test changes the state through one function and reads the effect through
 * another, so what one test leaves behind would reach the next. The fixtures therefore build on
 * each other, each clearing what its own tests add before handing over to its base. Undo tests
 * also need the sections writer in place before the first push.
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
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace engine_state = tvk::engine_state;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The engine state is process-wide: every test starts from the start-up time range and
// without selections or managers.
class EngineStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngineState(); }
    void TearDown() override { resetEngineState(); }

    // Runs both before and after each test, so a test does not depend on what ran earlier in the
    // same process. The range is set first because the clamping of the current frame and the times
    // of the new "default" clip both follow it.
    static void resetEngineState()
    {
        engine_state::setGlobalTimeRange(0, 280);
        engine_state::setCurrentTime(0);
        engine_state::getSelectedBones().clear();
        engine_state::getSelectedRegions().clear();
        engine_state::setSelectedBoneMotor(nullptr);
        engine_state::setGlobalBonesMotorManager(nullptr);
        engine_state::setGlobalDeformMotorManager(nullptr);
        engine_state::resetAnimClips();
    }
};

TEST_F(EngineStateTest, TimeRangeNeedsStartBeforeEndAndHoldsTheCurrentFrame)
{
    // An empty range (10 to 10) and a reversed one (20 to 5) are both ignored, so the start-up
    // range is still there.
    engine_state::setGlobalTimeRange(10, 10);
    engine_state::setGlobalTimeRange(20, 5);
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(0, 280));

    engine_state::setCurrentTime(300);
    EXPECT_EQ(engine_state::getCurrentTime(), 280);
    engine_state::setCurrentTime(-5);
    EXPECT_EQ(engine_state::getCurrentTime(), 0);

    // Neither the new range nor the clamp call moves the stored frame: 12 is raised to 40 in the
    // return value, while the current frame stays at 0.
    engine_state::setGlobalTimeRange(40, 90);
    EXPECT_EQ(engine_state::clampToGlobalTimeRange(12), 40);
    EXPECT_EQ(engine_state::getCurrentTime(), 0) << "clamping a frame does not store it";
}

TEST_F(EngineStateTest, SwitchingClipsAppliesTheirRangeAndStart)
{
    engine_state::addAnimClip(meshAnimClip("walk", 40, 90));
    // Starts after it ends. It can be added like any other clip, and the difference shows only
    // when it becomes active.
    engine_state::addAnimClip(meshAnimClip("back", 90, 40));
    EXPECT_EQ(engine_state::getActiveClipName(), "default");

    engine_state::setActiveClipByName("walk");
    EXPECT_EQ(engine_state::getActiveClipIndex(), 1);
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(40, 90));
    EXPECT_EQ(engine_state::getCurrentTime(), 40);

    engine_state::setActiveClipByName("back");
    EXPECT_EQ(engine_state::getGlobalTimeRange(), std::make_pair(40, 90)) << "a reversed clip keeps the range";
    // The clip's start is still applied although its range was refused, and 90 is allowed because
    // it is the end of the range kept from "walk".
    EXPECT_EQ(engine_state::getCurrentTime(), 90);

    // An unknown name changes nothing, so "back" stays active.
    engine_state::setActiveClipByName("missing");
    EXPECT_EQ(engine_state::getActiveClipName(), "back");

    engine_state::setGlobalTimeRange(5, 15);
    // The other direction: the global range is written into the active clip, which turns the
    // reversed "back" into 5 to 15.
    engine_state::storeRangeInActiveClip();
    EXPECT_EQ(engine_state::findAnimClip("back")->start_time, 5);
    EXPECT_EQ(engine_state::findAnimClip("back")->end_time, 15);

    engine_state::resetAnimClips();
    ASSERT_EQ(engine_state::getAnimClips().size(), 1u);
    EXPECT_EQ(engine_state::getAnimClips()[0].name, "default");
    // The new "default" clip takes its start from the current global range, not from the start-up
    // range of 0 to 280.
    EXPECT_EQ(engine_state::getAnimClips()[0].start_time, 5);
    EXPECT_EQ(engine_state::getActiveClipIndex(), 0);
}

TEST_F(EngineStateTest, UniqueClipNamesCountFromZero)
{
    // The name is only proposed, not reserved. The number moves on to 1 only after a clip named
    // "default0" has really been added.
    EXPECT_EQ(engine_state::makeUniqueClipName(), "default0");
    engine_state::addAnimClip(meshAnimClip("default0", 0, 10));
    EXPECT_EQ(engine_state::makeUniqueClipName(), "default1");
    EXPECT_TRUE(engine_state::hasAnimClip("default0"));
    EXPECT_FALSE(engine_state::hasAnimClip("default2"));
}

TEST_F(EngineStateTest, TheWarpManagerIsMadeOnceAndTheMorphShapeHasItsDefaultTargets)
{
    EXPECT_NE(engine_state::getWarpMotorManager(), nullptr);
    EXPECT_EQ(engine_state::getWarpMotorManager(), engine_state::getWarpMotorManager());

    // Cuts the list down to one target, and the next fetch must bring it back to three.
    engine_state::getMorphShape()->getTargets().resize(1);
    const auto& targets = engine_state::getMorphShape()->getTargets();
    ASSERT_EQ(targets.size(), 3u);
    // The targets lie on a circle of radius 10 at 0, 120 and 240 degrees: 10 * cos(120) = -5 and
    // 10 * sin(120) = 8.66. The y checks allow more tolerance because 8.66 is itself rounded.
    EXPECT_NEAR(targets[0].pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(targets[1].pos.x, -5.0f, 1e-4f);
    EXPECT_NEAR(targets[1].pos.y, 8.66f, 1e-2f);
    EXPECT_NEAR(targets[2].pos.y, -8.66f, 1e-2f);
    EXPECT_EQ(targets[2].name, "");
}

class SelectedBoneMotorTest : public bonetest::smallRigTest {
protected:
    void SetUp() override
    {
        bonetest::smallRigTest::SetUp();
        // The manager is a member of the fixture, so the state only borrows it. TearDown takes the
        // pointer out again before the member is destroyed.
        engine_state::setGlobalBonesMotorManager(&manager);
    }
    void TearDown() override
    {
        engine_state::getSelectedBones().clear();
        engine_state::setSelectedBoneMotor(nullptr);
        engine_state::setGlobalBonesMotorManager(nullptr);
    }

    // Makes a motor over the given bones and hands it to the fixture's manager. The returned
    // pointer is good until the manager deletes the motor.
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
    meshBonesMotor* chain = add("chain", {a, b});
    // Sits on a bone that is not selected, so it must not count as a match.
    add("side", {s});
    engine_state::getSelectedBones() = {a, b};

    EXPECT_THAT(engine_state::updateSelectedBoneMotor(), ElementsAre(chain));
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), chain);

    // Covers only one of the two selected bones and still counts. With two matches the choice is
    // ambiguous, so both are returned and neither is selected.
    add("extra", {b});
    EXPECT_EQ(engine_state::updateSelectedBoneMotor().size(), 2u);
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);

    // Sets a selected motor by hand, so the null below shows that an empty bone selection clears
    // it and does not merely leave it alone.
    engine_state::setSelectedBoneMotor(chain);
    engine_state::getSelectedBones().clear();
    EXPECT_THAT(engine_state::updateSelectedBoneMotor(), IsEmpty());
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
}

// A bone motor of another class than testBendMotor.
class otherBendMotor : public bonetest::testBendMotor {};

class KeysAtFrameTest : public SelectedBoneMotorTest {
protected:
    void TearDown() override
    {
        // Each paste pushes a snapshot. The time ranges are keyed by the snapshot's address, so
        // both are cleared together; a leftover key could match a later snapshot placed at the
        // same address.
        engine_state::getUndoStates().clear();
        engine_state::getUndoTimeRanges().clear();
        SelectedBoneMotorTest::TearDown();
    }

    // "bend" from 30 at frame 0 to 50 at frame 10.
    bezierPathSplineInterpolator* keyed(meshBonesMotor* motor, float first, float second)
    {
        // Begins with a key at frame 0 and adds the one at frame 10 before the curve is rebuilt.
        // The motor gets the curve, and the returned pointer lets a test look for pasted keys.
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
    engine_state::setSelectedBoneMotor(source);
    EXPECT_EQ(engine_state::copyKeysAtFrame(0, 10), 1);
    // Deletes the motor the keys came from. The paste below can work only if the copy holds its
    // own values and no pointer to the source.
    manager.removeAndDeleteMotor(source);

    meshBonesMotor* target = add("target", {b});
    // Flat at 0 on both keys, so a value of 50 at frame 20 can only come from the paste.
    bezierPathSplineInterpolator* curve = keyed(target, 0.0f, 0.0f);
    engine_state::setSelectedBoneMotor(target);
    EXPECT_EQ(engine_state::pasteKeysAtFrame(0, 20), 1);
    EXPECT_TRUE(curve->hasKeyAtTime(20.0f));
    // 50 is the source's value at frame 10: the key lands on the frame given to the paste, not on
    // the one it was copied from.
    EXPECT_FLOAT_EQ(curve->valueAtStep(20.0f), 50.0f);
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), 1u);

    auto* other = new otherBendMotor();
    other->setBoneChain({c});
    manager.addMotor(other);
    bezierPathSplineInterpolator* otherCurve = keyed(other, 0.0f, 0.0f);
    engine_state::setSelectedBoneMotor(other);
    // otherBendMotor derives from testBendMotor and has a "bend" curve too, yet nothing is pasted.
    // The class must be the same, and being derived from it is not enough.
    EXPECT_EQ(engine_state::pasteKeysAtFrame(0, 20), 0);
    EXPECT_FALSE(otherCurve->hasKeyAtTime(20.0f));
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), 2u) << "the snapshot comes first";

    EXPECT_EQ(engine_state::copyKeysAtFrame(7, 10), 0);
    // With 7 as the first argument nothing is copied or pasted, and the paste stops before it
    // takes a snapshot, so the count stays at 2.
    EXPECT_EQ(engine_state::pasteKeysAtFrame(7, 10), 0);
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), 2u);

    // Another target leaves the copied keys alone.
    engine_state::setSelectedBoneMotor(target);
    // Neither the refused paste nor the empty copy above has replaced the copied keys, so 50 can
    // still be pasted, now at frame 30.
    EXPECT_EQ(engine_state::pasteKeysAtFrame(0, 30), 1);
    EXPECT_FLOAT_EQ(curve->valueAtStep(30.0f), 50.0f);
}

TEST_F(EngineStateTest, LazyManagersAreMadeOnceAndLinked)
{
    EXPECT_EQ(engine_state::getWarpMotorManager(), engine_state::getWarpMotorManager());
    EXPECT_NE(engine_state::getPathMotorManager(), nullptr);
    EXPECT_NE(engine_state::getGuideMotorManager(), nullptr);

    soundMotorManager* sounds = engine_state::getSoundMotorManager();
    EXPECT_EQ(sounds->getMotors().size(), 1u);
    // The cast brings both pointers to the same base type, so the comparison is between addresses
    // of the same part of the object.
    EXPECT_EQ(sounds->getSoundAssets(), static_cast<soundFileSource*>(engine_state::getSoundAssetManager()));

    meshBonesMotorManager bones;
    engine_state::setGlobalBonesMotorManager(&bones);
    EXPECT_EQ(engine_state::getControllerMotorManager()->getBonesMotorManager(), &bones);
    interpolatorManager controller;
    // A selected controller must not outlast the manager it was chosen from, so the reset below
    // has to clear this selection as well.
    engine_state::setSelectedControllerMotor(&controller);
    const auto controllers = engine_state::getControllerMotorManager();
    engine_state::resetControllerMotorManager();
    EXPECT_NE(engine_state::getControllerMotorManager(), controllers);
    EXPECT_EQ(engine_state::getSelectedControllerMotor(), nullptr);
    // bones lives on this test's stack, so the state must let go of its address before the test
    // returns.
    engine_state::setGlobalBonesMotorManager(nullptr);

    const auto layers = engine_state::getLayerMotorManager();
    EXPECT_EQ(engine_state::getLayerMotorManager(), layers);
    engine_state::resetLayerMotorManager();
    EXPECT_NE(engine_state::getLayerMotorManager(), layers);

    const auto particles = engine_state::getParticlesManager();
    // Releasing only drops the manager. The next fetch makes a new one, which is why the two
    // pointers differ.
    engine_state::releaseParticlesManager();
    EXPECT_NE(engine_state::getParticlesManager(), particles);

    EXPECT_EQ(engine_state::getMorphShape()->getTargets().size(), 3u);
}

// Every snapshot carries the comments text, set to the push's number before it.
class UndoTest : public EngineStateTest {
protected:
    void SetUp() override
    {
        EngineStateTest::SetUp();
        // Snapshots are written by the project document's writer.
        engine_state::setProjectSectionsWriter(&engine_state::writeProjectSections);
        // The overflow test counts on exactly this limit: 20 pushes fit and the 21st drops one.
        engine_state::setUndoLimit(20);
        // Starts from false, so a test can see a push turn it to true.
        engine_state::setProjectChanged(false);
    }
    void TearDown() override
    {
        engine_state::getUndoStates().clear();
        engine_state::getUndoTimeRanges().clear();
        engine_state::clearRedoStacks();
        // Animation-only snapshots start from this document, so its members would otherwise turn
        // up in the snapshots of later tests.
        engine_state::getBaseDocument().SetNull();
        engine_state::setComments("");
        EngineStateTest::TearDown();
    }

    // Numbers the push in the comments text and then takes the snapshot, in that order, so the
    // first snapshot reads "1". This lets a test tell which snapshots are left and in what order.
    void push(engine_state::undoContext context, bool animationOnly, bool clearRedo)
    {
        engine_state::setComments(std::to_string(++pushes));
        engine_state::pushUndoState(context, animationOnly, clearRedo);
    }

    static void addRedo(engine_state::undoContext context)
    {
        auto snapshot = std::make_unique<rapidjson::Document>();
        // The range is stored under the address before the snapshot is moved, since get() returns
        // null afterwards. The document itself stays where it is on the heap, so the key remains
        // valid in the list.
        engine_state::getRedoTimeRanges()[snapshot.get()] = {1, 2};
        engine_state::getRedoStates()[context].push_back(std::move(snapshot));
    }

    // Returns the push numbers still held for a context, oldest first. Looking up a context
    // without snapshots adds an empty list for it.
    static std::vector<std::string> pushNumbers(engine_state::undoContext context)
    {
        std::vector<std::string> numbers;
        for (const auto& snapshot : engine_state::getUndoStates()[context])
            numbers.push_back((*snapshot)["comments"].GetString());
        return numbers;
    }

    int pushes = 0;
};

TEST_F(UndoTest, SnapshotsRecordTheTimeRangeAndMarkTheProjectChanged)
{
    engine_state::setGlobalTimeRange(5, 50);
    push(engine_state::UNDO_RIG, false, false);

    EXPECT_TRUE(engine_state::getProjectChanged());
    ASSERT_EQ(engine_state::getUndoStates()[engine_state::UNDO_RIG].size(), 1u);
    const rapidjson::Document* snapshot = engine_state::getUndoStates()[engine_state::UNDO_RIG].front().get();
    // The range is kept beside the snapshot in a map keyed by its address, so the lookup needs the
    // raw pointer from the list.
    EXPECT_EQ(engine_state::getUndoTimeRanges().at(snapshot), std::make_pair(5, 50));
    EXPECT_EQ(pushNumbers(engine_state::UNDO_RIG), std::vector<std::string>{"1"});
}

TEST_F(UndoTest, AnimationOnlySnapshotsStartFromTheBaseDocument)
{
    rapidjson::Document& base = engine_state::getBaseDocument();
    base.SetObject();
    base.AddMember("MeshGrid", "kept", base.GetAllocator());

    // Same context, different second argument: the first push builds on the base document and
    // carries its "MeshGrid", while the second starts without it.
    push(engine_state::UNDO_ANIMATION, true, true);
    push(engine_state::UNDO_ANIMATION, false, true);

    const auto& list = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION];
    ASSERT_TRUE(list.front()->HasMember("MeshGrid"));
    EXPECT_STREQ((*list.front())["MeshGrid"].GetString(), "kept");
    EXPECT_FALSE(list.back()->HasMember("MeshGrid"));
}

TEST_F(UndoTest, OverflowDropsTheOldestAndThatContextsRedo)
{
    // Fills the list to its limit with pushes 1 to 20 and drops nothing yet.
    for (int i = 0; i < 20; ++i)
        push(engine_state::UNDO_ANIMATION, false, false);
    addRedo(engine_state::UNDO_ANIMATION);
    addRedo(engine_state::UNDO_RIG);
    // Taken before the overflow. Afterwards the snapshot is gone, and the address serves only as a
    // key to look for.
    const rapidjson::Document* oldest = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].front().get();

    push(engine_state::UNDO_ANIMATION, false, false);

    std::vector<std::string> expected;
    // Push 21 removed number 1, which leaves 2 to 21, again 20 entries.
    for (int i = 2; i <= 21; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(pushNumbers(engine_state::UNDO_ANIMATION), expected);
    EXPECT_EQ(engine_state::getUndoTimeRanges().count(oldest), 0u);
    EXPECT_THAT(engine_state::getRedoStates()[engine_state::UNDO_ANIMATION], IsEmpty());
    EXPECT_EQ(engine_state::getRedoStates()[engine_state::UNDO_RIG].size(), 1u) << "other contexts keep their redo";
    // Two redo ranges were added. The one for UNDO_ANIMATION went with its snapshot, and the one
    // for UNDO_RIG is left.
    EXPECT_EQ(engine_state::getRedoTimeRanges().size(), 1u);
}

TEST_F(UndoTest, ClearRedoEmptiesEveryContextsRedo)
{
    addRedo(engine_state::UNDO_TEXTURE);
    addRedo(engine_state::UNDO_ANIMATION);
    // With false as the last argument, a push below the limit touches no redo, so both contexts
    // still have theirs.
    push(engine_state::UNDO_RIG, false, false);
    EXPECT_EQ(engine_state::getRedoStates().size(), 2u);

    // The push is for UNDO_RIG, which has no redo of its own, yet the redo of the other two
    // contexts is cleared together with its time ranges.
    push(engine_state::UNDO_RIG, false, true);
    EXPECT_THAT(engine_state::getRedoStates(), IsEmpty());
    EXPECT_THAT(engine_state::getRedoTimeRanges(), IsEmpty());
    EXPECT_EQ(pushNumbers(engine_state::UNDO_RIG), (std::vector<std::string>{"1", "2"}));
}

} // namespace
