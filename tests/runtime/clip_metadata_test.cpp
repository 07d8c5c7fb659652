/*
 * Runs the metadata writers on real files in a temporary folder and checks what they leave on
 * disk, as parsed JSON and, for draw orders, through the player's own reader. Each test builds a
 * runtime character file and a project path, then passes the runtime, metadata and project paths
 * in that order to writeClipMetadata or writePhysicsData. The metadata file is both input and
 * output: keys the writer does not own must survive, its own keys are replaced whole, and a failed
 * call must leave the bytes alone.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/motor_factories.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "player_fixture.h"
#include "runtime/clip_metadata.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_meta_data.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using namespace playertest;
using TarvickModule::TarvickMetaData;
using TarvickModule::writeClipMetadata;

namespace {

// A runtime character of regions "body" (id 7, indices 0..2) and "hand" (id 8, 3..5) with the
// clips "idle" and "walk.left", and a project whose "walk.left" has two draw-order switches
// and an event.
struct exportFolder {
    // Declared first because members are initialised in declaration order and the paths below are
    // built from folder.dir.
    tempFolder folder;
    std::string runtimePath;
    std::string projectPath = (folder.dir / "tmp_character_001.csf").string();
    // Only a path: the constructor does not create this file, so each test decides what is there
    // before the writer runs.
    std::string metaPath = (folder.dir / "out_character_data_meta.mdata").string();

    exportFolder()
    {
        json doc = character();
        doc["animation"]["idle"] = clip({{0, bonesFrame({0, 0}, 0.0f)}});
        // The clip reaches frame 30 so that the event at 12 and the switch at 20 fall inside it.
        // The dot in its name puts a second dot into the section names below, where the clip name
        // is everything after the first one.
        doc["animation"]["walk.left"] = clip({{0, bonesFrame({0, 0}, 0.0f)}, {30, bonesFrame({0, 0}, 0.0f)}});
        runtimePath = folder.write("out_character_data.json", doc.dump());

        meshLayerMotorManager layers;
        layers.setName("walk.left");
        // Pairs of switch frame and region ids in drawing order: 7, 8 draws "body" then "hand",
        // and frame 20 swaps them.
        for (const auto& [frame, order] : {std::pair{0, std::vector<int>{7, 8}}, std::pair{20, std::vector<int>{8, 7}}}) {
            auto motor = std::make_shared<meshLayerMotor>();
            motor->setName("layer_" + std::to_string(frame));
            motor->setSwitchTime(frame);
            motor->setOrder(order);
            layers.getMotors().push_back(motor);
        }
        meshEventsMotorManager events;
        events.setName("walk.left");
        events.addEvent(12, "footstep");
        // Sections are keyed by manager kind and clip name. "idle" gets none, which is why its
        // lists are expected to be empty.
        dataExSerialize::baseNode project(1, "");
        project.addDataNode("LayerMotorManager.walk.left", &layers);
        project.addDataNode("EventsMotorManager.walk.left", &events);
        project.prepareWrite(false, nullptr);
        project.writeNodes();
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(project.saveFile(projectPath));
    }

    rapidjson::Document readMeta() const
    {
        rapidjson::Document doc;
        doc.Parse(tvk::test::fileBytes(metaPath).c_str());
        // Text that does not parse leaves the document null, so this check catches parse errors
        // too.
        EXPECT_TRUE(doc.IsObject());
        return doc;
    }
};

} // namespace

TEST(ClipMetadata, WritesRegionsOrdersAndEventsThatThePlayerReadsBack)
{
    exportFolder out;
    // "skinSwapList" is a key the writer must keep, while "meshes" must be replaced rather than
    // merged: with "old" gone, just the two regions are counted below.
    ASSERT_TRUE(writeStringToFile(out.metaPath, R"({"skinSwapList": [1], "meshes": {"old": 1}})"));
    ASSERT_TRUE(writeClipMetadata(out.runtimePath, out.metaPath, out.projectPath));
    // Written again into the same folder, as a second export does: still one copy of each.
    ASSERT_TRUE(writeClipMetadata(out.runtimePath, out.metaPath, out.projectPath));

    const std::string text = tvk::test::fileBytes(out.metaPath);
    // Searched in the text because RapidJSON keeps duplicate members and a lookup returns the
    // first, which would hide a second copy. The two positions also agree when the key is absent,
    // so its presence is proved by the lookups that follow.
    for (const char* key : {"\"meshes\"", "\"regionOrders\"", "\"eventTriggers\"", "\"skinSwapList\""}) {
        EXPECT_EQ(text.find(key), text.rfind(key)) << key;
    }
    const rapidjson::Document doc = out.readMeta();
    const auto& meshes = doc["meshes"];
    ASSERT_EQ(meshes.MemberCount(), 2u);
    EXPECT_EQ(meshes["body"]["id"].GetInt(), 7);
    EXPECT_EQ(meshes["hand"]["startIndex"].GetInt(), 3);
    EXPECT_EQ(meshes["hand"]["endIndex"].GetInt(), 5);
    // A clip with nothing to list still needs an entry holding an empty array, hence the type
    // check before Empty.
    EXPECT_TRUE(doc["regionOrders"]["idle"].IsArray() && doc["regionOrders"]["idle"].Empty());
    EXPECT_TRUE(doc["eventTriggers"]["idle"].IsArray() && doc["eventTriggers"]["idle"].Empty());
    ASSERT_EQ(doc["eventTriggers"]["walk.left"].Size(), 1u);
    EXPECT_EQ(doc["eventTriggers"]["walk.left"][0]["switch_time"].GetInt(), 12);
    EXPECT_STREQ(doc["eventTriggers"]["walk.left"][0]["event_name"].GetString(), "footstep");
    EXPECT_EQ(doc["skinSwapList"].Size(), 1u);

    // The player takes the draw order back: before frame 20 body first, from 20 hand first.
    const TarvickMetaData meta(out.metaPath);
    // The hand's values, 10 to 12, differ from their positions, 3 to 5, so a moved block can be
    // told from its slot.
    const std::vector<uint32_t> source{0, 1, 2, 10, 11, 12};
    std::vector<uint32_t> drawn(6);
    meta.BuildDrawOrderIndices(drawn.data(), source.data(), 6, "walk.left", 19);
    EXPECT_EQ(drawn, source);
    meta.BuildDrawOrderIndices(drawn.data(), source.data(), 6, "walk.left", 20);
    // Order 8, 7 takes the hand's slots 3..5 first, giving 10, 11, 12, and then the body's slots
    // 0..2. The switch already counts on its own frame.
    EXPECT_EQ(drawn, (std::vector<uint32_t>{10, 11, 12, 0, 1, 2}));
}

TEST(ClipMetadata, MissingProjectDataGivesEmptyListsAndANonObjectFileIsReplaced)
{
    exportFolder out;
    // Valid JSON, but an array cannot hold the keys, so the writer has to start a new object.
    ASSERT_TRUE(writeStringToFile(out.metaPath, "[1, 2, 3]"));
    // A project file that does not exist counts as one without data and the call succeeds; a
    // damaged one makes it fail, as the next test shows.
    ASSERT_TRUE(writeClipMetadata(out.runtimePath, out.metaPath, (out.folder.dir / "none.csf").string()));
    const rapidjson::Document doc = out.readMeta();
    for (const char* clipName : {"idle", "walk.left"}) {
        EXPECT_TRUE(doc["regionOrders"][clipName].Empty()) << clipName;
        EXPECT_TRUE(doc["eventTriggers"][clipName].Empty()) << clipName;
    }
}

TEST(ClipMetadata, FailuresAreReportedAndLeaveTheFileAsItWas)
{
    exportFolder out;
    const std::string before = R"({"skinSwapList": []})";
    // This parses as JSON, but the section holds an array of a number instead of a saved manager.
    const std::string damagedProject = out.folder.write("damaged.csf", R"({"LayerMotorManager.idle": [1]})");
    // Each case spoils one input: the runtime file is absent, then lacks a character's structure;
    // the project has a malformed section, then text that is cut off; last, the metadata path lies
    // in a folder that does not exist.
    struct {
        std::string runtime, meta, project;
    } cases[] = {
        {(out.folder.dir / "missing.json").string(), out.metaPath, out.projectPath},
        {out.folder.write("broken.json", R"({"mesh": 1})"), out.metaPath, out.projectPath},
        {out.runtimePath, out.metaPath, damagedProject},
        {out.runtimePath, out.metaPath, out.folder.write("not_json.csf", "{\"LayerMotor")},
        {out.runtimePath, (out.folder.dir / "no_folder" / "x.mdata").string(), out.projectPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime + " " + c.meta + " " + c.project);
        // Restored for every case, so that one which changed the file cannot affect the next.
        ASSERT_TRUE(writeStringToFile(out.metaPath, before));
        EXPECT_FALSE(writeClipMetadata(c.runtime, c.meta, c.project));
        EXPECT_EQ(tvk::test::fileBytes(out.metaPath), before);
    }
}

TEST(PhysicsData, ListsTheBendPhysicsMotorsOnSimpleChainsPerClip)
{
    // root has two children, arm and tail; tail has tailTip.
    tempFolder folder;
    json doc = character();
    const json identity = doc["skeleton"]["root"]["restParentMat"];
    const auto bone = [&](const char* name, int id, json children) {
        return json{{"name", name},          {"id", id},
                    {"restParentMat", identity}, {"localRestStartPt", {0, 0, 0, 1}},
                    {"localRestEndPt", {0, 5, 0, 1}}, {"children", children}};
    };
    // Children are listed by id: 1 is arm, 2 is tail and, below, 3 is tailTip.
    doc["skeleton"]["root"]["children"] = {1, 2};
    doc["skeleton"]["tail"] = bone("tail", 2, {3});
    // Empty braces would make a null value here, so a bone without children needs json::array().
    doc["skeleton"]["tailTip"] = bone("tailTip", 3, json::array());
    const std::string runtimePath = folder.write("out.json", doc.dump());
    const std::string metaPath = (folder.dir / "out.mdata").string();
    const std::string projectPath = (folder.dir / "tmp_character_001.csf").string();

    // The project's bones: a rig of the same names.
    std::unique_ptr<TarvickJSONData> data = load(doc);
    TarvickModule::Tarvick rig(*data);
    meshBone* root = rig.GetRenderComposition().getRootBone();
    const auto named = [&](const char* name) { return root->findBoneByName(name); };
    meshBonesMotorManager wave;
    wave.setName("wave");
    // Only motor_1 and motor_5 qualify. motor_2 starts at root, which branches; motor_3 is not a
    // bend physics type; motor_4 stops at tail although tailTip still follows it.
    const struct {
        const char* type;
        const char* name;
        std::vector<const char*> bones;
    } motors[] = {
        {"meshBendPhysicsMotor", "motor_1", {"arm"}},
        {"meshSmoothBendPhysicsMotor", "motor_2", {"root", "arm"}},
        {"meshFKMotor", "motor_3", {"arm"}},
        {"meshBendPhysicsMotor", "motor_4", {"tail"}},
        {"meshSmoothBendPhysicsMotor", "motor_5", {"tail", "tailTip"}},
    };
    for (const auto& m : motors) {
        meshBonesMotor* motor = meshBoneUtil::createBonesMotor(m.type);
        ASSERT_NE(motor, nullptr) << m.type;
        motor->setName(m.name);
        // Built parent first; the metadata is expected to list the names in the same order.
        std::vector<meshBone*> chain;
        for (const char* name : m.bones)
            chain.push_back(named(name));
        ASSERT_TRUE(motor->setBoneChain(chain)) << m.name;
        wave.addMotor(motor);
    }
    dataExSerialize::baseNode project(1, "");
    project.addDataNode("BonesMotorManager.wave", &wave);
    project.prepareWrite(false, nullptr);
    project.writeNodes();
    ASSERT_TRUE(project.saveFile(projectPath));

    ASSERT_TRUE(writeStringToFile(metaPath, R"({"meshes": {"body": 1}, "physicsData": {"old": {}}})"));
    ASSERT_TRUE(TarvickModule::writePhysicsData(runtimePath, metaPath, projectPath));
    rapidjson::Document meta;
    meta.Parse(tvk::test::fileBytes(metaPath).c_str());
    ASSERT_TRUE(meta.IsObject());
    EXPECT_TRUE(meta.HasMember("meshes"));
    const rapidjson::Value& physics = meta["physicsData"];
    EXPECT_FALSE(physics.HasMember("old"));
    // An empty object, not an array as in the other lists, because motors are keyed by name within
    // a clip.
    EXPECT_TRUE(physics["slide"].ObjectEmpty()) << "a clip without a section";
    const rapidjson::Value& chains = physics["wave"];
    ASSERT_EQ(chains.MemberCount(), 2u) << "a branching first bone, an FK motor and a last bone with a child are left out";
    ASSERT_EQ(chains["motor_1"].Size(), 1u);
    EXPECT_STREQ(chains["motor_1"][0].GetString(), "arm");
    ASSERT_EQ(chains["motor_5"].Size(), 2u);
    EXPECT_STREQ(chains["motor_5"][0].GetString(), "tail");
    EXPECT_STREQ(chains["motor_5"][1].GetString(), "tailTip");

    const std::string before = tvk::test::fileBytes(metaPath);
    // The next call is meant to fail, so its error reports are captured and then taken without
    // being examined.
    tvk::test::captureErrorReports();
    EXPECT_FALSE(TarvickModule::writePhysicsData((folder.dir / "none.json").string(), metaPath, projectPath));
    tvk::test::takeErrorReports();
    EXPECT_EQ(tvk::test::fileBytes(metaPath), before);
}
