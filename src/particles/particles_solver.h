#pragma once

#include "particles/data_flow_object.h"
#include "particles/particle_cache.h"

namespace ParticleEngine {

// The particle-graph node that simulates one particle system and records its frames in its
// cache, which the project saves and loads as the solver's cache file.
class ParticlesSolver : public dataFlow::Object {
public:
    ParticlesSolver();
    ~ParticlesSolver() override;

    ParticleCache& getParticleCache() { return cache; }

private:
    ParticleCache cache;
};

} // namespace ParticleEngine
