/*
 * Checks that IK motors keep their motion and bend rule through JSON, and that the data exchange
 * and help lookups describe them. The round trip makes a motor from its type name, records its
 * poses, saves the manager to a document, reads that back and compares a second run with the
 * first, point by point. The bend rule is the integer behind getIkFlip: it is stored as "ik_flip"
 * and appears in the exchange as one choice row. The descriptor and help tests need no chain, just
 * constructed motors.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "ik_chain_fixture.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_ik_rotate_motor.h"
#include "motors/bone/mesh_leg_motor.h"
#include "motors/bone/mesh_smooth_ik_motor.h"
#include "motors/bone/mesh_smooth_ik_rotate_motor.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/motor_property_help.h"
#include "motors/motor_factories.h"

using bonerig::keys;

namespace {

class IKMotorsJsonTest : public iktest::ikChainTest {
protected:
    void SetUp() override { buildChain({{0, 0}, {0, -10}, {0, -20}, {5, -20}}); }

    std::vector<std::vector<glm::vec2>> posesOverFrames(int frames)
    {
        std::vector<std::vector<glm::vec2>> out;
        // Both runs of a comparison must start from the same state, so rewinding comes first. The
        // points are then copied after each step, because the next step moves the bones.
        rewind();
        for (int f = 0; f < frames; ++f) {
            manager.runStep();
            out.push_back(posedPoints());
        }
        return out;
    }

    void readBack(const rapidjson::Document& saved)
    {
        // Type names in the document go through createBonesMotor. Motors already in the manager
        // are replaced, as the callers' counts of 1 show.
        manager.dataReadBack(saved, saved, tree.root->getAllChildren(), meshBoneUtil::createBonesMotor);
    }
};

TEST_F(IKMotorsJsonTest, EveryIKMotorReadsBackPosingTheChainAsTheOriginal)
{
    const char* types[] = {"meshIKMotor", "meshIKRotateMotor", "meshSmoothIKMotor", "meshSmoothIKRotateMotor",
                           "meshLegMotor"};
    for (const char* type : types) {
        manager.deleteAllMotors();
        meshBonesMotor* made = meshBoneUtil::createBonesMotor(type);
        auto* motor = dynamic_cast<meshIKMotor*>(made);
        ASSERT_NE(motor, nullptr) << type;
        motor->setName("motor_1");
        motor->setBoneChain(bones);
        // A rule other than 0, since 0 is also what a missing "ik_flip" reads as and would hide a
        // lost value.
        motor->setIkFlip(2);
        // The target travels from (4, -12) to (9, -17), about 12.6 and 19.2 from the chain's
        // start, so it stays within the chain's length of 25.
        motor->setInterpolator("targetX", keys({{0, 4}, {12, 9}}));
        motor->setInterpolator("targetY", keys({{0, -12}, {12, -17}}));
        for (const char* name : {"width", "height", "bendRatio"}) {
            motor->setInterpolator(name, keys({{0, 0.3f}, {10, 2}}));
        }
        motor->setInterpolator("speed", keys({{0, 3}}));
        motor->setInterpolator("liftAngle", keys({{0, -50}}));
        motor->setInterpolator("smartGroundActive", keys({{0, 0}, {6, 1}}));
        motor->setInterpolator("smartGroundY", keys({{0, -18}}));
        manager.addMotor(motor);
        const std::vector<std::vector<glm::vec2>> before = posesOverFrames(12);

        rapidjson::Document saved;
        bonerig::saveMotors(manager, saved);
        const rapidjson::Value& entry = saved["motors"]["motor_1"];
        EXPECT_STREQ(entry["type"].GetString(), type);
        EXPECT_EQ(entry["ik_flip"].GetInt(), 2) << type;
        // The base keys and "ik_flip": everything else is in the curves.
        EXPECT_EQ(entry.MemberCount(), 6u) << type;

        readBack(saved);
        // One motor was there before reading and one is there afterwards, so reading replaces
        // instead of adding. The pointer made above is not used past this point.
        ASSERT_EQ(manager.getMotors().size(), 1u) << type;
        auto* read = dynamic_cast<meshIKMotor*>(manager.getMotors()[0]);
        ASSERT_NE(read, nullptr) << type;
        EXPECT_EQ(read->getTypeName(), type);
        EXPECT_EQ(read->getIkFlip(), 2);
        const std::vector<std::vector<glm::vec2>> after = posesOverFrames(12);
        for (size_t f = 0; f < before.size(); ++f) {
            for (size_t i = 0; i < before[f].size(); ++i) {
                // Exact equality on floats: the saved curves have to give back the same numbers,
                // not just close ones.
                EXPECT_EQ(before[f][i], after[f][i]) << type << " frame " << f << " point " << i;
            }
        }
        // Two runs of a motor that did nothing would also match. Point 2 rests at (0, -20), so
        // ending more than 1 unit away shows that the chain was really posed.
        EXPECT_GT(glm::distance(before.back()[2], glm::vec2(0, -20)), 1.0f) << type << " moved the chain";
    }
}

TEST_F(IKMotorsJsonTest, AMissingOrMistypedBendRuleReadsAsAnyBend)
{
    // The fragments are no rule, a string and a fraction. Those that add a member bring their own
    // leading comma; the three braces put after them close the motor, the motor list and the
    // document.
    for (const char* flip : {"", R"(, "ik_flip": "2")", R"(, "ik_flip": 1.5)"}) {
        rapidjson::Document saved;
        const std::string text =
            std::string(R"({"motors": {"motor_1": {"name": "motor_1", "type": "meshIKMotor",
            "bone_ids": [1, 2], "force_field_ids": [], "interpolators": {})") +
            flip + "}}}";
        saved.Parse(text.c_str());
        ASSERT_FALSE(saved.HasParseError()) << text;
        readBack(saved);
        ASSERT_EQ(manager.getMotors().size(), 1u) << flip;
        EXPECT_EQ(static_cast<meshIKMotor*>(manager.getMotors()[0])->getIkFlip(), 0) << flip;
    }
}

TEST(IKMotorDescriptors, OfferTheBendRuleOfTheBoundMotor)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    struct descriptorCase {
        std::function<meshIKMotor*()> make;
        const char* type;
        const char* display;
        const char* description;
        bool offersAnyBend;
    };
    const descriptorCase cases[] = {
        {[] { return new meshIKMotor(); }, "meshIKMotor", "IK Motor",
         "Poses bones to a target point using IK.", true},
        {[] { return new meshLegMotor(); }, "meshLegMotor", "Leg Motor", "Simulates Leg Motion with 3 bones.",
         true},
        {[] { return new meshSmoothIKMotor(); }, "meshSmoothIKMotor", "Smooth IK Motor",
         "Poses bones to a target point based off IK and a smooth curve.", false},
        {[] { return new meshIKRotateMotor(); }, "meshIKRotateMotor", "IK Rotate Motor",
         "Poses bones to a rotating target area based off IK.", true},
        {[] { return new meshSmoothIKRotateMotor(); }, "meshSmoothIKRotateMotor", "Smooth IK Rotate Motor",
         "Poses bones to a rotating target area based off IK and a smooth curve.", false},
    };
    for (const descriptorCase& c : cases) {
        std::unique_ptr<meshIKMotor> motor(c.make());
        motor->setName("motor_9");
        // The five motors arrive as meshIKMotor pointers, so the worker has to be chosen by the
        // object's real type for the names below to differ.
        dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(registry, motor.get());
        ASSERT_NE(worker, nullptr) << c.type;
        EXPECT_EQ(worker->getTypeName(), c.type);
        EXPECT_EQ(worker->getCategory(), "boneMotor");
        EXPECT_EQ(worker->getDisplayName(), c.display);
        EXPECT_EQ(worker->getDescription(), c.description);
        EXPECT_TRUE(worker->getAttributes().empty());
        EXPECT_EQ(worker->getNodeName(), "motor_9");

        // A smooth chain shows even a bend rule it does not offer.
        motor->setIkFlip(0);
        std::vector<dataExchangeConstant> rows = worker->getProperties();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].kind, 4);
        EXPECT_EQ(rows[0].name, "Valid IK Angles");
        EXPECT_EQ(rows[0].choice, 0);
        // 1 and 2 are offered for all five types. 0 joins them for the types that are not smooth,
        // although the current choice is 0 in every case.
        std::map<int, std::string> options{{1, "Positive"}, {2, "Negative"}};
        if (c.offersAnyBend) {
            options[0] = "All";
        }
        EXPECT_EQ(rows[0].options, options) << c.type;

        // setProperty answers whether it changed something. Choice 0 equals the current rule, so
        // it returns false; choice 2 under a name with a small v finds no match and leaves the
        // rule at 0; the same choice under the exact name returns true and stores 2.
        dataExchangeConstant row = rows[0];
        row.choice = 0;
        EXPECT_FALSE(worker->setProperty(row)) << "unchanged";
        row.choice = 2;
        row.name = "valid IK angles";
        EXPECT_FALSE(worker->setProperty(row)) << "another letter case";
        EXPECT_EQ(motor->getIkFlip(), 0);
        row.name = "Valid IK Angles";
        EXPECT_TRUE(worker->setProperty(row));
        EXPECT_EQ(motor->getIkFlip(), 2);
    }
}

TEST(IKMotorHelp, ConstructorsRegisterTheirCurvesHelpUnderTheirOwnTypes)
{
    // Constructing a motor of each type is what registers the help, so these come before the
    // lookups even though the objects are not used again.
    const meshIKMotor ik;
    const meshIKRotateMotor rotate;
    const meshSmoothIKMotor smooth;
    const meshSmoothIKRotateMotor smoothRotate;
    const meshLegMotor leg;

    EXPECT_EQ(getMotorPropertyHelpHtml("meshIKMotor", "targetX"),
              "<h3>meshIKMotor: targetX</h3><p>The X position of the target point<br><b>Valid Values:</b> "
              "Any value</p>");
    // One lookup by type and curve with its expected plain text. An empty text means that no help
    // is found under that pair.
    struct helpRow {
        const char* type;
        const char* curve;
        const char* text;
    };
    const helpRow rows[] = {
        {"meshIKRotateMotor", "speed", "Determines how quickly the target arc is traversed."},
        {"meshIKRotateMotor", "scaleBottom", "A scaling factor on the lower half of the arc."},
        {"meshSmoothIKMotor", "bendRatio", "Determines how far along the chain of bones bending occurs."},
        {"meshSmoothIKRotateMotor", "width", "The width of the target arc."},
        {"meshLegMotor", "landSpeed",
         "How quickly the foot transitions from the lift state to the land state."},
        {"meshLegMotor", "smartFootScale",
         "How much to scale the end foot when SmartGround is active. Use this to fix unwanted "
         "intersections."},
        // Inherited curves keep their help under the class that binds them.
        {"meshLegMotor", "width", ""},
        {"meshSmoothIKMotor", "targetY", ""},
    };
    for (const helpRow& row : rows) {
        EXPECT_EQ(getMotorPropertyHelpText(row.type, row.curve), row.text) << row.type << " " << row.curve;
    }
    EXPECT_EQ(
        getMotorPropertyHelpHtml("meshLegMotor", "smartGroundY"),
        "<h3>meshLegMotor: smartGroundY</h3><p>The Y coordinate value of where the Smart Ground is for the "
        "foot to automatically place on.<br><b>Valid Values:</b> A in absolute world space Y coordinates for "
        "the Y value of the ground.</p>");
}

} // namespace
