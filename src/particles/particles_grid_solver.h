#pragma once

// The particle solver whose particles ride a 2D smoke simulation: every particle its sources
// emit in a step leaves a small circle of smoke behind; the solver's force fields push the smoke,
// weighted by its density; buoyancy lifts it; and every particle inside the grid takes the local
// flow velocity and temperature before it moves. Outside the grid a particle keeps its velocity.
//
// Threads: as every solver, one run thread; the smoke's face loops, and with them the field
// forces, run on the global queue's workers (fields only read their captured parameters there).

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "particles/grid_smoke_solver.h"
#include "particles/particles_solver.h"

namespace ParticleEngine {

// Largest grid side the solver builds: a side costs memory and time by its square.
constexpr int32_t kMaxFluidGridSide = 2048;

class ParticlesGridSolver final : public ParticlesSolver {
public:
    ParticlesGridSolver();
    ~ParticlesGridSolver() override;

    // The base's, then a new smoke simulation over the grid the properties describe (none,
    // reported, when they describe no grid: its particles then move as outside the grid).
    void init(int32_t frame) override;
    void onParticleEmitted(const glm::vec3& position, const glm::vec3& velocity,
                           float angularVelocity) override;
    void step(float dt) override;
    void postStep(float dt) override;

    // The sum of the fields' forces at point, with no velocity, while the fluid advances (the
    // fields are captured for it in postStep); drawKey seeds fields that draw at random.
    glm::vec3 sumFieldForces(const glm::vec3& point, uint64_t drawKey = 0) const;

    // One per particle emitted in the current step: position, velocity, angular velocity.
    struct spawnRecord {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float angularVelocity = 0.0f;
    };
    std::vector<spawnRecord> spawnRecords;
    std::shared_ptr<gridFluid::GridSmokeSolver2> smokeSolver;
    std::shared_ptr<gridFluid::ImplicitSurfaceSet2> emitterRegion;
    gridFluid::Frame fluidFrame;

    // Bound to the properties.
    float spawnRadius = 0.05f;
    float buoyancyDensity = -0.000625f;
    float buoyancyTemperature = 5.0f;
    int32_t gridResX = 100;
    int32_t gridResY = 100;
    float gridSizeX = 1.0f;
    float position[2] = {0.0f, 0.0f};

private:
    // A circle of "SpawnRadius" around each spawn record; the region is enabled only when
    // the step emitted.
    void updateEmitterRegion();
    // The external force of the smoke: each face pushed by the fields, weighted by the density.
    void pushSmokeByFields();

    std::vector<const Field*> stepFields;
};

} // namespace ParticleEngine
