#include "particles/particles_solver.h"

namespace ParticleEngine {

ParticlesSolver::ParticlesSolver()
{
    m_objType = "PARTICLES_SOLVER";
    cache.solver = this;
}

ParticlesSolver::~ParticlesSolver() = default;

} // namespace ParticleEngine
