// Saving, reading back and describing the capture, path and physics chain motors.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "ik_chain_fixture.h"
#include "model/mesh_anim_data_capture.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/bone/mesh_custom_cycle_motor.h"
#include "motors/bone/mesh_path_bone_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/bone/mesh_smooth_bend_physics_motor.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/motor_property_help.h"
#include "motors/motor_factories.h"
#include "motors/scene/mesh_path_motor.h"

using bonerig::keys;

namespace {

// A three-bone chain with a capture of it ("wave") and a path ("path_1", id 1) in reach.
class ChainMotorsJsonTest : public iktest::ikChainTest {
protected:
    void SetUp() override
    {
        buildChain({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        meshAnimDataCapture wave("wave");
        // Frame f lifts the chain by 0.1 × f per joint: at frame 11, bone 1 ends at (1, 1.1) and
        // bone 2 at (2, 2.2), while bone 3 stays level at 2.2. Ids 1 to 3 are the tag ids that
        // buildChain hands out, and each bone starts where the one before it ends.
        for (int frame = 0; frame < 12; ++frame) {
            const float lift = 0.1f * float(frame);
            meshAnimPoseCapture& record = wave.capture_data[frame];
            record.setBoneData(1, {0, 0}, {1, lift});
            record.setBoneData(2, {1, lift}, {2, 2 * lift});
            record.setBoneData(3, {2, 2 * lift}, {3, 2 * lift});
        }
        captures.setRigRoot(tree.root);
        captures.addCapture(wave);
        manager.setAnimCaptureManager(&captures);

        auto* path = new meshPathMotor();
        // Points at 0, 10, 20 and 30 run in a straight line from (0, 0) to (6, 3). No id or name
        // is set here; the tests reach the path as id 1 and as "path_1".
        for (int t = 0; t <= 30; t += 10) {
            path->setPoint(t, {float(t) * 0.2f, float(t) * 0.1f});
        }
        paths.addMotor(path);
        manager.setPathMotorManager(&paths);
    }

    // Returns one entry per frame, each with the three bone starts followed by the chain's end, so
    // index 3 of an entry is the tip. Starting from the rest pose and time 0 makes two calls
    // comparable.
    std::vector<std::vector<glm::vec2>> posesOverFrames(int frames)
    {
        std::vector<std::vector<glm::vec2>> out;
        bonetest::poseAtRest(tree.root);
        manager.setStartTime(0.0f);
        manager.setTime(0.0f);
        for (int f = 0; f < frames; ++f) {
            manager.runStep();
            out.push_back(posedPoints());
        }
        return out;
    }

    // Loads motors from hand-written JSON, for states that saving would not produce. It returns
    // void because the ASSERT macros need that; a parse failure leaves only this helper, and the
    // calling test goes on.
    void readBack(const char* text)
    {
        rapidjson::Document saved;
        saved.Parse(text);
        ASSERT_FALSE(saved.HasParseError()) << text;
        manager.dataReadBack(saved, saved, tree.root->getAllChildren(), meshBoneUtil::createBonesMotor);
    }

    meshAnimCaptureManager captures;
    meshPathMotorManager paths;
};

// Curves shared by the physics cases. Damping rises from 5 to 20 over ten frames, so a curve that
// came back as a constant would alter the motion. The signature fits savedCase::configure, which
// lets the smooth bend case pass this function directly.
void setPhysicsCurves(meshBonesMotor* motor)
{
    motor->setInterpolator("stiffness", keys({{0, 20}}));
    motor->setInterpolator("stretchStiffness", keys({{0, 80}}));
    motor->setInterpolator("damping", keys({{0, 5}, {10, 20}}));
    motor->setInterpolator("gravityFactor", keys({{0, 0.2f}}));
    motor->setInterpolator("fadeStiffnessRatio", keys({{0, 0.8f}}));
}

struct savedCase {
    const char* type;
    // Gives the new motor its own settings.
    std::function<void(meshBonesMotor*)> configure;
    // The key written after the base keys, and its value as JSON text.
    const char* key;
    // Parsed before it is compared, so the JSON type counts as well: "wave" keeps its own quotes
    // to be a string, while 1 is a number.
    const char* savedValue;
};

// Runs each chain motor through save and read back, comparing twelve frames of poses. The smooth
// bend and rope cases set no mode, so their saved 0 and 1 are the modes those motors start with.
TEST_F(ChainMotorsJsonTest, EachChainMotorReadsBackPosingTheChainAsTheOriginal)
{
    const savedCase cases[] = {
        {"meshCustomCycleMotor",
         [](meshBonesMotor* m) {
             // The cast holds because the factory made the motor from the type name in the same
             // row. The capture is saved by name, so the motor read back has to find "wave" again
             // through the manager.
             static_cast<meshCustomCycleMotor*>(m)->setCaptureName("wave");
             m->setInterpolator("speed", keys({{0, 24}}));
             m->setInterpolator("angle", keys({{0, 0}, {10, 30}}));
         },
         "capture_animation_name", R"("wave")"},
        {"meshPathBoneMotor",
         [](meshBonesMotor* m) {
             static_cast<meshPathBoneMotor*>(m)->setPathId(1);
             m->setInterpolator("speed", keys({{0, 1}}));
             m->setInterpolator("scale", keys({{0, 2}}));
             // Goes from not keeping bone lengths to keeping them fully over ten frames, so both
             // ends of the range and the blend between them are played.
             m->setInterpolator("keepLength", keys({{0, 0}, {10, 100}}));
         },
         "path_id", "1"},
        {"meshBendPhysicsMotor",
         [](meshBonesMotor* m) {
             static_cast<meshBendPhysicsMotor*>(m)->setPhysicsMode(1);
             setPhysicsCurves(m);
         },
         "physics_mode", "1"},
        {"meshSmoothBendPhysicsMotor", setPhysicsCurves, "physics_mode", "0"},
        {"meshPinRopePhysicsMotor",
         [](meshBonesMotor* m) {
             setPhysicsCurves(m);
             // The pin target moves from (3, 0), the tip's rest position, to (2, -1) over ten
             // frames.
             m->setInterpolator("pinX", keys({{0, 3}, {10, 2}}));
             m->setInterpolator("pinY", keys({{0, 0}, {10, -1}}));
         },
         "physics_mode", "1"},
    };
    for (const savedCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Clears the motor that the previous case read back, so that each case saves and reloads
        // exactly one.
        manager.deleteAllMotors();
        meshBonesMotor* motor = meshBoneUtil::createBonesMotor(c.type);
        ASSERT_NE(motor, nullptr);
        motor->setName("motor_1");
        motor->setBoneChain(bones);
        c.configure(motor);
        manager.addMotor(motor);
        const std::vector<std::vector<glm::vec2>> before = posesOverFrames(12);

        rapidjson::Document saved;
        bonerig::saveMotors(manager, saved);
        const rapidjson::Value& entry = saved["motors"]["motor_1"];
        EXPECT_STREQ(entry["type"].GetString(), c.type);
        rapidjson::Document expected;
        expected.Parse(c.savedValue);
        // Values of different JSON types are unequal, so a path id written as the string "1" would
        // fail here.
        EXPECT_EQ(entry[c.key], expected);
        // The base keys and the motor's own: everything else is in the curves.
        EXPECT_EQ(entry.MemberCount(), 6u);

        // The manager drops the original motor for the one it reads, so the motor pointer must not
        // be used from here on.
        manager.dataReadBack(saved, saved, tree.root->getAllChildren(), meshBoneUtil::createBonesMotor);
        ASSERT_EQ(manager.getMotors().size(), 1u);
        EXPECT_EQ(manager.getMotors()[0]->getTypeName(), c.type);
        const std::vector<std::vector<glm::vec2>> after = posesOverFrames(12);
        // Compares the floats exactly, with no tolerance: the same curves and settings run from
        // the same start must give the same numbers, for the physics motors too.
        EXPECT_EQ(before, after);
        // The tip in the last frame, against its rest position (3, 0). A motor that did nothing
        // would pass the comparison above.
        EXPECT_GT(glm::distance(before.back()[3], glm::vec2(3, 0)), 0.5f) << "the motor moved the chain";
    }
}

// Reads motors whose own key is absent or of the wrong type. motor_3 has its physics_mode as the
// string "1", which is not taken as a number.
TEST_F(ChainMotorsJsonTest, MissingOwnKeysReadAsAnEmptyCapturePathZeroAndStability)
{
    readBack(R"({"motors": {
        "motor_1": {"name": "motor_1", "type": "meshCustomCycleMotor", "bone_ids": [1, 2, 3],
                    "force_field_ids": [], "interpolators": {}},
        "motor_2": {"name": "motor_2", "type": "meshPathBoneMotor", "bone_ids": [1, 2, 3],
                    "force_field_ids": [], "interpolators": {}},
        "motor_3": {"name": "motor_3", "type": "meshBendPhysicsMotor", "bone_ids": [1, 2, 3],
                    "force_field_ids": [4], "interpolators": {}, "physics_mode": "1"}}})");
    auto* bend = dynamic_cast<meshBendPhysicsMotor*>(manager.findMotorByName("motor_3"));
    ASSERT_NE(bend, nullptr);
    // The string is passed over and the mode stays at 0, Stability, while the other keys of the
    // same motor are still read.
    EXPECT_EQ(bend->getPhysicsMode(), 0);
    EXPECT_EQ(bend->getForceFieldIds(), std::vector<int32_t>{4});
    auto* cycle = dynamic_cast<meshCustomCycleMotor*>(manager.findMotorByName("motor_1"));
    auto* path = dynamic_cast<meshPathBoneMotor*>(manager.findMotorByName("motor_2"));
    ASSERT_NE(cycle, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(cycle->getCaptureName(), "");
    // Set up without a capture to play, the motor reports that it is not ready.
    cycle->setupMotor();
    EXPECT_FALSE(cycle->isReady());
    // Not -1: a saved motor without a path id follows the path numbered 0.
    EXPECT_EQ(path->getPathId(), 0);
}

TEST_F(ChainMotorsJsonTest, DescriptorsOfferTheCaptureAndThePathByName)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    const struct {
        const char* type;
        const char* display;
        const char* description;
        const char* row;
    } cases[] = {
        {"meshCustomCycleMotor", "Custom Cycle Motor", "Generates Cycle Animation Custom Captured Animation",
         "Animation Data"},
        {"meshPathBoneMotor", "Path Bone Motor", "Makes bones follow a user defined path", "Path"},
        {"meshBendPhysicsMotor", "Bend Physics Motor", "Applies rope and bend physics to bones.", "Physics Mode"},
        {"meshSmoothBendPhysicsMotor", "Smooth Bend Physics Motor",
         "Applies rope and bend physics to bones based off a smooth curve.", "Physics Mode"},
        {"meshPinRopePhysicsMotor", "Pin Rope Motor", "A rope object with directible ends.", nullptr},
    };
    // The motors stay in the manager after their turn, in the order of the rows and all under the
    // name motor_9. The checks after the loop depend on that order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        meshBonesMotor* motor = meshBoneUtil::createBonesMotor(c.type);
        motor->setName("motor_9");
        motor->setBoneChain(bones);
        manager.addMotor(motor);
        dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(registry, motor);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(worker->getTypeName(), c.type);
        EXPECT_EQ(worker->getCategory(), "boneMotor");
        EXPECT_EQ(worker->getDisplayName(), c.display);
        EXPECT_EQ(worker->getDescription(), c.description);
        EXPECT_TRUE(worker->getAttributes().empty());
        EXPECT_EQ(worker->getNodeName(), "motor_9");
        const std::vector<dataExchangeConstant> rows = worker->getProperties();
        // A null row marks a motor that offers no properties; the checks below need at least one.
        if (!c.row) {
            EXPECT_TRUE(rows.empty()) << "the rope is a bend physics motor but offers no mode";
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, c.row);
        // Kind 4 is a choice among numbered options and kind 3 a text. Only the physics mode is a
        // choice here, so this branch also means that the motor is a bend physics motor, as the
        // cast below requires.
        if (rows[0].kind == 4) {
            EXPECT_EQ(rows[0].options, (std::map<int, std::string>{{0, "Stability"}, {1, "Motion"}}));
            EXPECT_EQ(rows[0].choice, 0);
            // A changeable copy of the row. Sending it back as it is returns false, since the mode
            // is already 0; with choice 1 it returns true and reaches the motor.
            dataExchangeConstant row = rows[0];
            EXPECT_FALSE(worker->setProperty(row)) << "unchanged";
            row.choice = 1;
            EXPECT_TRUE(worker->setProperty(row));
            EXPECT_EQ(static_cast<meshBendPhysicsMotor*>(motor)->getPhysicsMode(), 1);
        } else {
            EXPECT_EQ(rows[0].kind, 3);
            EXPECT_EQ(rows[0].text, "") << "nothing chosen yet";
        }
    }

    // All five motors share this name, so the cast relies on the lookup giving the first one
    // added, the custom cycle motor.
    auto* cycle = static_cast<meshCustomCycleMotor*>(manager.findMotorByName("motor_9"));
    dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(registry, cycle);
    dataExchangeConstant row(3, "Animation Data");
    row.text = "no such capture";
    // Unlike the physics mode, a capture name is neither checked against the known captures nor
    // compared with the current one, so both calls return true.
    EXPECT_TRUE(worker->setProperty(row)) << "stored as typed";
    EXPECT_TRUE(worker->setProperty(row)) << "also when unchanged";
    EXPECT_EQ(cycle->getCaptureName(), "no such capture");
    // Property names are case-sensitive: the lower-case name is refused even though the capture
    // "wave" exists.
    row.name = "animation data";
    row.text = "wave";
    EXPECT_FALSE(worker->setProperty(row));

    // The path motor was added second. The shared name would find the cycle motor, so it is
    // fetched by position.
    auto* follower = static_cast<meshPathBoneMotor*>(manager.getMotors()[1]);
    worker = dataExchangeWorker::findWorkerForNode(registry, follower);
    row = dataExchangeConstant(3, "Path");
    row.text = "path_7";
    EXPECT_FALSE(worker->setProperty(row)) << "no path has that name";
    // -1 is the id of a motor that was never given a path; the refused name leaves it alone.
    EXPECT_EQ(follower->getPathId(), -1);
    row.text = "path_1";
    EXPECT_TRUE(worker->setProperty(row));
    EXPECT_EQ(follower->getPathId(), 1);
    // The motor stores only the id 1; the worker turns it back into the path's name when listing
    // properties.
    EXPECT_EQ(worker->getProperties()[0].text, "path_1");
}

// Constructs motors only to have their help registered. No plain bend physics motor is made here,
// yet rows are looked up under its name: the smooth motor is built on it, and its constructor
// registers them.
TEST(ChainMotorHelp, ConstructorsRegisterTheirCurvesHelp)
{
    const meshCustomCycleMotor cycle;
    const meshPathBoneMotor path;
    const meshSmoothBendPhysicsMotor smooth;
    const meshPinRopePhysicsMotor rope;
    const struct {
        const char* type;
        const char* curve;
        const char* text;
    } rows[] = {
        {"meshCustomCycleMotor", "speed", "How quickly the captured animation data plays back."},
        {"meshCustomCycleMotor", "angle",
         "An angle rotation offset for the capture data, use this to rotate the resulting playback by a certain "
         "angular value."},
        {"meshPathBoneMotor", "offsetY", "Y dispalcement along the curve"},
        {"meshPathBoneMotor", "manualPathTime",
         "Allows you to key manually where you are on the motion curve. If value is < 0, this value is inactive."},
        {"meshBendPhysicsMotor", "gravityFactor", "Determines how much gravity is affecting the system."},
        {"meshBendPhysicsMotor", "fadeStiffnessRatio", ""},
        // The smooth motor's curves keep their help under the bend motor, which binds them.
        {"meshSmoothBendPhysicsMotor", "damping", ""},
        {"meshPinRopePhysicsMotor", "pinY", "Determines the target point in Y"},
        {"meshPinRopePhysicsMotor", "damping",
         "Determines how quickly the system bleeds energy. Increase the damping value if you have an unstable "
         "result or you want slower movement."},
    };
    for (const auto& row : rows) {
        // The texts are compared letter for letter, so a change in a motor's help wording has to
        // be made here too.
        EXPECT_EQ(getMotorPropertyHelpText(row.type, row.curve), row.text) << row.type << " " << row.curve;
    }
    EXPECT_EQ(getMotorPropertyHelpHtml("meshPathBoneMotor", "keepLength"),
              "<h3>meshPathBoneMotor: keepLength</h3><p>Tries to preserve the length of the bones. 100 is the maximum "
              "value where the length is always preserved.<br><b>Valid Values:</b> 0 to 100.</p>");
}

} // namespace
