/*
 * Runs a bone motor manager on a small rig, using test motors that log their name and record the
 * "bend" value they see at each run. Because "bend" is ten times the frame, a recorded value tells
 * which frame a motor's curves were at. The tests cover naming, ownership, stepping, resetting,
 * sorting, lookups, handle hits and the JSON round trip. In the rig, r is the root, b lies deeper
 * than a, and the tag ids of r, a, b and s are 1, 2, 3 and 5.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "bone_motor_fixture.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/framework/mesh_bone_gui_node.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "support/report_capture.h"

using bonetest::testBendMotor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// "bend" is 10 × the frame from frame 0 to 20.
fixedValueInterpolator* rampCurve()
{
    auto* curve = new fixedValueInterpolator();
    for (int f = 0; f <= 20; ++f) {
        curve->setValue(f, 10 * f);
    }
    return curve;
}

class MeshBonesMotorManagerTest : public bonetest::smallRigTest {
protected:
    // The manager owns the motor once it is added, so the returned pointer is only borrowed. A
    // motor with fewer than minBones bones counts as invalid in the lookups.
    testBendMotor* add(const std::string& name, std::vector<meshBone*> bones, bool physics = false,
                       int minBones = 1)
    {
        auto* motor = new testBendMotor(physics, minBones, &log);
        motor->setName(name);
        motor->setBoneChain(bones);
        motor->setInterpolator("bend", rampCurve());
        manager.addMotor(motor);
        return motor;
    }

    // Names in the manager's list order, which the sorting and reading tests rely on.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (meshBonesMotor* motor : manager.getMotors()) {
            out.push_back(motor->getName());
        }
        return out;
    }

    // Motors hold the address of this list. It is declared before manager so that it is destroyed
    // after it.
    std::vector<std::string> log;
    meshBonesMotorManager manager;
};

TEST_F(MeshBonesMotorManagerTest, NamesNewMotorsWithTheSmallestFreeNumber)
{
    EXPECT_EQ(manager.makeUniqueMotorName(), "motor_1");
    add("motor_1", {r});
    add("motor_3", {a});
    // Names are compared, not motors counted: two motors exist, yet motor_3 is taken and the gap
    // at 2 is filled first.
    EXPECT_EQ(manager.makeUniqueMotorName(), "motor_2");
    add("motor_2", {b});
    EXPECT_EQ(manager.makeUniqueMotorName(), "motor_4");
}

TEST_F(MeshBonesMotorManagerTest, RemovesAndDeletesOnlyItsOwnMotors)
{
    testBendMotor* listed = add("motor_1", {r});
    testBendMotor outsider; // on the stack: deleting it would be caught by the sanitizer
    manager.removeAndDeleteMotor(&outsider);
    EXPECT_EQ(manager.getMotors().size(), 1u);
    // The lookup returns the motor itself when it is listed and null otherwise.
    EXPECT_EQ(manager.containsMotor(&outsider), nullptr);

    EXPECT_EQ(manager.containsMotor(listed), listed);
    // The pointer listed dangles from here on, so only the list is checked.
    manager.removeAndDeleteMotor(listed);
    EXPECT_THAT(manager.getMotors(), IsEmpty());
}

TEST_F(MeshBonesMotorManagerTest, StepsMotorsInListOrderAndSkipsPhysicsWhenAsked)
{
    testBendMotor* fk = add("fk", {r});
    testBendMotor* phys = add("phys", {a}, true);
    testBendMotor* last = add("last", {s});
    manager.setSkipPhysics(true);
    manager.runStep();
    manager.runStep();
    EXPECT_THAT(log, ElementsAre("fk", "last", "fk", "last"));
    // A motor sees the value before its curve moves on, so the first step reads frame 0.
    EXPECT_THAT(fk->seen, ElementsAre(0, 10));
    EXPECT_THAT(phys->seen, IsEmpty()) << "neither updated nor run";
    // Each step adds 1/24 to the time, with physics motors skipped or not.
    EXPECT_FLOAT_EQ(manager.getTime(), 2.0f / 24.0f);

    manager.setSkipPhysics(false);
    manager.runStep();
    EXPECT_THAT(phys->seen, ElementsAre(0)) << "its curves did not advance while skipped";
    // Frame 2 for this motor in the same step in which phys reads its frame 0.
    EXPECT_THAT(last->seen, ElementsAre(0, 10, 20));
}

TEST_F(MeshBonesMotorManagerTest, StartTimeResetsAndSetsUpEveryMotorAtItsNextStep)
{
    testBendMotor* first = add("first", {r, a});
    testBendMotor* second = add("second", {s});
    manager.runStep();
    manager.runStep();
    // The 5 is a frame number to the curves, which read 10 * 5 = 50 at the next step instead of
    // 20. getTime() also starts from 5 but still grows by 1/24 a step.
    manager.setStartTime(5);
    manager.setTime(5);
    manager.runStep();
    EXPECT_EQ(first->setups, 1);
    EXPECT_EQ(second->setups, 1);
    EXPECT_THAT(first->seen, ElementsAre(0, 10, 50));
    EXPECT_FLOAT_EQ(manager.getTime(), 5.0f + 1.0f / 24.0f);
    manager.runStep();
    EXPECT_EQ(first->setups, 1) << "only once per start";
    EXPECT_THAT(second->seen, ElementsAre(0, 10, 50, 60));
    // Set up from its rest pose, then bent by the 60 degrees of frame 6.
    EXPECT_NEAR(a->getWorldEndPt().y, 2.0f * std::sin(60.0f * 0.017453292f), 1e-4f);
}

TEST_F(MeshBonesMotorManagerTest, SortsByHighestBoneDepthKeepingTheOrderOfEqualDepths)
{
    add("deep", {b});
    add("a1", {a});
    add("none", {});
    add("root", {r, a});
    add("a2", {a, b});
    add("side", {s});
    meshRenderBoneComposition composition;
    composition.setRootBone(r);
    manager.sortMotorsByHierarchy(composition);
    // A motor ranks by its bone nearest the root, so a2 with {a, b} sorts as a and stays behind
    // a1, which was added earlier. A motor without bones comes before the root's.
    EXPECT_THAT(names(), ElementsAre("none", "root", "a1", "a2", "side", "deep"));
    // Sorting a sorted list again must not shuffle motors of equal depth.
    manager.sortMotorsByHierarchy(composition);
    EXPECT_THAT(names(), ElementsAre("none", "root", "a1", "a2", "side", "deep"));
}

TEST_F(MeshBonesMotorManagerTest, RunsAndResetsOnlyTheMotorsOfABoneTree)
{
    testBendMotor* onRoot = add("onRoot", {r});
    testBendMotor* chain = add("chain", {a});
    testBendMotor* tip = add("tip", {b}, true);
    testBendMotor* side = add("side", {s});

    // The tree starts at the bone of chain, which leaves out onRoot and side. With false as the
    // last argument the physics motor tip, on b further down the tree, is left out too.
    manager.runMotorsForBoneTree(chain, true, false);
    EXPECT_THAT(log, ElementsAre("chain"));
    // Now tip runs as well, but no curve is updated first, so chain sees 0 again rather than 10.
    manager.runMotorsForBoneTree(chain, false, true);
    EXPECT_THAT(log, ElementsAre("chain", "chain", "tip"));
    EXPECT_THAT(chain->seen, ElementsAre(0, 0)) << "the second run kept the curves where they were";
    EXPECT_THAT(tip->seen, ElementsAre(0));

    // Puts the curves of chain at frame 7 and sets it up; tip gets no setup from this call.
    manager.resetMotorsForBoneTree(chain, true, 7);
    EXPECT_EQ(chain->setups, 1);
    EXPECT_EQ(tip->setups, 0);
    // Runs without updating the curves, so the 70 it sees was already put in place by the reset.
    manager.runOneMotor(chain, false);
    EXPECT_EQ(chain->seen.back(), 70);
    EXPECT_THAT(onRoot->seen, IsEmpty());
    EXPECT_THAT(side->seen, IsEmpty());
}

TEST_F(MeshBonesMotorManagerTest, AdvancingCurvesDoesNotRunMotors)
{
    testBendMotor* motor = add("m", {r});
    // Moves the curves three frames on without a run, so the next step reads frame 3, which is 30.
    manager.advanceInterpolators(3);
    EXPECT_THAT(motor->seen, IsEmpty());
    manager.runStep();
    EXPECT_THAT(motor->seen, ElementsAre(30));
}

TEST_F(MeshBonesMotorManagerTest, Lookups)
{
    testBendMotor* onRoot = add("onRoot", {r});
    // Two bones where three are required make this motor invalid; side below has one of two.
    testBendMotor* chain = add("chain", {a, b}, false, 3);
    testBendMotor* tip = add("tip", {b});
    testBendMotor* side = add("side", {s}, false, 2);
    side->setTypeName("otherMotor");

    // The result follows the manager's list, not the order of the bones asked for.
    EXPECT_THAT(manager.getMotorsForBones({s, a}), ElementsAre(chain, side));
    EXPECT_THAT(manager.getMotorsWithBone(b), ElementsAre(chain, tip));
    EXPECT_THAT(manager.getInvalidMotors(), ElementsAre(chain, side));
    EXPECT_EQ(manager.countInvalidMotors(), 2);
    // The tags of all bones of the invalid motors: 2 and 3 from chain, 5 from side.
    EXPECT_THAT(manager.invalidMotorBoneTagIds(), ElementsAre(2, 3, 5));
    const auto byType = manager.bonesByMotorType();
    ASSERT_EQ(byType.size(), 2u);
    // Bones are keyed by tag within a type, so b, used by both chain and tip, counts once: r, a
    // and b make three.
    EXPECT_EQ(byType.at("testBendMotor").size(), 3u);
    EXPECT_EQ(byType.at("testBendMotor").at(1), r);
    EXPECT_EQ(byType.at("otherMotor").at(5), s);

    EXPECT_EQ(manager.findMotorByName("tip"), tip);
    EXPECT_EQ(manager.findMotorByName("nope"), nullptr);
    EXPECT_EQ(manager.findMotorById(onRoot->id), onRoot);
    EXPECT_NE(onRoot->id, chain->id);
}

TEST(MeshBonesMotorManagerHandles, HitTestFindsTheFirstHandleWithinOneUnit)
{
    meshBoneGuiNode n0(0, "a", glm::vec3(0, 0, 0)), n1(1, "b", glm::vec3(5, 0, 0)),
        n2(2, "c", glm::vec3(9, 9, 0));
    std::vector<meshBoneGuiNode*> first{&n0}, second{&n2, &n1};
    // The point is exactly 1 away from n1, so the limit is inclusive. The result is the list that
    // was hit and the position in it.
    const auto hit = meshBonesMotorManager::hitTestGuiNodes({&first, &second}, glm::vec3(5, 1, 0));
    EXPECT_EQ(hit.first, &second);
    EXPECT_EQ(hit.second, 1);
    // About 2.8 from n0 and 3.6 from n1, so nothing is hit, which is reported as a null list and
    // index -1.
    const auto miss = meshBonesMotorManager::hitTestGuiNodes({&first, &second}, glm::vec3(2, 2, 0));
    EXPECT_EQ(miss.first, nullptr);
    EXPECT_EQ(miss.second, -1);
}

meshBonesMotor* makeTestMotor(const std::string& type)
{
    // Also answers the base name, to show that the manager itself refuses it.
    if (type == "testBendMotor" || type == "meshBonesMotor") {
        return new testBendMotor();
    }
    // Null tells the manager that the type is unknown; it then keeps the entry's JSON instead of
    // making a motor.
    return nullptr;
}

TEST_F(MeshBonesMotorManagerTest, WritesItsMotorsObjectAndReadsItBack)
{
    add("motor_1", {a, b});
    testBendMotor* second = add("motor_2", {s});
    second->addForceFieldId(6);

    rapidjson::Document doc(rapidjson::kObjectType);
    // Has to come before dataWrite(), which fills the section that getValue() then returns.
    dataExSerialize::dataNode::runPrepareWrite(&manager, doc);
    manager.dataWrite(doc);
    const rapidjson::Value& section = manager.getValue();
    EXPECT_STREQ(section["name"].GetString(), "default");
    EXPECT_STREQ(section["type"].GetString(), "meshBonesMotorManager");
    const rapidjson::Value& motors = section["motors"];
    ASSERT_EQ(motors.MemberCount(), 2u);
    // Motors are stored under their names, in list order.
    EXPECT_STREQ(motors.MemberBegin()->name.GetString(), "motor_1");
    const rapidjson::Value& m2 = motors["motor_2"];
    EXPECT_STREQ(m2["name"].GetString(), "motor_2");
    EXPECT_STREQ(m2["type"].GetString(), "testBendMotor");
    // Bones are written as tag ids, here the 5 of s.
    EXPECT_THAT(dataExSerialize::readIntArray(m2, "bone_ids"), ElementsAre(5));
    EXPECT_THAT(dataExSerialize::readIntArray(m2, "force_field_ids"), ElementsAre(6));
    EXPECT_TRUE(m2["interpolators"].HasMember("bend"));

    meshBonesMotorManager back;
    // The bone list turns the stored ids back into bones, so the motors read here point at the
    // same rig as the originals.
    back.dataReadBack(doc, section, r->getAllChildren(), makeTestMotor);
    ASSERT_EQ(back.getMotors().size(), 2u);
    meshBonesMotor* read = back.findMotorByName("motor_1");
    ASSERT_NE(read, nullptr);
    EXPECT_THAT(read->getBones(), ElementsAre(a, b));
    EXPECT_EQ(back.getMotors()[1]->getForceFieldIds(), std::vector<int32_t>{6});
    EXPECT_NE(read->getInterpolator("bend"), nullptr);

    // The manager owns and names what it read: it can step it.
    back.runStep();
}

TEST_F(MeshBonesMotorManagerTest, ReadingKeepsUnknownTypesAndDropsBaseBonelessAndRepeatedEntries)
{
    add("old", {r});
    rapidjson::Document doc;
    // Tag 2 is a and tag 3 is b, so the bone shows which motor_1 entry was used. No bone has tag
    // 99, so ghost is dropped. The parser keeps both motor_1 members, leaving the choice to the
    // manager.
    doc.Parse(R"({"motors": {
        "motor_1": {"name": "motor_1", "type": "testBendMotor", "bone_ids": [2], "force_field_ids": []},
        "motor_1": {"name": "motor_1", "type": "testBendMotor", "bone_ids": [3], "force_field_ids": []},
        "ghost":   {"name": "ghost", "type": "testBendMotor", "bone_ids": [99], "force_field_ids": []},
        "odd":     {"name": "odd", "type": "unknownMotor", "bone_ids": [2]},
        "base":    {"name": "base", "type": "meshBonesMotor", "bone_ids": [2]}}})");
    ASSERT_FALSE(doc.HasParseError());
    tvk::test::captureReports();
    manager.dataReadBack(doc, doc, r->getAllChildren(), makeTestMotor);
    // Ends the capture; the text is not compared in this test.
    tvk::test::takeReports();
    // The earlier motor "old" is gone as well: reading a motors object replaces the list.
    EXPECT_THAT(names(), ElementsAre("motor_1"));
    EXPECT_THAT(manager.getMotors()[0]->getBones(), ElementsAre(a)) << "the first of the repeated entries";

    // A kind this version cannot make is written back unchanged, and its name stays taken.
    EXPECT_THAT(manager.getUnreadMotors().getKeys(), ElementsAre("odd"));
    EXPECT_EQ(manager.makeUniqueMotorName(), "motor_2");
    rapidjson::Document out(rapidjson::kObjectType);
    dataExSerialize::dataNode::runPrepareWrite(&manager, out);
    manager.dataWrite(out);
    const rapidjson::Value& written = manager.getValue()["motors"];
    ASSERT_TRUE(written.HasMember("odd"));
    // RapidJSON compares whole values here, nested members included.
    EXPECT_TRUE(written["odd"] == doc["motors"]["odd"]);
    EXPECT_FALSE(written.HasMember("base"));
    EXPECT_FALSE(manager.isEmpty());
}

TEST_F(MeshBonesMotorManagerTest, ReadingWithoutAMotorsObjectKeepsTheMotors)
{
    add("kept", {r});
    rapidjson::Document none;
    none.Parse(R"({"name": "default"})");
    // A missing "motors" member leaves the list as it was, unlike an object, which replaces it.
    manager.dataReadBack(none, none, r->getAllChildren(), makeTestMotor);
    EXPECT_THAT(names(), ElementsAre("kept"));

    rapidjson::Document broken;
    broken.Parse(R"({"motors": [1, 2]})");
    tvk::test::captureReports();
    manager.dataReadBack(broken, broken, r->getAllChildren(), makeTestMotor);
    // The whole report is compared, final newline included, so a change to its wording has to be
    // made here too.
    EXPECT_EQ(tvk::test::takeReports(),
              "meshBonesMotorManager::dataReadBack() - ERROR! \"motors\" is not an object, motors kept.\n");
    EXPECT_THAT(names(), ElementsAre("kept"));
}

} // namespace
