#pragma once

// The force fields of the particle graph: gravity, wind, drag and a curl-noise flow. A solver
// lists its fields, advances their clocks once per step and applies them to every living
// particle in list order: a field either gives a force (velocity += force x dt) or sets the
// velocity itself.
//
// Threads: the run's thread advances the clock and captures the parameters (captureParameters,
// from the properties) before a step's particle updates; force and setVelocity then only read
// the captured values, so any number of threads may call them at once. Wind's random swing is
// drawn from a key the caller gives (a particle, or a grid face, and the step), not from a
// shared generator, so a run repeats exactly.

#include <cstdint>

#include <glm/vec3.hpp>

#include "particles/data_flow_object.h"
#include "scene/curl_noise.h"

namespace ParticleEngine {

class Field : public dataFlow::NodeUIObject {
public:
    Field();

    // Reads the property values force and setVelocity use (a new field has its defaults).
    virtual void captureParameters();
    // drawKey: distinct per particle (or grid point) and step; fields that draw at random
    // draw from it.
    virtual glm::vec3 force(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                            uint64_t drawKey = 0) const;
    virtual void setVelocity(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                             glm::vec3& out) const;
    virtual bool setsVelocity() const;
    void resetClock();
    void advanceClock(float dt);
    // "AffectEmissionIdx" negative, or equal to the index.
    bool affectsEmission(int32_t emissionIdx) const;

    // Simulated time advanced since the field was made; not reset by a run.
    float clock = 0.0f;
    float lastStep = 0.0f;
    // Bound to the properties.
    bool setAbsoluteVel = false;
    int32_t affectEmissionIdx = -1;

protected:
    bool capturedSetAbsoluteVel = false;
    int32_t capturedAffectEmissionIdx = -1;
};

class GravityField final : public Field {
public:
    GravityField();
    void captureParameters() override;
    // Gravity x lastStep.
    glm::vec3 force(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                    uint64_t drawKey = 0) const override;

    glm::vec3 gravity{0.0f, -980.0f, 0.0f};

private:
    glm::vec3 capturedGravity{0.0f};
};

class WindField final : public Field {
public:
    WindField();
    void captureParameters() override;
    // Along "Angle" swung by "AngleDelta" over time and position, with a random part weighted
    // by "Turbulence"; magnitude "Scale" times a random factor in [0, 1].
    glm::vec3 force(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                    uint64_t drawKey = 0) const override;

    struct parameters {
        float angle = 0.0f;
        float angleDelta = 30.0f;
        float turbulence = 1.0f;
        float frequency = 10.0f;
        float scale = 1.0f;
        float distributionScale = 1.0f;
        float scaleFreq = 1.0f;
    };
    parameters values;

private:
    parameters captured;
};

class DragField final : public Field {
public:
    DragField();
    void captureParameters() override;
    // velocity x (1 - clamp(Drag, 0, 1)), whatever the step length.
    void setVelocity(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                     glm::vec3& out) const override;
    bool setsVelocity() const override { return true; }

    float drag = 0.1f;

private:
    float capturedDrag = 0.1f;
};

class CurlNoiseField final : public Field {
public:
    CurlNoiseField();
    void captureParameters() override;
    // initialVelocity x DirectionFactor + the curl of fractal noise x CurlFactor.
    glm::vec3 flowVelocity(const glm::vec3& position, const glm::vec3& initialVelocity) const;
    // flowVelocity x lastStep.
    glm::vec3 force(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                    uint64_t drawKey = 0) const override;
    void setVelocity(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& initialVelocity,
                     glm::vec3& out) const override;
    bool setsVelocity() const override { return true; }

    float frequency = 1.0f;
    int32_t octaves = 2;
    float frequencyOctaveStep = 2.0f;
    float persistence = 0.5f;
    float directionFactor = 0.6f;
    float curlFactor = 1.0f;
    float timeMult = 1.0f;
    float rotateNoise = 0.0f;

private:
    noiseSettings noiseParams;
    float capturedDirectionFactor = 0.6f;
    float capturedCurlFactor = 1.0f;
    float capturedTimeMult = 1.0f;
    float capturedRotateNoise = 0.0f;
};

} // namespace ParticleEngine
