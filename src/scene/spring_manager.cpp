/*
 * Moves points joined by springs with a damped Verlet integration. A step rebuilds the force of
 * the registered particles from springs, pending forces and gravity, then moves the movable ones;
 * the position difference it leaves behind serves as their speed in the next step. The force
 * methods all add to the same field, so clearing has to come first. Particles are raw pointers
 * shared by the caller, the springs and the manager, so a particle must stay alive as long as a
 * spring that names it is still used.
 */
#include "scene/spring_manager.h"
#include "platform/report.h"

#include <set>

springParticle::springParticle(bool movable, float x, float y, float vx, float vy, float forceGain, float damping)
    : position(x, y), previousPosition(x, y), velocity(vx, vy), forceGain(forceGain), damping(damping),
      movable(movable)
{
}

springParticle::springParticle(const b2Vec2& p, bool movable, float forceGain, float damping)
    : springParticle(movable, p.x, p.y, 0.0f, 0.0f, forceGain, damping)
{
}

void springParticle::setPosition(const b2Vec2& p)
{
    position = p;
    previousPosition = p;
}

springLink::springLink(springParticle* a, springParticle* b, float stiffness, float restLength)
    : a(a), b(b), stiffness(stiffness), restLength(restLength)
{
    // Measuring reads both particles, so a and b must be valid here and already stand where the
    // spring should be relaxed.
    if (restLength < 0.0f)
        resetRestLength();
}

void springLink::resetRestLength()
{
    restLength = (a->position - b->position).Length();
}

Spring_Manager::~Spring_Manager()
{
    if (!ownsParticles)
        return;
    // A particle registered twice is still deleted once.
    std::set<springParticle*> unique(particles.begin(), particles.end());
    for (springParticle* p : unique)
        delete p;
}

void Spring_Manager::addSpring(springLink* spring)
{
    // The list holds unique_ptrs, so the spring must come from new and be added once; a second
    // entry would delete it twice.
    springs.emplace_back(spring);
}

void Spring_Manager::addParticle(springParticle* particle)
{
    particles.push_back(particle);
}

void Spring_Manager::clearForces()
{
    for (springParticle* p : particles)
        p->force.SetZero();
}

void Spring_Manager::accumulateSpringForces()
{
    for (const auto& s : springs) {
        const b2Vec2 d = s->a->position - s->b->position;
        const float len = d.Length();
        // Coincident particles give no direction to push in, and the division below would be by
        // zero, so such a spring adds no force even if its rest length is positive.
        if (len == 0.0f)
            continue;
        // Negative when stretched: with len 12, rest length 10 and stiffness 3, f is -6. As d
        // points from b to a, push then draws a towards b, and b gets the opposite.
        const float f = -(len - s->restLength) * s->stiffness;
        const b2Vec2 push = (f / len) * d;
        s->a->force += push;
        s->b->force -= push;
    }
}

void Spring_Manager::applyPendingForces()
{
    for (springParticle* p : particles) {
        p->force += p->pendingForce;
        p->pendingForce.SetZero();
    }
}

void Spring_Manager::addGravity()
{
    for (springParticle* p : particles)
        p->force += gravity;
}

void Spring_Manager::step(float dt)
{
    // Pending forces must be added after the clearing or they would be lost. The sum is not
    // cleared at the end, so getForce still answers for this step afterwards.
    clearForces();
    accumulateSpringForces();
    applyPendingForces();
    addGravity();
    for (springParticle* p : particles) {
        const b2Vec2 start = p->position;
        if (p->movable) {
            // The force acts as an acceleration, without a mass. With dt 0.1, force 200, damping
            // 0.9 and a last move of 3 along the same line, the move is 0.01 * 200 + 0.9 * 3 =
            // 4.7.
            b2Vec2 d = (dt * dt) * p->force + p->damping * (p->position - p->previousPosition);
            const float len = d.Length();
            // Scaling keeps the direction: a move of 8 with maxStep 5 is multiplied by 0.625. The
            // shortened move is also what the next step carries on.
            if (len >= maxStep)
                d *= maxStep / len;
            p->position += d;
        }
        // Done for unmovable particles too, which leaves them with no displacement to carry on
        // should they become movable.
        p->previousPosition = start;
    }
}

void Spring_Manager::resetRestLengths()
{
    for (const auto& s : springs)
        s->resetRestLength();
}

void Spring_Manager::setRestLengths(float length)
{
    for (const auto& s : springs)
        s->restLength = length;
}

std::vector<springLink*> Spring_Manager::createTargetSprings(const std::vector<springParticle*>& sources,
                                                             const std::vector<springParticle*>& targets,
                                                             bool addParticles, const std::vector<float>* stiffnesses,
                                                             float stiffness)
{
    std::vector<springLink*> made;
    // Both size checks come before anything is registered, so a refused call leaves the manager
    // unchanged.
    if (sources.size() != targets.size()) {
        tvk::report() << "Spring_Manager::createTargetSprings() - ERROR! source_particles.size() != "
                         "target_particles.size()";
        return made;
    }
    if (stiffnesses && stiffnesses->size() < sources.size()) {
        tvk::report()
            << "Spring_Manager::createTargetSprings() - ERROR! stiffnesses.size() < source_particles.size()";
        return made;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        if (addParticles) {
            addParticle(sources[i]);
            addParticle(targets[i]);
        }
        // No rest length is passed, so the spring is relaxed at the current distance from source
        // to target. The returned pointers are borrowed; the manager deletes the springs.
        auto* s = new springLink(sources[i], targets[i], stiffnesses ? (*stiffnesses)[i] : stiffness);
        addSpring(s);
        made.push_back(s);
    }
    return made;
}

std::vector<springLink*> Spring_Manager::makeChainSprings(const std::vector<springParticle*>& chain,
                                                          bool addParticles, float stiffness)
{
    std::vector<springLink*> made;
    if (addParticles)
        for (springParticle* p : chain)
            addParticle(p);
    // Writing i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty chain. Four
    // particles give three springs, and one gives none.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        auto* s = new springLink(chain[i], chain[i + 1], stiffness);
        addSpring(s);
        made.push_back(s);
    }
    return made;
}
