/*
 * Advances a set of 2D particles by predicting positions, correcting the predictions through
 * constraints and reading the velocities back from the result. Constraints point into the solver's
 * particle array and change predPos, while pos stays at the step's start until all of them are
 * done. Bodies come last because they need the stored start position and the derived velocity. The
 * constraint order comes from prepare, which has to run after the constraints are added.
 */
#include "scene/position_based_physics.h"

#include <cmath>
#include <numeric>
#include <random>
#include <utility>

#include <glm/geometric.hpp>

#include "foundation/vector_util.h"
#include "scene/physics_frame.h"
#include "scene/position_based_body.h"

namespace pPhysics {

baseConstraint::baseConstraint(int32_t kind, std::vector<particle*> particles)
    : particles(std::move(particles)), kind(kind)
{
}

springConstraint::springConstraint(particle& a, particle& b) : baseConstraint(springKind, {&a, &b})
{
    resetRestLength();
}

void springConstraint::setRestLength(const glm::vec2& p, const glm::vec2& q)
{
    restLength = glm::length(q - p);
}

void springConstraint::resetRestLength()
{
    setRestLength(particles[0]->pos, particles[1]->pos);
}

void springConstraint::solve()
{
    particle& a = *particles[0];
    particle& b = *particles[1];
    const glm::vec2 d = a.predPos - b.predPos;
    const float length = glm::length(d);
    if (!(length > 0.0f)) return;
    // With ends at 10 and 0, a rest length of 6, iterStiffness 0.5 and both masses free, c is 1:
    // the ends move to 9 and 1, halving the error from 4 to 2.
    const glm::vec2 c = (d / length) * (length - restLength) * iterStiffness * 0.5f;
    a.predPos -= a.invMass * c;
    b.predPos += b.invMass * c;
}

posConstraint::posConstraint(particle& p, const glm::vec2& target) : baseConstraint(pinKind, {&p}), target(target)
{
}

void posConstraint::solve()
{
    particles[0]->predPos = target;
    particles[0]->invMass = 0.0f;
}

altitudeConstraint::altitudeConstraint(particle& a, particle& b, particle& c)
    : baseConstraint(altitudeKind, {&a, &b, &c}), restA(a.pos), restB(b.pos), restC(c.pos)
{
    const glm::vec2 local = physicsFrame::pointInSegmentFrame(restA, restB, restC);
    along = local.x;
    altitude = local.y;
}

void altitudeConstraint::solve()
{
    particle& a = *particles[0];
    particle& b = *particles[1];
    particle& c = *particles[2];
    const glm::vec2 m = VectorUtil::perpVec2(physicsFrame::segmentAxis(a.predPos, b.predPos));
    // The error is signed, so a c that has crossed the line is drawn back to its side. Neither
    // stiffness value is used. At distance 7 for altitude 5, with free particles, c moves back 1
    // and the line follows by 1, which closes the gap in one solve.
    const float f = glm::dot(c.predPos - a.predPos, m) - altitude;
    c.predPos -= 0.5f * c.invMass * f * m;
    a.predPos += 0.5f * a.invMass * f * m;
    b.predPos += 0.5f * b.invMass * f * m;
}

// Defined here, like the destructor, because destroying the list of bodies needs the complete
// particleBody type.
solver::solver() = default;

solver::~solver()
{
    clear();
}

particleBody* solver::addBody(std::unique_ptr<particleBody> body)
{
    bodies.push_back(std::move(body));
    return bodies.back().get();
}

void solver::prepare()
{
    for (particle& p : particles) {
        p.vel = glm::vec2(0.0f);
        p.invMass = 1.0f;
    }
    externalAccel = glm::vec2(0.0f);

    // A constraint added after this has no entry in the order and is not solved until the next
    // prepare.
    const int n = int(constraints.size());
    constraintOrder.resize(std::size_t(n));
    std::iota(constraintOrder.begin(), constraintOrder.end(), 0);
    // A fixed generator and seed: the same constraint set always gets the same order.
    std::minstd_rand generator(123);
    // Each pass picks among the places not yet settled, place i included, so a draw of 0 leaves it
    // as it is.
    for (int i = 0; i + 1 < n; ++i) {
        std::uniform_int_distribution<int> draw(0, n - 1 - i);
        const int j = draw(generator);
        if (j != 0) std::swap(constraintOrder[std::size_t(i)], constraintOrder[std::size_t(i + j)]);
    }
}

// The force acts as an acceleration, whatever the inverse mass, and the next step damps it with
// the rest of the velocity.
void solver::applyForce(int index, const glm::vec2& force, float dt)
{
    particles.at(std::size_t(index)).vel += force * dt;
}

void solver::step(float dt)
{
    if (!(dt > 0.0f)) return;

    const glm::vec2 accel = (externalAccel + gravity) * dt;
    for (particle& p : particles) {
        p.vel += accel;
        p.vel *= damping;
        p.predPos = p.pos + p.vel * dt;
    }

    // Repeated corrections multiply: stiffness 0.75 over 2 iterations gives 0.5 each, leaving 0.5
    // · 0.5 = 0.25 of the error. Post constraints get no such value.
    const float perIteration = 1.0f / float(iterations);
    for (const auto& c : constraints)
        c->iterStiffness = 1.0f - std::pow(1.0f - c->stiffness, perIteration);

    for (int k = 0; k < iterations; ++k)
        for (const int32_t e : constraintOrder)
            // The order is rebuilt by prepare; one left from before a clear may point past the list.
            if (std::size_t(e) < constraints.size()) constraints[std::size_t(e)]->solve();

    for (const auto& c : postConstraints)
        c->solve();

    for (particle& p : particles) {
        // The old position must be saved before it is overwritten, since the bodies start their
        // spring step from it.
        p.prevPos = p.pos;
        p.vel = (p.predPos - p.pos) / dt;
        p.pos = p.predPos;
    }

    for (const auto& body : bodies)
        body->update(dt);

    externalAccel = glm::vec2(0.0f);
}

void solver::clear()
{
    constraints.clear();
    postConstraints.clear();
    bodies.clear();
    particles.clear();
}

} // namespace pPhysics
