#pragma once

// Shows the graph the particle its solver is processing, including what the Particle node does
// not show (lifetime, emission index), so that curve and calculation nodes can make a
// particle's look depend on its age, speed or tag. The solver hands it each living particle
// before the shader is evaluated; between particles it keeps the last one's values. Used on the
// thread that runs the solver.

#include <cstdint>

#include <glm/vec3.hpp>

#include "particles/data_flow_object.h"
#include "particles/sim_particle.h"

namespace ParticleEngine {

class SolverSensor final : public dataFlow::NodeUIObject {
public:
    SolverSensor();

    void readParticle(const SimParticle& p);

    // Bound to the properties.
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float angle = 0.0f;
    float angleVelocity = 0.0f;
    float temperature = 0.0f;
    float lifetime = 0.0f;
    int32_t emitIdx = 0;
};

} // namespace ParticleEngine
