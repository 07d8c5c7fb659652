#include <gtest/gtest.h>

#include "scene/basic_game_process_interface.h"
#include "scene/fluid_solver.h"

using glm::vec2;

TEST(SceneObject, IdsCountUpAndAreNeverReused)
{
    auto* first = new basicGameProcessInterface();
    const int32_t firstId = first->id;
    delete first;
    basicGameProcessInterface second;
    basicGameProcessInterface third;
    EXPECT_GE(firstId, 1);
    EXPECT_EQ(second.id, firstId + 1);
    EXPECT_EQ(third.id, firstId + 2);
    EXPECT_FALSE(second.markedForRemoval);
    EXPECT_FALSE(second.notOwned);
    EXPECT_EQ(second.owner, nullptr);
    EXPECT_EQ(second.queryCode(), 0);
}

TEST(FluidSolver, VelocitySamples)
{
    fluidSolver::Solver grid;
    grid.setup(4, 4);
    ASSERT_EQ(grid.getWidth(), 6);
    ASSERT_EQ(grid.getCellCount(), 36);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            grid.velocity[std::size_t(i + 6 * j)] = vec2(float(i), float(j) * 10.0f);

    // The middle of a cell's two-cell span takes that cell's value.
    const vec2 mid = grid.getVelocityAt(vec2(2.0f / 6.0f, 2.0f / 6.0f));
    EXPECT_NEAR(mid.x, 2.0f, 1e-5f);
    EXPECT_NEAR(mid.y, 20.0f, 1e-5f);
    // At the end of the span in x the bilinear value, in the middle in y the cell's.
    const vec2 edge = grid.getVelocityAt(vec2(1.0f / 6.0f, 2.0f / 6.0f));
    EXPECT_NEAR(edge.x, 1.0f, 1e-5f);
    EXPECT_NEAR(edge.y, 20.0f, 1e-5f);
    // Far outside, the span collapses onto the border cell and gives nothing.
    EXPECT_EQ(grid.getVelocityAt(vec2(-1e9f, 0.5f)), vec2(0, 0));

    fluidSolver::Solver thin;
    thin.setup(1, 4);
    thin.velocity.assign(thin.velocity.size(), vec2(3, 3));
    EXPECT_EQ(thin.getVelocityAt(vec2(0.5f, 0.5f)), vec2(0, 0)) << "one column has no span";

    grid.reset();
    EXPECT_EQ(grid.getVelocityAt(vec2(0.5f, 0.5f)), vec2(0, 0));
    fluidSolver::Solver unset;
    EXPECT_EQ(unset.getVelocityAt(vec2(0.5f, 0.5f)), vec2(0, 0));
}
