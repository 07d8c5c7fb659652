// Steps of the physics solvers at working sizes: a soft body of 10,000 particles (a 100 x 100
// mesh with springs along rows, columns and diagonals, the top row pinned, one shape-matched
// body whose region grid is the argument) and the fluid grids at 256 x 256 cells. Rates are
// reported as steps per second (items per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include <glm/glm.hpp>

#include "scene/fluid_solver.h"
#include "scene/grid_fluids.h"
#include "scene/position_based_body.h"
#include "scene/position_based_physics.h"

namespace {

constexpr int kSide = 100;
constexpr int kFluidCells = 256;

void fillSoftBody(pPhysics::solver& solver, int gridCount)
{
    std::vector<pPhysics::particle>& ps = solver.getParticles();
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const glm::vec2 p(5.0f * float(i), 5.0f * float(j));
            ps.push_back(pPhysics::particle{p, p});
        }
    auto at = [](int i, int j) { return std::size_t(i + kSide * j); };
    auto spring = [&](std::size_t a, std::size_t b) {
        solver.addConstraint(std::make_unique<pPhysics::springConstraint>(ps[a], ps[b]))->stiffness = 0.5f;
    };
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            if (i + 1 < kSide) spring(at(i, j), at(i + 1, j));
            if (j + 1 < kSide) spring(at(i, j), at(i, j + 1));
            if (i + 1 < kSide && j + 1 < kSide) spring(at(i, j), at(i + 1, j + 1));
        }
    for (int i = 0; i < kSide; ++i)
        solver.addPostConstraint(std::make_unique<pPhysics::posConstraint>(ps[at(i, kSide - 1)], ps[at(i, kSide - 1)].pos));
    std::vector<int32_t> all(ps.size());
    std::iota(all.begin(), all.end(), 0);
    solver.addBody(std::make_unique<pPhysics::particleBody>(all, ps, gridCount));
    solver.prepare();
}

void BM_SoftBodyStep(benchmark::State& state)
{
    pPhysics::solver solver;
    fillSoftBody(solver, int(state.range(0)));
    for (auto _ : state) {
        solver.step(1.0f / 24.0f);
        benchmark::DoNotOptimize(solver.getParticles().data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["particles"] = double(solver.getParticles().size());
}
BENCHMARK(BM_SoftBodyStep)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A density blob and a swirl written as sources before every step, as a client does.
void BM_FluidSolverStep(benchmark::State& state)
{
    fluidSolver::Solver fluid;
    fluid.setup(kFluidCells, kFluidCells);
    fluid.setUseVorticity(state.range(0) != 0);
    const int w = kFluidCells + 2;
    for (auto _ : state) {
        for (int j = 100; j < 156; ++j)
            for (int i = 100; i < 156; ++i) {
                const std::size_t k = std::size_t(i + w * j);
                fluid.densityPrev[k] = 1.0f;
                fluid.velocityPrev[k] = glm::vec2(-(float(j) - 128.0f), float(i) - 128.0f) * 0.01f;
            }
        fluid.update();
        benchmark::DoNotOptimize(fluid.density.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FluidSolverStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GridFluidsStep(benchmark::State& state)
{
    gridFluids fluid(kFluidCells);
    fluid.reset();
    for (auto _ : state) {
        for (int j = 100; j < 156; ++j)
            for (int i = 100; i < 156; ++i) {
                fluid.addDensitySource(i, j, 1.0f);
                fluid.addVelocitySource(i, j, 0.5f, 0.2f);
            }
        fluid.step();
        benchmark::DoNotOptimize(fluid.dens.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridFluidsStep)->Unit(benchmark::kMillisecond);

} // namespace
