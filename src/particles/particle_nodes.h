#pragma once

// The two nodes a solver embeds: Particle shows the particle being stored to the graph, and
// ParticleShader pulls that particle's display attributes through the graph (by default straight
// from the Particle node), after which the solver's cache records it. Owned by their solver and
// used on the thread that runs it.

#include <cstddef>
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "particles/data_flow_object.h"
#include "particles/sim_particle.h"

namespace ParticleEngine {

class Particle final : public dataFlow::NodeUIObject {
public:
    Particle();

    // The fields the properties are bound to; the solver copies each stored particle in.
    SimParticle particle;
};

class ParticleShader final : public dataFlow::NodeUIObject {
public:
    ParticleShader();

    // What the shader gives for a particle: its inputs' values, the colour already multiplied by
    // "ColorScale" and the size by "SizeScale", per component.
    struct shaded {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float angle = 0.0f;
        float angleVelocity = 0.0f;
        int32_t spriteImage = 0;
        glm::vec4 color{1.0f};
        glm::vec2 size{1.0f};
        int32_t regionIdx = 0;
    };
    // Read through the inputs (each one's getValue), as the last evaluation left them.
    shaded current() const;
    bool alphaFadeWithLifetime() const { return alphaFadeIn->value(); }

    // The sprite's texture rectangle (uMin, vMin, uMax, vMax).
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<glm::vec2> trail;
    float alpha = 1.0f;
    // Called by the solver after the shader was evaluated for a particle: the cache's recorder.
    std::function<void(ParticleShader&)> onEvaluated;

    // Bound storage: what the panel shows for inputs left unwired.
    struct values {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float angle = 0.0f;
        float angleVelocity = 0.0f;
        int32_t spriteImage = 0;
        glm::vec4 color{1.0f};
        glm::vec4 colorScale{1.0f};
        glm::vec2 size{1.0f};
        glm::vec2 sizeScale{1.0f};
        bool alphaFadeWithLifetime = true;
        bool hasTrail = false;
        float trailFadeVal = 0.1f;
        int32_t regionIdx = 0;
    };
    values stored;

private:
    friend class directShading;
    dataFlow::PropertyFloat* positionIn[3];
    dataFlow::PropertyFloat* velocityIn[3];
    dataFlow::PropertyFloat* angleIn;
    dataFlow::PropertyFloat* angleVelocityIn;
    dataFlow::PropertyInt* spriteImageIn;
    dataFlow::PropertyFloat* colorIn[4];
    dataFlow::PropertyFloat* colorScaleIn[4];
    dataFlow::PropertyFloat* sizeIn[2];
    dataFlow::PropertyFloat* sizeScaleIn[2];
    dataFlow::PropertyBool* alphaFadeIn;
    dataFlow::PropertyBool* hasTrailIn;
    dataFlow::PropertyInt* regionIdxIn;
};

// What evaluating a shader gives for a particle, read straight from the particle: for a shader
// whose wired inputs all come from the solver's Particle node by one wire each (as it is made),
// so that the particles of a step can be shaded on several threads without walking the graph.
// Prepared on the run's thread; shade may then be called from any number of threads while
// nothing changes the shader's inputs.
class directShading {
public:
    // False when an input is fed by another node, or by more than one wire.
    bool prepare(const ParticleShader& shader, const Particle& node);
    ParticleShader::shaded shade(const SimParticle& p) const;
    int32_t region(const SimParticle& p) const { return read<int32_t>(regionIdx, p); }

private:
    // Either a value of the particle (at offset) or the input's own value.
    struct input {
        const void* fixed = nullptr;
        std::ptrdiff_t offset = -1;
    };
    template <class T> static T read(const input& in, const SimParticle& p)
    {
        return in.offset >= 0 ? *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&p) + in.offset)
                              : *static_cast<const T*>(in.fixed);
    }
    static bool bind(input& in, const dataFlow::Property& property, const Particle& node);

    input position[3], velocity[3], angle, angleVelocity, spriteImage, color[4], colorScale[4], size[2],
        sizeScale[2], regionIdx;
};

} // namespace ParticleEngine
