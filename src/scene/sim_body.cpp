/*
 * Makes box and circle bodies in a Box2D world, pushes, turns and slows them, and finds them by
 * area. Both makers only build a shape and hand it to makeSimBody, which stores the owner's record
 * in the body and sets the mass by hand. simBodyRecord reads that pointer back, so the record has
 * to outlive the body.
 */
#include "scene/sim_body.h"

#include "platform/assertion.h"
#include "scene/body_manager.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cmath>

namespace {

b2Body* makeSimBody(b2World* world, bodyUserData* userData, const b2Vec2& position, float angle,
                    float angularDamping, float linearDamping, float friction, float restitution, float mass,
                    float inertia, const b2Shape& shape)
{
    TVK_ASSERT(!world->IsLocked(), "no simulation body is made while the world steps");
    setBodyContactsEnabled(false);
    b2BodyDef def;
    def.type = mass > 0.0f ? b2_dynamicBody : b2_staticBody;
    def.position = position;
    def.angle = angle;
    def.linearDamping = linearDamping;
    def.angularDamping = angularDamping;
    def.allowSleep = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(userData);
    b2Body* body = world->CreateBody(&def);

    b2FixtureDef fixture;
    // CreateFixture clones the shape, so the caller's local shape may go away afterwards.
    fixture.shape = &shape;
    fixture.density = 0.0f;
    fixture.friction = friction;
    fixture.restitution = restitution;
    body->CreateFixture(&fixture);

    // A fixture of density 0 adds no mass, so the mass is set directly, centred on the origin. A
    // later ResetMassData would recompute it from the fixtures and lose these values.
    if (mass > 0.0f) {
        b2MassData massData;
        massData.mass = mass;
        massData.center.SetZero();
        massData.I = inertia;
        body->SetMassData(&massData);
    }
    setBodyContactsEnabled(true);
    return body;
}

class shapeQuery : public b2QueryCallback {
public:
    explicit shapeQuery(size_t limit) : limit(limit) {}

    bool ReportFixture(b2Fixture* fixture) override
    {
        // The body is stored before the count is compared: with limit 3 the query goes on at sizes
        // 1 and 2 and ends at 3.
        found.push_back(fixture->GetBody());
        return found.size() < limit;
    }

    size_t limit;
    std::vector<b2Body*> found;
};

} // namespace

bodyUserData* simBodyRecord(const b2Body* body)
{
    return reinterpret_cast<bodyUserData*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

b2Body* makeBoxSimBody(b2World* world, bodyUserData* userData, const b2Vec2& position, float angle,
                       float angularDamping, float linearDamping, float friction, float restitution, float mass,
                       float inertia, float width, float height)
{
    b2PolygonShape box;
    // SetAsBox takes half extents: width 4 and height 2 put the corners at ±2 and ±1.
    box.SetAsBox(width / 2.0f, height / 2.0f);
    return makeSimBody(world, userData, position, angle, angularDamping, linearDamping, friction, restitution, mass,
                       inertia, box);
}

b2Body* makeCircleSimBody(b2World* world, bodyUserData* userData, const b2Vec2& position, float angle,
                          float angularDamping, float linearDamping, float friction, float restitution, float mass,
                          float inertia, float radius)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    return makeSimBody(world, userData, position, angle, angularDamping, linearDamping, friction, restitution, mass,
                       inertia, circle);
}

void pushSimBody(b2Body* body, const b2Vec2& force)
{
    body->ApplyForce(force, body->GetPosition(), true);
}

void turnSimBody(b2Body* body, float torque)
{
    body->ApplyTorque(torque, true);
}

void limitSimBodySpin(b2Body* body, float maxSpeed)
{
    const float w = body->GetAngularVelocity();
    // With maxSpeed 5, a spin of -8 becomes -5 and a spin of 3 is left as it is.
    if (std::fabs(w) > maxSpeed) body->SetAngularVelocity(std::copysign(maxSpeed, w));
}

std::vector<b2Body*> queryShapeBodies(const b2World& world, const b2Vec2& lower, const b2Vec2& upper, size_t limit)
{
    // ReportFixture stores before it compares, so a limit of 0 would still return one body.
    if (limit == 0) return {};
    shapeQuery query(limit);
    b2AABB box;
    box.lowerBound = lower;
    box.upperBound = upper;
    // QueryAABB compares the broad phase's enlarged boxes, so a body near the area but not
    // touching it can be returned too.
    world.QueryAABB(&query, box);
    return query.found;
}
