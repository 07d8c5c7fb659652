/*
 * Keeps a body's simulation bodies and sizes in two parallel vectors, and advances its countdown,
 * actions and energy once per update. The position queries read the simulation bodies and bring
 * the result to scene units through simScale. isDying is shared by update and shouldCollide, so
 * running out of health both starts the countdown and ends new contacts.
 */
#include "scene/base_body.h"

#include "foundation/vector_util.h"
#include "platform/assertion.h"
#include "scene/b2_glm.h"
#include "scene/body_actions.h"
#include "scene/body_manager.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <algorithm>

baseBody::baseBody(int32_t group, bool collideAll, const b2Vec2& position, float angle)
    : position(position), angle(angle), group(group), collideAll(collideAll)
{
}

baseBody::~baseBody()
{
    // The records from newSimBodyRecord are a member and outlive this destructor's body, so a
    // contact-end callback raised by DestroyBody can still read them. The actions too are deleted
    // only after the simulation bodies.
    attachments.clear();
    TVK_ASSERT(!world || !world->IsLocked(), "no body is deleted while the world steps");
    if (world)
        for (b2Body* body : simBodies)
            world->DestroyBody(body);
    simBodies.clear();
    simBodySizes.clear();
    actions.clear();
    persistentActions.clear();
}

void baseBody::preStep() {}

void baseBody::postStep() {}

void baseBody::update()
{
    // Sampled once, so an action that takes the last health in this update does not start the
    // countdown until the next one.
    const bool dying = isDying();
    if (dying) {
        if (shakeOnDeath && deathCounter == 0 && manager) manager->shakeAmplitude = 30.0f;
        // The comparison uses the value before the increment: with deathFrames 100, the first 100
        // dying updates count 0 to 99 and the 101st sets `dead`.
        if (deathCounter++ >= deathFrames) dead = true;
    }
    // An action must not add to or remove from this vector during its update, as that would
    // invalidate the iteration.
    for (const auto& action : actions) {
        if (dying && action->stopWhenDying) continue;
        if (action->enabled) action->update();
    }
    for (const auto& action : persistentActions)
        action->update();
    if (!dying) energy = std::min(energy + energyRegen, maxEnergy);
    if (health <= maxHealth * 0.5f) damaged = true;
    // Comes last so that velocities set by the actions are limited as well.
    clampVelocities();
}

int baseBody::getUpdateOrder()
{
    return 0;
}

void baseBody::onContact(bodyUserData* own, bodyUserData* other)
{
    if (collideCallback) collideCallback->onCollide(own, other);
}

bool baseBody::shouldCollide(bodyUserData* own, bodyUserData* other)
{
    // The rules apply in order: noCollide and dying beat everything, a missing record allows
    // contact, then collideWith replaces the collideAll and group tests entirely.
    if (noCollide || isDying()) return false;
    if (!own || !other) return true;
    if (useCollideWith)
        return collideWith.count(own->owner->bodyId) > 0 || collideWith.count(other->owner->bodyId) > 0;
    if (collideAll || other->owner->collideAll) return true;
    return own->owner->group != other->owner->group;
}

bodyUserData* baseBody::newSimBodyRecord()
{
    // The index is the current number of simulation bodies, so take the record before the matching
    // addSimBody call. Each record is allocated separately, so its address survives growth of the
    // vector.
    simBodyRecords.push_back(std::make_unique<bodyUserData>(bodyUserData{int32_t(simBodies.size()), this}));
    return simBodyRecords.back().get();
}

void baseBody::addSimBody(b2Body* body, const b2Vec2& size)
{
    simBodies.push_back(body);
    simBodySizes.push_back(size);
}

void baseBody::addCollideWith(const baseBody* other)
{
    // Stores the id, which is still -1 until `other` has been given to a manager.
    collideWith.insert(other->bodyId);
}

void baseBody::parkSimBody(b2Body* body)
{
    if (!manager || std::find(simBodies.begin(), simBodies.end(), body) == simBodies.end()) return;
    body->SetTransform(b2Vec2(manager->upperX * 10.0f, manager->upperY * 10.0f), 0.0f);
    // Falling asleep clears the velocities, the force and the torque.
    body->SetAwake(false);
}

float baseBody::simScale() const
{
    return useWorldScale && manager ? manager->worldScale : 1.0f;
}

b2Vec2 baseBody::getCentre() const
{
    b2Vec2 centre(0.0f, 0.0f);
    if (simBodies.empty()) return centre;
    for (const b2Body* body : simBodies)
        centre += body->GetPosition();
    centre *= 1.0f / float(simBodies.size());
    centre *= simScale();
    return centre;
}

b2Vec2 baseBody::getAverageVelocity() const
{
    b2Vec2 sum(0.0f, 0.0f);
    if (simBodies.empty()) return sum;
    for (const b2Body* body : simBodies)
        sum += body->GetLinearVelocity();
    sum *= 1.0f / float(simBodies.size());
    return sum;
}

std::pair<b2Vec2, b2Vec2> baseBody::getBounds() const
{
    if (simBodies.empty()) return {b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    b2Vec2 lower = simBodies.front()->GetPosition();
    b2Vec2 upper = lower;
    for (const b2Body* body : simBodies) {
        lower = b2Min(lower, body->GetPosition());
        upper = b2Max(upper, body->GetPosition());
    }
    const float s = simScale();
    return {s * lower, s * upper};
}

bool baseBody::hitsCircle(const b2Vec2& point, float radius) const
{
    const float s = simScale();
    for (size_t i = 0; i < simBodies.size(); ++i) {
        // Sizes are already in scene units, so only the position is scaled. A 40 by 20 body counts
        // as a circle of radius 15.
        const b2Vec2& size = simBodySizes[i];
        if (VectorUtil::circlesOverlap(toGlm(point), radius, toGlm(s * simBodies[i]->GetPosition()),
                                       (size.x + size.y) / 4.0f))
            return true;
    }
    return false;
}

void baseBody::clampVelocities()
{
    for (b2Body* body : simBodies) {
        const b2Vec2 v = body->GetLinearVelocity();
        const float speed = v.Length();
        // Scaling the whole vector keeps its direction: (600, 800) has speed 1000, and a limit of
        // 600 turns it into (360, 480).
        if (speed > maxLinearSpeed) body->SetLinearVelocity((maxLinearSpeed / speed) * v);
        limitSimBodySpin(body, maxAngularSpeed);
    }
}

bool baseBody::isDying() const
{
    return killable && health <= 0.0f;
}
float baseBody::getAngle() const { return simBodies.empty() ? 0.0f : simBodies.front()->GetAngle(); }
