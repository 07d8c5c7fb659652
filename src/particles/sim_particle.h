#pragma once

// One simulated particle and its per-step update. The solver owns its particles in a pool;
// sources initialise them, fields change their velocity, sensors and the shader read them.
// A particle is changed by the thread running its solver; the update of distinct particles may
// run on several threads at once (it only reads the solver's fields).

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace ParticleEngine {

class Field;
class ParticlesSolver;
class SubEmitSource;

class SimParticle {
public:
    // Advances the particle by dt: fields (when applyFields), position, angle, lifetime, the
    // solver's sub-emitters, trail, sprite animation. True when the lifetime ran out in this
    // call; a particle already dead is left alone and answers false.
    bool update(ParticlesSolver& solver, bool applyFields, int32_t frame, float dt);
    bool isExpired() const { return lifetime <= 0.0f; }
    void decayLife(float dt) { lifetime -= dt * lifetimeFade; }

    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 initialVelocity{0.0f};
    // Radians when drawn.
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    int32_t spriteImage = 0;
    std::vector<int32_t> spriteFrames;
    int32_t spriteFramePause = 1;
    int32_t spriteFrameIndex = 0;
    glm::vec4 color{1.0f};
    // Half width and half height of the drawn quad.
    glm::vec2 size{1.0f};
    // Carried from the source; no effect.
    float twist = 1.0f;
    float initialLifetime = 0.0f;
    // Lifetime lost per unit of time.
    float lifetimeFade = 0.5f;
    // Alive while above 0.
    float lifetime = 0.0f;
    float temperature = 0.0f;
    // The mesh region (tag id) the particle is drawn with.
    int32_t regionIdx = 0;
    // Tag of the emitting source; selects fields and sub-emitters.
    int32_t emissionIdx = 0;
    bool hasTrail = false;
    // (x, y), oldest first.
    std::vector<glm::vec2> trail;
    int32_t trailMax = 3;
};

// What the particle updates of one step share, gathered once per step by the solver. The
// fields' parameters are captured before the updates run, which then only read them.
struct particleStep {
    // Empty when fields are off.
    std::vector<const Field*> fields;
    std::vector<SubEmitSource*> subEmitters;
    int32_t frame = 0;
    float dt = 0.0f;
    // Seeds the draws a field makes for one particle (see Field::force).
    uint64_t drawSeed = 0;
};

// Particles a sub-emitter took during updates, by index into particleStep::subEmitters; handed
// to the sub-emitters afterwards in update order, so that the order does not depend on how the
// updates were split between threads.
using subEmitterMatches = std::vector<std::pair<uint32_t, SimParticle>>;

// The update of particle (pool entry index) under step; matches are appended.
bool updateParticle(SimParticle& particle, const particleStep& step, uint32_t index, subEmitterMatches& matches);

} // namespace ParticleEngine
