#pragma once

#include <box2d/b2_world_callbacks.h>

#include <set>
#include <utility>
#include <vector>

class b2Body;

// What the rigid-body world calls back during a step: the listener collects the pairs of
// bodies whose contact the solver handled, the filter asks both bodies whether they may
// touch. Bodies are reached through their bodyUserData records (sim_body.h).

// Collects the touching pairs of a sub-step. Only solved contacts are reported, so sensor
// overlaps are not collected, and a pair touching at several points is held once.
class bodyContactListener : public b2ContactListener {
public:
    using bodyPair = std::pair<b2Body*, b2Body*>;

    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    // The pairs since the last call, in the order the solver first reported them (the world's
    // own order, so the same scene dispatches alike), and forgets them.
    std::vector<bodyPair> takeTouching();

    // Each pair with the lower address first.
    std::vector<bodyPair> touching;

private:
    std::set<bodyPair> held;
};

// While the process-wide contact switch is off every pair is refused; a pair where either body
// has no record is accepted; otherwise both owners must agree (baseBody::shouldCollide).
class bodyContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
