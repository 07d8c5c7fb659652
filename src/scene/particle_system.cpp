/*
 * Moves a fixed array of particles and refills them through initialisers that draw on one shared
 * random sequence. A particle's velocity lives in the gap between pos and prevPos, so randomPushes
 * has to follow randomPositions, which closes that gap. With onlyDead, life must be set last: a
 * particle raised above deadLife is passed over by later onlyDead calls.
 */
#include "scene/particle_system.h"

#include "foundation/fast_random.h"
#include "foundation/vector_util.h"

#include <algorithm>

namespace {

// One of steps evenly spaced values from min (included) to max (excluded): fastRandom() % steps
// of them. The draw is made even without steps, so the sequence stays the same.
float steppedInRange(int steps, float min, float max)
{
    // With steps 4, min 0 and max 8, a draw of 6 gives 6 % 4 = 2 and so 2 * 8 / 4 = 4; the highest
    // pick is 6.
    const int r = fastRandom();
    if (steps <= 0) return min;
    return float(r % steps) * (max - min) / float(steps) + min;
}

// fastRandomRange(1, steps) / steps of the span from min to max, added to min.
float randomInRange(int steps, float min, float max)
{
    // Unlike steppedInRange, this makes no draw when steps is 0 or less.
    const float share = steps > 0 ? float(fastRandomRange(1, steps)) / float(steps) : 0.0f;
    return share * (max - min) + min;
}

bool skips(const particleSystem::particle& p, bool onlyDead)
{
    return onlyDead && p.life > particleSystem::deadLife;
}

} // namespace

particleSystem::particleSystem(int count, std::vector<particleForceField*>* fields)
    : fields(fields), particles(size_t(std::max(count, 0)))
{
}

particleSystem::~particleSystem() = default;

void particleSystem::step(float dt)
{
    // The field pass below adds to p.force, so without this reset the previous step's force would
    // pile up.
    for (particle& p : particles)
        p.force = glm::vec2(0.0f, 0.0f);
    if (behaviour) behaviour->apply(particles);
    // Swirl is computed inside this branch, so it needs a field list, though an empty one will do.
    // The entries are called unchecked and must not be null.
    if (fields) {
        for (particle& p : particles) {
            glm::vec2 field(0.0f, 0.0f);
            for (particleForceField* f : *fields)
                field += f->forceAt(p.pos);
            field *= fieldScale;
            // vel is still the previous step's displacement here. The factor mass cancels in the
            // division below, so mass weakens the fields but not the swirl.
            const glm::vec2 swirl =
                p.swirl != 0.0f ? (p.swirl * p.mass) * VectorUtil::perpVec2(p.vel) : glm::vec2(0.0f, 0.0f);
            p.force += (field + swirl) / p.mass;
        }
    }
    for (particle& p : particles) {
        // With pos 10, prevPos 8, no acceleration or force and retention 0.5, d is 2, vel becomes
        // 1 and the particle moves to 11. The force enters after vel is stored, so it shows in vel
        // only from the next step.
        const glm::vec2 d = (p.pos - p.prevPos) + p.accel * dt;
        p.vel = p.retention * d;
        const glm::vec2 next = p.pos + p.vel + p.force * (dt * dt);
        // prevPos must take the old position before pos is overwritten, or the velocity would be
        // lost.
        p.prevPos = p.pos;
        p.pos = next;
        p.life = std::max(0.0f, p.life + p.lifeDelta);
        p.size += p.growth;
        if (alignToVelocity)
            p.angle = VectorUtil::radToDeg(VectorUtil::getVecAngle(VectorUtil::normalizeVec2(p.vel)));
        else
            p.angle += p.spin * dt;
        p.age += 1;
    }
}

bool particleSystem::allDead() const
{
    return std::none_of(particles.begin(), particles.end(), [](const particle& p) { return p.life > deadLife; });
}

glm::vec2 particleSystem::averagePosition() const
{
    if (particles.empty()) return {0.0f, 0.0f};
    glm::vec2 sum(0.0f, 0.0f);
    for (const particle& p : particles)
        sum += p.pos;
    return sum / float(particles.size());
}

void particleSystem::randomPositions(int nx, int ny, bool onlyDead, const glm::vec2& min, const glm::vec2& max)
{
    for (particle& p : particles) {
        if (skips(p, onlyDead)) continue;
        // Two separate statements fix the order of the draws, x before y; as arguments of one call
        // their order would be unspecified.
        const float x = steppedInRange(nx, min.x, max.x);
        const float y = steppedInRange(ny, min.y, max.y);
        p.pos = p.prevPos = glm::vec2(x, y);
    }
}

void particleSystem::randomSizes(int steps, bool onlyDead, float min, float max)
{
    for (particle& p : particles)
        if (!skips(p, onlyDead)) p.size = steppedInRange(steps, min, max);
}

void particleSystem::setGrowth(bool onlyDead, float g)
{
    for (particle& p : particles)
        if (!skips(p, onlyDead)) p.growth = g;
}

void particleSystem::randomPushes(int minDeg, int maxDeg, int steps, bool onlyDead, float maxSpeed)
{
    for (particle& p : particles) {
        if (skips(p, onlyDead)) continue;
        // One draw sets both values, so they are linked: with minDeg 10, maxDeg 100, steps 10 and
        // a draw of 95, the direction is 10 + 5 = 15 degrees and the speed 5 / 10 of maxSpeed.
        const int r = fastRandom();
        const int degrees = minDeg + (maxDeg > minDeg ? r % (maxDeg - minDeg) : 0);
        const float speed = steps > 0 ? float(r % steps) / float(steps) * maxSpeed : 0.0f;
        p.pos += VectorUtil::rotateVec2(glm::vec2(speed, 0.0f), VectorUtil::degToRad(float(degrees))) *
                 (1.0f / 30.0f);
    }
}

void particleSystem::setAccel(const glm::vec2& a, bool onlyDead)
{
    for (particle& p : particles)
        if (!skips(p, onlyDead)) p.accel = a;
}

void particleSystem::setLife(bool onlyDead, float life, float delta)
{
    for (particle& p : particles) {
        if (skips(p, onlyDead)) continue;
        p.life = life;
        p.lifeDelta = delta;
    }
}

void particleSystem::randomLife(int steps, bool onlyDead, float min, float max)
{
    randomField(&particle::life, steps, onlyDead, min, max);
}

void particleSystem::randomAngle(int steps, bool onlyDead, float min, float max)
{
    randomField(&particle::angle, steps, onlyDead, min, max);
}

void particleSystem::randomSpin(int steps, bool onlyDead, float min, float max)
{
    randomField(&particle::spin, steps, onlyDead, min, max);
}

void particleSystem::randomSwirl(int steps, bool onlyDead, float min, float max)
{
    randomField(&particle::swirl, steps, onlyDead, min, max);
}

void particleSystem::randomField(float particle::*field, int steps, bool onlyDead, float min, float max)
{
    for (particle& p : particles)
        if (!skips(p, onlyDead)) p.*field = randomInRange(steps, min, max);
}
