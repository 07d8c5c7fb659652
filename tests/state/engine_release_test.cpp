/*
 * Fills the process-wide engine state with managers, a rig, a grid, clips, texts and undo data,
 * releases it and reads it back through the getters. Slots set from outside must come back null,
 * while objects that a getter makes on demand must come back fresh and empty. The fill and release
 * run a second time because a release has to leave the state usable, not just empty.
 */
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
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace engine_state = tvk::engine_state;

namespace {

// Everything the engine state can hold, filled the way a project in use fills it. Under the
// leak checker, whatever the release misses is reported when the test program ends.
void fillEngineState()
{
    engine_state::setGlobalMeshGrid(new meshGrid(6, 6));

    auto* rig = new meshBoneComposition();
    auto* root = new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1), glm::mat4(1.0f));
    root->addChild(new meshBone("arm", glm::vec4(1, 0, 0, 1), glm::vec4(2, 0, 0, 1), glm::mat4(1.0f)));
    rig->setRootBone(root);
    rig->addTriPackage(new meshTriPackage());
    engine_state::setGlobalBoneComposition(rig);
    // The selection holds a second raw pointer to the root that the rig already has, so a release
    // that kept the selection would leave it pointing at a freed bone.
    engine_state::getSelectedBones().push_back(root);

    engine_state::setGlobalBonesMotorManager(new meshBonesMotorManager());
    engine_state::setGlobalDeformMotorManager(new meshDeformMotorManager());
    engine_state::setGlobalUVMotorManager(new meshUVMotorManager());
    engine_state::setGlobalOpacityMotorManager(new meshOpacityMotorManager());
    engine_state::setGlobalForceFieldMotorManager(new forceFieldMotorManager());
    // These getters are called for their side effect: the first call makes the object, which gives
    // the release something to free.
    engine_state::getWarpMotorManager();
    engine_state::getPathMotorManager()->addMotor(new meshPathMotor());
    engine_state::getGuideMotorManager();
    engine_state::getControllerMotorManager();
    engine_state::getLayerMotorManager();
    engine_state::getEventsMotorManager();
    engine_state::getSoundMotorManager();
    engine_state::getParticlesManager();

    engine_state::getAnchorPointHolder()->getAnchors().emplace_back("default", glm::vec2(1, 2));
    engine_state::addAnimClip(meshAnimClip("walk", 0, 10));
    engine_state::setComments("notes");
    engine_state::setClipSnapshot("{}");
    engine_state::setProjectPath("/tmp/somewhere");
    // Has to come before the push below, because snapshots are written through this function.
    engine_state::setProjectSectionsWriter(&engine_state::writeProjectSections);
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, false, false);
    // A push adds only to the undo side, so the redo side gets its entry by hand.
    engine_state::getRedoStates()[engine_state::UNDO_ANIMATION].push_back(std::make_unique<rapidjson::Document>());
}

TEST(EngineRelease, FreesEverythingAndCanRunTwice)
{
    fillEngineState();
    engine_state::releaseEngineState();

    EXPECT_EQ(engine_state::getGlobalMeshGrid(), nullptr);
    EXPECT_EQ(engine_state::getGlobalBoneComposition(), nullptr);
    EXPECT_EQ(engine_state::getGlobalBonesMotorManager(), nullptr);
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager(), nullptr);
    EXPECT_EQ(engine_state::getGlobalUVMotorManager(), nullptr);
    EXPECT_EQ(engine_state::getGlobalOpacityMotorManager(), nullptr);
    EXPECT_EQ(engine_state::getGlobalForceFieldMotorManager(), nullptr);
    EXPECT_TRUE(engine_state::getSelectedBones().empty());
    // This getter never shows null, since it makes a missing manager. An empty motor list is the
    // sign that the manager holding the added path motor is gone.
    EXPECT_TRUE(engine_state::getPathMotorManager()->getMotors().empty()) << "made anew on first use";
    EXPECT_TRUE(engine_state::getAnchorPointHolder()->getAnchors().empty());
    // The clip list does not go down to zero: "walk" is dropped and one clip named "default" takes
    // its place. The size is asserted first because the active clip is looked up in this list.
    ASSERT_EQ(engine_state::getAnimClips().size(), 1u);
    EXPECT_EQ(engine_state::getActiveClipName(), "default");
    EXPECT_TRUE(engine_state::getUndoStates().empty());
    EXPECT_TRUE(engine_state::getRedoStates().empty());
    EXPECT_TRUE(engine_state::getUndoTimeRanges().empty());
    EXPECT_EQ(engine_state::getComments(), "");
    EXPECT_EQ(engine_state::getClipSnapshot(), "");
    EXPECT_EQ(engine_state::getProjectPath(), "");

    // A release of an empty state, as after a test that touched nothing, frees nothing twice.
    engine_state::releaseEngineState();
    // Filling again after two releases in a row shows that no getter or setter still works on a
    // freed object.
    fillEngineState();
    engine_state::releaseEngineState();
    EXPECT_EQ(engine_state::getGlobalMeshGrid(), nullptr);
}

} // namespace
