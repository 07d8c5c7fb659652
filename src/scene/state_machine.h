#pragma once

#include <cstdint>
#include <unordered_map>

// A small tick-driven state machine. A state counts the ticks it has been current and is done
// once its duration has run out; the manager keeps one state per type key, ticks the current
// one once per update and then switches to the successor the finished state names. The scene
// container is such a manager whose states also receive input. Main thread only.

class stateObject {
public:
    // A duration of neverDone never finishes.
    static constexpr int32_t neverDone = -301;

    stateObject(int32_t duration, void* owner);
    virtual ~stateObject() = default;
    stateObject(const stateObject&) = delete;
    stateObject& operator=(const stateObject&) = delete;

    // Called when the state is entered.
    virtual void reset();
    // Done on the tick after `duration` ticks have passed, so duration 0 is done at once.
    virtual void tick();
    virtual int getNextState();
    // The key the manager files the state under; subclasses answer their own.
    virtual int getType();

    int32_t duration;
    int32_t ticks = 0;
    int32_t nextState = -1;
    bool done = false;
    // What the state works for (the game, a player); not owned.
    void* owner;
};

class stateMachineManager {
public:
    // currentState before any state is chosen.
    static constexpr int32_t noState = -23242;

    stateMachineManager() = default;
    virtual ~stateMachineManager();
    stateMachineManager(const stateMachineManager&) = delete;
    stateMachineManager& operator=(const stateMachineManager&) = delete;

    // Enters the current state on its first tick, ticks it, and switches when it is done.
    virtual void update();
    // Called after every switch.
    virtual void onStateChanged();

    // Takes the state over, filed under its type. A state already filed under that type is
    // reported and deleted.
    void addState(stateObject* state);
    // The switch half of update, without ticking.
    void switchIfDone();

    int32_t currentState = noState;
    // Owned.
    std::unordered_map<int32_t, stateObject*> states;
};

// A state machine that works for a player.
class playerStateMachineManager : public stateMachineManager {
public:
    explicit playerStateMachineManager(void* owner) : owner(owner) {}

    // Not owned.
    void* owner;
};
