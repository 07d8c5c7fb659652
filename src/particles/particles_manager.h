#pragma once

#include <memory>
#include <vector>

#include "particles/objects_manager.h"

namespace ParticleEngine {

class CharEmbedPos;

// The particle graph of the open character, one per clip. The engine state reaches its solvers
// (for their cache files and the character's render entity) and its mesh-embedded points.
class ParticlesManager : public dataFlow::ObjectsManager {
public:
    ParticlesManager();
    ~ParticlesManager() override;

    // Every solver, in list order.
    std::vector<std::shared_ptr<dataFlow::Object>> getSolvers() const;
    std::vector<std::shared_ptr<CharEmbedPos>> getCharEmbedPosObjects() const;
};

} // namespace ParticleEngine
