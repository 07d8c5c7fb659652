#include "state/rig_renames.h"

#include "model/mesh_render_region.h"
#include "posed_character_fixture.h"
#include "state/drovane_utilities.h"

#include <gtest/gtest.h>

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

    DrovaneUtilities::setRenderPoseEntity(&mesh);
    DrovaneUtilities::setGlobalBoneComposition(&character.rig);
    AppSideUtil::renameBone(character.arm, "forearm");
    DrovaneUtilities::setRenderPoseEntity(nullptr);
    DrovaneUtilities::setGlobalBoneComposition(nullptr);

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

} // namespace
