/*
 * Checks how a stateMachineManager moves between states that it finds by their type number. Each
 * test adds countedState objects, sets currentState by hand and calls update(), which ticks the
 * current state once. A state that finishes switches currentState to its successor, but the
 * successor is entered only by the next update. The machine owns the states it is given, so the
 * raw pointers kept by the tests hold only while it does.
 */
#include <gtest/gtest.h>

#include "scene/state_machine.h"
#include "support/report_capture.h"

namespace {

// A state of a chosen type that counts its entries and its deletion.
class countedState : public stateObject {
public:
    countedState(int type, int duration, int next, int* deletions = nullptr)
        : stateObject(duration, nullptr), type(type), deletions(deletions)
    {
        nextState = next;
    }
    ~countedState() override
    {
        if (deletions) ++*deletions;
    }
    void reset() override
    {
        stateObject::reset();
        ++entries;
    }
    int getType() override { return type; }

    int type;
    int entries = 0;
    int* deletions;
};

} // namespace

TEST(StateMachine, SwitchesOnScheduleAndReentersLater)
{
    stateMachineManager machine;
    auto* first = new countedState(1, 2, 7);
    auto* second = new countedState(7, 0, 1);
    machine.addState(first);
    machine.addState(second);
    machine.currentState = 1;

    // Duration 2: done on the third update; the successor is entered on the fourth.
    for (int i = 0; i < 2; ++i) {
        machine.update();
        EXPECT_EQ(machine.currentState, 1) << "update " << i + 1;
    }
    machine.update();
    EXPECT_EQ(machine.currentState, 7);
    EXPECT_EQ(first->ticks, 0) << "a finished state is rewound for its next entry";
    EXPECT_FALSE(first->done);
    EXPECT_EQ(second->entries, 0) << "not entered in the update that switched to it";

    // Duration 0 finishes on its first tick and hands back to the first state.
    machine.update();
    EXPECT_EQ(second->entries, 1);
    EXPECT_EQ(machine.currentState, 1);
    machine.update();
    // Exactly two entries: the rewind when the state finished did not go through the overridden
    // reset(), or the count would be 3 here.
    EXPECT_EQ(first->entries, 2);
}

TEST(StateMachine, NeverEndingAndIdleMachines)
{
    // Without a current state an update is a no-op.
    stateMachineManager machine;
    machine.update();
    EXPECT_EQ(machine.currentState, stateMachineManager::noState);

    auto* forever = new countedState(3, stateObject::neverDone, 4);
    machine.addState(forever);
    machine.currentState = 3;
    for (int i = 0; i < 1000; ++i)
        machine.update();
    EXPECT_EQ(machine.currentState, 3);
    EXPECT_EQ(forever->ticks, 1000);
    EXPECT_EQ(forever->entries, 1);
}

TEST(StateMachine, SwitchToAMissingStateWaitsForIt)
{
    stateMachineManager machine;
    // Duration 0 finishes in the first update, so the switch to 9 is tried and reported at once.
    // currentState keeps the missing type.
    machine.addState(new countedState(1, 0, 9));
    machine.currentState = 1;
    tvk::test::captureReports();
    machine.update();
    EXPECT_EQ(tvk::test::takeReports(), "Invalid state to switch to: 9 !\n");
    EXPECT_EQ(machine.currentState, 9);
    machine.update();
    EXPECT_EQ(machine.currentState, 9);

    // Adding the awaited state is enough: the next update enters it without currentState being set
    // again.
    auto* late = new countedState(9, 5, 1);
    machine.addState(late);
    machine.update();
    EXPECT_EQ(late->entries, 1);
}

TEST(StateMachine, DuplicateTypeReplacesAndFreesTheOldState)
{
    // Declared before the machine because the states' destructors write to it.
    int deletions = 0;
    auto machine = std::make_unique<stateMachineManager>();
    auto* second = new countedState(5, 1, 1, &deletions);
    machine->addState(new countedState(5, 1, 1, &deletions));
    tvk::test::captureReports();
    machine->addState(second);
    EXPECT_EQ(tvk::test::takeReports(), "ERROR: State Machine Table Type Already In Table: 5 !\n");
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(machine->states.at(5), second);

    // The same state again is kept, not freed.
    tvk::test::captureReports();
    machine->addState(second);
    tvk::test::takeReports();
    EXPECT_EQ(deletions, 1);
    // This destroys the machine, which frees the state it still holds and brings the count from 1
    // to 2.
    machine.reset();
    EXPECT_EQ(deletions, 2);
}
