/*
 * Checks the particle solver that carries its particles on a two-dimensional smoke grid, and the
 * fluid solver beneath it. Properties and sources are set first, start() then builds the grid from
 * them, and a test that prescribes a flow writes it into the new fluid before stepping. Particles
 * inside the grid take the fluid's velocity, those outside keep their own, and emitted particles
 * feed smoke into the grid. The last two tests use the fluid solver alone to examine its pressure
 * solve.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "particle_graph_fixture.h"
#include "particles/particles_grid_solver.h"
#include "platform/dispatch.h"
#include "support/report_capture.h"

using namespace particletest;
using namespace ParticleEngine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A grid solver 1 wide around the origin whose sources emit one still particle per step.
class GridSolver : public testing::Test {
protected:
    // A radius of 0 and equal ends of each range leave nothing to chance: the particle starts
    // exactly at the given point, and with a speed it moves straight up, along +y. The order of
    // calls matters, as entry(0) is then the first particle of the source added first.
    std::shared_ptr<RadialSource> addSource(glm::vec3 at, float speed = 0.0f)
    {
        auto source = add<RadialSource>(mgr);
        RadialSource::shape& s = source->emission;
        s.position = at;
        s.radius = 0.0f;
        s.angleStart = s.angleEnd = 90.0f;
        s.velStart = s.velEnd = speed;
        s.angleVelStart = s.angleVelEnd = 0.0f;
        source->stored.spawnNum = 1;
        list(*solver, "Source", source);
        return source;
    }
    // Builds the fluid from the properties as they are now, so those have to be set before it.
    // Calling it again begins a new run with a new fluid, and anything set on the old one is lost.
    void start()
    {
        mgr.rebuildDependencies();
        solver->init(0);
    }
    void steps(int n)
    {
        for (int k = 0; k < n; ++k) {
            mgr.rebuildDependencies();
            solver->step(-1.0f);
        }
    }
    // Without buoyancy the smoke does not drive itself, so the flow is only what the test or a
    // field makes it.
    void noBuoyancy()
    {
        solver->buoyancyDensity = 0.0f;
        solver->buoyancyTemperature = 0.0f;
    }
    const SimParticle& entry(std::size_t k) const { return solver->getParticlePool().at(k); }
    // The smoke's density-weighted mean height.
    double smokeHeight()
    {
        gridFluid::ScalarGrid2& density = solver->smokeSolver->smokeDensity();
        const glm::ivec2 n = density.shape().resolution;
        double weighted = 0.0, total = 0.0;
        for (int j = 0; j < n.y; ++j)
            for (int i = 0; i < n.x; ++i) {
                weighted += density.at(i, j) * density.dataPosition(i, j).y;
                total += density.at(i, j);
            }
        return weighted / total;
    }

    ParticlesManager mgr;
    // Has to stay below mgr: members are initialised in the order they are declared, and this one
    // is made through the manager.
    std::shared_ptr<ParticlesGridSolver> solver = add<ParticlesGridSolver>(mgr);
};

} // namespace

TEST_F(GridSolver, ParticlesInsideRideAKnownFlowAndThoseOutsideKeepTheirOwnVelocity)
{
    noBuoyancy();
    solver->gridResX = 40;
    solver->gridResY = 40;
    addSource({-0.3f, 0.2f, 0.0f});
    addSource({-0.3f, -0.1f, 0.0f});
    addSource({2.0f, 0.0f, 0.0f}, 0.5f);
    start();
    // A shear flow u = 3 y: without divergence, and carried along by itself unchanged.
    gridFluid::FaceCenteredGrid2& flow = solver->smokeSolver->velocity();
    for (int j = 0; j < flow.uResolution().y; ++j)
        for (int i = 0; i < flow.uResolution().x; ++i)
            flow.u(i, j) = 3.0 * flow.uPosition(i, j).y;

    steps(30);
    // 30 steps of 1/60 make 0.5. At y = 0.2 the flow is 0.6, so the first particle goes from -0.3
    // to 0; at y = -0.1 it is -0.3, so the second goes back to -0.45. The third, at x = 2, rises
    // by 0.5 * 0.5 = 0.25.
    const float moved = 30 * kStep;
    EXPECT_NEAR(entry(0).position.x, -0.3f + moved * 0.6f, 1e-5f);
    EXPECT_NEAR(entry(0).position.y, 0.2f, 1e-6f);
    EXPECT_NEAR(entry(1).position.x, -0.3f - moved * 0.3f, 1e-5f);
    EXPECT_NEAR(entry(0).velocity.x, 0.6f, 1e-5f);
    EXPECT_EQ(entry(0).velocity.z, 0.0f);
    EXPECT_NEAR(entry(2).position.y, moved * 0.5f, 1e-5f) << "outside the grid, in a straight line";
    EXPECT_NEAR(entry(2).velocity.y, 0.5f, 1e-6f);
    // The flow is recorded as the particles' velocity in the cache.
    const ParticleSnapshot& last = solver->getParticleCache().frames.at(29).at(0).front();
    EXPECT_NEAR(last.velocity.x, 0.6f, 1e-5f);
}

TEST_F(GridSolver, TheGridSpansSizeXWideAndItsEdgesCountAsInside)
{
    ASSERT_TRUE(std::dynamic_pointer_cast<ParticlesGridSolver>(mgr.createObject("PARTICLES_GRID_SOLVER")));
    noBuoyancy();
    solver->gridResX = 100;
    solver->gridResY = 50;
    solver->gridSizeX = 2.0f;
    solver->setVec2Val("Position", {1.0f, 1.0f});
    // One particle lies exactly on the grid's upper corner, the other 0.001 past its right edge.
    addSource({2.0f, 1.0f, 0.0f});
    addSource({2.001f, 0.5f, 0.0f});
    start();
    const gridFluid::BoundingBox2 box = solver->smokeSolver->boundingBox();
    EXPECT_EQ(box.lowerCorner, glm::dvec2(0.0, 0.0));
    // The cells are square: 2 / 100 = 0.02 wide, so 50 rows make a height of 1.
    EXPECT_EQ(box.upperCorner, glm::dvec2(2.0, 1.0));
    solver->smokeSolver->velocity().fill({-0.5, -0.25});
    steps(1);
    EXPECT_NEAR(entry(0).velocity.x, -0.5f, 1e-6f) << "the upper corner is inside";
    EXPECT_NEAR(entry(0).velocity.y, -0.25f, 1e-6f);
    EXPECT_EQ(entry(1).velocity, glm::vec3(0.0f)) << "just beyond the right edge";
}

TEST_F(GridSolver, EmittedSmokeRisesWhileHotAndKeepsMovingAfterEmissionStops)
{
    solver->gridResX = solver->gridResY = 32;
    auto source = addSource({0.0f, -0.3f, 0.0f});
    solver->spawnRadius = 0.06f;
    start();
    steps(1);
    const double first = solver->smokeSolver->smokeDensity().sum();
    EXPECT_GT(first, 0.0);
    steps(39);
    const double emitted = solver->smokeSolver->smokeDensity().sum();
    EXPECT_GT(emitted, first);
    // Taken before emission stops, so that the last check compares against it.
    const double height = smokeHeight();
    EXPECT_GT(height, -0.3) << "the hot smoke rose";
    EXPECT_GT(entry(0).velocity.y, 0.0f) << "and carried the first particle up";

    const glm::dvec2 atSource(0.0, -0.3);
    EXPECT_GT(solver->smokeSolver->smokeDensity().sample(atSource), 0.9);
    source->stored.spawnNum = 0;
    steps(20);
    // A step without new particles has to switch the emitter off, or it would go on filling the
    // grid at its last place.
    EXPECT_FALSE(solver->emitterRegion->isEnabled);
    EXPECT_LT(solver->smokeSolver->smokeDensity().sample(atSource), 0.5)
        << "the smoke rose away and none came";
    EXPECT_GT(smokeHeight(), height) << "the smoke there keeps moving";
}

TEST_F(GridSolver, FieldsPushTheSmokeByItsDensityAndTheRunRepeatsOnAnyNumberOfThreads)
{
    noBuoyancy();
    // Large enough for the fluid's loops to be shared out between threads.
    solver->gridResX = solver->gridResY = 144;
    solver->spawnRadius = 0.02f;
    addSource({0.0f, 0.0f, 0.0f});
    auto gravity = add<GravityField>(mgr);
    gravity->gravity = {2.0f, 0.0f, 0.0f};

    auto run = [&](std::size_t threads) {
        tvk::dispatch::setParallelLoopThreads(threads);
        start();
        // Enough to spread the push; the test is about repeating, not converging.
        solver->smokeSolver->maxPressureIterations = 30;
        steps(8);
        tvk::dispatch::setParallelLoopThreads(0);
        // The pair holds copies, so the results outlast the fluid that the next run throws away.
        return std::pair(solver->smokeSolver->velocity().uData, entry(0).position);
    };
    const auto [still, stillAt] = run(0);
    EXPECT_EQ(stillAt, glm::vec3(0.0f)) << "no field, no buoyancy: nothing moves";
    list(*solver, "Fields", gravity);
    const auto [pushed, pushedAt] = run(0);
    EXPECT_GT(pushedAt.x, 0.0f) << "the smoke under the particle was pushed along +x";
    EXPECT_NEAR(pushedAt.y, 0.0f, 1e-3f);
    const auto [oneThread, oneThreadAt] = run(1);
    // Compared exactly and not within a tolerance: sharing out the loops must not change even the
    // last bit.
    EXPECT_EQ(oneThread, pushed);
    EXPECT_EQ(oneThreadAt, pushedAt);
}

TEST_F(GridSolver, PropertiesThatDescribeNoGridBuildNoFluid)
{
    struct Case {
        int32_t resX, resY;
        float size;
    };
    // Each row breaks one rule: no cells, a negative count, no width, a width that is not a
    // number, and one cell over the limit. The NaN needs its own row because it fails every
    // ordered comparison, so a plain test for "zero or less" would let it through.
    const Case cases[] = {{0, 10, 1.0f},
                          {10, -1, 1.0f},
                          {10, 10, 0.0f},
                          {10, 10, std::numeric_limits<float>::quiet_NaN()},
                          {kMaxFluidGridSide + 1, 10, 1.0f}};
    addSource({0.0f, 0.0f, 0.0f}, 1.0f);
    for (const Case& c : cases) {
        solver->gridResX = c.resX;
        solver->gridResY = c.resY;
        solver->gridSizeX = c.size;
        tvk::test::captureReports();
        start();
        const std::string said = tvk::test::takeReports();
        EXPECT_NE(said.find("has no fluid grid"), std::string::npos)
            << c.resX << " " << c.resY << " " << c.size;
        EXPECT_EQ(solver->smokeSolver, nullptr);
        steps(3);
        EXPECT_NEAR(entry(0).position.y, 3 * kStep, 1e-6f) << "the particles still move by themselves";
    }
}

TEST(GridSmoke, ThePressureSolveLeavesNoDivergenceAndAUniformFlowUnchanged)
{
    gridFluid::GridSmokeSolver2 smoke({48, 32}, 2.0, {-1.0, -1.0});
    gridFluid::FaceCenteredGrid2& flow = smoke.velocity();
    // The differences are taken between the opposite faces of each cell and are not divided by the
    // cell width, so they have the unit of a speed and can be set against the fastest one.
    auto divergenceAndSpeed = [&] {
        double fastest = 0.0, divergence = 0.0;
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 48; ++i) {
                fastest = std::max({fastest, std::abs(flow.u(i, j)), std::abs(flow.v(i, j))});
                divergence = std::max(
                    divergence, std::abs(flow.u(i + 1, j) - flow.u(i, j) + flow.v(i, j + 1) - flow.v(i, j)));
            }
        return std::pair(divergence, fastest);
    };
    // A swirl with sources and sinks in it.
    for (int j = 0; j < flow.uResolution().y; ++j)
        for (int i = 0; i < flow.uResolution().x; ++i)
            flow.u(i, j) = std::sin(3.0 * flow.uPosition(i, j).x) + flow.uPosition(i, j).y;
    for (int j = 0; j < flow.vResolution().y; ++j)
        for (int i = 0; i < flow.vResolution().x; ++i)
            flow.v(i, j) = std::cos(2.0 * flow.vPosition(i, j).y) - flow.vPosition(i, j).x;
    // Without divergence at the start, the check after project() would prove nothing.
    ASSERT_GT(divergenceAndSpeed().first, 0.05);
    smoke.project();
    const auto [divergence, fastest] = divergenceAndSpeed();
    // A field wiped to zero would have no divergence either, so the flow must also have kept its
    // speed.
    EXPECT_GT(fastest, 0.5);
    EXPECT_LT(divergence, 1e-6 * fastest);

    // The open edges let it through; the solve starts from the swirl's pressure and stops
    // within its tolerance.
    flow.fill({0.75, -0.5});
    smoke.advanceTimeStep(0.1);
    for (double u : flow.uData)
        ASSERT_NEAR(u, 0.75, 1e-6);
    for (double v : flow.vData)
        ASSERT_NEAR(v, -0.5, 1e-6);
}

// On a fine grid plain conjugate gradients take hundreds of iterations; the preconditioned
// solve meets the same tolerance in a few dozen.
TEST(GridSmoke, AFineGridsPressureSolveConvergesInFewIterations)
{
    constexpr int side = 192;
    gridFluid::GridSmokeSolver2 smoke({side, side}, 2.0, {-1.0, -1.0});
    gridFluid::FaceCenteredGrid2& flow = smoke.velocity();
    for (int j = 0; j < flow.uResolution().y; ++j)
        for (int i = 0; i < flow.uResolution().x; ++i)
            flow.u(i, j) = std::sin(5.0 * flow.uPosition(i, j).y) * std::cos(3.0 * flow.uPosition(i, j).x);
    for (int j = 0; j < flow.vResolution().y; ++j)
        for (int i = 0; i < flow.vResolution().x; ++i)
            flow.v(i, j) = std::cos(4.0 * flow.vPosition(i, j).x) + flow.vPosition(i, j).y;
    smoke.project();
    // Zero would mean that no solve took place. The upper bound counts only together with the
    // divergence check below, since a solve that gave up early would also need few iterations.
    EXPECT_GT(smoke.lastPressureIterations(), 0);
    EXPECT_LT(smoke.lastPressureIterations(), 120);
    double divergence = 0.0;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            divergence = std::max(
                divergence, std::abs(flow.u(i + 1, j) - flow.u(i, j) + flow.v(i, j + 1) - flow.v(i, j)));
    EXPECT_LT(divergence, 1e-5);
}
