#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

// The small particle integrator of the game layer: a fixed array of particles moved by
// position Verlet with a per-particle constant acceleration, retention, swirl, spin, growth
// and life. An optional behaviour and optional force fields add forces before each step.
// Particles are never removed: a dead one keeps moving until an initialiser reuses it.
// One owner, one thread at a time.

class particleSystemBaseAI;
class particleForceField;

class particleSystem {
public:
    struct particle {
        float mass = 1.0f;
        glm::vec2 pos{0.0f, 0.0f};
        glm::vec2 prevPos{0.0f, 0.0f};
        // The last displacement after retention.
        glm::vec2 vel{0.0f, 0.0f};
        // Applied as accel · dt per step.
        glm::vec2 accel{0.0f, 0.0f};
        // This step's force, applied as force · dt².
        glm::vec2 force{0.0f, 0.0f};
        // Degrees.
        float angle = 0.0f;
        // Degrees per unit time.
        float spin = 0.0f;
        float size = 1.0f;
        // Size change per step.
        float growth = 0.0f;
        int32_t age = 0;
        // Never below 0; at or below deadLife the particle counts as dead.
        float life = 1.0f;
        float lifeDelta = 0.0f;
        // Strength of the force across the velocity.
        float swirl = 0.0f;
        // Share of the last displacement kept.
        float retention = 1.0f;
    };

    static constexpr float deadLife = 0.01f;

    // fields is not owned and may be null.
    particleSystem(int count, std::vector<particleForceField*>* fields);
    virtual ~particleSystem();
    particleSystem(const particleSystem&) = delete;
    particleSystem& operator=(const particleSystem&) = delete;

    std::vector<particle>& getParticles() { return particles; }
    // Forces from the behaviour, the fields and swirl, then one Verlet step of every particle.
    void step(float dt);
    // True when no particle has life above deadLife (also for no particles).
    bool allDead() const;
    // Mean position; (0, 0) for no particles.
    glm::vec2 averagePosition() const;

    // Initialisers: each sets one field of every particle, or with onlyDead of the dead ones.
    // Random picks come from the program-wide fastRandom; a step count of 0 or less picks the
    // first step instead of dividing by zero.
    void randomPositions(int nx, int ny, bool onlyDead, const glm::vec2& min, const glm::vec2& max);
    void randomSizes(int steps, bool onlyDead, float min, float max);
    void setGrowth(bool onlyDead, float g);
    // Moves pos only, by up to maxSpeed / 30 in a whole-degree direction, so the push acts
    // through the Verlet pair.
    void randomPushes(int minDeg, int maxDeg, int steps, bool onlyDead, float maxSpeed);
    void setAccel(const glm::vec2& a, bool onlyDead);
    void setLife(bool onlyDead, float life, float delta);
    void randomLife(int steps, bool onlyDead, float min, float max);
    void randomAngle(int steps, bool onlyDead, float min, float max);
    void randomSpin(int steps, bool onlyDead, float min, float max);
    void randomSwirl(int steps, bool onlyDead, float min, float max);

    // Multiplies the summed force of the fields.
    float fieldScale = 1.0f;
    std::vector<particleForceField*>* fields;
    std::vector<particle> particles;
    std::unique_ptr<particleSystemBaseAI> behaviour;
    // The angle follows the direction of motion instead of the spin.
    bool alignToVelocity = false;

private:
    // fastRandomRange(1, steps) / steps of the span from min to max, added to min.
    void randomField(float particle::*field, int steps, bool onlyDead, float min, float max);
};

// A behaviour a particle system may own: applied to the particles once per step, after their
// forces are cleared. The particle engine fills it in.
class particleSystemBaseAI {
public:
    virtual ~particleSystemBaseAI() = default;
    virtual void apply(std::vector<particleSystem::particle>& particles) = 0;
};

// A force field the particles move through. The particle engine fills it in.
class particleForceField {
public:
    virtual ~particleForceField() = default;
    virtual glm::vec2 forceAt(const glm::vec2& position) = 0;
};
