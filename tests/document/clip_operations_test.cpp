/*
 * Exercises create, switch, duplicate, delete and rename of whole animation clips against the
 * global engine state, which the fixture fills with the clips "walk" (active) and "run". A clip's
 * motors sit either in the live managers, which carry one clip name at a time, or in the clip
 * snapshot, a JSON text with sections keyed by kind and clip name, such as
 * DeformMotorManager.walk. The operations move motors between the two, so the tests check both
 * sides as well as the clip list. Creating and deleting leave the last step to the caller, who
 * must then activate or switch to the clip it wants.
 */
#include "document/clip_operations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/clip_sections.h"
#include "document/live_clip_fixture.h"
#include "document/project_sections.h"
#include "foundation/file_util.h"
#include "model/mesh_bone_composition.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/sound_motor_manager.h"
#include "particles/particles_manager.h"
#include "state/engine_state.h"
#include "state/project_state.h"
#include "support/file_bytes.h"

namespace {

namespace engine_state = tvk::engine_state;

class ClipOperations : public tvk::test::LiveClip {
protected:
    // Keeps the order of the clip list, so comparisons against it also pin where a new or renamed
    // clip stands.
    static std::vector<std::string> clipNames()
    {
        std::vector<std::string> names;
        for (const meshAnimClip& clip : engine_state::getAnimClips())
            names.push_back(clip.name);
        return names;
    }

    // The name every live manager carries, or "mixed" when they differ. Managers of the kinds
    // the fixture leaves out may be missing.
    static std::string liveManagersName()
    {
        // These six are dereferenced without a null check, so they must exist whenever this is
        // called. The particles manager is read through getManagerName() instead of getName().
        std::vector<std::string> names{
            engine_state::getWarpMotorManager()->getName(),       engine_state::getSoundMotorManager()->getName(),
            engine_state::getLayerMotorManager()->getName(),      engine_state::getEventsMotorManager()->getName(),
            engine_state::getControllerMotorManager()->getName(), engine_state::getParticlesManager()->getManagerName()};
        // Generic because the optional managers have different types; a null one is skipped and
        // does not count as a difference.
        auto add = [&](const auto* manager) {
            if (manager) names.push_back(manager->getName());
        };
        add(engine_state::getGlobalBonesMotorManager());
        add(engine_state::getGlobalDeformMotorManager());
        add(engine_state::getGlobalUVMotorManager());
        add(engine_state::getGlobalOpacityMotorManager());
        add(engine_state::getGlobalForceFieldMotorManager());
        // The list holds at least the six names above, so front() is valid here.
        for (const std::string& name : names)
            if (name != names.front()) return "mixed";
        return names.front();
    }

    // A section counts as present even when it is an empty object, since its text is then "{}". An
    // empty snapshot gives false, because sectionOf() returns "" for text that is not a JSON
    // object.
    static bool snapshotHasAnySectionOf(const std::string& clip)
    {
        for (const std::string& key : engine_state::clipSectionKeys(clip))
            if (!sectionOf(engine_state::getClipSnapshot(), key).empty()) return true;
        return false;
    }
};

TEST_F(ClipOperations, CreateStoresTheLiveClipAndStartsEmptyManagersOfTheNewName)
{
    addDeformMotor("w1");
    // Differs from walk's 0 to 100 and run's 10 to 50, so the times 5 and 75 checked below can
    // only come from the global range.
    engine_state::setGlobalTimeRange(5, 75);
    ASSERT_TRUE(engine_state::createAnimClip("jump"));

    EXPECT_EQ(clipNames(), (std::vector<std::string>{"walk", "run", "jump"}));
    EXPECT_EQ(engine_state::findAnimClip("jump")->start_time, 5);
    EXPECT_EQ(engine_state::findAnimClip("jump")->end_time, 75);
    EXPECT_EQ(engine_state::getActiveClipName(), "walk") << "the caller makes the new clip active";
    EXPECT_EQ(liveManagersName(), "jump");
    // liveManagersName() passes over null managers, so their existence has to be checked
    // separately.
    EXPECT_NE(engine_state::getGlobalUVMotorManager(), nullptr);
    EXPECT_NE(engine_state::getGlobalOpacityMotorManager(), nullptr);
    EXPECT_NE(engine_state::getGlobalForceFieldMotorManager(), nullptr);
    EXPECT_NE(engine_state::getGlobalBonesMotorManager(), nullptr);
    EXPECT_TRUE(engine_state::getGlobalDeformMotorManager()->getMotors().empty());
    EXPECT_EQ(engine_state::getSoundMotorManager()->getMotors().size(), 1u)
        << "a new sound manager has its default motor";
    // The motor has left the live manager, so the snapshot is where walk's copy must now be. The
    // quotes make the search match the whole JSON string.
    EXPECT_NE(sectionOf(engine_state::getClipSnapshot(), "DeformMotorManager.walk").find("\"w1\""), std::string::npos);

    // A name in use changes nothing.
    const meshDeformMotorManager* deform = engine_state::getGlobalDeformMotorManager();
    // A copy of the text and the address of the manager: an equal address afterwards shows that
    // the refusal came before the managers were replaced.
    const std::string snapshot = engine_state::getClipSnapshot();
    for (const char* name : {"jump", "walk"}) {
        EXPECT_FALSE(engine_state::createAnimClip(name));
        EXPECT_FALSE(engine_state::duplicateAnimClip(name));
    }
    EXPECT_EQ(clipNames(), (std::vector<std::string>{"walk", "run", "jump"}));
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager(), deform);
    EXPECT_EQ(engine_state::getClipSnapshot(), snapshot);
}

TEST_F(ClipOperations, SwitchingAwayWithSaveAndBackWithoutRestoresTheClipExactly)
{
    addDeformMotor("w1");
    addDeformMotor("w2");
    // Creating the clip stores walk with w1 and w2 in the snapshot, so the motor added next
    // belongs to fly alone.
    ASSERT_TRUE(engine_state::createAnimClip("fly"));
    addDeformMotor("f1");
    // The active name is still walk at this point, yet f1 must come back under fly further down,
    // so the save has to file the live motors under fly.
    ASSERT_TRUE(engine_state::switchAnimClip("walk", true));
    EXPECT_EQ(deformMotorNames(), (std::vector<std::string>{"w1", "w2"}));
    // Taken from the live project as a save would write it, so the later comparison covers loading
    // the section and writing it again.
    const std::string walk = sectionOf(liveProjectText(), "DeformMotorManager.walk");

    ASSERT_TRUE(engine_state::switchAnimClip("fly", true));
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->getName(), "fly");
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"f1"});
    addDeformMotor("unsaved");

    // The live motors are dropped, and walk comes from what the previous saving switch stored. Its
    // section must read the same character for character.
    ASSERT_TRUE(engine_state::switchAnimClip("walk", false));
    EXPECT_EQ(sectionOf(liveProjectText(), "DeformMotorManager.walk"), walk);
    ASSERT_TRUE(engine_state::switchAnimClip("fly", false));
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"f1"}) << "switching without save drops the edit";

    // A clip with no section comes out empty; a damaged section is refused and nothing changes.
    ASSERT_TRUE(engine_state::switchAnimClip("run", false));
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->getName(), "run");
    EXPECT_TRUE(deformMotorNames().empty());
    // The document parses, but the section's value is an array where a clip's section is an
    // object.
    engine_state::setClipSnapshot(R"({"DeformMotorManager.walk": [1]})");
    const meshDeformMotorManager* live = engine_state::getGlobalDeformMotorManager();
    EXPECT_FALSE(engine_state::switchAnimClip("walk", false));
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager(), live);
}

TEST_F(ClipOperations, DuplicateHandsTheLiveMotorsToTheCopyAndSavesBoth)
{
    addDeformMotor("w1");
    // Unlike a created clip, the copy keeps the motors: the live managers take the new name, and
    // walk remains in the snapshot.
    ASSERT_TRUE(engine_state::duplicateAnimClip("walk copy"));

    EXPECT_EQ(clipNames(), (std::vector<std::string>{"walk", "run", "walk copy"}));
    EXPECT_EQ(liveManagersName(), "walk copy");
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"w1"});

    ASSERT_TRUE(engine_state::saveCharacterData(path("character.csf"), "", false));
    const std::string saved = tvk::test::fileBytes(path("character.csf"));
    // sectionOf() looks up the exact key, so walk's section cannot be mistaken for that of "walk
    // copy", whose key starts the same way.
    const std::string walk = sectionOf(saved, "DeformMotorManager.walk");
    const std::string copy = sectionOf(saved, "DeformMotorManager.walk copy");
    EXPECT_NE(walk.find("\"w1\""), std::string::npos);
    EXPECT_NE(copy.find("\"w1\""), std::string::npos);
}

TEST_F(ClipOperations, DeleteRemovesTheClipAndEveryOneOfItsSections)
{
    // An unknown name or the last clip is refused before anything changes.
    addDeformMotor("w1");
    const meshDeformMotorManager* live = engine_state::getGlobalDeformMotorManager();
    EXPECT_FALSE(engine_state::deleteAnimClip("ghost"));
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager(), live);
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->getName(), "walk");
    // Still empty, so the refusal came before the live clip was stored.
    EXPECT_TRUE(engine_state::getClipSnapshot().empty());

    // run has sections of every kind in the snapshot; deleting it from walk switches to it first.
    std::string snapshot = R"({"AnimClips":{"old":1},"LayerMotorManager.runner":{})";
    for (const std::string& key : engine_state::clipSectionKeys("run"))
        snapshot += ",\"" + key + "\":{\"motors\":{}}";
    engine_state::setClipSnapshot(snapshot + "}");
    ASSERT_TRUE(engine_state::deleteAnimClip("run"));

    EXPECT_EQ(clipNames(), std::vector<std::string>{"walk"});
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->getName(), "run") << "the caller switches away";
    EXPECT_FALSE(snapshotHasAnySectionOf("run"));
    EXPECT_FALSE(sectionOf(engine_state::getClipSnapshot(), "LayerMotorManager.runner").empty());
    // The snapshot text set above had no section for walk, so w1 can only be here because the live
    // clip was stored before the switch to run.
    EXPECT_NE(sectionOf(engine_state::getClipSnapshot(), "DeformMotorManager.walk").find("\"w1\""), std::string::npos);
    const std::string clips = sectionOf(engine_state::getClipSnapshot(), "AnimClips");
    EXPECT_NE(clips.find("\"walk\""), std::string::npos);
    EXPECT_EQ(clips.find("\"run\""), std::string::npos);

    // Without saving, because the live managers are still those of the deleted run.
    ASSERT_TRUE(engine_state::switchAnimClip("walk", false));
    EXPECT_EQ(deformMotorNames(), std::vector<std::string>{"w1"});
    ASSERT_TRUE(engine_state::saveCharacterData(path("character.csf"), "", false));
    // The dot and the closing quote match the end of a section key such as DeformMotorManager.run,
    // but not one that ends in "runner".
    EXPECT_EQ(tvk::test::fileBytes(path("character.csf")).find(".run\""), std::string::npos);

    EXPECT_FALSE(engine_state::deleteAnimClip("walk")) << "the only clip";
    EXPECT_EQ(clipNames(), std::vector<std::string>{"walk"});
}

// Deleting the active clip and switching away without saving, as the clip window does, must
// keep the rig edited since the clip snapshot was last written (here: since the project was
// opened).
TEST_F(ClipOperations, DeletingTheActiveClipKeepsTheLiveRigForTheSwitchWithoutSaving)
{
    auto* rig = new meshBoneComposition();
    meshBone* root = bonetest::addBone(nullptr, "r", rigtest::pt(0, 0), rigtest::pt(0, 2), 1);
    rig->setRootBone(root);
    engine_state::setGlobalBoneComposition(rig);
    // The snapshot now holds a rig with the single bone "r". "k" is added afterwards, so only the
    // live rig has it.
    engine_state::setClipSnapshot(liveProjectText());
    bonetest::addBone(root, "k", rigtest::pt(0, 2), rigtest::pt(1, 2), 2);

    // The delete has to bring the current rig into the snapshot, or the switch that follows would
    // load the rig without "k".
    ASSERT_TRUE(engine_state::deleteAnimClip("walk"));
    ASSERT_TRUE(engine_state::switchAnimClip("run", false));
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getAllBoneNames(), (std::vector<std::string>{"r", "k"}));
    EXPECT_FALSE(snapshotHasAnySectionOf("walk"));

    // Asks the engine for the rig rather than using the local pointer, since the switch may have
    // put another in its place. Clearing the global afterwards keeps later code from following a
    // freed pointer.
    engine_state::freeBoneComposition(engine_state::getGlobalBoneComposition());
    engine_state::setGlobalBoneComposition(nullptr);
}

TEST_F(ClipOperations, RenameMovesTheActiveClipToTheTrimmedNewName)
{
    auto* bones = new meshBonesMotorManager();
    bones->setName("walk");
    engine_state::setGlobalBonesMotorManager(bones);
    // Anchors are keyed by clip name, so a rename has to move walk's entry and leave run's alone.
    engine_state::getAnchorPointHolder()->setAnchor("walk", {1.0f, 2.0f});
    engine_state::getAnchorPointHolder()->setAnchor("run", {3.0f, 4.0f});
    engine_state::setClipSnapshot(
        R"({"DeformMotorManager.walk":{"motors":{}},"DeformMotorManager.run":{"motors":{}}})");

    // In order: the same name once trimmed, a name that trims to nothing, an empty source, a
    // source that is not the active clip, and a target already in use.
    const struct {
        const char* from;
        const char* to;
    } refused[] = {{"walk", " walk\t"}, {"walk", "  "}, {"", "stroll"}, {"run", "stroll"}, {"walk", "run"}};
    for (const auto& r : refused) {
        EXPECT_FALSE(engine_state::renameAnimClip(r.from, r.to)) << r.from << " -> " << r.to;
        EXPECT_EQ(clipNames(), (std::vector<std::string>{"walk", "run"}));
        EXPECT_EQ(bones->getName(), "walk");
    }

    // Both arguments are trimmed: " walk" finds walk, and "stroll \n" is stored as "stroll".
    ASSERT_TRUE(engine_state::renameAnimClip(" walk", "stroll \n"));
    EXPECT_EQ(clipNames(), (std::vector<std::string>{"stroll", "run"}));
    EXPECT_EQ(engine_state::getActiveClipName(), "stroll");
    EXPECT_EQ(liveManagersName(), "stroll");
    EXPECT_EQ(engine_state::getAnchorPointHolder()->getAnchor("walk"), nullptr);
    ASSERT_NE(engine_state::getAnchorPointHolder()->getAnchor("stroll"), nullptr);
    EXPECT_EQ(engine_state::getAnchorPointHolder()->getAnchor("stroll")->point, glm::vec2(1.0f, 2.0f));
    ASSERT_NE(engine_state::getAnchorPointHolder()->getAnchor("run"), nullptr);
    EXPECT_FALSE(snapshotHasAnySectionOf("walk"));
    EXPECT_FALSE(sectionOf(engine_state::getClipSnapshot(), "DeformMotorManager.run").empty());
}

} // namespace
