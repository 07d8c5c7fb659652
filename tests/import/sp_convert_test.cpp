// The conversion of a skeleton tool's export (atlas, page picture, skeleton JSON) into a project:
// the project it writes opens, its clips play in the runtime player with the bones where the
// keys put them, and a damaged export stops with a message and leaves the folder as it was.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "document/live_clip_fixture.h"
#include "document/project_fixture.h"
#include "document/project_restore.h"
#include "export/game_export_run.h"
#include "foundation/file_util.h"
#include "import/sp_convert.h"
#include "model/flat_bone_pose.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "state/engine_state.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace {

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using logLines = std::vector<std::pair<int, std::string>>;

// Page pixels to world units: the page is 256 pixels square, an atlas unit is the page side.
constexpr float kUnit = 20.0f / 256.0f;

// Compares by straight-line distance, not axis by axis. With the description left empty, gmock
// words a mismatch from the matcher's name and its two values.
MATCHER_P2(Near2, expected, tolerance, "")
{
    return glm::length(glm::vec2(arg) - expected) <= tolerance;
}

// Works on copies of the three fixture files in the test's own folder, so a test may damage them
// freely. The usual path is to change the files, call convert, then open the result and look at
// the global engine state. The project path and the log are shared by these steps.
class SkeletonConvert : public tvk::test::LiveClip {
protected:
    void SetUp() override
    {
        // The base class goes first because the copies below are placed in its folder.
        LiveClip::SetUp();
        for (const char* name : {"hero.atlas", "hero.png", "hero.json"})
            fs::copy_file(tvk::test::dataPath("skeleton") / name, dir / name);
        project = path("hero.tvkProj");
    }

    // Parsed anew on every call, so changes a test makes to one document do not reach the next.
    // The ordered JSON type keeps members in the file's order, which matters for clips: "wave"
    // stays before "reach" when the document is written back.
    static json skeleton() { return json::parse(tvk::test::fileBytes(tvk::test::dataPath("skeleton/hero.json").string())); }
    // A failed ASSERT leaves only this helper and not the calling test, which goes on with the
    // file as it then is.
    void writeSkeleton(const json& doc) const { ASSERT_TRUE(writeStringToFile(path("hero.json"), doc.dump())); }

    // The log is cleared first, so afterwards it holds the messages of the last conversion alone.
    // One number sets the meshing grid both ways.
    bool convert(int grid = 40, float fps = 24.0f, float scale = 1.0f)
    {
        log.clear();
        return SPConvert::convertToProject(
            path("hero.atlas"), path("hero.json"), project, grid, grid,
            [&](int level, const std::string& message) { log.emplace_back(level, message); }, fps, scale);
    }

    // Opens the written project as the editor does.
    void open(const std::string& clip)
    {
        // Restoring fills the global engine state, which is where the tests then read bones,
        // regions, clips and motors. It has to happen before any of them is asked for.
        engine_state::setProjectPath(project);
        // The clip is passed in a variable and compared afterwards, so a project that opened with
        // some other clip would not go unnoticed.
        std::string name = clip;
        ASSERT_TRUE(engine_state::restoreProject(project + "/character.csf", name));
        ASSERT_EQ(name, clip);
    }

    std::string project;
    logLines log;
};

TEST_F(SkeletonConvert, TheExportBecomesAProjectOfBonesRegionsWeightsAndClips)
{
    // What cannot be converted is reported at level 1 and left out; the conversion itself still
    // succeeds. The log is compared as a whole, so an extra message or another order fails too.
    ASSERT_TRUE(convert());
    const logLines expected = {
        {0, "Total Regions Read in from Atlas: 4"},
        {0, "Total Mesh Regions created: 4"},
        {1, "Mesh attachment not supported, add manually in project when done. Cannot add: cape"},
        {1, "Missing slot name: ghost"},
        {1, "Missing attachment slot name: glow"},
        {1, "Bone not in the rig, its animation is left out: loose in Clip Name: wave"},
        {1, "Slot switching not supported yet. Use Sprite Swapping manually after conversion. Clip Name: wave"},
        {1, "IK conversion not supported yet because Spine's IK is non-standard, add IK Motors manually after "
            "conversion. Clip Name: reach"},
        {1, "No animation data for: reach"}};
    EXPECT_EQ(log, expected);
    // The page picture is carried over byte for byte, not decoded and written again.
    EXPECT_EQ(tvk::test::fileBytes(project + "/character.png"), tvk::test::fileBytes(path("hero.png")));

    open("wave");
    const meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    // "loose" has no parent either, but "root" is the last such bone by name: it stays out.
    EXPECT_EQ(rig->getAllBoneNames(), (std::vector<std::string>{"root", "body", "arm", "head", "tail"}));
    // The arm's ends are 60 pixels apart, 4.6875 world units at 20/256 a pixel.
    meshBone* arm = rig->getRootBone()->findBoneByName("arm");
    // The arm starts where the body ends and points up; the tail got the default length.
    EXPECT_THAT(arm->getWorldRestStartPt(), Near2(kUnit * glm::vec2(110, 20), 1e-4f));
    EXPECT_THAT(arm->getWorldRestEndPt(), Near2(kUnit * glm::vec2(110, 80), 1e-4f));
    EXPECT_THAT(rig->getRootBone()->findBoneByName("tail")->getWorldRestEndPt(), Near2(kUnit * glm::vec2(-70, 0), 1e-4f));

    // One region per placed slot, in the slots' order; two slots of one attachment get two.
    EXPECT_EQ(rig->getTriPackageNames(), (std::vector<std::string>{"body0", "arm0", "head0", "head1", "tail0"}));
    const meshTriPackage* body = rig->getTriPackageByName("body0");
    EXPECT_THAT(body->getTranslate(), Near2(kUnit * glm::vec2(50, 20), 1e-4f));
    // 96 by 64 pixels of the page at document scale 1, and the 40 by 40 grid's cells at its
    // edges, up to one a side.
    const auto [low, high] = body->getBoundingBox();
    // 40 points a side leave 39 gaps, so a cell is 256/39, about 6.56 pixels or 0.513 units. The
    // body's 96 pixels are 7.5 units, and its box may measure from 7.5 to about 8.53.
    const float cell = kUnit * 256.0f / 39.0f;
    for (int axis : {0, 1}) {
        const float size = kUnit * (axis == 0 ? 96.0f : 64.0f);
        EXPECT_GE(high[axis] - low[axis], size - 1e-3f);
        EXPECT_LE(high[axis] - low[axis], size + 2.0f * cell);
    }
    // The tail's attachment is turned back by 90 degrees for its turned atlas region, and
    // forward by its bone's 180.
    EXPECT_NEAR(std::abs(rig->getTriPackageByName("tail0")->getAngle()), 3.14159265f, 1e-4f);
    EXPECT_NEAR(rig->getTriPackageByName("arm0")->getAngle(), 0.0f, 1e-5f);

    // Each region follows the bone of its slot alone, both of the head's regions included.
    for (const auto& [region, bone] : std::vector<std::pair<std::string, std::string>>{
             {"body0", "body"}, {"arm0", "arm"}, {"head0", "head"}, {"head1", "head"}, {"tail0", "tail"}}) {
        meshTriPackage* package = rig->getTriPackageByName(region);
        // The map holds one list of weights per bone, with one weight for each point of the
        // region. The comparison is exact because a point belongs to its bone fully or not at all,
        // with no blending at the joints.
        for (const auto& [name, weights] : package->getWeightMap()) {
            ASSERT_EQ(weights.size(), package->getTriPts().size()) << region << " " << name;
            for (float w : weights) ASSERT_EQ(w, name == bone ? 1.0f : 0.0f) << region << " " << name;
        }
    }

    // One clip per animation, to its last key; an FK motor for every bone of the rig.
    ASSERT_EQ(engine_state::getAnimClips().size(), 2u);
    EXPECT_EQ(engine_state::getAnimClips()[0].getName(), "wave");
    EXPECT_EQ(engine_state::getAnimClips()[0].end_time, 24);
    // The log says that "reach" had no animation data. It still becomes a clip, one that ends on
    // frame 0.
    EXPECT_EQ(engine_state::getAnimClips()[1].getName(), "reach");
    EXPECT_EQ(engine_state::getAnimClips()[1].end_time, 0);
    // A motor is known here by its first bone. The expected order is not the one getAllBoneNames
    // gave above: the tail now comes before the arm and the head.
    std::vector<std::string> motorBones;
    for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors())
        motorBones.push_back(motor->getBones().at(0)->getName());
    // Parents' motors first, so each bone is posed against its parent as posed this frame.
    EXPECT_EQ(motorBones, (std::vector<std::string>{"root", "body", "tail", "arm", "head"}));
}

// Takes the long way round: convert, open, run the game export, load the JSON it made and pose the
// character in the player. A mistake in any of these steps would show as a bone in the wrong
// place.
TEST_F(SkeletonConvert, TheConvertedClipPlaysInTheRuntimePlayerWithTheBonesWhereTheKeysPutThem)
{
    ASSERT_TRUE(convert());
    open("wave");
    gameExport::options settings;
    settings.exportClipSelection = {"wave"};
    const std::string work = path("work");
    // The run is given settings and a work folder but no project, so it depends on the project
    // opened above.
    gameExport::updateRun run(settings, {false, true, true}, work);
    ASSERT_EQ(run.runToEnd(), gameExport::updateRun::state::done) << run.getLastError();

    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData(gameExport::makeJsonFilePath(work, "tmp_opt"), data));
    // The player and the test share the character: the player poses it, and the test reads the
    // bones from it.
    auto character = std::make_shared<TarvickModule::Tarvick>(data);
    TarvickModule::TarvickManager player(character);
    // The clip is made from the loaded data before the first frame of it is asked for.
    player.MakeAnimation(data, "wave");

    // The root moves by (64, 32) pixels up to frame 12 and holds; the arm, up at rest, turns
    // 90 degrees by frame 12 and to -45 by frame 24.
    const glm::vec2 armStart = kUnit * glm::vec2(110, 20);
    const float armLength = kUnit * 60.0f;
    // In world units the move is (5, 2.5), and the arm starts at (8.59375, 1.5625).
    const glm::vec2 moved = kUnit * glm::vec2(64, 32);
    const float s = std::sqrt(0.5f);
    // Angles count from the rest pose, not from the key before, and grow counter-clockwise. From
    // straight up, 90 degrees points left, (-1, 0), and -45 points up and right, (s, s). On frame
    // 12 the arm therefore starts at (13.59375, 4.0625) and ends 4.6875 to the left of that.
    const struct {
        int frame;
        glm::vec2 start, end;
    } poses[] = {{0, armStart, armStart + armLength * glm::vec2(0, 1)},
                 {12, armStart + moved, armStart + moved + armLength * glm::vec2(-1, 0)},
                 {24, armStart + moved, armStart + moved + armLength * glm::vec2(s, s)}};
    flatBonePose& pose = character->GetBonePose();
    const int32_t armIndex = pose.indexOf("arm");
    // A negative index means there is no such bone. It has to be ruled out before the cast to
    // size_t, which would turn it into a huge number.
    ASSERT_GE(armIndex, 0);
    for (const auto& expected : poses) {
        // Posing changes the character's own pose, so the reference taken above shows the new
        // frame after each call.
        ASSERT_TRUE(player.PoseTarvick("wave", float(expected.frame)));
        EXPECT_THAT(pose.getStarts()[size_t(armIndex)], Near2(expected.start, 1e-3f)) << "frame " << expected.frame;
        EXPECT_THAT(pose.getEnds()[size_t(armIndex)], Near2(expected.end, 1e-3f)) << "frame " << expected.frame;
    }
}

TEST_F(SkeletonConvert, AnExportWithoutAnimationsStillMakesAProject)
{
    json doc = skeleton();
    doc.erase("animations");
    writeSkeleton(doc);
    ASSERT_TRUE(convert());
    // A message at level -1 does not by itself mean failure: convert has returned true here.
    // Callers have to go by the return value.
    EXPECT_EQ(log.back(), (std::pair<int, std::string>{-1, "No Animations found!"}));
    engine_state::setProjectPath(project);
    // There is no clip to name, so the name handed in is not compared afterwards as the open
    // helper does.
    std::string clip = "default";
    ASSERT_TRUE(engine_state::restoreProject(project + "/character.csf", clip));
    EXPECT_TRUE(engine_state::getAnimClips().empty());
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getTriPackageNames().size(), 5u);
}

TEST_F(SkeletonConvert, AnAtlasRegionWithoutArtworkOfItsOwnIsReported)
{
    // A region over an empty part of the page: the tail, nearest to it, names one region for both.
    ASSERT_TRUE(writeStringToFile(path("hero.atlas"), tvk::test::fileBytes(path("hero.atlas")) +
                                                          "spare\n  rotate: false\n  xy: 200, 200\n  size: 32, 32\n"
                                                          "  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"));
    ASSERT_TRUE(convert());
    const std::pair<int, std::string> warning{1, "Number of regions meshed do not match number in atlas texture! "
                                                 "You need more meshing resolution to fix this issue."};
    // The atlas total comes first in the log and this warning right behind it, at level 1, so the
    // conversion carries on.
    EXPECT_EQ(log.at(1), warning);
    open("wave");
    // Regions are made for placed slots, and no slot shows "spare", so the list is the same as
    // without it.
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getTriPackageNames(),
              (std::vector<std::string>{"body0", "arm0", "head0", "head1", "tail0"}));
}

// What a damaged export does: the message it stops with, and a project already in the folder
// stays as it was, without a picture beside it.
TEST_F(SkeletonConvert, ADamagedExportStopsWithAMessageAndWritesNothing)
{
    // The damage gets the skeleton document, but some cases ignore it and change files on disk
    // instead. The last two damage nothing and pass a bad grid or frame rate to convert.
    const struct {
        const char* what;
        std::function<void(json&)> damage;
        std::string message;
        int grid = 40;
        float fps = 24.0f;
    } cases[] = {
        {"no atlas", [&](json&) { fs::remove(path("hero.atlas")); }, "Could not parse Atlas!"},
        {"no page picture", [&](json&) { fs::remove(path("hero.png")); }, "Could not find atlas PNG File: " + path("hero.png")},
        {"a page picture that is no picture", [&](json&) { writeStringToFile(path("hero.png"), "PNG?"); },
         "Could not read atlas PNG File: " + path("hero.png")},
        {"no skeleton", [&](json&) { fs::remove(path("hero.json")); }, "Source JSON not found: " + path("hero.json")},
        {"no bones", [](json& d) { d.erase("bones"); }, "No bones key found!"},
        {"bones not a list", [](json& d) { d["bones"] = json::object(); }, "No bones array!"},
        {"a bone without name", [](json& d) { d["bones"][1].erase("name"); }, "Bone has no name!"},
        {"a parent that is not there", [](json& d) { d["bones"][2]["parent"] = "torso"; }, "Parent Bone not found: torso"},
        {"every bone with a parent", [](json& d) {
             // Two bones of the fixture have no parent, and both must be given one: a single bone
             // left without would be taken as the root.
             d["bones"][0]["parent"] = "tail";
             d["bones"][5]["parent"] = "root";
         }, "No root bone found!"},
        {"a position that is no number", [](json& d) { d["bones"][1]["x"] = "ten"; }, "bones[1].x is not a number!"},
        {"a length beyond any drawing", [](json& d) { d["bones"][1]["length"] = 1e30; }, "bones[1].length is out of range!"},
        {"a negative length", [](json& d) { d["bones"][1]["length"] = -5; }, "bones[1].length is negative!"},
        {"no slots", [](json& d) { d.erase("slots"); }, "No slots key found!"},
        {"no skins", [](json& d) { d.erase("skins"); }, "No skins key found!"},
        {"skins as a list", [](json& d) { d["skins"] = json::array(); }, "skins is not an object!"},
        {"no default skin", [](json& d) { d["skins"].erase("default"); }, "No default skins key found!"},
        {"a region the atlas lacks", [](json& d) { d["skins"]["default"]["glow"]["glow"] = json::object(); },
         "Missing attachment: glow"},
        {"a slot that is no object", [](json& d) { d["slots"][0] = 7; }, "slots[0] is not an object!"},
        {"animations as a list", [](json& d) { d["animations"] = json::array(); }, "animations is not an object!"},
        {"a timeline that is no list", [](json& d) { d["animations"]["wave"]["bones"]["arm"]["rotate"] = 90; },
         "animations.wave.bones.arm.rotate is not an array!"},
        {"a key far past any clip", [](json& d) { d["animations"]["wave"]["bones"]["root"]["translate"][1]["time"] = 1e5; },
         "animations.wave.bones.root.translate[1].time is out of range!"},
        {"a key before the start", [](json& d) { d["animations"]["wave"]["bones"]["root"]["translate"][1]["time"] = -1; },
         "animations.wave.bones.root.translate[1].time is out of range!"},
        {"no meshing grid", [](json&) {}, "The meshing grid must be from 2 to 1000 points each way, not: 0 by 0", 0},
        {"a negative frame rate", [](json&) {}, "Frames per second must be 0 or more!", 40, -24.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have removed or spoiled a file, so all three are put back. Without
        // overwrite_existing the copy would fail on those still there.
        for (const char* name : {"hero.atlas", "hero.png", "hero.json"})
            fs::copy_file(tvk::test::dataPath("skeleton") / name, dir / name, fs::copy_options::overwrite_existing);
        json doc = skeleton();
        c.damage(doc);
        // Written only if the file still exists; otherwise this line would bring back the skeleton
        // that the "no skeleton" case has just removed.
        if (fs::exists(path("hero.json"))) writeSkeleton(doc);
        // Each case starts from a project folder that holds one known file, so anything added or
        // changed comes from this conversion.
        fs::remove_all(project);
        fs::create_directories(project);
        ASSERT_TRUE(writeStringToFile(project + "/character.csf", "the project before"));

        EXPECT_FALSE(convert(c.grid, c.fps));
        ASSERT_FALSE(log.empty());
        // Only the last message counts, since a conversion that gets past the atlas has logged its
        // totals before it stops.
        EXPECT_EQ(log.back(), (std::pair<int, std::string>{-1, c.message}));
        EXPECT_EQ(tvk::test::fileBytes(project + "/character.csf"), "the project before");
        EXPECT_FALSE(fs::exists(project + "/character.png"));
    }
    // Not JSON at all: the parser's reason with its place.
    writeStringToFile(path("hero.json"), "{ \"bones\": [");
    EXPECT_FALSE(convert());
    // The text must begin with this prefix. What follows is the parser's own wording, which is not
    // pinned down here.
    EXPECT_EQ(log.back().second.rfind("Source JSON could not be read: ", 0), 0u) << log.back().second;
}

TEST_F(SkeletonConvert, AnExportTooBigToHoldIsRefusedNamingWhatWasTooBig)
{
    // The long lists are spliced in as text where the marker stands: building them as JSON
    // values would take the test longer than the conversion.
    const std::string marker = "\"@more@\"";
    // Joins the items with commas, none before the first, so that the text fits between the
    // brackets of a JSON array.
    const auto repeated = [](int count, const std::function<std::string(int)>& item) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + item(i);
        return text;
    };
    const auto bonesUnderRoot = [&](int count) {
        return repeated(count, [](int i) { return "{\"name\": \"k" + std::to_string(i) + "\", \"parent\": \"root\"}"; });
    };
    const struct {
        const char* what;
        std::function<std::string(json&)> make;
        std::string message;
    } cases[] = {
        {"a chain of 100,000 bones",
         [&](json& d) {
             // The placeholder becomes one quoted string in the dumped text. The marker includes
             // those quotes, so replacing it leaves bare objects in the list.
             d["bones"].push_back("@more@");
             // Each bone hangs from the one before, c0 from the root. With the six bones of the
             // fixture that makes 100006.
             return repeated(100000, [](int i) {
                 return "{\"name\": \"c" + std::to_string(i) + "\", \"parent\": \"" +
                        (i == 0 ? std::string("root") : "c" + std::to_string(i - 1)) + "\"}";
             });
         },
         "The skeleton has 100006 bones; at most 10000 are converted!"},
        {"1,500 bones keyed over 2,730 s in 4 clips",
         [&](json& d) {
             // At 24 frames a second, 2730 s are 65520 frames, so a curve has 65521 samples. 512
             // curves take 33546752, just under the limit of 33554432, and the 513th goes past it.
             // Counting from k0, that one is k512, still in the first clip.
             d["bones"].push_back("@more@");
             d["animations"] = json::object();
             for (int c = 0; c < 4; ++c)
                 for (int i = 0; i < 1500; ++i)
                     d["animations"]["clip" + std::to_string(c)]["bones"]["k" + std::to_string(i)]["rotate"] =
                         json::array({{{"time", 0}, {"angle", 0}}, {{"time", 2730}, {"angle", 90}}});
             return bonesUnderRoot(1500);
         },
         "animations.clip0.bones.k512.rotate would take the curves past 33554432 frame samples in all (one a "
         "frame from a curve's first key to its last)!"},
        {"9,994 more bones in 22 clips",
         [&](json& d) {
             // 9994 and the fixture's six make exactly 10000 bones, which the bone limit still
             // lets through. The rig holds 9999 of them, as "loose" stays out, and the clips are
             // these 20 plus "wave" and "reach": 9999 x 22 = 219978 motors.
             d["bones"].push_back("@more@");
             for (int c = 0; c < 20; ++c) d["animations"]["clip" + std::to_string(c)] = json::object();
             return bonesUnderRoot(9994);
         },
         "The animations would need 219978 motors (one for every bone in every animation); at most 200000 are "
         "converted!"},
        {"200,000 slots showing one region",
         [&](json& d) {
             // The fixture's slots are replaced, not added to. With 200,000 slots, 21 points in
             // the region are enough to pass the limit: 200000 x 21 = 4200000.
             d["slots"] = json::array({"@more@"});
             return repeated(200000, [](int) { return std::string(R"({"name": "body", "bone": "body", "attachment": "body"})"); });
         },
         "The slots place regions of more than 4194304 points in all; no more are converted!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json doc = skeleton();
        // Has to run before the dump, because it also puts the marker into the document.
        const std::string more = c.make(doc);
        std::string text = doc.dump();
        text.replace(text.find(marker), marker.size(), more);
        ASSERT_TRUE(writeStringToFile(path("hero.json"), text));
        // The project folder is removed beforehand, so finding none afterwards shows that the
        // refusal came before anything was created.
        fs::remove_all(project);
        EXPECT_FALSE(convert());
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), (std::pair<int, std::string>{-1, c.message}));
        EXPECT_FALSE(fs::exists(project));
    }
}

TEST_F(SkeletonConvert, AFailedWriteKeepsTheProjectThatWasThere)
{
    fs::create_directories(project);
    ASSERT_TRUE(writeStringToFile(project + "/character.csf", "the project before"));
    {
        // The limit holds for the braces only. The conversion reads its input as usual and runs
        // into trouble when a file it writes grows past 4096 bytes; the checks below run without
        // the limit.
        tvk::test::FileSizeLimit limit(4096);
        EXPECT_FALSE(convert());
    }
    EXPECT_EQ(log.back(), (std::pair<int, std::string>{-1, "Could not write the project into: " + project}));
    EXPECT_EQ(tvk::test::fileBytes(project + "/character.csf"), "the project before");
    EXPECT_FALSE(fs::exists(project + "/character.png"));
}

// The keys of one timeline: frames from seconds, wrapped angles and the bezier of a segment.
TEST(SkeletonTimeline, KeysLandOnRoundedFramesWithTheirValuesAndShapes)
{
    // The expected keys are pairs of frame and value. Without a frame rate both keys fall on frame
    // 0 and the later one stays. After 170, the angle -170 is kept as 190, a turn of 20 degrees
    // instead of 340 the other way.
    const struct {
        const char* what;
        const char* timeline;
        float fps;
        bool wrap;
        std::vector<glm::vec2> keys;
        float scale = 1.0f;
    } cases[] = {
        {"half a second at 24 fps", R"([{"time": 0.5, "v": 10}])", 24, false, {{12, 10}}},
        {"12.48 rounds down", R"([{"time": 0.52, "v": 10}])", 24, false, {{12, 10}}},
        {"12.5 rounds up", R"([{"time": 0.5208334, "v": 10}])", 24, false, {{13, 10}}},
        {"missing members are 0", R"([{}, {"time": 1}])", 24, false, {{0, 0}, {24, 0}}},
        {"values are scaled", R"([{"v": 8}])", 24, false, {{0, 4}}, 0.5f},
        {"270 degrees is -90", R"([{"v": 270}])", 24, true, {{0, -90}}},
        {"from 170 to -170 the short way", R"([{"v": 170}, {"time": 1, "v": -170}])", 24, true, {{0, 170}, {24, 190}}},
        {"no frame rate puts every key on 0", R"([{"v": 10}, {"time": 1, "v": 20}])", 0, false, {{0, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rapidjson::Document doc;
        doc.Parse(c.timeline);
        SPConvert::timelineRead read = SPConvert::readTimeline(doc, "t", "v", c.fps, c.scale, c.wrap);
        ASSERT_TRUE(read.error.empty()) << read.error;
        ASSERT_TRUE(read.curve);
        std::vector<glm::vec2> keys;
        // The curve's points include the bezier handles between the keys, so the keys are picked
        // out by their indices.
        for (int i : read.curve->getKeyPointIndices()) keys.push_back(read.curve->getPoint(i));
        ASSERT_EQ(keys.size(), c.keys.size());
        for (size_t k = 0; k < keys.size(); ++k) EXPECT_THAT(keys[k], Near2(c.keys[k], 1e-3f)) << "key " << k;
        EXPECT_EQ(read.lastFrame, int(c.keys.back().x));
    }

    rapidjson::Document doc;
    // Three keys and two handles for each of the two segments make seven points, with the keys at
    // 0, 3 and 6. The four numbers are fractions of the segment: 0.25 and 0.75 of 24 frames are 6
    // and 18, and 0 and 1 of the rise to 90 are 0 and 90.
    doc.Parse(R"([{"v": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "v": 90}, {"time": 2, "v": 0, "curve": "stepped"}])");
    SPConvert::timelineRead read = SPConvert::readTimeline(doc, "t", "v", 24, 1, false);
    ASSERT_TRUE(read.curve);
    const std::vector<glm::vec2>& points = read.curve->getPoints();
    ASSERT_EQ(points.size(), 7u);
    EXPECT_THAT(points[1], Near2(glm::vec2(6, 0), 1e-4f));
    EXPECT_THAT(points[2], Near2(glm::vec2(18, 90), 1e-4f));
    // Eased in and out: slower than the straight line early on, back on it half way.
    const float step = read.curve->step;
    // valueAt takes frames multiplied by the curve's step. On frame 3 the straight line would be
    // at 11.25, and the eased curve has to lie below that.
    EXPECT_LT(read.curve->valueAt(3.0f * step), 90.0f * 3.0f / 24.0f);
    EXPECT_NEAR(read.curve->valueAt(12.0f * step), 45.0f, 0.5f);

    // An empty list gives no curve at all, so callers must test the pointer before using it.
    doc.Parse("[]");
    EXPECT_FALSE(SPConvert::readTimeline(doc, "t", "v", 24, 1, false).curve);
}

TEST(SkeletonTimeline, ALongTimelineIsBuiltOnceInFrameOrder)
{
    // 65,536 keys, one a frame, given from the last to the first.
    std::string text = "[";
    // The frame rate below is 1, so seconds are frames. The value is the frame modulo 7, which
    // tells neighbouring keys apart if the reader puts them in the wrong order.
    for (int frame = 65535; frame >= 0; --frame)
        text += "{\"time\": " + std::to_string(frame) + ", \"v\": " + std::to_string(frame % 7) + "}" + (frame ? "," : "]");
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    SPConvert::timelineRead read = SPConvert::readTimeline(doc, "t", "v", 1, 1, false);
    ASSERT_TRUE(read.curve) << read.error;
    EXPECT_EQ(read.curve->getKeyCount(), 65536);
    EXPECT_EQ(read.lastFrame, 65535);
    // Key k sits at point 3k, after k keys and their 2k handles. 700 is a multiple of 7, so its
    // value is 0, and frame 701 gives 1.
    EXPECT_THAT(read.curve->getPoint(3 * 700), Near2(glm::vec2(700, 0), 1e-3f));
    EXPECT_NEAR(read.curve->valueAt(701.0f * read.curve->step), 1.0f, 1e-3f);

    // Of keys on one frame the later replaces the earlier.
    doc.Parse(R"([{"time": 2, "v": 5}, {"time": 0, "v": 1}, {"time": 2, "v": 9}])");
    read = SPConvert::readTimeline(doc, "t", "v", 1, 1, false);
    ASSERT_TRUE(read.curve);
    ASSERT_EQ(read.curve->getKeyCount(), 2);
    EXPECT_THAT(read.curve->getPoint(3), Near2(glm::vec2(2, 9), 1e-4f));
}

TEST(SkeletonTimeline, ADamagedTimelineIsRefusedNamingThePlace)
{
    // The name handed in, "t", starts the message, followed by the index counted from 0 and the
    // member. 1e300 is a valid JSON number but far beyond what a float holds, so it is refused by
    // range and not by type.
    const struct {
        const char* timeline;
        const char* error;
    } cases[] = {
        {R"({"time": 0})", "t is not an array!"},
        {R"([{"time": 0}, 5])", "t[1] is not an object!"},
        {R"([{"time": "soon"}])", "t[0].time is not a number!"},
        {R"([{"v": 1e300}])", "t[0].v is out of range!"},
        {R"([{"curve": [0, "a", 1, 1]}])", "t[0].curve is damaged!"},
    };
    for (const auto& c : cases) {
        rapidjson::Document doc;
        doc.Parse(c.timeline);
        SPConvert::timelineRead read = SPConvert::readTimeline(doc, "t", "v", 24, 1, false);
        EXPECT_EQ(read.error, c.error) << c.timeline;
        // A refused timeline gives no curve at all, not even one made of the keys before the
        // damaged one.
        EXPECT_FALSE(read.curve) << c.timeline;
    }
}

} // namespace
