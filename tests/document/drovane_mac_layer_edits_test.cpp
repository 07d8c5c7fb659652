/*
 * Drives the edits offered by DrovaneMacLayer: renaming motors and bones, clearing a cage's
 * animation, keeping a loop range, making a project from layers and binding hot keys. Each test
 * calls an edit on global state and then reads the traces it leaves: the return value, the undo
 * list, the posted notifications and the calls recorded by the fake host. A refused edit must
 * leave the state as it was. BridgeEdits supplies a clip with motors and a rig, while the hot key
 * tests run on a fixture of their own.
 */
#include "document/drovane_mac_layer_edits.h"

#include "document/live_clip_fixture.h"
#include "support/test_paths.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/hot_key_fixture.h"
#include "state/hot_keys.h"
#include "support/fake_interface_host.h"
#include "support/region_set.h"

#include <gtest/gtest.h>

namespace {

namespace DU = DrovaneUtilities;
using tvk::test::FakeInterfaceHost;
using tvk::test::NotificationRecorder;

// Uses find() so that counting does not add an empty list for a context that has none; such a
// context counts as 0.
size_t undoCount(int32_t context)
{
    const auto found = DU::getUndoStates().find(context);
    return found == DU::getUndoStates().end() ? 0 : found->second.size();
}

// The live clip with two bone motors, "wave" and "bounce", and a rig root -> arm with one region
// weighted to both bones.
class BridgeEdits : public tvk::test::LiveClip {
protected:
    void SetUp() override
    {
        // Must come first: the base resets the global managers, which would undo what is installed
        // below.
        LiveClip::SetUp();
        auto* manager = new meshBonesMotorManager();
        manager->setName("walk");
        for (const char* name : {"wave", "bounce"}) {
            auto* motor = new bonetest::testBendMotor();
            motor->setName(name);
            manager->addMotor(motor);
        }
        DU::setGlobalBonesMotorManager(manager);

        rig = new meshBoneComposition();
        root = bonetest::addBone(nullptr, "root", rigtest::pt(0, 0), rigtest::pt(1, 0), 1);
        bonetest::addBone(root, "arm", rigtest::pt(1, 0), rigtest::pt(2, 0), 2);
        rig->setRootBone(root);
        auto* region = new meshTriPackage();
        region->setName("body");
        // Weights are keyed by bone name, so renaming a bone has to move its entry here as well.
        region->getWeightMap()["root"] = {1.0f};
        region->getWeightMap()["arm"] = {0.5f};
        rig->addTriPackage(region);
        DU::setGlobalBoneComposition(rig);
    }
    void TearDown() override
    {
        // The global pointer is cleared before the rig is freed, so it does not point at freed
        // memory while the base resets the state.
        DU::setGlobalBoneComposition(nullptr);
        DU::freeBoneComposition(rig);
        LiveClip::TearDown();
    }

    // Made in SetUp and freed in TearDown. root points into this rig and is not freed separately.
    meshBoneComposition* rig = nullptr;
    meshBone* root = nullptr;
};

TEST_F(BridgeEdits, RenamesToTheSameATakenABlankOrAnUnknownNameChangeNothing)
{
    // Both exist before the first call, so whatever a rename sends or posts is recorded.
    FakeInterfaceHost host;
    NotificationRecorder recorder;
    // Two blank forms are tried, spaces and the empty string, next to the unchanged, the taken and
    // the unknown name.
    const struct {
        const char* from;
        const char* to;
    } refused[] = {{"wave", "wave"}, {"wave", "bounce"}, {"wave", "   "}, {"wave", ""}, {"missing", "fresh"}};
    for (const auto& names : refused) {
        EXPECT_FALSE(DrovaneMacLayer::renameBoneMotor(names.from, names.to))
            << names.from << " -> " << names.to;
    }
    const struct {
        const char* from;
        const char* to;
    } refusedBones[] = {{"arm", "arm"}, {"arm", "root"}, {"arm", " \t"}, {"leg", "fresh"}};
    for (const auto& names : refusedBones) {
        EXPECT_FALSE(DrovaneMacLayer::renameBone(names.from, names.to)) << names.from << " -> " << names.to;
    }
    EXPECT_TRUE(recorder.posted.empty());
    // The checks on the names must come before the snapshot is taken, or a refused rename would
    // leave an undo step that changes nothing.
    EXPECT_EQ(undoCount(DU::MAIN_MODE_FULL_BODY), 0u);
    EXPECT_FALSE(DU::getProjectChanged());
    EXPECT_NE(DU::getGlobalBonesMotorManager()->findMotorByName("wave"), nullptr);
    EXPECT_NE(root->findBoneByName("arm"), nullptr);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(BridgeEdits, AMotorRenameTakesAnAnimationSnapshotAndPostsThreeNames)
{
    FakeInterfaceHost host;
    NotificationRecorder recorder;
    ASSERT_TRUE(DrovaneMacLayer::renameBoneMotor("wave", "wave left"));
    EXPECT_NE(DU::getGlobalBonesMotorManager()->findMotorByName("wave left"), nullptr);
    EXPECT_EQ(DU::getGlobalBonesMotorManager()->findMotorByName("wave"), nullptr);
    EXPECT_EQ(undoCount(DU::MAIN_MODE_FULL_BODY), 1u);
    // Compares the whole list, so an extra notification or another order fails too.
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
    ASSERT_TRUE(DrovaneMacLayer::renameBone("arm", "forearm"));
    EXPECT_NE(root->findBoneByName("forearm"), nullptr);
    const auto& weights = rig->getTriPackages()[0]->getWeightMap();
    EXPECT_EQ(weights.count("arm"), 0u);
    // Stops the test here if the key is missing, since at() on the next line would throw.
    ASSERT_EQ(weights.count("forearm"), 1u);
    EXPECT_EQ(weights.at("forearm"), std::vector<float>{0.5f});
    EXPECT_EQ(undoCount(DU::MAIN_MODE_FULL_BODY), 1u);
    // One notification fewer than for a motor rename: the user selection change is not posted. The
    // host is asked to refresh once instead.
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{MAIN_NOTIFY_ANIM_RESYNC_INTERPS,
                                                          MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}));
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(BridgeEdits, ClearingTheSelectedCageTakesASnapshotAndLeavesOneRestKeyPerCurve)
{
    tvk::test::regionSet regions;
    regions.add("cheek", 5, tvk::test::regionSet::gridPts(3, 3, glm::vec2(0, 0), 4.0f),
                tvk::test::regionSet::gridTris(3, 3));
    regions.add("nose", 6, {{0, 0}, {2, 0}, {1, 2}}, {0, 1, 2});
    regions.build();
    auto* cage = new meshDeformMeanValueMotor();
    cage->installOnRegion(&regions[0], nullptr);
    cage->createDefaultInterpolators(0.0f);
    // The second curve of a point is its y curve. This key at frame 30 joins the default one at
    // frame 0, giving the two keys that the clear must reduce to one.
    static_cast<bezierPathSplineInterpolator*>(cage->getPointCurves(4).second)->setKey(30.0f, 20.0f);
    auto* blink = new meshDeformBlinkMotor();
    blink->installOnRegion(&regions[1], nullptr);
    DU::getGlobalDeformMotorManager()->addMotor(cage);
    DU::getGlobalDeformMotorManager()->addMotor(blink);
    // Starts at 10 rather than 0, so the remaining key can be told from the default key at 0: it
    // has to sit at the start of the range.
    DU::setGlobalTimeRange(10, 60);

    // Nothing selected, or another kind of motor: nothing changes.
    EXPECT_FALSE(DrovaneMacLayer::clearCageAnimation());
    // The nose carries the blink motor, so a region is selected but it has no cage to clear.
    DU::getSelectedRegions() = {&regions[1]};
    EXPECT_FALSE(DrovaneMacLayer::clearCageAnimation());
    EXPECT_EQ(undoCount(DU::MAIN_MODE_FULL_BODY), 0u);
    EXPECT_EQ(static_cast<bezierPathSplineInterpolator*>(cage->getPointCurves(4).second)->getKeyCount(), 2);

    DU::getSelectedRegions() = {&regions[0]};
    ASSERT_TRUE(DrovaneMacLayer::clearCageAnimation());
    EXPECT_EQ(undoCount(DU::MAIN_MODE_FULL_BODY), 1u) << "the animation can be had back";
    for (int i = 0; i < meshDeformMeanValueMotor::cagePointCount; ++i) {
        const auto [x, y] = cage->getPointCurves(i);
        for (auto* curve : {x, y}) {
            auto* keys = static_cast<bezierPathSplineInterpolator*>(curve);
            EXPECT_EQ(keys->getKeyCount(), 1) << i;
            EXPECT_TRUE(keys->hasKeyAtTime(10.0f)) << i;
        }
        // valueAt() takes a time scaled by the curve's step. Frame 30 is where the removed key
        // held 20, so reading the rest position there shows that its value is gone.
        EXPECT_FLOAT_EQ(y->valueAt(y->step * 30.0f), cage->getRestCage()[std::size_t(i)].y) << i;
    }
    // The selection is global and points into the local regions, so it is emptied before they go
    // out of scope.
    DU::getSelectedRegions().clear();
}

TEST_F(BridgeEdits, TheLoopRangeIsKeptForTheActiveClipOnlyOnOk)
{
    FakeInterfaceHost host;
    // Answers for the two alerts, in order. The first, 1, leaves the map empty and the second, 0,
    // stores the range, so 0 stands for OK.
    host.answers = {{1, ""}, {0, ""}};
    DrovaneMacLayer::offerLoopFrameRange("ignored", 4, 36);
    EXPECT_TRUE(DU::getExportFrameRangeMap().empty());
    DrovaneMacLayer::offerLoopFrameRange("ignored", 4, 36);
    // The name passed in is not used as the key; the range goes under the active clip, walk.
    ASSERT_EQ(DU::getExportFrameRangeMap().count("walk"), 1u);
    EXPECT_EQ(DU::getExportFrameRangeMap().at("walk"), std::make_pair(4, 36));
    ASSERT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(host.alerts[0].style, DrovaneMacLayer::alertStyle::informational);
    EXPECT_EQ(host.alerts[0].message, "Set Game Engine Export Looping Frame Range?");
    EXPECT_EQ(host.alerts[0].informativeText,
              "Found Best Looping Frame Range: 4 - 36 . Set this Frame Range during Game Engine Export?");
    // The map is global, so the entry is removed before other tests can see it.
    DU::getExportFrameRangeMap().clear();
}

TEST_F(BridgeEdits, ANewProjectFromLayersNeedsARigOrAPsdFile)
{
    FakeInterfaceHost host;
    // The last two arguments are the PSD file and the generated rig. With both empty the call must
    // stop before the host creates a project, and show one alert.
    EXPECT_FALSE(
        DrovaneMacLayer::createNewProjectFromPSD(path("new"), path("art.png"), path("layout.json"), "", ""));
    EXPECT_TRUE(host.createdProjects.empty());
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].message, "Error Processing");

    // With a generated rig: the project is made, the data files copied, the regions renamed.
    writeStringToFile(path("layout.json"), "{\"layers\":[]}");
    writeStringToFile(path("rig.json"), "{\"bones\":[]}");
    EXPECT_TRUE(DrovaneMacLayer::createNewProjectFromPSD(dir.string(), path("art.png"), path("layout.json"),
                                                         "", path("rig.json")));
    EXPECT_EQ(host.createdProjects, std::vector<std::string>{dir.string() + "|" + path("art.png")});
    // The copies get fixed names in the project folder, whatever the source files were called.
    EXPECT_EQ(readFileToString(path("psd_layout_data.json")), "{\"layers\":[]}");
    EXPECT_EQ(readFileToString(path("psd_rig_data.json")), "{\"bones\":[]}");
    // The renaming reads the copy inside the project, not the layout file that was passed in.
    EXPECT_EQ(host.renamedByLayout, std::vector<std::string>{path("psd_layout_data.json")});

    // With a PSD file: its layer layout becomes the rig data.
    removeFile(path("psd_rig_data.json"));
    EXPECT_TRUE(DrovaneMacLayer::createNewProjectFromPSD(dir.string(), path("art.png"), path("layout.json"),
                                                         tvk::test::dataPath("psd/arm.psd").string(), ""));
    EXPECT_EQ(readFileToString(path("psd_rig_data.json")),
              R"({"header":{"canvasWidth":1024,"canvasHeight":768},)"
              R"("regions":[{"width":200,"height":150,"x":10,"y":20,"name":"arm"}]})");
    // Still the one alert from the refused call, so neither successful call showed another.
    EXPECT_EQ(host.alerts.size(), 1u);
}

using BridgeHotKeys = tvk::test::CleanHotKeys;

TEST_F(BridgeHotKeys, OnFirstStartTheNineActionsGetTheirDefaultKeys)
{
    DrovaneMacLayer::registerHotKeyActions();
    const std::map<int32_t, std::string> expected = {
        {32, "Play/Stop Animation"},         {50, "Next Animation Frame"},
        {49, "Prev Animation Frame"},        {52, "Next Animation KeyFrame"},
        {51, "Prev Animation KeyFrame"},     {53, "Jump to Animation Start"},
        {54, "Jump to Animation End"},       {57, "Copy Animation Motor Values"},
        {48, "Paste Animation Motor Values"}};
    const auto& table = AppSideUtil::getHotKeyTable();
    // Copied into an ordered map so that it can be compared with the expected bindings as a whole.
    const std::map<int32_t, std::string> bound(table.begin(), table.end());
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(AppSideUtil::getHotKeyActions().size(), 9u);
}

TEST_F(BridgeHotKeys, BoundKeysAreKeptAndEachActionSendsItsMenuAction)
{
    FakeInterfaceHost host;
    // Bound before the actions are registered, so the table is not empty when the defaults are
    // considered.
    AppSideUtil::setHotKey('p', "Play/Stop Animation");
    DrovaneMacLayer::registerHotKeyActions();
    // Keys were bound already, so no default is added.
    EXPECT_EQ(AppSideUtil::getHotKeyTable().size(), 1u);
    EXPECT_TRUE(AppSideUtil::runHotKeyAction('p'));
    // Has no key bound, yet at() finds it: the actions are registered even when the default keys
    // are left out.
    AppSideUtil::getHotKeyActions().at("Jump to Animation End")();
    EXPECT_EQ(host.actions, (std::vector<std::string>{"myAnimMenuPlayStepPlayStop", "myAnimMenuJumpEnd"}));
}

} // namespace
