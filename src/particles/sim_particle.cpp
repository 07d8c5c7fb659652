/*
 * Advances one particle by one step in a fixed order: fields, motion, ageing, sub-emitter
 * matching, trail, sprite frame. Matches are only collected during the update. SimParticle::update
 * prepares a step for a single particle, runs the same function and delivers the matches itself.
 */
#include "particles/sim_particle.h"

#include "particles/force_fields.h"
#include "particles/particle_random.h"
#include "particles/particle_sources.h"
#include "particles/particles_solver.h"

namespace ParticleEngine {

bool updateParticle(SimParticle& p, const particleStep& step, uint32_t index, subEmitterMatches& matches)
{
    if (p.lifetime <= 0.0f) return false;
    const float dt = step.dt;
    if (!step.fields.empty()) {
        // Built from the step's seed and the pool index alone, so a field's draws do not depend on
        // which thread updates the particle.
        const uint64_t drawKey = mixDrawKey(step.drawSeed, index);
        for (const Field* field : step.fields) {
            if (!field->affectsEmission(p.emissionIdx)) continue;
            if (field->setsVelocity()) {
                field->setVelocity(p.position, p.velocity, p.initialVelocity, p.velocity);
            } else {
                // Each field sees the velocity left by the one before. Position moves afterwards
                // with the new velocity: velocity 1, force 10 and dt 0.1 give velocity 2 and a
                // move of 0.2.
                const glm::vec3 f = field->force(p.position, p.velocity, p.initialVelocity, drawKey);
                p.velocity += f * dt;
            }
        }
    }
    p.position += p.velocity * dt;
    p.angle += p.angularVelocity * dt;
    p.decayLife(dt);
    // A particle that expired just above is still offered here, and the copy taken has the trail
    // and sprite from before this step's changes.
    for (uint32_t s = 0; s < step.subEmitters.size(); ++s)
        if (step.subEmitters[s]->matchesParticle(p)) matches.emplace_back(s, p);
    if (p.hasTrail) {
        if (p.trailMax <= 0) {
            // Only a particle set up by hand has no room for a trail.
            p.trail.clear();
        } else {
            if (int32_t(p.trail.size()) >= p.trailMax) p.trail.erase(p.trail.begin());
            p.trail.emplace_back(p.position.x, p.position.y);
        }
    }
    if (!p.spriteFrames.empty()) {
        // A pause below 1 counts as 1: every frame advances.
        const int32_t pause = p.spriteFramePause < 1 ? 1 : p.spriteFramePause;
        if (step.frame % pause == 0) {
            // With 3 sprites, index 2 shows the last one and wraps to 0.
            const std::size_t at = std::size_t(p.spriteFrameIndex) % p.spriteFrames.size();
            p.spriteImage = p.spriteFrames[at];
            p.spriteFrameIndex = int32_t((at + 1) % p.spriteFrames.size());
        }
    }
    return p.lifetime <= 0.0f;
}

bool SimParticle::update(ParticlesSolver& solver, bool applyFields, int32_t frame, float dt)
{
    particleStep step = solver.prepareParticleStep(applyFields, dt);
    step.frame = frame;
    const auto& pool = solver.particlePool;
    // A particle outside the pool uses index 0, and so shares the draw key of the first entry.
    const bool inPool = !pool.empty() && this >= pool.data() && this < pool.data() + pool.size();
    subEmitterMatches matches;
    const bool expired = updateParticle(*this, step, inPool ? uint32_t(this - pool.data()) : 0u, matches);
    ParticlesSolver::deliverMatches(step, matches);
    return expired;
}

} // namespace ParticleEngine
