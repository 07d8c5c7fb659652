#pragma once

// The sources of the particle graph: the nodes that create particles. A solver asks each of its
// sources, in list order, to emit into its pool once per step. Source holds what every emitted
// particle starts with; RadialSource emits around a point; SubEmitSource around its solver's
// particles of a given tag at every step they live, LifetimeSubEmitSource once when such a
// particle expires. Random draws come from the solver's own generator, so a run with the same
// seed repeats exactly. Used on the thread that runs the solver, except recordParticle and
// matchesParticle, which the particle updates may call from several threads at once (they
// only read what prepareStep captured).

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "particles/data_flow_object.h"
#include "particles/sim_particle.h"

namespace ParticleEngine {

class ParticlesSolver;

class Source : public dataFlow::NodeUIObject {
public:
    Source();

    // Forgets what a run left (the solver's init).
    virtual void resetSource();
    // Emits this step's particles into solver.
    virtual void emit(ParticlesSolver& solver);

    struct attributes {
        int32_t spawnNum = 10;
        int32_t regionIdx = 0;
        int32_t spriteImage = 1;
        bool useSpriteAnimation = false;
        std::vector<int32_t> spriteAnimation;
        int32_t spriteAnimFramePause = 1;
        int32_t emissionIdx = 0;
        glm::vec4 color{1.0f};
        glm::vec2 size{1.0f};
        float lifetimeFade = 0.5f;
        float lifetime = 2.0f;
        float twistFactor = 1.0f;
        bool useTrail = false;
        int32_t trailNum = 5;
    };
    attributes stored;

protected:
    dataFlow::PropertyInt* spawnNumIn;
};

class RadialSource : public Source {
public:
    RadialSource();

    // "SpawnNum" particles around "Position".
    void emit(ParticlesSolver& solver) override;

    struct shape {
        glm::vec3 position{0.0f};
        float radius = 10.0f;
        float angleStart = -20.0f;
        float angleEnd = 20.0f;
        float velStart = 0.1f;
        float velEnd = 2.0f;
        float angleVelStart = -0.1f;
        float angleVelEnd = 0.1f;
        float sizeScaleStart = 1.0f;
        float sizeScaleEnd = 1.0f;
    };
    shape emission;

protected:
    // Everything one emitted particle is made from, read once per emit.
    struct settings {
        int32_t regionIdx, emissionIdx, spriteImage, trailNum, spriteAnimFramePause;
        float angleStart, angleEnd, angleVelStart, angleVelEnd, velStart, velEnd, radius;
        float sizeScaleStart, sizeScaleEnd, lifetime, lifetimeFade, twistFactor;
        glm::vec3 position;
        glm::vec4 color;
        glm::vec2 size;
        bool useTrail;
        bool useSpriteAnimation;
        std::vector<int32_t> spriteAnimation;
    };
    settings readSettings() const;
    // One particle at a random point of the disc around centre, moving in a random direction of
    // the angle range at a random speed. False when the pool had no room.
    bool emitOne(ParticlesSolver& solver, const glm::vec3& centre, const settings& s);
};

class SubEmitSource : public RadialSource {
public:
    SubEmitSource();

    void resetSource() override;
    // "SpawnNum" particles around each particle recorded in the previous step, while the
    // solver's live count (taken once, plus those emitted here) is below "MaxParticleLimit".
    void emit(ParticlesSolver& solver) override;
    // Called by the solver at the start of each step; nothing happens.
    virtual void stepHook();
    // Captures what matchesParticle reads, before a step's particle updates.
    void prepareStep();
    // Keeps a copy of p when it matches.
    void recordParticle(const SimParticle& p);
    // p's emission index is "TriggerEmissionIdx".
    virtual bool matchesParticle(const SimParticle& p) const;

    int32_t triggerEmissionIdx = 0;
    int32_t maxParticleLimit = 5000;
    std::vector<SimParticle> recordedParticles;

protected:
    int32_t capturedTrigger = 0;
};

class LifetimeSubEmitSource final : public SubEmitSource {
public:
    LifetimeSubEmitSource();
    // As the sub-emitter's, for a particle whose lifetime has run out.
    bool matchesParticle(const SimParticle& p) const override;
};

} // namespace ParticleEngine
