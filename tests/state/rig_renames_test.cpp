#include "state/rig_renames.h"

#include "model/mesh_render_region.h"
#include "posed_character_fixture.h"
#include "state/engine_state.h"
#include "support/assertion_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A renamed bone keeps the character posing as before: its weights and baked frames follow
// the new name in the posed character and the editor's rig alike.
TEST(RigRenames, ARenamedBoneKeepsItsWeightsAndBakedFramesEverywhere)
{
    posedtest::twoRegionCharacter character;
    posedCharacterMesh mesh;
    character.bind(mesh);
    character.animate(mesh);
    character.bake(mesh);
    mesh.setCachePlayback(true);
    mesh.setRenderTime(7.0f);
    mesh.updatePose();
    const std::vector<float> posedBefore = posedtest::pointsOf(mesh);

    tvk::engine_state::setRenderPoseEntity(&mesh);
    tvk::engine_state::setGlobalBoneComposition(&character.rig);
    AppSideUtil::renameBone(character.arm, "forearm");
    tvk::engine_state::setRenderPoseEntity(nullptr);
    tvk::engine_state::setGlobalBoneComposition(nullptr);

    EXPECT_EQ(character.arm->getName(), "forearm");
    const auto& regionWeights = mesh.findRegionByName("arm")->getWeights();
    EXPECT_EQ(regionWeights.count("arm"), 0u);
    EXPECT_EQ(regionWeights.count("forearm"), 1u);
    const auto& packageWeights = character.rig.getTriPackageByName("arm")->getWeightMap();
    EXPECT_EQ(packageWeights.count("arm"), 0u);
    EXPECT_EQ(packageWeights.count("forearm"), 1u);
    for (const auto& frame : mesh.getBoneCacheManager()->getFrameCaches())
        for (const meshBoneCache& entry : frame)
            EXPECT_NE(entry.name, "arm");

    mesh.updatePose();
    const std::vector<float> posedAfter = posedtest::pointsOf(mesh);
    ASSERT_EQ(posedAfter.size(), posedBefore.size());
    for (size_t i = 0; i < posedAfter.size(); ++i)
        EXPECT_NEAR(posedAfter[i], posedBefore[i], 1e-4f) << i;
}

// The motors a bake runs must act on the posed rig: a rename is one of the edits that checks,
// and finds a motor left behind on a region or a bone the posed rig no longer has.
TEST(RigRenames, AMotorLeftOffThePosedRigIsCaughtByTheNextRename)
{
    TVK_SKIP_WITHOUT_ASSERTIONS();
    namespace engine_state = tvk::engine_state;
    posedtest::twoRegionCharacter character;
    posedCharacterMesh mesh;
    character.bind(mesh);
    character.animate(mesh);
    engine_state::setRenderPoseEntity(&mesh);
    engine_state::setGlobalBoneComposition(&character.rig);
    tvk::test::assertionsThrow throwing;
    meshRenderRegion* body = mesh.findRegionByName("body");
    const auto renameFails = [&](const std::string& name) -> std::string {
        try {
            AppSideUtil::renameRegion(body, name);
        } catch (const tvk::test::assertionFailure& failure) {
            return failure.what();
        }
        return "";
    };
    EXPECT_EQ(renameFails("torso"), "") << "every motor on the rig";

    // The arm region leaves the posed rig while its opacity motor stays.
    meshRenderBoneComposition& posed = *mesh.getRenderCompositions().front();
    std::vector<meshRenderRegion*>& regions = posed.getRegions();
    meshRenderRegion* arm = mesh.findRegionByName("arm");
    regions.erase(std::find(regions.begin(), regions.end(), arm));
    EXPECT_NE(renameFails("body").find("opacity motor"), std::string::npos);
    regions.push_back(arm);

    // The arm bone leaves the tree while the FK motor "turn" still drives it.
    std::erase(character.root->getChildren(), character.arm);
    EXPECT_EQ(renameFails("torso"), "bone motor \"turn\" drives a bone the posed rig lacks");
    character.root->getChildren().push_back(character.arm);

    engine_state::setRenderPoseEntity(nullptr);
    engine_state::setGlobalBoneComposition(nullptr);
}

} // namespace
