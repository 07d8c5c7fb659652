/*
 * Drives the calls behind user interface edits and checks what each leaves in the global engine
 * state, such as names, weights, curve keys, undo lists and copied files. The BridgeEdits fixture
 * builds a small clip and rig, installs them as globals, and the calls under test find them there,
 * so no test passes a model in. Side effects are read from two recorders: the fake host keeps
 * alerts, refreshes, created projects and menu actions, while the notification recorder keeps
 * posted messages in order. A refused edit must leave all the traces its test looks at untouched.
 * The hot key tests use their own fixture and need no rig.
 */
#include "document/ui_bridge_edits.h"

#include "document/live_clip_fixture.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/hot_key_fixture.h"
#include "state/hot_keys.h"
#include "support/fake_interface_host.h"
#include "support/region_set.h"

#include <gtest/gtest.h>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::FakeInterfaceHost;
using tvk::test::NotificationRecorder;

// Looks the context up with find, because operator[] would add an empty list just by asking. A
// context that has no entry counts as 0.
size_t undoCount(int32_t context)
{
    const auto found = engine_state::getUndoStates().find(context);
    return found == engine_state::getUndoStates().end() ? 0 : found->second.size();
}

// The live clip with two bone motors, "wave" and "bounce", and a rig root -> arm with one region
// weighted to both bones.
class BridgeEdits : public tvk::test::LiveClip {
protected:
    // The base fixture is set up first, then its global motor manager and composition are replaced
    // by the ones built here. The manager is named "walk", the same text the loop range test
    // expects as its map key.
    void SetUp() override
    {
        LiveClip::SetUp();
        auto* manager = new meshBonesMotorManager();
        manager->setName("walk");
        // Two motors are needed so that a rename can run into a name that is already taken.
        for (const char* name : {"wave", "bounce"}) {
            auto* motor = new bonetest::testBendMotor();
            motor->setName(name);
            manager->addMotor(motor);
        }
        engine_state::setGlobalBonesMotorManager(manager);

        rig = new meshBoneComposition();
        // Root has no parent and ends at (1, 0), which is where arm starts.
        root = bonetest::addBone(nullptr, "root", rigtest::pt(0, 0), rigtest::pt(1, 0), 1);
        bonetest::addBone(root, "arm", rigtest::pt(1, 0), rigtest::pt(2, 0), 2);
        rig->setRootBone(root);
        auto* region = new meshTriPackage();
        region->setName("body");
        // Weights are keyed by bone name, so a bone rename has to move an entry as well. The
        // values 1.0 and 0.5 differ, which shows whose entry was moved.
        region->getWeightMap()["root"] = {1.0f};
        region->getWeightMap()["arm"] = {0.5f};
        rig->addTriPackage(region);
        engine_state::setGlobalBoneComposition(rig);
    }
    void TearDown() override
    {
        // The global is cleared before the rig is freed, so the base class tear-down cannot reach
        // a freed composition through it.
        engine_state::setGlobalBoneComposition(nullptr);
        engine_state::freeBoneComposition(rig);
        LiveClip::TearDown();
    }

    // Held by the fixture for the whole test and released in TearDown. The engine state points at
    // the same object in the meantime.
    meshBoneComposition* rig = nullptr;
    // The top of the rig's bone tree. Tests search from it by name, and it is not freed separately
    // here.
    meshBone* root = nullptr;
};

// All nine calls run before the state is checked, so a single stray snapshot, message or refresh
// from one of them fails the test.
TEST_F(BridgeEdits, RenamesToTheSameATakenABlankOrAnUnknownNameChangeNothing)
{
    FakeInterfaceHost host;
    NotificationRecorder recorder;
    // The rows are, in order: the motor's own name, the other motor's name, spaces, an empty name,
    // and a source motor that does not exist.
    const struct {
        const char* from;
        const char* to;
    } refused[] = {{"wave", "wave"}, {"wave", "bounce"}, {"wave", "   "}, {"wave", ""}, {"missing", "fresh"}};
    for (const auto& names : refused) {
        EXPECT_FALSE(tvk::ui_bridge::renameBoneMotor(names.from, names.to))
            << names.from << " -> " << names.to;
    }
    // Bones follow the same rules. Here the blank name mixes a space with a tab, and "leg" is not
    // in the rig.
    const struct {
        const char* from;
        const char* to;
    } refusedBones[] = {{"arm", "arm"}, {"arm", "root"}, {"arm", " \t"}, {"leg", "fresh"}};
    for (const auto& names : refusedBones) {
        EXPECT_FALSE(tvk::ui_bridge::renameBone(names.from, names.to)) << names.from << " -> " << names.to;
    }
    EXPECT_TRUE(recorder.posted.empty());
    EXPECT_EQ(undoCount(engine_state::MAIN_MODE_FULL_BODY), 0u);
    EXPECT_FALSE(engine_state::getProjectChanged());
    // The old names must still be found, since a refusal may not leave a half-finished rename
    // behind.
    EXPECT_NE(engine_state::getGlobalBonesMotorManager()->findMotorByName("wave"), nullptr);
    EXPECT_NE(root->findBoneByName("arm"), nullptr);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(BridgeEdits, AMotorRenameTakesAnAnimationSnapshotAndPostsThreeNames)
{
    FakeInterfaceHost host;
    NotificationRecorder recorder;
    ASSERT_TRUE(tvk::ui_bridge::renameBoneMotor("wave", "wave left"));
    // Both lookups are needed: the new name alone would also be found if the motor had been copied
    // instead of renamed.
    EXPECT_NE(engine_state::getGlobalBonesMotorManager()->findMotorByName("wave left"), nullptr);
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->findMotorByName("wave"), nullptr);
    EXPECT_EQ(undoCount(engine_state::MAIN_MODE_FULL_BODY), 1u);
    // Comparing whole vectors fixes the order of the messages as well as their number.
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{MAIN_NOTIFY_ANIM_RESYNC_INTERPS,
                                                          MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                                          MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE}));
    for (const tvk::Notification& n : recorder.posted)
        EXPECT_EQ(n.object, nullptr);
}

TEST_F(BridgeEdits, ABoneRenameMovesItsWeightsAndReloadsTheOutlines)
{
    FakeInterfaceHost host;
    NotificationRecorder recorder;
    ASSERT_TRUE(tvk::ui_bridge::renameBone("arm", "forearm"));
    EXPECT_NE(root->findBoneByName("forearm"), nullptr);
    // The map is read through the rig's own region, so this sees the live weights and not a copy
    // made before the rename.
    const auto& weights = rig->getTriPackages()[0]->getWeightMap();
    EXPECT_EQ(weights.count("arm"), 0u);
    ASSERT_EQ(weights.count("forearm"), 1u);
    // The value 0.5 is arm's original weight. Getting it back under the new key shows that the
    // entry moved whole and was not mixed up with root's 1.0.
    EXPECT_EQ(weights.at("forearm"), std::vector<float>{0.5f});
    EXPECT_EQ(undoCount(engine_state::MAIN_MODE_FULL_BODY), 1u);
    // A bone rename posts two messages, without the user selection change that a motor rename
    // adds.
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{MAIN_NOTIFY_ANIM_RESYNC_INTERPS,
                                                          MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}));
    EXPECT_EQ(host.refreshes, 1);
}

// The cage motor sits on region 0 and a blink motor on region 1, so the selection alone decides
// whether the call finds a cage to clear.
TEST_F(BridgeEdits, ClearingTheSelectedCageTakesASnapshotAndLeavesOneRestKeyPerCurve)
{
    tvk::test::regionSet regions;
    regions.add("cheek", 5, tvk::test::regionSet::gridPts(3, 3, glm::vec2(0, 0), 4.0f),
                tvk::test::regionSet::gridTris(3, 3));
    regions.add("nose", 6, {{0, 0}, {2, 0}, {1, 2}}, {0, 1, 2});
    // The regions are complete before the motors below are given pointers to them.
    regions.build();
    auto* cage = new meshDeformMeanValueMotor();
    cage->installOnRegion(&regions[0], nullptr);
    cage->createDefaultInterpolators(0.0f);
    // Gives the y curve of point 4 a second key. Its count of 2 is the sign, further down, that
    // the refused calls left the animation alone.
    static_cast<bezierPathSplineInterpolator*>(cage->getPointCurves(4).second)->setKey(30.0f, 20.0f);
    auto* blink = new meshDeformBlinkMotor();
    blink->installOnRegion(&regions[1], nullptr);
    engine_state::getGlobalDeformMotorManager()->addMotor(cage);
    engine_state::getGlobalDeformMotorManager()->addMotor(blink);
    // The range starts at 10 while the default curves were created at 0. A rest key found at 10
    // therefore has to come from the clearing.
    engine_state::setGlobalTimeRange(10, 60);

    // Nothing selected, or another kind of motor: nothing changes.
    EXPECT_FALSE(tvk::ui_bridge::clearCageAnimation());
    // Region 1 carries the blink motor, so there is a selection but no cage in it.
    engine_state::getSelectedRegions() = {&regions[1]};
    EXPECT_FALSE(tvk::ui_bridge::clearCageAnimation());
    EXPECT_EQ(undoCount(engine_state::MAIN_MODE_FULL_BODY), 0u);
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(cage->getPointCurves(4).second)->getKeyCount(), 2);

    engine_state::getSelectedRegions() = {&regions[0]};
    ASSERT_TRUE(tvk::ui_bridge::clearCageAnimation());
    EXPECT_EQ(undoCount(engine_state::MAIN_MODE_FULL_BODY), 1u) << "the animation can be had back";
    // Covers both curves of each cage point, including those that were never edited, because their
    // keys also have to move to the start of the range.
    for (int i = 0; i < meshDeformMeanValueMotor::cagePointCount; ++i) {
        const auto [x, y] = cage->getPointCurves(i);
        for (auto* curve : {x, y}) {
            auto* keys = static_cast<bezierPathSplineInterpolator*>(curve);
            EXPECT_EQ(keys->getKeyCount(), 1) << i;
            EXPECT_TRUE(keys->hasKeyAtTime(10.0f)) << i;
        }
        // valueAt takes the frame multiplied by the curve's step. Frame 30 lies 20 frames after
        // the remaining key, and the curve must still give the rest height there.
        EXPECT_FLOAT_EQ(y->valueAt(y->step * 30.0f), cage->getRestCage()[std::size_t(i)].y) << i;
    }
    // The selection is global and points into the local regions, so it is emptied before they go
    // out of scope.
    engine_state::getSelectedRegions().clear();
}

TEST_F(BridgeEdits, TheLoopRangeIsKeptForTheActiveClipOnlyOnOk)
{
    FakeInterfaceHost host;
    // Answers are used up one per alert. The first, 1, declines and the second, 0, is the OK that
    // stores the range.
    host.answers = {{1, ""}, {0, ""}};
    tvk::ui_bridge::offerLoopFrameRange("ignored", 4, 36);
    EXPECT_TRUE(engine_state::getExportFrameRangeMap().empty());
    tvk::ui_bridge::offerLoopFrameRange("ignored", 4, 36);
    // The key is the active clip's name and not the name passed in, which is why the calls pass
    // "ignored".
    ASSERT_EQ(engine_state::getExportFrameRangeMap().count("walk"), 1u);
    EXPECT_EQ(engine_state::getExportFrameRangeMap().at("walk"), std::make_pair(4, 36));
    // The question is asked on both calls; declining once does not silence it.
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[0].style, tvk::ui_bridge::alertStyle::informational);
    EXPECT_EQ(host.alerts[0].message, "Set Game Engine Export Looping Frame Range?");
    EXPECT_EQ(host.alerts[0].informativeText,
              "Found Best Looping Frame Range: 4 - 36 . Set this Frame Range during Game Engine Export?");
    // The map is global, so the entry is removed to keep it out of later tests.
    engine_state::getExportFrameRangeMap().clear();
}

TEST_F(BridgeEdits, ANewProjectFromLayersNeedsARigOrAPsdFile)
{
    FakeInterfaceHost host;
    // The last two arguments are the PSD file and the rig file. With both empty there is no source
    // for a rig, so the call fails with one alert and creates nothing.
    EXPECT_FALSE(
        tvk::ui_bridge::createNewProjectFromPSD(path("new"), path("art.png"), path("layout.json"), "", ""));
    EXPECT_TRUE(host.createdProjects.empty());
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, "Error Processing");

    // With a generated rig: the project is made with the sheet's regions, the data files copied.
    writeStringToFile(path("layout.json"), "{\"layers\":[]}");
    writeStringToFile(path("rig.json"), "{\"bones\":[]}");
    EXPECT_TRUE(tvk::ui_bridge::createNewProjectFromPSD(dir.string(), path("art.png"), path("layout.json"),
                                                        "", path("rig.json"), "the mesh"));
    // The host records a project as folder, picture, layout and mesh source joined by bars. The
    // optional last argument, "the mesh", arrives here unchanged.
    EXPECT_EQ(host.createdProjects, std::vector<std::string>{dir.string() + "|" + path("art.png") + "|" +
                                                             path("layout.json") + "|the mesh"});
    // Both files are copied byte for byte into the project folder under fixed names, whatever the
    // sources were called.
    EXPECT_EQ(tvk::test::fileBytes(path("psd_layout_data.json")), "{\"layers\":[]}");
    EXPECT_EQ(tvk::test::fileBytes(path("psd_rig_data.json")), "{\"bones\":[]}");

    // With a PSD file: its layer layout becomes the rig data, and the project is said to be made
    // from its layers, not from the packed picture.
    removeFile(path("psd_rig_data.json"));
    const std::string psd = tvk::test::dataPath("psd/arm.psd").string();
    EXPECT_TRUE(
        tvk::ui_bridge::createNewProjectFromPSD(dir.string(), path("art.png"), path("layout.json"), psd, ""));
    EXPECT_EQ(host.createdProjects.back(),
              dir.string() + "|" + path("art.png") + "|" + path("layout.json") + "|the layers of " + psd);
    // The layout read from the PSD is a canvas of 1024 by 768 with one region, "arm", 200 by 150
    // at (10, 20).
    EXPECT_EQ(tvk::test::fileBytes(path("psd_rig_data.json")),
              R"({"header":{"canvasWidth":1024,"canvasHeight":768},)"
              R"("regions":[{"width":200,"height":150,"x":10,"y":20,"name":"arm"}]})");
    // Still the one alert from the refused first call, so neither success raised another.
    EXPECT_EQ(host.alerts.size(), 1u);
}

using BridgeHotKeys = tvk::test::CleanHotKeys;

TEST_F(BridgeHotKeys, OnFirstStartTheNineActionsGetTheirDefaultKeys)
{
    tvk::ui_bridge::registerHotKeyActions();
    // The comparison is exact, so an extra binding fails too. Keys 55 and 56, for instance, must
    // stay unbound.
    const std::map<int32_t, std::string> expected = {
        {32, "Play/Stop Animation"},         {50, "Next Animation Frame"},
        {49, "Prev Animation Frame"},        {52, "Next Animation KeyFrame"},
        {51, "Prev Animation KeyFrame"},     {53, "Jump to Animation Start"},
        {54, "Jump to Animation End"},       {57, "Copy Animation Motor Values"},
        {48, "Paste Animation Motor Values"}};
    const auto& table = AppSideUtil::getHotKeyTable();
    // Copied into an ordered map so that the comparison does not depend on the type or order of
    // the table.
    const std::map<int32_t, std::string> bound(table.begin(), table.end());
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(AppSideUtil::getHotKeyActions().size(), 9u);
}

TEST_F(BridgeHotKeys, BoundKeysAreKeptAndEachActionSendsItsMenuAction)
{
    FakeInterfaceHost host;
    // Has to come before the registration, which adds defaults just when it finds the table empty.
    AppSideUtil::setHotKey('p', "Play/Stop Animation");
    tvk::ui_bridge::registerHotKeyActions();
    // Keys were bound already, so no default is added.
    EXPECT_EQ(AppSideUtil::getHotKeyTable().size(), 1u);
    EXPECT_TRUE(AppSideUtil::runHotKeyAction('p'));
    // This action has no key here, so it is called through the action table. That shows actions
    // are registered even when the default keys are held back.
    AppSideUtil::getHotKeyActions().at("Jump to Animation End")();
    EXPECT_EQ(host.actions, (std::vector<std::string>{"myAnimMenuPlayStepPlayStop", "myAnimMenuJumpEnd"}));
}

} // namespace
