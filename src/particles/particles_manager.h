#pragma once

// The particle graph of the open character, one per clip: the objects manager with the particle
// node kinds registered, typed views of the graph, the check that it can be simulated, and the
// run of every solver over a frame range against the posed character's mesh, frame by frame.
//
// The engine state owns it and hands it to the editor (main thread); a run happens on one
// thread of its own, during which nothing else touches the graph. The run's particle updates
// may use the global queue's workers (runOptions::threads); the result does not depend on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "particles/objects_manager.h"
#include "particles/particle_cache.h"

namespace ParticleEngine {

class CharEmbedPos;
class ParticleDataNode;
class ParticleDataSplineInterp;
class ParticlesSolver;

struct solverRunResult {
    bool ok = true;
    std::string text = "Success";
};

struct runOptions {
    // The solvers' generators start from it: the same graph and seed give the same particles.
    uint32_t seed = 1000;
    // Threads the particle updates may use, the run's own included; 0: every worker.
    int32_t threads = 0;
    // Asked after every frame; true stops the run.
    std::function<bool()> cancelled;
    // The bytes each solver's recorded frames may hold; the run stops before passing them.
    std::size_t maxRecordedBytes = kMaxRecordedBytes;
};

class ParticlesManager : public dataFlow::ObjectsManager {
public:
    ParticlesManager();
    ~ParticlesManager() override;

    // Every solver, in list order.
    std::vector<std::shared_ptr<dataFlow::Object>> getSolvers() const;
    std::vector<std::shared_ptr<CharEmbedPos>> getCharEmbedPosObjects() const;
    // Data nodes (curve nodes included) and curve nodes, in list order.
    std::vector<std::shared_ptr<ParticleDataNode>> getDataNodes() const;
    std::vector<std::shared_ptr<ParticleDataSplineInterp>> getSplineInterpNodes() const;
    // Points every data node at the solver about to run.
    void setSolverOnDataNodes(const std::shared_ptr<dataFlow::Object>& solver);
    // The first curve node whose ValName (or "Particle_" + ValName) is name; null when none.
    std::shared_ptr<ParticleDataSplineInterp> findSplineInterpByValName(const std::string& name,
                                                                        bool usePrefixedName) const;

    // False, with the first problem posted as a message: no solver, a solver without sources,
    // or a source listed by two solvers.
    bool canRunSolvers();
    // init(first), then one step per frame first .. last - 1, each after the frame's mesh points
    // (buffers[f - first], x, y, z per vertex) were copied into every CharEmbedPos; onFrame(f)
    // after each; then the solver's render buffers are sized for what was recorded. False,
    // doing nothing, without sources or unless there are last - first + 1 buffers; false when
    // cancelled part way or when the frames recorded would pass options.maxRecordedBytes (the frames
    // so far stay recorded and drawable).
    bool runSolver(ParticlesSolver& solver, int32_t first, int32_t last,
                   const std::vector<std::vector<float>>& buffers,
                   const std::function<void(int32_t)>& onFrame, const runOptions& options = {});
    // runSolver for every solver in turn, its data nodes pointed at it. Not ok, naming the
    // reason, when a solver could not run, the run was cancelled or a solver's frames would hold
    // too much (the later solvers are then not run).
    solverRunResult runSolvers(int32_t first, int32_t last, std::vector<std::vector<float>> buffers,
                               const std::function<void(int32_t)>& onFrame, const runOptions& options = {});

private:
    template <class T> void registerSingleObject(const std::string& label);
    template <class T> std::vector<std::shared_ptr<T>> objectsOfKind() const;
    void registerNodeTypes();
    // Makes a read graph's solvers consistent before their first run.
    void refreshSolvers();
};

} // namespace ParticleEngine
