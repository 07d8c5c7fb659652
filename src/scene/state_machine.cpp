/*
 * Runs one current state at a time, chosen by an integer key. Each update ticks that state; when
 * it reports done, its successor's key becomes current and onStateChanged is called. A key without
 * a state makes update do nothing until currentState names a filed one.
 */
#include "scene/state_machine.h"
#include "platform/report.h"

stateObject::stateObject(int32_t duration, void* owner) : duration(duration), owner(owner) {}

void stateObject::reset()
{
    ticks = 0;
    done = false;
}

void stateObject::tick()
{
    const int32_t before = ticks++;
    // Compares the count before this tick: duration 2 sees 0, 1 and 2, and is done on the third
    // tick.
    if (before >= duration && duration != neverDone) done = true;
}

int stateObject::getNextState()
{
    return nextState;
}

int stateObject::getType()
{
    return -9999;
}

stateMachineManager::~stateMachineManager()
{
    for (auto& [type, state] : states)
        delete state;
}

void stateMachineManager::addState(stateObject* state)
{
    const int32_t type = state->getType();
    auto [it, inserted] = states.try_emplace(type, state);
    if (inserted) return;
    tvk::report() << "ERROR: State Machine Table Type Already In Table: " << type << " !";
    // Adding the same object again must not delete it, since it stays filed.
    if (it->second != state) delete it->second;
    it->second = state;
}

void stateMachineManager::update()
{
    auto it = states.find(currentState);
    if (it == states.end()) return;
    stateObject* state = it->second;
    if (state->ticks == 0) state->reset();
    state->tick();
    switchIfDone();
}

void stateMachineManager::switchIfDone()
{
    auto it = states.find(currentState);
    if (it == states.end()) return;
    stateObject* state = it->second;
    if (!state->done) return;
    currentState = state->getNextState();
    // Zero ticks is what makes update call reset on the next entry, so the state being left is
    // rewound here.
    state->ticks = 0;
    state->done = false;
    if (!states.count(currentState)) tvk::report() << "Invalid state to switch to: " << currentState << " !";
    onStateChanged();
}

void stateMachineManager::onStateChanged() {}
