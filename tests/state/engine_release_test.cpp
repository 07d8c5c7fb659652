#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "document/project_sections.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_path_motor.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "particles/particles_manager.h"
#include "sound/sound_asset_manager.h"
#include "state/drovane_undo.h"
#include "state/drovane_utilities.h"
#include "state/project_state.h"

namespace DU = DrovaneUtilities;

namespace {

// Everything the engine state can hold, filled the way a project in use fills it. Under the
// leak checker, whatever the release misses is reported when the test program ends.
void fillEngineState()
{
    DU::setGlobalMeshGrid(new meshGrid(6, 6));

    auto* rig = new meshBoneComposition();
    auto* root = new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1), glm::mat4(1.0f));
    root->addChild(new meshBone("arm", glm::vec4(1, 0, 0, 1), glm::vec4(2, 0, 0, 1), glm::mat4(1.0f)));
    rig->setRootBone(root);
    rig->addTriPackage(new meshTriPackage());
    DU::setGlobalBoneComposition(rig);
    DU::getSelectedBones().push_back(root);

    DU::setGlobalBonesMotorManager(new meshBonesMotorManager());
    DU::setGlobalDeformMotorManager(new meshDeformMotorManager());
    DU::setGlobalUVMotorManager(new meshUVMotorManager());
    DU::setGlobalOpacityMotorManager(new meshOpacityMotorManager());
    DU::setGlobalForceFieldMotorManager(new forceFieldMotorManager());
    DU::getWarpMotorManager();
    DU::getPathMotorManager()->addMotor(new meshPathMotor());
    DU::getGuideMotorManager();
    DU::getControllerMotorManager();
    DU::getLayerMotorManager();
    DU::getEventsMotorManager();
    DU::getSoundMotorManager();
    DU::getParticlesManager();

    DU::getAnchorPointHolder()->getAnchors().emplace_back("default", glm::vec2(1, 2));
    DU::addAnimClip(meshAnimClip("walk", 0, 10));
    DU::setComments("notes");
    DU::setClipSnapshot("{}");
    DU::setProjectPath("/tmp/somewhere");
    DU::setProjectSectionsWriter(&DU::writeProjectSections);
    DU::pushUndoState(DU::UNDO_ANIMATION, false, false);
    DU::getRedoStates()[DU::UNDO_ANIMATION].push_back(std::make_unique<rapidjson::Document>());
}

TEST(EngineRelease, FreesEverythingAndCanRunTwice)
{
    fillEngineState();
    DU::releaseEngineState();

    EXPECT_EQ(DU::getGlobalMeshGrid(), nullptr);
    EXPECT_EQ(DU::getGlobalBoneComposition(), nullptr);
    EXPECT_EQ(DU::getGlobalBonesMotorManager(), nullptr);
    EXPECT_EQ(DU::getGlobalDeformMotorManager(), nullptr);
    EXPECT_EQ(DU::getGlobalUVMotorManager(), nullptr);
    EXPECT_EQ(DU::getGlobalOpacityMotorManager(), nullptr);
    EXPECT_EQ(DU::getGlobalForceFieldMotorManager(), nullptr);
    EXPECT_TRUE(DU::getSelectedBones().empty());
    EXPECT_TRUE(DU::getPathMotorManager()->getMotors().empty()) << "made anew on first use";
    EXPECT_TRUE(DU::getAnchorPointHolder()->getAnchors().empty());
    ASSERT_EQ(DU::getAnimClips().size(), 1u);
    EXPECT_EQ(DU::getActiveClipName(), "default");
    EXPECT_TRUE(DU::getUndoStates().empty());
    EXPECT_TRUE(DU::getRedoStates().empty());
    EXPECT_TRUE(DU::getUndoTimeRanges().empty());
    EXPECT_EQ(DU::getComments(), "");
    EXPECT_EQ(DU::getClipSnapshot(), "");
    EXPECT_EQ(DU::getProjectPath(), "");

    // A release of an empty state, as after a test that touched nothing, frees nothing twice.
    DU::releaseEngineState();
    fillEngineState();
    DU::releaseEngineState();
    EXPECT_EQ(DU::getGlobalMeshGrid(), nullptr);
}

} // namespace
