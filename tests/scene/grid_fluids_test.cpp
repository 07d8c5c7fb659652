/*
 * Runs a small square fluid grid and checks where sources land, how flow and diffusion move
 * density, and how velocity is read back. Sources are written first, step() takes them in and
 * clears them, and the reads follow. The arrays hold N + 2 cells per row, with a border ring
 * around the N by N interior, so cell (i, j) sits at i + (N + 2) * j.
 */
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "scene/grid_fluids.h"

using glm::vec2;

namespace {

// Leaves out the border ring, whose cells would otherwise be counted along with the interior.
float interiorTotal(const gridFluids& g)
{
    float sum = 0.0f;
    for (int j = 1; j <= g.N; ++j)
        for (int i = 1; i <= g.N; ++i)
            sum += g.dens[std::size_t(i + (g.N + 2) * j)];
    return sum;
}

} // namespace

TEST(GridFluids, SourcesLandOnInteriorCellsAndActOnce)
{
    gridFluids g(10);
    g.reset();
    EXPECT_EQ(g.dens.size(), 144u);
    EXPECT_EQ(g.timeStep, 0.1f);

    // Writes outside the grid land on the nearest interior cell, where the reads find them.
    g.addDensitySource(-5, 4, 10.0f);
    g.addDensitySource(99, 99, 20.0f);
    g.step();
    // A source is scaled by the time step as it enters: 10 * 0.1 = 1 and 20 * 0.1 = 2.
    EXPECT_FLOAT_EQ(g.densityAt(1, 4), 1.0f);
    EXPECT_FLOAT_EQ(g.densityAt(10, 10), 2.0f);
    EXPECT_FLOAT_EQ(g.densityAt(-3.0f, 3.5f), 1.0f) << "3.5 rounds away from zero to 4";
    EXPECT_FLOAT_EQ(g.densityAt(1, 3.49f), 0.0f);
    EXPECT_FLOAT_EQ(interiorTotal(g), 3.0f);

    // A source is spent by the step it enters: without new sources or flow nothing grows.
    for (int step = 0; step < 5; ++step)
        g.step();
    EXPECT_FLOAT_EQ(interiorTotal(g), 3.0f);
    EXPECT_EQ(std::accumulate(g.densPrev.begin(), g.densPrev.end(), 0.0f), 0.0f);
    EXPECT_EQ(std::accumulate(g.uPrev.begin(), g.uPrev.end(), 0.0f), 0.0f);
}

TEST(GridFluids, VelocityCarriesDensityAndDiffusionSpreadsIt)
{
    gridFluids g(16);
    g.reset();
    g.diffusion = 0.001f;
    g.addDensitySource(8, 8, 10.0f);
    g.step();
    // Taken after the first step, when the source has become density; before it the total would be
    // 0.
    const float total = interiorTotal(g);
    for (int step = 0; step < 6; ++step) {
        // A step spends its sources, so the push has to be written again before each one.
        for (int j = 1; j <= 16; ++j)
            for (int i = 1; i <= 16; ++i)
                g.addVelocitySource(i, j, 1.0f, 0.0f);
        g.step();
    }
    float weighted = 0.0f;
    for (int j = 1; j <= 16; ++j)
        for (int i = 1; i <= 16; ++i)
            weighted += float(i) * g.dens[std::size_t(i + 18 * j)];
    const float meanX = weighted / interiorTotal(g);
    EXPECT_GT(meanX, 8.5f) << "the push to the right carried the blob";
    EXPECT_GT(g.velocityAt(8, 8).x, 0.0f);
    EXPECT_LT(g.densityAt(8, 8), 1.0f) << "and diffusion spread it";
    EXPECT_NEAR(interiorTotal(g), total, 0.05f * total) << "walls keep the density in";
}

TEST(GridFluids, SampledVelocityIsBilinearAndClampedToTheBorder)
{
    gridFluids g(8);
    g.reset();
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            // Both fields are linear in the cell index, so bilinear sampling must reproduce them
            // exactly between cells: u is the column, v twice the row.
            g.u[std::size_t(i + 10 * j)] = float(i);
            g.v[std::size_t(i + 10 * j)] = float(j) * 2.0f;
        }
    struct Case {
        vec2 at;
        vec2 want;
    };
    // Positions are clamped to [1, 6] and moved half a cell down.
    const Case cases[] = {
        {{3.0f, 4.0f}, {2.5f, 7.0f}},
        {{3.25f, 4.0f}, {2.75f, 7.0f}},
        {{-20.0f, 4.0f}, {0.5f, 7.0f}},
        {{50.0f, 50.0f}, {5.5f, 11.0f}},
    };
    // For (3, 4) the sample sits at (2.5, 3.5), giving u = 2.5 and v = 2 * 3.5 = 7. An x of -20 is
    // clamped to 1 and read at 0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y);
        const vec2 got = g.sampleVelocity(c.at.x, c.at.y);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f);
        EXPECT_NEAR(got.y, c.want.y, 1e-5f);
    }
    // This read rounds instead of blending: 2.5 goes to column 3, and 100 is held at row 8, giving
    // v = 16; the border row would give 18.
    EXPECT_EQ(g.velocityAt(2.5f, 100.0f), vec2(3, 16));

    // Grids too small for that clamp read their first cells instead of leaving the arrays.
    for (const int n : {1, 2}) {
        gridFluids small(n);
        small.reset();
        // With 4 in every cell the result is the same whichever cells are read, so only a read
        // outside the array can differ.
        small.u.assign(small.u.size(), 4.0f);
        EXPECT_FLOAT_EQ(small.sampleVelocity(10.0f, -3.0f).x, 4.0f);
    }
}
