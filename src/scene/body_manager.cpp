/*
 * Runs a rigid-body world together with the list of bodies living in it. Each update splits the
 * physics time step into sub-steps; in each one the bodies prepare, the world steps and fills the
 * contact listener, the collected pairs go to the bodies' owners, and the bodies then finish and
 * update. The bodies list gives the order of all this work, while bodyIds indexes the same bodies
 * by number, so adding and deleting must change both.
 */
#include "scene/body_manager.h"

#include "platform/report.h"
#include "scene/base_body.h"
#include "scene/sim_body.h"

#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace {

bool contactsEnabled = true;
float physicsTimeStep = 0.025f;

constexpr int32_t velocityIterations = 15;
constexpr int32_t positionIterations = 15;
constexpr size_t queryShapeLimit = 50;

} // namespace

void setBodyContactsEnabled(bool enabled)
{
    contactsEnabled = enabled;
}

bool getBodyContactsEnabled()
{
    return contactsEnabled;
}

void setPhysicsTimeStep(float seconds)
{
    physicsTimeStep = seconds;
}

float getPhysicsTimeStep()
{
    return physicsTimeStep;
}

// The world has no bounds of its own, so the margin around them has nothing to widen.
bodyManager::bodyManager(float lowerX, float lowerY, float upperX, float upperY, float gravityX, float gravityY,
                         [[maybe_unused]] float margin)
    : world(std::make_unique<b2World>(b2Vec2(gravityX, gravityY))), lowerX(lowerX), lowerY(lowerY),
      upperX(upperX), upperY(upperY), forces(std::make_unique<forceManager>()),
      gravityForces(std::make_unique<forceManager>())
{
    world->SetAllowSleeping(true);
    // The world keeps only pointers to the listener and the filter, so both members must stay
    // alive and in place as long as the world does.
    world->SetContactListener(&contactListener);
    world->SetContactFilter(&contactFilter);
    gravityForces->addForce(new constantForce(b2Vec2(0.0f, -980.0f)));
}

bodyManager::~bodyManager()
{
    // Bodies go first, so the world and both force managers still exist while their destructors
    // run.
    for (baseBody* body : bodies)
        delete body;
    bodies.clear();
    bodyIds.clear();
    forces.reset();
    gravityForces.reset();
    world.reset();
}

void bodyManager::update()
{
    if (paused) return;
    // With the default 0.025 s and 8 sub-steps, each step advances 0.003125 s.
    const float dt = getPhysicsTimeStep() / float(subSteps);
    // Indexed loops: a body's update may add bodies, which then take part at once.
    for (int32_t step = 0; step < subSteps; ++step) {
        for (size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->preStep();
        world->Step(dt, velocityIterations, positionIterations);
        forces->update(dt);
        // Contacts are handed out after Step has returned, because Box2D locks the world while its
        // own callbacks run.
        dispatchContacts();
        for (size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->postStep();
        // Two passes over the list: bodies of order 0 update before those of order 1, whatever
        // their place in it. A body returning another order gets no update here.
        for (int order = 0; order <= 1; ++order)
            for (size_t i = 0; i < bodies.size(); ++i)
                if (bodies[i]->getUpdateOrder() == order) bodies[i]->update();
    }
    updateShake();
    frameCount += 1.0f;
}

void bodyManager::dispatchContacts()
{
    // Taking the pairs empties the listener, so each sub-step dispatches only its own contacts.
    // Each owner gets its own record first, and a body without a record is passed over while its
    // partner is still told.
    for (const auto& [first, second] : contactListener.takeTouching()) {
        bodyUserData* a = simBodyRecord(first);
        bodyUserData* b = simBodyRecord(second);
        if (a) a->owner->onContact(a, b);
        if (b) b->owner->onContact(b, a);
    }
}

void bodyManager::updateShake()
{
    shakeTime += 1.0f;
    // The offset amplitude decays before use and the zoom amplitude after it: an amplitude set to
    // 30 gives an offset of length 27 on the next update, then 24.3, while a zoom amplitude of 30
    // is first used in full.
    shakeAmplitude *= shakeDecay;
    const float s = std::sin(shakeTime * shakeFrequency);
    const float c = std::cos(shakeTime * shakeFrequency);
    shakeOffset = b2Vec2(shakeAmplitude * s, shakeAmplitude * c);
    shakeZoom = s * zoomShakeAmplitude;
    zoomShakeAmplitude *= shakeDecay;
}

bool bodyManager::addBody(baseBody* body)
{
    if (containsBody(body)) {
        tvk::report() << "bodyManager::addBody() - FATAL ERROR! Adding a body that already exists!";
        return false;
    }
    body->manager = this;
    body->world = world.get();
    bodies.push_back(body);
    body->bodyId = ++lastBodyId;
    bodyIds[body->bodyId] = body;
    return true;
}

bool bodyManager::containsBody(const baseBody* body) const
{
    // The pointer is compared as well as the id, so a body carrying a number that belongs to
    // another body here does not count as held.
    return findBody(body->bodyId) == body;
}

baseBody* bodyManager::findBody(int32_t id) const
{
    auto it = bodyIds.find(id);
    return it == bodyIds.end() ? nullptr : it->second;
}

void bodyManager::cleanupBodies()
{
    std::vector<baseBody*> living;
    living.reserve(bodies.size());
    for (baseBody* body : bodies) {
        if (!body->dead) {
            living.push_back(body);
            continue;
        }
        if (body->verbose)
            tvk::report() << "bodyManager::cleanupBodies() - Deleting body: " << static_cast<void*>(body);
        // The index entry must go before the delete, since the key is read from the body.
        bodyIds.erase(body->bodyId);
        delete body;
    }
    bodies = std::move(living);
}

void bodyManager::removeBody(baseBody* body)
{
    // Searching by pointer means a body that is not in the list is never dereferenced.
    auto it = std::find(bodies.begin(), bodies.end(), body);
    if (it == bodies.end()) return;
    bodies.erase(it);
    bodyIds.erase(body->bodyId);
    delete body;
}

std::unordered_map<int32_t, baseBody*> bodyManager::queryBodies(const b2Vec2& lower, const b2Vec2& upper) const
{
    std::unordered_map<int32_t, baseBody*> found;
    // The limit applies to the shape query, not to distinct owners; several shapes of one owner
    // collapse into one map entry, so fewer bodies than the limit may come back.
    for (b2Body* body : queryShapeBodies(*world, lower, upper, queryShapeLimit))
        if (bodyUserData* record = simBodyRecord(body)) found[record->owner->bodyId] = record->owner;
    return found;
}

void bodyManager::printObjectCount() const
{
    tvk::report() << "bodyManager() - Number of objects: " << bodies.size();
}
