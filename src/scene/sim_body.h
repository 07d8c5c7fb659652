#pragma once

#include <box2d/b2_math.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The bodies' side of the rigid-body world (Box2D 2.4). The bodies are written against shape
// definitions with explicit mass data, mass 0 meaning a static body; here a shape becomes a
// fixture of density 0, the body type is chosen when the body is made (dynamic for a positive
// mass) and the mass data set afterwards, and each simulation body carries its bodyUserData
// record through the world's pointer-sized user data.

class b2Body;
class b2World;
class baseBody;

// One per simulation body: the owner and the body's place in the owner's simBodies. Contact
// and filter callbacks hand these to the bodies as the two participants of a contact.
struct bodyUserData {
    int32_t index = 0;
    baseBody* owner = nullptr;
};

// The record attached to a simulation body, or null.
bodyUserData* simBodyRecord(const b2Body* body);

// A box of the given size about the body origin. The world must not be stepping; contacts are
// switched off while the body is made. A positive mass gives a dynamic body with that mass
// and rotational inertia (0 keeps it from turning), mass 0 a static one.
b2Body* makeBoxSimBody(b2World* world, bodyUserData* userData, const b2Vec2& position, float angle,
                       float angularDamping, float linearDamping, float friction, float restitution, float mass,
                       float inertia, float width, float height);
// A circle of the given radius about the body origin; otherwise as makeBoxSimBody.
b2Body* makeCircleSimBody(b2World* world, bodyUserData* userData, const b2Vec2& position, float angle,
                          float angularDamping, float linearDamping, float friction, float restitution, float mass,
                          float inertia, float radius);

// Wakes the body and applies the force at its origin: the force adds to the body's force and
// the torque gains (origin − centre of mass) × force.
void pushSimBody(b2Body* body, const b2Vec2& force);
// Wakes the body and adds the torque.
void turnSimBody(b2Body* body, float torque);
// Holds the angular velocity to maxSpeed, keeping its sign.
void limitSimBodySpin(b2Body* body, float maxSpeed);

// The simulation bodies of the first `limit` shapes overlapping the box, one entry per shape.
std::vector<b2Body*> queryShapeBodies(const b2World& world, const b2Vec2& lower, const b2Vec2& upper,
                                      size_t limit);
