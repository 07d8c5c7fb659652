// One step of a particle solver holding 100,000 live particles fed by two radial sources and
// pushed by two force fields (gravity and the curl-noise flow), each particle shown to the
// graph, shaded and recorded as a run does. The argument is the number of threads the particle
// updates may use (1, or 0 for every worker). Rates: particles stepped per second (items per
// second) and, as "per_core", that rate divided by the threads used.
//
// One step of the grid (smoke) solver at two grid sizes: a source emitting 50 particles a step
// into a 64 × 64 and a 256 × 256 grid pushed by a gravity field, after 30 steps of warming up
// so that the smoke fills part of the grid. Rate: grid cells stepped per second; the iterations
// the last step's pressure solve took are shown as "pressure_iterations".
//
// Reading a saved graph as large as a graph may be: 4,096 radial sources in chains as long as a
// graph may be deep, each one's spawn count wired from the one before. Rate: nodes read per
// second. A saved chain of 100,000 such sources, which no graph may hold, is refused; the time
// of that, and the peak resident memory it adds (peak_mb).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "particles/force_fields.h"
#include "particles/particle_sources.h"
#include "particles/particles_grid_solver.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "platform/dispatch.h"
#include "resident_memory.h"

namespace {

constexpr int kParticles = 100000;

struct busyGraph {
    busyGraph()
    {
        solver = std::make_shared<ParticleEngine::ParticlesSolver>();
        solver->particlesMaxNum = kParticles;
        mgr.addObject(solver);
        for (int k = 0; k < 2; ++k) {
            auto source = std::make_shared<ParticleEngine::RadialSource>();
            // Together they emit more than die each step, so the pool stays full.
            source->stored.spawnNum = 1200;
            source->stored.lifetime = 1.0f;
            source->stored.lifetimeFade = 1.0f;
            source->emission.position = {float(100 * k), 0.0f, 0.0f};
            mgr.addObject(source);
            solver->getObjectNodeProperty("Source")->addObjectConnection(source);
        }
        auto gravity = std::make_shared<ParticleEngine::GravityField>();
        auto curl = std::make_shared<ParticleEngine::CurlNoiseField>();
        for (const std::shared_ptr<dataFlow::Object>& field : {std::shared_ptr<dataFlow::Object>(gravity),
                                                               std::shared_ptr<dataFlow::Object>(curl)}) {
            mgr.addObject(field);
            solver->getObjectNodeProperty("Fields")->addObjectConnection(field);
        }
    }

    void step()
    {
        mgr.rebuildDependencies();
        solver->step(-1.0f);
    }

    ParticleEngine::ParticlesManager mgr;
    std::shared_ptr<ParticleEngine::ParticlesSolver> solver;
};

void BM_ParticleStep(benchmark::State& state)
{
    const int threads = int(state.range(0));
    busyGraph graph;
    graph.solver->setWorkerThreads(threads);
    graph.solver->init(0);
    while (graph.solver->countLiveParticles() < kParticles)
        graph.step();
    auto& frames = graph.solver->getParticleCache().frames;
    for (auto _ : state) {
        graph.step();
        state.PauseTiming();
        // A run keeps every frame; here only the last, so that memory stays flat.
        frames.erase(graph.solver->currentFrame - 2);
        state.ResumeTiming();
    }
    const double used = threads > 0 ? threads : double(tvk::dispatch::globalQueue().workerCount() + 1);
    state.SetItemsProcessed(state.iterations() * int64_t(graph.solver->countLiveParticles()));
    state.counters["threads"] = used;
    state.counters["per_core"] =
        benchmark::Counter(double(state.iterations()) * kParticles / used, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParticleStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridSolverStep(benchmark::State& state)
{
    const int side = int(state.range(0));
    ParticleEngine::ParticlesManager mgr;
    auto solver = std::make_shared<ParticleEngine::ParticlesGridSolver>();
    solver->gridResX = solver->gridResY = side;
    mgr.addObject(solver);
    auto source = std::make_shared<ParticleEngine::RadialSource>();
    source->stored.spawnNum = 50;
    source->emission.position = {0.0f, -0.3f, 0.0f};
    source->emission.radius = 0.1f;
    source->emission.velStart = source->emission.velEnd = 0.0f;
    mgr.addObject(source);
    solver->getObjectNodeProperty("Source")->addObjectConnection(source);
    auto gravity = std::make_shared<ParticleEngine::GravityField>();
    gravity->gravity = {0.0f, -0.5f, 0.0f};
    mgr.addObject(gravity);
    solver->getObjectNodeProperty("Fields")->addObjectConnection(gravity);

    solver->init(0);
    auto step = [&] {
        mgr.rebuildDependencies();
        solver->step(-1.0f);
    };
    for (int k = 0; k < 30; ++k)
        step();
    auto& frames = solver->getParticleCache().frames;
    for (auto _ : state) {
        step();
        state.PauseTiming();
        frames.erase(solver->currentFrame - 2);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
    state.counters["pressure_iterations"] = solver->smokeSolver->lastPressureIterations();
}
BENCHMARK(BM_GridSolverStep)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// A saved graph of that many radial sources in chains of at most chainLength, each one's spawn
// count wired from the one before.
std::string savedChains(int nodes, int chainLength)
{
    std::string text = R"({"m_Objects":[)";
    for (int k = 1; k <= nodes; ++k) {
        const std::string id = std::to_string(k);
        text += k > 1 ? "," : "";
        text += R"({"m_obj_id":)" + id + R"(,"m_objType":"RADIAL_SOURCE","m_objName":"n)" + id +
                R"(","m_properties":[{"propertyType":"INT","m_name":"SpawnNum","intVal":1,"m_connections":[)";
        if ((k - 1) % chainLength != 0)
            text += R"({"m_prop_name":"EmissionIdx","m_obj_id":)" + std::to_string(k - 1) + "}";
        text += "]}]}";
    }
    return text + "]}";
}

void BM_ReadLargestGraph(benchmark::State& state)
{
    const std::string text = savedChains(dataFlow::kMaxGraphNodes, dataFlow::kMaxGraphDepth);
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    for (auto _ : state) {
        ParticleEngine::ParticlesManager mgr;
        mgr.readData(doc, doc);
        benchmark::DoNotOptimize(mgr.getObjects().data());
    }
    state.SetItemsProcessed(state.iterations() * dataFlow::kMaxGraphNodes);
}
BENCHMARK(BM_ReadLargestGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefuseChainOf100000Nodes(benchmark::State& state)
{
    constexpr int kNodes = 100000;
    const std::string text = savedChains(kNodes, kNodes);
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    resetPeakResident();
    const double before = residentBytes("VmRSS");
    for (auto _ : state) {
        ParticleEngine::ParticlesManager mgr;
        mgr.readData(doc, doc);
        if (!mgr.getObjects().empty()) state.SkipWithError("the chain was read");
    }
    state.counters["peak_mb"] = (residentBytes("VmHWM") - before) / double(1 << 20);
}
BENCHMARK(BM_RefuseChainOf100000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
