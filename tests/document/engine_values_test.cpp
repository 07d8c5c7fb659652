/*
 * Checks small global values and lookups: the pack gap step, the interface scale, visibility and
 * named flags, help pages, shortcut tips and the stack of weight snapshots. There is no fixture to
 * reset them, so tests clear what they rely on first or put a plain value back at the end. The
 * weight snapshot test also installs a rig as the global one, because snapshots are taken from it
 * and restored into it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "document/motor_help.h"
#include "document/project_files.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "state/engine_state.h"

using namespace tvk::engine_state;

TEST(EngineValues, PackGapStepIsClampedIntoOneToTwenty)
{
    // Pairs of given and stored value: -4 is raised to 1, 25 is lowered to 20, and 7 passes
    // unchanged.
    const int cases[][2] = {{0, 1}, {-4, 1}, {1, 1}, {7, 7}, {20, 20}, {25, 20}};
    for (const auto& [given, stored] : cases) {
        setPackGapStep(given);
        EXPECT_EQ(getPackGapStep(), stored) << given;
    }
    setPackGapStep(3);
}

TEST(EngineValues, UIScaleNeverExceedsTheCap)
{
    EXPECT_FLOAT_EQ(getUIScale(2.0f), 1.0f);
    // The argument of getUIScale() is the cap: a stored 3 comes back as 2 under a cap of 2, while
    // a stored 1 stays 1.
    setUIScale(3.0f);
    EXPECT_FLOAT_EQ(getUIScale(2.0f), 2.0f);
    setUIScale(1.0f);
}

TEST(ItemVisibility, UnsetFlagsAreVisibleAndCategoriesAreSeparate)
{
    clearItemVisibility();
    EXPECT_TRUE(isItemVisible("animateBones", "arm"));
    setItemVisible("animateBones", "arm", false);
    EXPECT_FALSE(isItemVisible("animateBones", "arm"));
    EXPECT_TRUE(isItemVisible("rigBones", "arm"));
    EXPECT_TRUE(isItemVisible("animateBones", "leg"));

    clearItemVisibility();
    EXPECT_TRUE(isItemVisible("animateBones", "arm"));
    // The lookup just before found no flag and must not have added one.
    EXPECT_TRUE(getItemVisibilityTable().empty());
}

TEST(ItemVisibility, NamedFlagsAreOneShotWhenCleared)
{
    EXPECT_FALSE(testNamedFlag("never_set", true));
    setNamedFlag("refresh", true);
    EXPECT_TRUE(testNamedFlag("refresh", false));
    // The second argument asks for the flag to be cleared after it is read, so this call still
    // gives true and the next one false.
    EXPECT_TRUE(testNamedFlag("refresh", true));
    EXPECT_FALSE(testNamedFlag("refresh", true));
}

TEST(MotorHelp, PagesFollowTheSiteAddressAndUnknownTypesHaveNone)
{
    EXPECT_EQ(getMotorHelpUrl("meshLegMotor"), "");
    EXPECT_EQ(getMotorHelpUrl("meshDeformControlPtsMotor"),
              "Animation/Deform_Motors/Control_Points_Motor.html");
    // The address is put directly in front of the page path, so it has to end in a slash.
    setHelpSiteAddress("https://docs.example/");
    EXPECT_EQ(getMotorHelpUrl("meshFKMotor"), "https://docs.example/Animation/Bone_Motors/FK_Motor.html");
    setHelpSiteAddress("");
}

TEST(MotorHelp, ShortcutTipsDependOnBothModes)
{
    EXPECT_TRUE(getShortcutTips("ENGINE_MAIN_BODYRIG_MODE", "").empty());
    EXPECT_TRUE(getShortcutTips("ENGINE_MAIN_TEXTURE_MODE", "ENGINE_EDIT_MODE_BONE_EDIT").empty());
    EXPECT_EQ(getShortcutTips("ENGINE_MAIN_BODYRIG_MODE", "ENGINE_EDIT_MODE_BONE_REGION").size(), 7u);

    const auto boneEdit = getShortcutTips("ENGINE_MAIN_BODYRIG_MODE", "ENGINE_EDIT_MODE_BONE_EDIT");
    ASSERT_EQ(boneEdit.size(), 3u);
    EXPECT_EQ(boneEdit[2], std::make_pair(std::string("Bone Weight"), std::string("ALT+W")));

    // In animate mode the edit mode makes no difference, so an unknown one still gives the full
    // list.
    const auto animate = getShortcutTips("ENGINE_MAIN_ANIMATE_MODE", "anything");
    ASSERT_EQ(animate.size(), 12u);
    EXPECT_EQ(animate.front().first, "Play/Stop");
    // The key the Animate menu binds, not the one an older table showed.
    EXPECT_EQ(animate[7].second, "SHIFT+K");
}

TEST(EngineValues, WeightSnapshotsRestoreOnlyRegionsWhoseBonesStayTheSame)
{
    auto* rig = new meshBoneComposition();
    auto* arm = new meshTriPackage();
    arm->setName("arm");
    arm->getWeightMap() = {{"a", {0.5f, 0.5f}}, {"b", {0.5f, 0.5f}}};
    auto* leg = new meshTriPackage();
    leg->setName("leg");
    leg->getWeightMap() = {{"a", {1.0f}}};
    rig->getTriPackages() = {arm, leg};
    setGlobalBoneComposition(rig);

    popWeightSnapshot(); // an empty stack changes nothing
    EXPECT_EQ(arm->getWeightMap().at("a")[0], 0.5f);

    pushWeightSnapshot();
    // Only the values change here and the bones stay a and b, so the pop can put 0.5 and 0.5 back.
    arm->getWeightMap().at("a") = {1.0f, 0.0f};
    leg->getWeightMap() = {{"a", {0.2f}}, {"c", {0.8f}}}; // a bone was added since the push
    EXPECT_EQ(getWeightSnapshotCount(), 1u);
    popWeightSnapshot();
    // The snapshot is used up even though one of its regions was skipped.
    EXPECT_EQ(getWeightSnapshotCount(), 0u);
    EXPECT_EQ(arm->getWeightMap().at("a"), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(leg->getWeightMap().size(), 2u) << "the changed region keeps its weights";
    EXPECT_EQ(leg->getWeightMap().at("a"), std::vector<float>{0.2f});

    setWeightSnapshotRange(4, 9);
    // Asked with true, the range reads as 0, 0 until the flag is set; asked with false, it is
    // returned whatever the flag says.
    EXPECT_EQ(getWeightSnapshotRange(true), std::make_pair(0, 0));
    setWeightSnapshotFlag(true);
    EXPECT_EQ(getWeightSnapshotRange(true), std::make_pair(4, 9));
    setWeightSnapshotFlag(false);
    EXPECT_EQ(getWeightSnapshotRange(false), std::make_pair(4, 9));

    freeBoneComposition(rig);
    setGlobalBoneComposition(nullptr);
}
