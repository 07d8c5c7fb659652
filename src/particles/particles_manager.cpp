/*
 * Holds the particle graph's node registry and drives its solvers over a frame range. The typed
 * getters filter the shared object list anew on each call, and the checks and runs are built on
 * them. runSolvers points the data nodes at a solver, then lets runSolver seed it, initialise it
 * and step it frame by frame with fresh mesh points. It does not call canRunSolvers, so a caller
 * that wants the user told about a bad graph asks that first.
 */
#include "particles/particles_manager.h"

#include <algorithm>

#include "particles/calc_nodes.h"
#include "particles/char_embed_pos.h"
#include "particles/data_flow_message.h"
#include "particles/data_nodes.h"
#include "particles/force_fields.h"
#include "particles/particle_sources.h"
#include "particles/particles_grid_solver.h"
#include "particles/particles_solver.h"
#include "particles/solver_sensor.h"

namespace ParticleEngine {

// The hook captures this, so the manager must stay at its address for as long as the hook can be
// called.
ParticlesManager::ParticlesManager()
{
    registerNodeTypes();
    m_afterRead = [this] { refreshSolvers(); };
}

ParticlesManager::~ParticlesManager() = default;

// The prototype lives only for the duration of the registration call, while the factory makes a
// new object each time it is invoked. T must be default constructible, also as a const object.
template <class T> void ParticlesManager::registerSingleObject(const std::string& label)
{
    const T prototype;
    registerObject(prototype, label, [] { return std::make_shared<T>(); });
}

// Some labels differ from their class: "Fast Fluids Field" makes a CurlNoiseField and
// "FluidsSolver" a ParticlesGridSolver. Search by the type, not by the label, when looking for a
// node's code.
void ParticlesManager::registerNodeTypes()
{
    registerSingleObject<CastIntToFloat>("Cast Int to Float");
    registerSingleObject<CastFloatToInt>("Cast Float to Int");
    registerSingleObject<CalcAddOperation>("Add");
    registerSingleObject<CalcSubtractOperation>("Subtract");
    registerSingleObject<CalcMultOperation>("Multiply");
    registerSingleObject<CalcDivOperation>("Divide");
    registerSingleObject<CalcBezierCurveVal>("Bezier Curve Mapper");
    registerSingleObject<ConditionIntToFloat>("Conditional Int to Float");
    registerSingleObject<CurlNoiseField>("Fast Fluids Field");
    registerSingleObject<ParticleDataSplineInterp>("Animation Knots");
    registerSingleObject<ParticlesSolver>("ParticleSolver");
    registerSingleObject<GravityField>("GravityField");
    registerSingleObject<ParticlesGridSolver>("FluidsSolver");
    registerSingleObject<CharEmbedPos>("Region Source Position");
    registerSingleObject<RadialSource>("Radial Source");
    registerSingleObject<WindField>("Wind Field");
    registerSingleObject<DragField>("Drag Field");
    registerSingleObject<SubEmitSource>("SubEmitter Source");
    registerSingleObject<LifetimeSubEmitSource>("Expire SubEmitter Source");
    registerSingleObject<SolverSensor>("Solver Sensor");
}

// Fills in two values that a solver's init would otherwise set, so they can be used before a run.
// A ParticlesMaxTrailNum of 2 gives 3 here and 40 gives 40; readJSON has already lowered values
// above the upper limit.
void ParticlesManager::refreshSolvers()
{
    for (const auto& object : getSolvers()) {
        // The cast needs no check because getSolvers returns only objects that passed a
        // dynamic_cast to this type.
        auto& solver = static_cast<ParticlesSolver&>(*object);
        solver.maxTrailClamped = std::max(3, solver.particlesMaxTrailNum);
        solver.hasTrail = solver.getShaderNode().stored.hasTrail;
    }
}

// Derived solvers such as the grid solver pass the cast as well. The result shares ownership, so
// the solvers stay alive while a caller walks it.
std::vector<std::shared_ptr<dataFlow::Object>> ParticlesManager::getSolvers() const
{
    std::vector<std::shared_ptr<dataFlow::Object>> solvers;
    for (const auto& object : m_Objects)
        if (dynamic_cast<ParticlesSolver*>(object.get())) solvers.push_back(object);
    return solvers;
}

// Objects of classes derived from T are found too, list order is kept, and no match gives an empty
// vector.
template <class T> std::vector<std::shared_ptr<T>> ParticlesManager::objectsOfKind() const
{
    std::vector<std::shared_ptr<T>> found;
    for (const auto& object : m_Objects)
        if (auto typed = std::dynamic_pointer_cast<T>(object)) found.push_back(std::move(typed));
    return found;
}

std::vector<std::shared_ptr<ParticleDataNode>> ParticlesManager::getDataNodes() const
{
    return objectsOfKind<ParticleDataNode>();
}

std::vector<std::shared_ptr<ParticleDataSplineInterp>> ParticlesManager::getSplineInterpNodes() const
{
    return objectsOfKind<ParticleDataSplineInterp>();
}

// Overwrites the owner left by the solver before, so the data nodes serve one solver at a time and
// this has to be repeated before each solver's run.
void ParticlesManager::setSolverOnDataNodes(const std::shared_ptr<dataFlow::Object>& solver)
{
    for (const auto& node : getDataNodes())
        node->owner = solver;
}

std::shared_ptr<ParticleDataSplineInterp>
ParticlesManager::findSplineInterpByValName(const std::string& name, bool usePrefixedName) const
{
    for (const auto& node : getSplineInterpNodes())
        if ((usePrefixedName ? node->getParticleValName() : node->getValName()) == name) return node;
    return nullptr;
}

std::vector<std::shared_ptr<CharEmbedPos>> ParticlesManager::getCharEmbedPosObjects() const
{
    return objectsOfKind<CharEmbedPos>();
}

bool ParticlesManager::canRunSolvers()
{
    const std::vector<std::shared_ptr<dataFlow::Object>> solvers = getSolvers();
    if (solvers.empty()) {
        dataFlow::postMessage("No Solvers to run!");
        return false;
    }
    for (const auto& object : solvers) {
        if (static_cast<ParticlesSolver&>(*object).getSourceProperty().empty()) {
            dataFlow::postMessage("You have no Sources for a Solver!");
            return false;
        }
    }
    // Counts how often every source appears across all the solvers' lists, comparing by object
    // identity. One entry in each of two lists gives 2 and is refused, and so is a source that a
    // single solver lists twice; a source listed nowhere gives 0 and passes.
    for (const auto& object : m_Objects) {
        if (!dynamic_cast<Source*>(object.get())) continue;
        std::size_t listed = 0;
        for (const auto& solver : solvers)
            listed += std::size_t(
                std::ranges::count(static_cast<ParticlesSolver&>(*solver).getSourceProperty(), object));
        if (listed >= 2) {
            dataFlow::postMessage("Cannot have source(s) connected to more than one solver!");
            return false;
        }
    }
    return true;
}

bool ParticlesManager::runSolver(ParticlesSolver& solver, int32_t first, int32_t last,
                                 const std::vector<std::vector<float>>& buffers,
                                 const std::function<void(int32_t)>& onFrame, const runOptions& options)
{
    // One buffer more than the steps is required: frames 10 to 12 need three buffers and make two
    // steps, for 10 and 11. With first equal to last, one buffer is needed and no step is made.
    // The count is taken in 64 bits because the difference of two int32 values can overflow.
    if (solver.getSourceProperty().empty() || last < first ||
        buffers.size() != std::size_t(int64_t(last) - first + 1))
        return false;
    // Reseeded on every run, so the generator does not carry on from where an earlier run left it.
    solver.seedRandom(options.seed);
    solver.setWorkerThreads(options.threads);
    solver.init(first);
    const std::vector<std::shared_ptr<CharEmbedPos>> points = getCharEmbedPosObjects();
    for (int32_t f = first; f < last; ++f) {
        const std::vector<float>& buffer = buffers[std::size_t(f - first)];
        for (const auto& point : points) {
            // A buffer of another mesh than the one the point was given is copied only as far
            // as both go.
            const std::size_t n = std::min(buffer.size(), point->meshPoints.size());
            // With 300 floats in the buffer and 360 in the node, the first 300 are replaced and
            // the last 60 keep what they held.
            std::copy_n(buffer.begin(), n, point->meshPoints.begin());
        }
        rebuildDependencies();
        // A negative step selects the solver's own TimeStep property.
        solver.step(-1.0f);
        // Asked once the step has recorded its frame; a refused frame is not reported through
        // onFrame.
        if (!solver.getParticleCache().admitOpenFrame(options.maxRecordedBytes)) {
            // The frames before it stay drawable.
            solver.getParticleCache().refreshRenderBuffers(true, 0);
            return false;
        }
        // Reported before the cancel question, so a cancelled run has still announced the frame it
        // stopped after.
        if (onFrame) onFrame(f);
        if (options.cancelled && options.cancelled()) {
            // The frames so far stay drawable.
            solver.getParticleCache().refreshRenderBuffers(true, 0);
            return false;
        }
    }
    solver.getParticleCache().refreshRenderBuffers(true, 0);
    return true;
}

solverRunResult ParticlesManager::runSolvers(int32_t first, int32_t last,
                                             std::vector<std::vector<float>> buffers,
                                             const std::function<void(int32_t)>& onFrame,
                                             const runOptions& options)
{
    solverRunResult result;
    // Asked once per frame: the answer that stopped a solver is kept.
    bool stopped = false;
    runOptions asked = options;
    // Once the answer was true, the caller's function is not asked again. The kept flag also lets
    // the loop below tell a cancelled run from the other reasons runSolver returns false. The
    // lambda refers to locals of this call, so asked must not outlive it.
    asked.cancelled = [&] { return stopped = stopped || (options.cancelled && options.cancelled()); };
    for (const auto& object : getSolvers()) {
        auto& solver = static_cast<ParticlesSolver&>(*object);
        setSolverOnDataNodes(object);
        if (runSolver(solver, first, last, buffers, onFrame, asked)) continue;
        if (stopped) return {false, "Cancelled"};
        const ParticleCache& cache = solver.getParticleCache();
        if (cache.overRunLimit()) {
            // The highest frame number is searched for, so nothing depends on the order in which
            // the cache holds its frames. With no frame kept the search gives end, and the text
            // leaves out the last frame.
            const auto lastKept = std::max_element(cache.frames.begin(), cache.frames.end(),
                                                   [](const auto& a, const auto& b) { return a.first < b.first; });
            // The shift by 20 turns bytes into units of 1048576: 536870912 bytes read as 512 MB.
            return {false, "\"" + solver.m_objName + "\" stopped after " + std::to_string(cache.frames.size()) +
                               " frames" +
                               (lastKept == cache.frames.end() ? std::string()
                                                               : " (the last " + std::to_string(lastKept->first) + ")") +
                               ": the run's particles would hold more than " +
                               std::to_string(options.maxRecordedBytes >> 20) +
                               " MB, every frame's being kept. Run fewer frames or particles."};
        }
        // Reported, where the run used to answer success for a solver it passed over.
        result = {false, "\"" + solver.m_objName +
                             "\" was not run: it has no sources, or the posed frames do not "
                             "match the frame range."};
    }
    // A solver that was passed over does not end the loop: the later ones still run, and if
    // several were passed over the text names the last of them. Without solvers the default
    // success is returned.
    return result;
}

} // namespace ParticleEngine
