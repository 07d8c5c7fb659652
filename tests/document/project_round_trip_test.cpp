/*
 * Saves a populated project to a character file, restores it into the engine's global state and
 * checks what returns, what is kept and what is refused. Setup fills the globals; most tests then
 * save, swap in other state or write a damaged file, and call restoreProject. That call takes the
 * clip name by reference and, on success, writes back the clip it really opened. The live managers
 * hold the active clip's sections, while the snapshot text carries those of other clips from one
 * save to the next. New projects and the transfer of a rig between files are checked from the same
 * starting state.
 */
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/project_files.h"
#include "document/project_fixture.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/anchor_point_holder.h"
#include "model/bone_region_group.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_anim_data_capture.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/skin_swap_collection.h"
#include "model/vert_attach_holder.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/bone_motor_fixture.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "motors/scene/sound_motor.h"
#include "motors/scene/sound_motor_manager.h"
#include "particles/particles_manager.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state.h"
#include "state/project_state.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using namespace tvk::engine_state;
using ::testing::ElementsAre;

namespace {

// A project of two clips, "walk" live and "run" in the snapshot, with a rig r -> k, an FK motor
// on k and one entry in every list section.
class ProjectRoundTrip : public tvk::test::ProjectFolder {
protected:
    void SetUp() override
    {
        // The steps build on each other: the folder before its path is set, the clips before one
        // is made active, and the rig before the motor that points at one of its bones.
        ProjectFolder::SetUp();
        setProjectPath(dir.string());
        clearClipSnapshot();
        resetCharacterImageName();
        getAnimClips() = {meshAnimClip("walk", 0, 24), meshAnimClip("run", 0, 12)};
        setActiveClipByName("walk");
        setGlobalMeshGrid(new meshGrid(4, 3));

        auto* rig = new meshBoneComposition();
        meshBone* root = bonetest::addBone(nullptr, "r", rigtest::pt(0, 0), rigtest::pt(0, 2), 1);
        bonetest::addBone(root, "k", rigtest::pt(0, 2), rigtest::pt(1, 2), 2);
        bonetest::poseAtRest(root);
        rig->setRootBone(root);
        rig->updateBoneTagIdCnter();
        setGlobalBoneComposition(rig);

        // Every manager of the clip, named after it.
        dataExSerialize::baseNode empty(1, "");
        // An object without sections gives blank managers named "walk". The bones manager has to
        // exist before the FK motor is added to it below.
        empty.loadString("{}");
        readClipSections(empty, "walk");

        auto* fk = new meshFKMotor();
        fk->setName("motor_1");
        // The chain stores a pointer to k, the first child of r. A restore builds new bones, so it
        // has to bind the motor again.
        fk->setBoneChain({root->getChildren()[0]});
        getGlobalBonesMotorManager()->addMotor(fk);

        getPoseCaptureManager()->addCapture(meshAnimPoseCapture("pose_1", "pose_1.png"));
        getAnimCaptureManager()->addCapture(meshAnimDataCapture("anim_1"));
        getAnchorPointHolder()->setAnchor("walk", {3, 4});
        getVertAttachHolder()->addNewAttachment();
        boneRegionGroup arm;
        arm.m_name = "arm";
        arm.addBoneName("k");
        addBoneRegionGroup(arm);
        // The collection may already hold an entry such as "Default"; emptying it first makes
        // "Swap0" the one name to expect.
        getSkinSwapCollection()->clearSkinSwaps();
        getSkinSwapCollection()->addSkinSwap("Swap0", nullptr);
        getSoundAssetManager()->setFolder(dir.string());
        // Four bytes are enough, since the tests look the sound up by name and never play it.
        std::ofstream(path("beep.wav")) << "RIFF";
        getSoundAssetManager()->addSound("beep", path("beep.wav"));

        // "run" is in the clip list but not live, and "jump" is in no list at all, so their
        // sections can reach a saved file through this text alone. The extra member "kept" shows
        // whether a section is carried over whole.
        setClipSnapshot(R"({"name":"root","type":"root","comments":"None","version":1,)"
                        R"("BonesMotorManager.run":{"name":"run","motors":{}},)"
                        R"("DeformMotorManager.jump":{"name":"jump","motors":{},"kept":[1,2]},)"
                        R"("LayerMotorManager.jump":{"name":"jump","motors":{}}})");
    }
    void TearDown() override
    {
        // Motors point at the rig's bones, so the managers go before the rig. The freed rig and
        // grid pointers are nulled at once, because the next test's setup works on the same
        // globals.
        resetMotorManagers();
        freeBoneComposition(getGlobalBoneComposition());
        setGlobalBoneComposition(nullptr);
        delete getGlobalMeshGrid();
        setGlobalMeshGrid(nullptr);
        getPoseCaptureManager()->getCaptures().clear();
        getAnimCaptureManager()->getCaptures().clear();
        getAnchorPointHolder()->getAnchors().clear();
        getVertAttachHolder()->getAttachments().clear();
        boneRegionGroups.clear();
        *getSkinSwapCollection() = SkinSwapCollection();
        resetAnimClips();
        clearClipSnapshot();
        getSoundAssetManager()->clearSounds();
        ProjectFolder::TearDown();
    }

    // Replaces everything the restore reads with another, smaller project.
    void openOtherProject()
    {
        // The mesh grid and the vertex attachments are left alone. One attachment after a restore
        // therefore shows that the list was not read on top of the old one.
        getSoundAssetManager()->clearSounds();
        resetMotorManagers();
        freeBoneComposition(getGlobalBoneComposition());
        // A rig without bones rather than a null pointer, so bones named r and k can come from
        // nowhere but the file.
        setGlobalBoneComposition(new meshBoneComposition());
        resetAnimClips();
        getPoseCaptureManager()->getCaptures().clear();
        getAnimCaptureManager()->getCaptures().clear();
        getAnchorPointHolder()->getAnchors().clear();
        boneRegionGroups.clear();
        getSkinSwapCollection()->clearSkinSwaps();
        clearClipSnapshot();
    }
};

std::vector<std::string> clipNames()
{
    // Keeps the order of the clip list, so the ElementsAre checks cover the order too.
    std::vector<std::string> names;
    for (const meshAnimClip& clip : getAnimClips())
        names.push_back(clip.getName());
    return names;
}

} // namespace

TEST_F(ProjectRoundTrip, EverySectionComesBackAndASecondSaveWritesTheSameDocument)
{
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    const std::string saved = tvk::test::fileBytes(path("character.csf"));
    // Without this step the checks below could pass on state left over from setup.
    openOtherProject();

    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    EXPECT_EQ(clip, "walk");
    EXPECT_THAT(clipNames(), ElementsAre("walk", "run"));
    EXPECT_EQ(getActiveClipName(), "walk");
    meshBoneComposition* rig = getGlobalBoneComposition();
    ASSERT_NE(rig, nullptr);
    EXPECT_THAT(rig->getAllBoneNames(), ElementsAre("r", "k"));

    meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    EXPECT_EQ(bones->getName(), "walk");
    ASSERT_EQ(bones->getMotors().size(), 1u);
    ASSERT_EQ(bones->getMotors()[0]->getBones().size(), 1u);
    // Compares addresses, not names: the motor must hold bone k of the new rig, not the one freed
    // with the old rig.
    EXPECT_EQ(bones->getMotors()[0]->getBones()[0], rig->getAllBonesList()[1]) << "the restored rig's bone";
    EXPECT_EQ(getGlobalDeformMotorManager()->getName(), "walk");
    EXPECT_EQ(getGlobalUVMotorManager()->getName(), "walk");
    EXPECT_EQ(getWarpMotorManager()->getName(), "walk");
    EXPECT_EQ(getLayerMotorManager()->getName(), "walk");
    EXPECT_EQ(getSoundMotorManager()->getName(), "walk");

    EXPECT_THAT(getPoseCaptureManager()->getCaptureNames(), ElementsAre("pose_1"));
    EXPECT_THAT(getAnimCaptureManager()->getCaptureNames(), ElementsAre("anim_1"));
    ASSERT_NE(getAnchorPointHolder()->getAnchor("walk"), nullptr);
    EXPECT_EQ(getAnchorPointHolder()->getAnchor("walk")->point, glm::vec2(3, 4));
    EXPECT_EQ(getVertAttachHolder()->getAttachments().size(), 1u);
    EXPECT_THAT(getBoneRegionGroupNames(), ElementsAre("arm"));
    EXPECT_THAT(getSkinSwapCollection()->getSkinSwapNames(), ElementsAre("Swap0"));
    EXPECT_NE(getSoundAssetManager()->getSoundId("beep"), -1) << "read from sounds.data";
    // The whole text of the file becomes the snapshot, from which the next save takes the sections
    // of clips that are not live.
    EXPECT_EQ(getClipSnapshot(), saved);

    ASSERT_TRUE(saveCharacterData(path("again.csf"), "None", false));
    // Equality byte for byte also catches reordered sections and numbers that change slightly on
    // each save.
    EXPECT_EQ(tvk::test::fileBytes(path("again.csf")), saved);
    rapidjson::Document again = parse(path("again.csf"));
    EXPECT_EQ(again["DeformMotorManager.jump"]["kept"].Size(), 2u) << "a third clip's section survives";
    EXPECT_TRUE(again.HasMember("LayerMotorManager.jump"));
    EXPECT_TRUE(again.HasMember("BonesMotorManager.run"));
}

TEST_F(ProjectRoundTrip, ADefaultRequestOpensTheFirstClipAndAnotherClipReadsItsOwnSections)
{
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));
    openOtherProject();

    // No clip is called "default", so the first clip in the list is opened and its name is written
    // back.
    std::string clip = "default";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    EXPECT_EQ(clip, "walk");
    EXPECT_EQ(getActiveClipName(), "walk");
    EXPECT_EQ(getGlobalBonesMotorManager()->getName(), "walk");
    EXPECT_EQ(getGlobalBonesMotorManager()->getMotors().size(), 1u);

    // The same file is read again without clearing anything, so the FK motor of "walk" has to
    // disappear because the section of "run" holds none.
    clip = "run";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    EXPECT_EQ(clip, "run");
    EXPECT_EQ(getGlobalBonesMotorManager()->getName(), "run");
    EXPECT_TRUE(getGlobalBonesMotorManager()->getMotors().empty());
    EXPECT_EQ(getParticlesManager()->getManagerName(), "run");
}

TEST_F(ProjectRoundTrip, ListSectionsMissingFromTheFileEmptyCapturesAndKeepHolders)
{
    // The file lists one clip and nothing else, and the globals still hold what setup put there.
    // That shows the two behaviours side by side: captures are emptied, while anchors,
    // attachments, region groups and the rig stay.
    std::ofstream(path("character.csf"))
        << R"({"AnimClips":{"anim_clips":[{"name":"solo","start_time":0,"end_time":5}]}})";
    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    // "walk" was asked for but is not in this file, so the first listed clip is opened.
    EXPECT_EQ(clip, "solo");
    EXPECT_TRUE(getPoseCaptureManager()->getCaptures().empty());
    EXPECT_TRUE(getAnimCaptureManager()->getCaptures().empty());
    EXPECT_NE(getAnchorPointHolder()->getAnchor("walk"), nullptr);
    EXPECT_EQ(getVertAttachHolder()->getAttachments().size(), 1u);
    EXPECT_THAT(getBoneRegionGroupNames(), ElementsAre("arm")) << "no project_meta.json";
    EXPECT_THAT(getGlobalBoneComposition()->getAllBoneNames(), ElementsAre("r", "k")) << "no rig in the file";
    // The file beep.wav is still in the folder, so the sound list follows sounds.data and not what
    // lies on disk.
    EXPECT_EQ(getSoundAssetManager()->getSoundId("beep"), -1) << "no sounds.data: the project has no sounds";
}

TEST_F(ProjectRoundTrip, DamagedSectionsOfTheChosenClipAreRefusedBeforeAnythingChanges)
{
    // Each text gives one section the wrong JSON type, for instance an array where the clip list
    // should be an object. The last member is the clip that is asked for.
    const struct {
        const char* name;
        const char* text;
        const char* clip;
    } cases[] = {
        {"clip list", R"({"AnimClips": []})", "walk"},
        {"rig", R"({"MeshBoneComposition": 1})", "walk"},
        {"skin swaps", R"({"skinSwapList": "x"})", "walk"},
        {"captures", R"({"PoseCaptureManager": [1]})", "walk"},
        {"sound section", R"({"soundMotorManager.walk": 1})", "walk"},
        // "default" falls back to "walk", whose section is damaged.
        {"fallback clip",
         R"({"AnimClips":{"anim_clips":[{"name":"walk"},{"name":"run"}]},)"
         R"("UVMotorManager.walk": 2})",
         "default"},
    };
    // The addresses are kept so that a rig or manager replaced by an equal one would still be
    // noticed.
    meshBoneComposition* rig = getGlobalBoneComposition();
    meshBonesMotorManager* bones = getGlobalBonesMotorManager();
    for (const auto& c : cases) {
        std::ofstream(path("character.csf"), std::ios::trunc) << c.text;
        std::string clip = c.clip;
        tvk::test::captureReports();
        EXPECT_FALSE(restoreProject(path("character.csf"), clip)) << c.name;
        EXPECT_NE(tvk::test::takeReports().find("nothing was read"), std::string::npos) << c.name;
        // A refused file must not write the name back either: in the fallback case it stays
        // "default" and does not become "walk".
        EXPECT_EQ(clip, c.clip) << c.name;
        EXPECT_EQ(getGlobalBoneComposition(), rig) << c.name;
        EXPECT_EQ(getGlobalBonesMotorManager(), bones) << c.name;
        EXPECT_THAT(clipNames(), ElementsAre("walk", "run")) << c.name;
        EXPECT_THAT(getPoseCaptureManager()->getCaptureNames(), ElementsAre("pose_1")) << c.name;
    }
}

// Elements of the wrong type, counts beyond their data and frames beyond any timeline, in the
// open clip's sections or another clip's, refuse the whole file before anything changes.
TEST_F(ProjectRoundTrip, DamagedContentAnywhereIsRefusedBeforeAnythingChanges)
{
    // An unfinished document for "run", which is not the open clip, with four braces still open.
    // Each case that uses it adds the damaged member and closes them: the shape count ends in
    // exactly four, while the curve case needs a fifth for interpolators.
    const std::string controller = R"({"ControllerMotorManager.run":{"motors":{"c":{"name":"c",)"
                                   R"("type":"meshControllerMotor","shape_type":0,)";
    // The message is the part of the report that names the damage. In the resolution case, 100000
    // by 100000 asks for ten billion points, more than a 32-bit int can hold, while grid_pts has
    // four numbers, which make two points. The key time 1e9 and the clip end 2000000000 lie far
    // beyond the frame limit.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"grid entity", R"({"MeshGrid":{"res_x":2,"res_y":2,"grid_pts":[0,0,1,0,0,1,1,1],"grid_tris":[],)"
                        R"("grid_entities":[5]}})",
         "an element of grid_entities is not an object"},
        {"grid resolution", R"({"MeshGrid":{"res_x":100000,"res_y":100000,"grid_pts":[0,0,1,0]}})",
         "needs more points than the 2 stored"},
        {"region", R"({"MeshBoneComposition":{"tri_packages":[{"name":"a"},7]}})",
         "Skipping a region that is not an object"},
        {"bone", R"({"MeshBoneComposition":{"all_bones":{"1":5}}})", "bone 1 is not an object"},
        {"clip", R"({"AnimClips":{"anim_clips":[{"name":"walk"},4]}})", "an element of anim_clips is not an object"},
        {"clip range", R"({"AnimClips":{"anim_clips":[{"name":"walk","start_time":0,"end_time":2000000000}]}})",
         "has a frame out of range: 2000000000"},
        {"curve of another clip", controller + R"("interpolators":{"x":3}}}}})", "curve x is not an object"},
        {"key time", controller + R"("interpolators":{"x":{"times":[0,1,2,1e9],"values":[0,0,0,0],)"
                                  R"("type":"bezierPathSplineInterpolator"}}}}}})",
         "a key time is beyond 1000000 frames"},
        {"shape count", controller + R"("shape_pts_num":2000000000}}}})", "stores 2000000000 shape points"},
    };
    meshGrid* grid = getGlobalMeshGrid();
    meshBoneComposition* rig = getGlobalBoneComposition();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path("character.csf"), std::ios::trunc) << c.text;
        std::string clip = "walk";
        tvk::test::captureReports();
        EXPECT_FALSE(restoreProject(path("character.csf"), clip));
        const std::string out = tvk::test::takeReports();
        EXPECT_THAT(out, testing::HasSubstr(c.message));
        EXPECT_THAT(out, testing::HasSubstr("is damaged"));
        EXPECT_THAT(out, testing::HasSubstr("nothing was read"));
        EXPECT_EQ(getGlobalMeshGrid(), grid);
        EXPECT_EQ(getGlobalBoneComposition(), rig);
        EXPECT_THAT(clipNames(), ElementsAre("walk", "run"));
        // Some of the damaged files list a clip "walk" of their own, so the names alone would not
        // reveal a replaced clip; the end frame from setup does.
        EXPECT_EQ(findAnimClip("walk")->end_time, 24);
    }

    // Reading one section from such a file refuses it alike.
    std::ofstream(path("clips.csf"), std::ios::trunc) << cases[4].text;
    tvk::test::captureReports();
    // The file holds cases[4], the "clip" entry, so the order of the table matters here. Its first
    // clip is valid, and still nothing of the list is taken.
    EXPECT_FALSE(readAnimClipsFromFile(path("clips.csf")));
    EXPECT_THAT(tvk::test::takeReports(), testing::HasSubstr("is damaged"));
    EXPECT_THAT(clipNames(), ElementsAre("walk", "run"));
}

// A number beyond any a value can hold (it would read as infinity, so the character would draw
// nothing and no save could write it) in each kind of field refuses the document, naming the
// field; the open project stays. The same document with its numbers in range opens, and saves.
TEST_F(ProjectRoundTrip, ANumberTooLargeForAnyValueRefusesTheDocumentNamingItsField)
{
    // Setup builds no region, so this one puts points, UVs and weights into the saved document for
    // the test to damage. Four points form two triangles, and the weights of r and k add up to 1
    // at each point, as in 0.25 + 0.75 at the last.
    auto* region = new meshTriPackage("body", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 2, 1, 3}, {1, 1}, true);
    getGlobalBoneComposition()->addTriPackage(region);
    region->getBoneWeights("r") = {1, 0.5f, 1, 0.25f};
    region->getBoneWeights("k") = {0, 0.5f, 0, 0.75f};
    auto* opacity = new meshOpacityMotor();
    opacity->setName("opacity_1");
    // Gives the motor's curve a stored value, so that the document has a "values" list with a
    // number in it.
    static_cast<bezierPathSplineInterpolator*>(opacity->getInterpolator("opacity"))->addKey(10.0f, 40.0f);
    getGlobalOpacityMotorManager()->addMotor(opacity);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", true));
    const std::string saved = tvk::test::fileBytes(path("character.csf"));

    // The first number of the key's first value that is a number or starts with one.
    const auto withNumber = [&](const std::string& key, const std::string& number) {
        std::string text = saved;
        const std::string name = "\"" + key + "\":";
        // A key can occur several times with different kinds of value. A "k" that opens an object
        // is passed over, while one that opens a list has the bracket skipped and its first number
        // replaced: [0.5,1] becomes [1e308,1]. Just one number changes per call, so the refusal
        // can be tied to that field.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            std::size_t first = at + name.size();
            if (text[first] == '[') ++first;
            if (!std::strchr("-0123456789", text[first])) continue;
            const std::size_t end = text.find_first_not_of("-+.eE0123456789", first);
            return text.replace(first, end - first, number);
        }
        // Reached when no occurrence of the key holds a number; the caller asserts on this, so a
        // renamed key fails the test instead of passing unnoticed.
        return std::string();
    };
    const struct {
        const char* what;
        const char* key;
    } fields[] = {
        {"region points", "tri_pts"},         {"UVs", "tri_uvs"},
        {"weights", "k"},
        {"translate", "translate"},           {"scale", "scale_x"},
        {"angle", "angle"},                   {"bounding box", "bounding_box.first"},
        {"bone rest matrix", "restParentMat"}, {"bone rest point", "localRestStartPt"},
        {"grid points", "grid_pts"},          {"curve values", "values"},
    };
    // The save had to come first. From here on a different project is open, and it must survive
    // each refusal.
    openOtherProject();
    meshBoneComposition* open = getGlobalBoneComposition();
    for (const auto& field : fields) {
        SCOPED_TRACE(field.what);
        // 1e308 fits in a double, which reaches about 1.8e308, but not in a float, which ends near
        // 3.4e38. The text is therefore valid JSON, and the refusal has to come from a range
        // check. The second string of each pair is how the message prints the number.
        for (const auto& [number, printed] : {std::pair{"1e308", "1e+308"}, std::pair{"-1e308", "-1e+308"}}) {
            const std::string text = withNumber(field.key, number);
            ASSERT_FALSE(text.empty()) << "the document has " << field.key;
            std::ofstream(path("character.csf"), std::ios::trunc) << text;
            std::string clip = "walk";
            projectOpenNotes notes;
            tvk::test::captureReports();
            EXPECT_FALSE(restoreProject(path("character.csf"), clip, &notes));
            // The result is dropped: this ends the capture, and the wording is checked through
            // notes.refusal instead.
            tvk::test::takeReports();
            EXPECT_THAT(notes.refusal, testing::HasSubstr(path("character.csf") + " is damaged: "));
            EXPECT_THAT(notes.refusal, testing::HasSubstr(std::string("\"") + field.key + "\" holds " + printed +
                                                          ", more than the largest number a value can have"));
            EXPECT_EQ(getGlobalBoneComposition(), open);
        }
    }

    // The unchanged text must open, which shows that the refusals above came from the one replaced
    // number.
    std::ofstream(path("character.csf"), std::ios::trunc) << saved;
    std::string clip = "walk";
    ASSERT_TRUE(restoreProject(path("character.csf"), clip));
    EXPECT_TRUE(saveCharacterData(path("character.csf"), "None", true));
}

TEST_F(ProjectRoundTrip, PipesInPlaceOfTheProjectsFilesAreNotRead)
{
    // Reading a pipe would wait for ever for something to write to it.
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));
    for (const char* name : {"sounds.data", "project_meta.json", "guide_canvas.data", "tarvick_log.txt"}) {
        // mkfifo fails if the name is already taken, so a file written by the save or by setup has
        // to go first. Removing a name that does not exist is no error.
        std::filesystem::remove(path(name));
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0) << name;
    }
    std::string clip = "walk";
    tvk::test::captureReports();
    // Pipes in place of these side files do not stop the project from opening. The character file
    // is the one that must be readable, as the last check shows.
    EXPECT_TRUE(restoreProject(path("character.csf"), clip));
    EXPECT_THAT(tvk::test::takeReports(), testing::HasSubstr("sounds.data is not a regular file"));
    EXPECT_THAT(clipNames(), ElementsAre("walk", "run"));

    ASSERT_EQ(::mkfifo(path("piped.csf").c_str(), 0600), 0);
    tvk::test::captureReports();
    EXPECT_FALSE(restoreProject(path("piped.csf"), clip));
    EXPECT_THAT(tvk::test::takeReports(), testing::HasSubstr("nothing was read"));
}

TEST_F(ProjectRoundTrip, NewProjectStartsWithAnEmptyRigAndOneDefaultClip)
{
    // Adds state that setup leaves out, a sound motor, a composite clip and an export range, so
    // the checks below can tell whether it is dropped.
    getSoundMotorManager()->addMotor(new soundMotor());
    getCompositeClipMap()["both"] = {{"walk", 0, 4, 0}};
    getExportFrameRangeMap()["walk"] = {2, 8};
    createNewProject(dir.string(), "");
    ASSERT_NE(getGlobalBoneComposition(), nullptr);
    EXPECT_EQ(getGlobalBoneComposition()->getRootBone(), nullptr);
    EXPECT_THAT(clipNames(), ElementsAre("default"));
    EXPECT_EQ(getGlobalBonesMotorManager(), nullptr);
    EXPECT_TRUE(getClipSnapshot().empty());
    // Nothing of the project open before comes along into the new one's first save.
    EXPECT_TRUE(getSoundAssetManager()->getSounds().empty());
    // A fresh manager starts with one motor of its own, so a count of one, not zero, is the clean
    // state here.
    EXPECT_EQ(getSoundMotorManager()->getMotors().size(), 1u) << "a fresh manager with its one motor";
    EXPECT_TRUE(getPoseCaptureManager()->getCaptures().empty());
    EXPECT_TRUE(getAnimCaptureManager()->getCaptures().empty());
    EXPECT_TRUE(getAnchorPointHolder()->getAnchors().empty());
    EXPECT_TRUE(getVertAttachHolder()->getAttachments().empty());
    EXPECT_THAT(getSkinSwapCollection()->getSkinSwapNames(), ElementsAre("Default"));
    EXPECT_TRUE(getBoneRegionGroupNames().empty());
    EXPECT_TRUE(getCompositeClipMap().empty());
    EXPECT_TRUE(getExportFrameRangeMap().empty());
}

TEST_F(ProjectRoundTrip, RigTransferPutsTheSourceBonesOverThisProjectsRegions)
{
    // Saved while the rig from setup is live, so the source file has the bones r and k, the FK
    // motor on k and the sections of "jump".
    ASSERT_TRUE(saveCharacterData(path("source.csf"), "None", false));

    // This project: another rig, with one region weighted to its bone.
    getGlobalBonesMotorManager()->deleteAllMotors();
    // The motors were deleted just before because the FK motor points at bone k, which is freed
    // here.
    freeBoneComposition(getGlobalBoneComposition());
    auto* rig = new meshBoneComposition();
    rig->setRootBone(bonetest::addBone(nullptr, "x", rigtest::pt(0, 0), rigtest::pt(0, 1), 1));
    auto* body = new meshTriPackage();
    body->setName("body");
    // The region has no points, so the weight list is empty; what matters is that an entry for x
    // exists and can be seen to go.
    body->getWeightMap()["x"] = {};
    rig->addTriPackage(body);
    setGlobalBoneComposition(rig);
    ASSERT_TRUE(saveCharacterData(path("character.csf"), "None", false));

    // Reads one file and rewrites the other. The checks below load the result from disk and do not
    // look at the live rig.
    ASSERT_TRUE(transferRigFromCharacterFile(path("source.csf"), path("character.csf")));
    dataExSerialize::baseNode target(1, "");
    ASSERT_TRUE(target.loadFile(path("character.csf")));
    meshBoneComposition written;
    written.dataRead(target.getDoc(), target.getDoc()["MeshBoneComposition"]);
    EXPECT_THAT(written.getAllBoneNames(), ElementsAre("r", "k"));
    ASSERT_EQ(written.getTriPackages().size(), 1u);
    EXPECT_EQ(written.getTriPackages()[0]->getName(), "body");
    // The region is this project's own, but its weights now refer to the source's bones: the entry
    // for x is gone and k has one.
    EXPECT_EQ(written.getTriPackages()[0]->getWeightMap().count("x"), 0u);
    EXPECT_EQ(written.getTriPackages()[0]->getWeightMap().count("k"), 1u);
    // Every clip's region sections go, also those of source clips this project does not have.
    for (const char* key : {"DeformMotorManager.walk", "DeformMotorManager.jump"})
        EXPECT_FALSE(target.getDoc().HasMember(key)) << key << " named the source's regions";
    // The layer section of "jump" is kept, so the removal is limited to sections tied to regions.
    EXPECT_TRUE(target.getDoc().HasMember("LayerMotorManager.jump"));
    // This project's motors were deleted before it was saved, so motor_1 can come from the source
    // alone.
    EXPECT_TRUE(target.getDoc()["BonesMotorManager.walk"]["motors"].HasMember("motor_1"));
    // The rig read from the file sits on the stack, and the regions and bones that dataRead
    // created for it are released here by hand.
    written.clearTriPackages(true);
    written.deleteRootBone();

    // A source without a rig writes nothing.
    const std::string before = tvk::test::fileBytes(path("character.csf"));
    // Valid JSON without a MeshBoneComposition section. The text to compare with was read after
    // the successful transfer, so the target must keep that result unchanged.
    std::ofstream(path("norig.csf")) << R"({"MeshGrid":{}})";
    tvk::test::captureReports();
    EXPECT_FALSE(transferRigFromCharacterFile(path("norig.csf"), path("character.csf")));
    EXPECT_NE(tvk::test::takeReports().find("holds no rig"), std::string::npos);
    EXPECT_EQ(tvk::test::fileBytes(path("character.csf")), before);
}
