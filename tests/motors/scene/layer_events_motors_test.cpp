/*
 * Checks two managers that place motors on frames: one holds switches of the region order, the
 * other named events. A frame can carry one switch, while an event is identified by its frame and
 * name together, so names may repeat across frames. The switch tests build a small rig first,
 * because a new switch copies its order from the rig's regions. The JSON tests write a manager to
 * text, compare it exactly, then read it into a second manager and look at the result.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "section_text.h"

namespace {

// A posed rig holding empty regions with the given tag ids, in that order.
void addRegions(meshRenderBoneComposition& rig, const std::vector<int>& ids)
{
    for (int id : ids) {
        // The index and point ranges include their ends, so ending at -1 makes both empty and the
        // null arrays hold nothing to read.
        auto* region = new meshRenderRegion(nullptr, nullptr, nullptr, 0, -1, 0, -1);
        region->setTagId(id);
        rig.addRegion(region);
    }
}

std::vector<int> switchTimes(meshLayerMotorManager& mgr)
{
    return mgr.getSortedSwitchTimes();
}

} // namespace

TEST(LayerMotorManager, SwitchInForceAtAFrame)
{
    meshRenderBoneComposition rig;
    addRegions(rig, {1, 2, 3});
    meshLayerMotorManager mgr;
    // With no switch at all there is nothing in force, so the answer is null and callers have to
    // allow for it.
    EXPECT_EQ(mgr.getActiveMotorAt(10), nullptr);
    ASSERT_TRUE(mgr.addMotor(50, rig));
    EXPECT_EQ(mgr.getActiveMotorAt(-5), mgr.findMotorByTime(50)) << "one switch applies everywhere";
    // Retagging between the two additions shows that a switch takes the ids as they are when it is
    // added: the one at frame 0 starts with 9.
    rig.getRegions()[0]->setTagId(9);
    ASSERT_TRUE(mgr.addMotor(0, rig));
    EXPECT_FALSE(mgr.addMotor(50, rig)) << "a switch is already there";
    EXPECT_EQ(mgr.getMotors().size(), 2u);

    const auto first = mgr.findMotorByTime(0);
    const auto second = mgr.findMotorByTime(50);
    EXPECT_EQ(first->getOrder(), (std::vector<int>{9, 2, 3}));
    // Names are numbered in the order of adding, not by frame, so the switch at 50 has number 0.
    EXPECT_EQ(second->getName(), "mesh_layer_order0");
    EXPECT_EQ(first->getName(), "mesh_layer_order1");
    // A switch holds from its own frame up to the one before the next switch, so 49 still belongs
    // to the first. Frames before the first switch use it too.
    const std::vector<std::pair<int, std::shared_ptr<meshLayerMotor>>> cases{
        {-3, first}, {0, first}, {49, first}, {50, second}, {400, second}};
    for (const auto& [frame, motor] : cases)
        EXPECT_EQ(mgr.getActiveMotorAt(frame), motor) << frame;
}

TEST(LayerMotorManager, MovingAndPastingKeepSpacing)
{
    meshRenderBoneComposition rig;
    addRegions(rig, {1});
    meshLayerMotorManager mgr;
    mgr.addMotor(20, rig); // B, added first
    mgr.addMotor(10, rig); // A
    // A distinctive order marks this switch, so it can be recognised after the moves below have
    // changed its frame.
    mgr.findMotorByTime(10)->setOrder({100});
    mgr.addMotor(22, rig);

    // The earliest switch of the group goes to the target and the others keep their distance: 10
    // and 20 would become 15 and 25. A switch outside the group within that window blocks the
    // whole move.
    EXPECT_FALSE(mgr.moveMotorsTo({10, 20}, 15)) << "the switch at 22 lies in [15, 25]";
    mgr.removeMotorsAt({22});
    // The same move with the frames listed the other way round gives the same result, so the order
    // of the list does not matter.
    EXPECT_TRUE(mgr.moveMotorsTo({20, 10}, 15));
    EXPECT_EQ(switchTimes(mgr), (std::vector<int>{15, 25}));
    // Frame 25 is taken, but by a member of the group that itself moves on to 35, so it does not
    // block. The marked switch goes from 15 to 25.
    EXPECT_TRUE(mgr.moveMotorsTo({15, 25}, 25)) << "motors may trade places";
    EXPECT_EQ(mgr.findMotorByTime(25)->getOrder(), (std::vector<int>{100}));
    EXPECT_EQ(switchTimes(mgr), (std::vector<int>{25, 35}));

    const auto clipboard = mgr.copyMotorsAt({25, 35});
    // Pasting follows the same spacing rule: copies from 25 and 35 land at 100 and 110.
    EXPECT_TRUE(mgr.pasteMotors(clipboard, 100));
    EXPECT_EQ(switchTimes(mgr), (std::vector<int>{25, 35, 100, 110}));
    std::set<std::string> names;
    for (const auto& motor : mgr.getMotors())
        names.insert(motor->getName());
    EXPECT_EQ(names.size(), 4u) << "pasted switches get fresh names";
    // The copies would take 95 and 105, and an existing switch lies between them even though
    // neither frame is occupied.
    EXPECT_FALSE(mgr.pasteMotors(clipboard, 95)) << "the switch at 100 lies in the window";

    // The three calls cover a free target, a target that already has a switch, and a source frame
    // with no switch.
    EXPECT_TRUE(mgr.changeSwitchTime(110, 120));
    EXPECT_FALSE(mgr.changeSwitchTime(120, 25));
    EXPECT_FALSE(mgr.changeSwitchTime(7, 8));
}

TEST(LayerMotor, ReorderingAndRelinking)
{
    meshLayerMotor motor;
    motor.setOrder({7, 5, 3});
    // The flag picks the side: true puts the id directly before the target, false directly after
    // it. An id that is not in the order changes nothing.
    EXPECT_TRUE(motor.moveIdNextTo(3, 7, true));
    EXPECT_EQ(motor.getOrder(), (std::vector<int>{3, 7, 5}));
    motor.setOrder({7, 5, 3});
    EXPECT_TRUE(motor.moveIdNextTo(3, 7, false));
    EXPECT_EQ(motor.getOrder(), (std::vector<int>{7, 3, 5}));
    EXPECT_FALSE(motor.moveIdNextTo(4, 7, true));
    EXPECT_EQ(motor.getOrder(), (std::vector<int>{7, 3, 5}));

    meshRenderBoneComposition rig;
    addRegions(rig, {1, 2, 3});
    meshLayerMotorManager mgr;
    mgr.addMotor(0, rig);
    mgr.findMotorByTime(0)->setOrder({3, 1, 2});
    rig.getRegions()[1]->setTagId(4); // region 2 deleted, region 4 added
    // Ids that still have a region keep their relative order, so 3 and 1 stay. Id 2 has lost its
    // region and goes, and the new id 4 ends up last.
    mgr.linkAllToRegions(rig);
    EXPECT_EQ(mgr.findMotorByTime(0)->getOrder(), (std::vector<int>{3, 1, 4}));
}

TEST(LayerMotorManagerJson, RoundTrip)
{
    meshRenderBoneComposition rig;
    addRegions(rig, {4, 2});
    meshLayerMotorManager mgr;
    mgr.setName("walk");
    mgr.addMotor(12, rig);
    const std::string text = scenetest::sectionText(mgr);
    EXPECT_EQ(
        text,
        R"({"name":"walk","type":"meshLayerMotorManager","motors":{"mesh_layer_order0":)"
        R"({"name":"mesh_layer_order0","type":"meshLayerMotor","switch_order":[4,2],"switch_time":12}}})");

    meshLayerMotorManager back;
    scenetest::roundTrip(mgr, back);
    ASSERT_EQ(back.getMotors().size(), 1u);
    EXPECT_EQ(back.getMotors()[0]->getName(), "mesh_layer_order0");
    EXPECT_EQ(back.getMotors()[0]->getSwitchTime(), 12);
    EXPECT_EQ(back.getMotors()[0]->getOrder(), (std::vector<int>{4, 2}));

    rapidjson::Document noMotors;
    scenetest::parseSection(R"({"name":"walk"})", noMotors);
    // The manager already holds a switch from the round trip, which makes it visible that a
    // section without motors does not clear it.
    back.dataReadBack(noMotors, noMotors);
    EXPECT_EQ(back.getMotors().size(), 1u) << "no \"motors\": nothing changes";
}

TEST(EventsMotorManager, EventsAreFrameAndName)
{
    meshEventsMotorManager mgr;
    EXPECT_TRUE(mgr.addEvent(12, "step"));
    // Refused because both frame and name match; the next line shows the same name is fine on
    // another frame.
    EXPECT_FALSE(mgr.addEvent(12, "step"));
    EXPECT_TRUE(mgr.addEvent(20, "step"));
    EXPECT_TRUE(mgr.addEvent(12, "event0"));
    EXPECT_TRUE(mgr.addEvent(30, "event2"));
    // Numbers 0 and 2 are in use, so the lowest gap is taken rather than the number after the
    // highest.
    EXPECT_EQ(mgr.makeUniqueName(), "event1");

    EXPECT_TRUE(mgr.renameEvent(12, "step", "land"));
    EXPECT_EQ(mgr.findEvent(12, "step"), nullptr);
    ASSERT_NE(mgr.findEvent(20, "step"), nullptr) << "only the event at 12 is renamed";
    EXPECT_FALSE(mgr.renameEvent(99, "step", "x"));

    EXPECT_EQ(mgr.getEventTimes(), (std::set<int>{12, 20, 30}));
    EXPECT_EQ(mgr.getEventsAtTime(12).size(), 2u);
    // Both events on frame 12, the renamed one and event0, move together.
    mgr.moveEventsAtTime(12, 5);
    EXPECT_EQ(mgr.getEventsAtTime(5).size(), 2u);
    mgr.removeEvent(5, "land");
    EXPECT_EQ(mgr.getEventsAtTime(5).size(), 1u);
}

TEST(EventsMotorManagerJson, SameNamedEventsKeepTheirFrames)
{
    meshEventsMotorManager mgr;
    mgr.setName("run");
    mgr.addEvent(12, "step");
    mgr.addEvent(20, "step");
    const std::string text = scenetest::sectionText(mgr);
    // The object holds the key "step" twice. A reader has to walk its members one by one, since
    // looking the key up by name would find a single entry and lose the other event.
    EXPECT_EQ(text, R"({"name":"run","type":"meshEventsMotorManager","motors":{)"
                    R"("step":{"name":"step","type":"meshEventsMotor","switch_time":12},)"
                    R"("step":{"name":"step","type":"meshEventsMotor","switch_time":20}}})");
    meshEventsMotorManager back;
    scenetest::roundTrip(mgr, back);
    EXPECT_NE(back.findEvent(12, "step"), nullptr);
    EXPECT_NE(back.findEvent(20, "step"), nullptr);
    EXPECT_EQ(back.getMotors().size(), 2u);
}
