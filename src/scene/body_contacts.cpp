/*
 * Records each body pair the solver handled during a step until it is drained, and decides which
 * pairs may collide at all.
 */
#include "scene/body_contacts.h"

#include "scene/base_body.h"
#include "scene/body_manager.h"
#include "scene/sim_body.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

void bodyContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    b2Body* a = contact->GetFixtureA()->GetBody();
    b2Body* b = contact->GetFixtureB()->GetBody();
    // Contacts may name the same two bodies in either order; sorting by address gives both orders
    // one key in held.
    if (std::less<b2Body*>()(b, a)) std::swap(a, b);
    if (held.insert({a, b}).second) touching.emplace_back(a, b);
}

std::vector<bodyContactListener::bodyPair> bodyContactListener::takeTouching()
{
    // Emptied together with touching, so a pair still in contact is reported again after the next
    // step.
    held.clear();
    return std::exchange(touching, {});
}

bool bodyContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    if (!getBodyContactsEnabled()) return false;
    bodyUserData* a = simBodyRecord(fixtureA->GetBody());
    bodyUserData* b = simBodyRecord(fixtureB->GetBody());
    if (!a || !b) return true;
    return a->owner->shouldCollide(a, b) && b->owner->shouldCollide(b, a);
}
