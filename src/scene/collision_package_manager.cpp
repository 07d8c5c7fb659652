/*
 * Finds overlapping circles between bodies and turns them into partner lists, listener calls and
 * pushes. A pass refreshes the circles and bounds of the enabled bodies, sorts them by low x and
 * sweeps along that axis, so only bodies whose x ranges meet are examined as pairs. A pair with
 * overlapping circles is recorded, then pushed, then reported. The hits buffer is reused for every
 * pair, so its contents last only until the next one.
 */
#include "scene/collision_package_manager.h"

#include "foundation/vector_util.h"
#include "scene/b2_glm.h"
#include "scene/body_manager.h"
#include "scene/dynamic_body.h"

#include <box2d/b2_body.h>

#include <algorithm>

namespace {

bool accepts(collisionPackageInterface* body, collisionPackageInterface* partner)
{
    // A body without a listener accepts every partner.
    return !body->listener || body->listener->acceptsPartner(partner);
}

} // namespace

collisionPackageManager::collisionPackageManager(bodyManager* manager) : manager(manager)
{
    sorted.reserve(5000);
    hits.reserve(500);
    partners.reserve(500);
}

void collisionPackageManager::update()
{
    // Returning before the clears keeps the partners of the last pass readable during a pause.
    if (manager->paused) return;
    sorted.clear();
    partners.clear();
    for (baseBody* body : manager->bodies) {
        if (!body->packagesEnabled) continue;
        body->updateCollisionPackages();
        // Must follow the circle update, as both the sort and the sweep rely on fresh bounds.
        body->computeBounds();
        sorted.push_back(body);
    }
    if (sorted.empty()) return;
    // A stable sort keeps bodies with equal low x in the manager's order, so which of them is the
    // newcomer does not vary between runs.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->boundsLower.x < b->boundsLower.x;
    });

    // Holds the earlier bodies whose x range may still reach the next newcomer.
    std::vector<collisionPackageInterface*> active{sorted.front()};
    for (size_t i = 1; i < sorted.size(); ++i) {
        collisionPackageInterface* newcomer = sorted[i];
        for (auto it = active.begin(); it != active.end();) {
            // Sorted by low x: a box ending left of this one can meet no later body either.
            if (newcomer->boundsLower.x > (*it)->boundsUpper.x) {
                it = active.erase(it);
                continue;
            }
            examinePair(newcomer, *it);
            ++it;
        }
        active.push_back(newcomer);
    }
}

void collisionPackageManager::examinePair(collisionPackageInterface* newcomer, collisionPackageInterface* active)
{
    // Both answers are fetched before either is tested, so both listeners are asked even when the
    // first refuses.
    const bool activeAccepts = accepts(active, newcomer);
    const bool newcomerAccepts = accepts(newcomer, active);
    if (!activeAccepts || !newcomerAccepts) return;
    if (!VectorUtil::boxesTouch(toGlm(newcomer->boundsLower), toGlm(newcomer->boundsUpper),
                                toGlm(active->boundsLower), toGlm(active->boundsUpper)))
        return;
    // The pairs point into the two packages vectors, so those must not be resized while the hits
    // are in use.
    hits.clear();
    for (collisionPackageData& n : newcomer->packages)
        for (collisionPackageData& a : active->packages)
            if (VectorUtil::circlesOverlap(toGlm(n.centre), n.radius, toGlm(a.centre), a.radius)) {
                n.hit = a.hit = true;
                hits.emplace_back(&n, &a);
            }
    if (hits.empty()) return;
    partners[newcomer->id].push_back(active);
    partners[active->id].push_back(newcomer);
    // Every overlapping circle pair pushes separately, so the forces of one body pair add up.
    // Listeners run afterwards and see velocities already changed; both get the same hits vector,
    // so an edit by the newcomer's listener reaches the other.
    if (applyResponses && newcomer->responsive && active->responsive)
        for (auto& [n, a] : hits)
            respond(*n, *a);
    if (newcomer->listener) newcomer->listener->onPackageHits(hits, true, this);
    if (active->listener) active->listener->onPackageHits(hits, false, this);
}

const std::vector<collisionPackageInterface*>* collisionPackageManager::getPartners(int32_t id) const
{
    // The returned list lives in the map and is gone once the next unpaused pass clears it.
    auto it = partners.find(id);
    return it == partners.end() ? nullptr : &it->second;
}

void collisionPackageManager::respond(collisionPackageData& p, collisionPackageData& q)
{
    // Equal weights push both; a lighter body is pushed by a heavier one, never the reverse.
    if (p.owner->responsive && p.owner->weight <= q.owner->weight)
        if (auto* body = dynamic_cast<basicDynamicBody*>(p.owner)) push(*body, p, q);
    if (q.owner->responsive && q.owner->weight <= p.owner->weight)
        if (auto* body = dynamic_cast<basicDynamicBody*>(q.owner)) push(*body, q, p);
}

void collisionPackageManager::push(basicDynamicBody& body, const collisionPackageData& pushed,
                                   const collisionPackageData& pusher)
{
    b2Body* sim = body.simBody;
    if (!sim) return;
    glm::vec2 d = toGlm(pushed.centre - pusher.centre);
    // For a directional pusher only the distance along its axis counts, so sideways offset neither
    // weakens nor turns the push.
    if (pusher.directional) d = VectorUtil::projectVec2(d, toGlm(pusher.axis()));
    const float len = VectorUtil::lengthVec2(d);
    // Nearly coincident centres are not divided by their distance, which avoids a division by
    // zero.
    const glm::vec2 n = len < VectorUtil::normalizeTolerance ? d : d / len;
    // The push starts only once the pushed centre lies inside the pushing circle.
    const float penetration = pusher.radius - len;
    glm::vec2 force(0.0f, 0.0f);
    if (penetration > 0.0f) {
        force = VectorUtil::clampVec2Length(n * penetration * pusher.stiffness, pusher.maxForce);
        // The downward part is mirrored, not dropped, so the force keeps its length.
        if (pushed.upwardOnly && force.y < 0.0f) force.y = -force.y;
        const glm::vec2 v = toGlm(sim->GetLinearVelocity());
        const glm::vec2 vn = VectorUtil::projectVec2(v, n);
        glm::vec2 kept = vn * pusher.velocityRetention;
        if (pushed.upwardOnly && kept.y < 0.0f) kept.y = -kept.y;
        // Only the part along the push is scaled; the sideways part stays. Velocity (3, -4) pushed
        // along (0, 1) with retention 0.5 becomes (3, -2), or (3, 2) when upwardOnly is set.
        sim->SetLinearVelocity(toB2(v - vn + kept));
    }
    pushSimBody(sim, toB2(force));
}
