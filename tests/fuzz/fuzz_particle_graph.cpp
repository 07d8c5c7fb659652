// The particle graph section of a project ("ParticlesManager.<clip>"): read, evaluated, run for
// a few frames over a small mesh and written again.

#include <algorithm>
#include <memory>

#include "fuzz_support.h"
#include "particles/char_embed_pos.h"
#include "particles/data_flow_message.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    if (!tvk::fuzz::parseJson(doc, data, size)) return 0;
    ParticleEngine::ParticlesManager graph;
    graph.readData(doc, doc);
    graph.rebuildDependencies();
    for (const auto& object : graph.getObjects())
        object->evaluate(object->m_framePass);

    // Two triangles for the embedded points; a small pool keeps each input quick.
    const std::vector<float> mesh = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0};
    for (const auto& point : graph.getCharEmbedPosObjects()) {
        point->vertexCount = 4;
        point->meshPoints = mesh;
        point->meshIndices = std::shared_ptr<uint32_t[]>(new uint32_t[6]{0, 1, 2, 0, 2, 3});
        point->indexCount = 6;
    }
    for (const auto& object : graph.getSolvers()) {
        auto& solver = static_cast<ParticleEngine::ParticlesSolver&>(*object);
        solver.particlesMaxNum = std::min(solver.particlesMaxNum, 256);
    }
    if (graph.canRunSolvers()) {
        ParticleEngine::runOptions options;
        options.threads = 1;
        graph.runSolvers(0, 3, std::vector<std::vector<float>>(4, mesh), nullptr, options);
    }
    dataFlow::clearMessages();
    tvk::fuzz::writeAgain(graph);
    return 0;
}
