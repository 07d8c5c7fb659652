#include "particles/particles_manager.h"

#include "particles/char_embed_pos.h"
#include "particles/particles_solver.h"

namespace ParticleEngine {

ParticlesManager::ParticlesManager() = default;
ParticlesManager::~ParticlesManager() = default;

std::vector<std::shared_ptr<dataFlow::Object>> ParticlesManager::getSolvers() const
{
    std::vector<std::shared_ptr<dataFlow::Object>> solvers;
    for (const auto& object : m_Objects)
        if (std::dynamic_pointer_cast<ParticlesSolver>(object)) solvers.push_back(object);
    return solvers;
}

std::vector<std::shared_ptr<CharEmbedPos>> ParticlesManager::getCharEmbedPosObjects() const
{
    std::vector<std::shared_ptr<CharEmbedPos>> points;
    for (const auto& object : m_Objects)
        if (auto point = std::dynamic_pointer_cast<CharEmbedPos>(object)) points.push_back(std::move(point));
    return points;
}

} // namespace ParticleEngine
