#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "scene/fluid_solver.h"

using glm::vec2;
using glm::vec3;

namespace {

struct fluidGrid {
    fluidGrid(int nx, int ny) : nx(nx), ny(ny) { solver.setup(nx, ny); }
    std::size_t at(int i, int j) const { return std::size_t(i + (nx + 2) * j); }

    float total() const { return std::accumulate(solver.density.begin(), solver.density.end(), 0.0f); }
    // The density-weighted mean column of the interior.
    float meanColumn() const
    {
        float sum = 0.0f, weighted = 0.0f;
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                sum += solver.density[at(i, j)];
                weighted += float(i) * solver.density[at(i, j)];
            }
        return weighted / sum;
    }

    int nx;
    int ny;
    fluidSolver::Solver solver;
};

} // namespace

TEST(FluidSolver, SetupDefaultsAndDegenerateSizes)
{
    fluidSolver::Solver grid;
    EXPECT_FALSE(grid.isReady());
    grid.update();
    grid.setup(8, 4);
    grid.setTimeStep(1.0f);
    grid.setWrap(true, true);
    grid.setUseRgb(true);
    grid.velocity[9] = vec2(1, 1);
    grid.setup(8, 4);
    EXPECT_TRUE(grid.isReady());
    EXPECT_EQ(grid.getCellCount(), 60);
    EXPECT_EQ(grid.velocity[9], vec2(0, 0));
    EXPECT_EQ(grid.getGridSize(), vec2(10, 6));
    EXPECT_FLOAT_EQ(grid.getInvGridSize().x, 0.1f);
    EXPECT_EQ(grid.getIterations(), 10);
    EXPECT_EQ(grid.getTimeStep(), 0.04f);
    EXPECT_EQ(grid.getFadeRate(), 0.03f);
    EXPECT_EQ(grid.getViscosity(), 0.0001f);
    EXPECT_FALSE(grid.getWrapX());
    EXPECT_FALSE(grid.getUseVorticity());
    EXPECT_TRUE(grid.getUseRgb()) << "the colour choice is the client's and survives setup";
    EXPECT_FALSE(fluidSolver::Solver().getUseRgb());

    // No interior cells: a ring of ghosts that steps and samples to nothing.
    fluidSolver::Solver empty;
    empty.setup(0, 5);
    empty.velocityPrev.assign(empty.velocityPrev.size(), vec2(1, 1));
    empty.update();
    EXPECT_TRUE(std::isfinite(empty.getMeanSpeedSq()));
    EXPECT_EQ(empty.getVelocityAt(vec2(0.5f)), vec2(0, 0));
}

TEST(FluidSolver, DensityBlobIsCarriedAndFades)
{
    // A steady flow of one cell per step to the right: with wrapped sides it has no divergence,
    // so the projections keep it, and the back-traced points land on cell centres.
    fluidGrid g(32, 16);
    g.solver.setWrap(true, false);
    const float cellPerStep = 1.0f / (g.solver.getTimeStep() * 32.0f);
    g.solver.velocity.assign(g.solver.velocity.size(), vec2(cellPerStep, 0));
    for (int j = 7; j <= 9; ++j)
        for (int i = 5; i <= 7; ++i)
            g.solver.densityPrev[g.at(i, j)] = 1.0f / g.solver.getTimeStep();

    g.solver.update();
    EXPECT_NEAR(g.total(), 9.0f * 0.97f, 1e-3f) << "the source entered once and faded by 3%";
    EXPECT_NEAR(g.meanColumn(), 7.0f, 1e-3f) << "and moved one cell";
    EXPECT_EQ(g.solver.densityPrev[g.at(6, 8)], 0.0f) << "the fade clears the sources";
    EXPECT_EQ(g.solver.velocityPrev[g.at(6, 8)], vec2(0, 0));
    EXPECT_NEAR(g.solver.getMeanDensity(), 9.0f / 612.0f, 1e-5f);
    EXPECT_NEAR(g.solver.getMeanSpeedSq(), cellPerStep * cellPerStep, 1e-4f) << "the ghost ring carries the flow too";

    for (int step = 0; step < 10; ++step)
        g.solver.update();
    EXPECT_NEAR(g.meanColumn(), 17.0f, 1e-2f);
    EXPECT_NEAR(g.total(), 9.0f * std::pow(0.97f, 11.0f), 1e-2f);

    // Past the right edge the blob comes back in on the left.
    for (int step = 0; step < 20; ++step)
        g.solver.update();
    float leftColumns = 0.0f;
    for (int j = 1; j <= 16; ++j)
        leftColumns += g.solver.density[g.at(1, j)] + g.solver.density[g.at(2, j)] + g.solver.density[g.at(3, j)];
    EXPECT_GT(leftColumns, 0.5f);
}

TEST(FluidSolver, BoundariesNegateTheNormalFlowOrWrap)
{
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "walls");
        fluidGrid g(6, 5);
        g.solver.setWrap(wrap, wrap);
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i)
                g.solver.velocityPrev[g.at(i, j)] = vec2(std::sin(float(i * 3 + j)), std::cos(float(i + j * 2))) * 5.0f;
        g.solver.update();
        for (int j = 1; j <= 5; ++j) {
            const vec2 left = g.solver.velocity[g.at(0, j)];
            if (wrap) {
                EXPECT_EQ(left, g.solver.velocity[g.at(6, j)]);
                EXPECT_EQ(g.solver.velocity[g.at(7, j)], g.solver.velocity[g.at(1, j)]);
            } else {
                EXPECT_EQ(left, vec2(-g.solver.velocity[g.at(1, j)].x, g.solver.velocity[g.at(1, j)].y));
            }
        }
        for (int i = 1; i <= 6; ++i) {
            const vec2 bottom = g.solver.velocity[g.at(i, 0)];
            const vec2 row1 = g.solver.velocity[g.at(i, wrap ? 5 : 1)];
            EXPECT_EQ(bottom, wrap ? row1 : vec2(row1.x, -row1.y));
        }
        const vec2 corner = g.solver.velocity[g.at(0, 0)];
        EXPECT_EQ(corner, 0.5f * (g.solver.velocity[g.at(1, 0)] + g.solver.velocity[g.at(0, 1)]));
    }
}

TEST(FluidSolver, ColourIsCarriedClampedAndLeavesCorners)
{
    fluidGrid g(8, 8);
    g.solver.setUseRgb(true);
    g.solver.setFadeRate(0.5f);
    g.solver.rgbPrev[g.at(0, 0)] = vec3(0.5f);
    g.solver.rgbPrev[g.at(4, 4)] = vec3(100.0f, 10.0f, 0.0f);
    g.solver.update();
    // 100 * 0.04 = 4 and 0.4: clamped to at most 1 and halved.
    const vec3 middle = g.solver.rgb[g.at(4, 4)];
    EXPECT_EQ(middle.x, 0.5f);
    EXPECT_NEAR(middle.y, 0.2f, 1e-6f);
    EXPECT_EQ(g.solver.rgb[g.at(4, 0)], vec3(0.0f)) << "the ghost copies its neighbour";
    // The colour's corners are never set: after the buffers' exchange the corner keeps the
    // source written there, only faded, where a density corner takes its neighbours' mean.
    EXPECT_EQ(g.solver.rgb[g.at(0, 0)], vec3(0.25f));
    EXPECT_EQ(g.total(), 0.0f) << "the density is left alone";
    EXPECT_EQ(g.solver.rgbPrev[g.at(4, 4)], vec3(0.0f));
}

TEST(FluidSolver, DiffusionAndVorticityKeepTheFieldsBoundedAndFinite)
{
    fluidGrid g(16, 16);
    g.solver.setFadeRate(0.0f);
    g.solver.setRgbDiffusion(0.01f);
    g.solver.setUseVorticity(true);
    g.solver.densityPrev[g.at(8, 8)] = 10.0f;
    for (int step = 0; step < 30; ++step) {
        // A swirl around the middle, written again before every step.
        for (int j = 2; j <= 15; ++j)
            for (int i = 2; i <= 15; ++i)
                g.solver.velocityPrev[g.at(i, j)] = vec2(-(float(j) - 8.5f), float(i) - 8.5f) * 0.05f;
        g.solver.update();
    }
    float peak = 0.0f;
    for (int j = 1; j <= 16; ++j)
        for (int i = 1; i <= 16; ++i) {
            ASSERT_TRUE(std::isfinite(g.solver.velocity[g.at(i, j)].x));
            peak = std::max(peak, g.solver.density[g.at(i, j)]);
        }
    EXPECT_GT(g.solver.vorticity[g.at(8, 8)], 0.0f);
    EXPECT_LT(peak, 0.4f) << "diffusion spread the source";
    EXPECT_GT(g.total(), 0.0f);
    EXPECT_GT(g.solver.getEvenness(), 0.0f);
    EXPECT_LE(g.solver.getEvenness(), 1.0f);
}

// The force fields use the grid as a velocity field they fill themselves: every cell of the
// ring and the interior writes the interior cell it clamps to, then samples at a position
// relative to the field's centre and radius.
TEST(FluidSolver, ForceFieldsFillAndSampleTheGrid)
{
    fluidSolver::Solver grid;
    grid.setup(100, 100);
    auto fill = [&](vec2 (*direction)(vec2)) {
        grid.reset();
        for (int j = 0; j < grid.getHeight(); ++j)
            for (int i = 0; i < grid.getWidth(); ++i) {
                const int ci = std::max(1, std::min(100, i));
                const int cj = std::max(1, std::min(100, j));
                grid.velocity[std::size_t(ci + grid.getWidth() * cj)] = direction(vec2(float(ci), float(cj)));
            }
    };
    const vec2 centre(50, -20);
    const float radius = 40.0f;
    auto sample = [&](vec2 p) { return grid.getVelocityAt((p - centre) / (2.0f * radius) + vec2(0.5f)); };

    fill([](vec2) { return vec2(3, -1); });
    for (const vec2& p : {centre, centre + vec2(30, 10), centre + vec2(-39, 0)}) {
        EXPECT_NEAR(sample(p).x, 3.0f, 1e-5f);
        EXPECT_NEAR(sample(p).y, -1.0f, 1e-5f);
    }
    // A field growing along x reads back the value of the cell under the point.
    fill([](vec2 cell) { return vec2(cell.x, 0); });
    const vec2 q = centre + vec2(20, 0);
    const float cell = ((q.x - centre.x) / (2.0f * radius) + 0.5f) * 102.0f;
    EXPECT_NEAR(sample(q).x, std::floor(cell), 1.0f);
}
