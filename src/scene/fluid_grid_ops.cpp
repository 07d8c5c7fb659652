/*
 * Advances fluid fields on a grid one float component at a time. Every solve, advection and
 * projection ends by refilling the ghost ring through setBoundary, because the next operation
 * reads neighbours across the edge without testing for it. moveVelocity chains the steps and uses
 * its two pairs of fields in turn as result and scratch, so the pairs must not share storage.
 */
#include "scene/fluid_grid_ops.h"

#include <algorithm>

static_assert(sizeof(glm::vec2) == 2 * sizeof(float) && sizeof(glm::vec3) == 3 * sizeof(float),
              "cellField reads vector components as packed floats");

namespace fluidGrid {

void setBoundary(const gridShape& shape, edgeRule rule, cellField x)
{
    const int nx = shape.nx;
    const int ny = shape.ny;
    // A negated ghost makes the mean of ghost and inner cell zero at the wall, so nothing flows
    // through it: 3 inside gives -3 outside.
    const float sideSign = rule == edgeRule::normalX ? -1.0f : 1.0f;
    const float endSign = rule == edgeRule::normalY ? -1.0f : 1.0f;
    for (int j = 1; j <= ny; ++j) {
        if (shape.wrapX) {
            x[shape.index(0, j)] = x[shape.index(nx, j)];
            x[shape.index(nx + 1, j)] = x[shape.index(1, j)];
        } else {
            x[shape.index(0, j)] = sideSign * x[shape.index(1, j)];
            x[shape.index(nx + 1, j)] = sideSign * x[shape.index(nx, j)];
        }
    }
    for (int i = 1; i <= nx; ++i) {
        if (shape.wrapY) {
            x[shape.index(i, 0)] = x[shape.index(i, ny)];
            x[shape.index(i, ny + 1)] = x[shape.index(i, 1)];
        } else {
            x[shape.index(i, 0)] = endSign * x[shape.index(i, 1)];
            x[shape.index(i, ny + 1)] = endSign * x[shape.index(i, ny)];
        }
    }
    // The corners come last, since they average edge ghosts that the loops above have just
    // written.
    if (rule == edgeRule::colour) return;
    x[shape.index(0, 0)] = 0.5f * (x[shape.index(1, 0)] + x[shape.index(0, 1)]);
    x[shape.index(0, ny + 1)] = 0.5f * (x[shape.index(1, ny + 1)] + x[shape.index(0, ny)]);
    x[shape.index(nx + 1, 0)] = 0.5f * (x[shape.index(nx, 0)] + x[shape.index(nx + 1, 1)]);
    x[shape.index(nx + 1, ny + 1)] = 0.5f * (x[shape.index(nx, ny + 1)] + x[shape.index(nx + 1, ny)]);
}

void addSource(const gridShape& shape, cellField x, cellField s, float dt)
{
    const int count = shape.cellCount();
    for (int k = 0; k < count; ++k)
        x[k] += dt * s[k];
}

void linearSolve(const gridShape& shape, edgeRule rule, cellField x, cellField x0, float a, float c)
{
    const int w = shape.nx + 2;
    // Each cell waits on the one just before it; a multiply is much shorter on that chain than
    // a divide.
    const float invC = 1.0f / c;
    // Cells are updated in place, so neighbours already visited in this sweep contribute their new
    // values. This is why x0 must be a separate field and why the sweep order matters.
    auto relax = [&](int i, int j) {
        const int k = shape.index(i, j);
        x[k] = ((x[k - 1] + x[k + 1] + x[k - w] + x[k + w]) * a + x0[k]) * invC;
    };
    for (int sweep = 0; sweep < shape.iterations; ++sweep) {
        if (shape.sweepRowsDown) {
            for (int j = shape.ny; j >= 1; --j)
                for (int i = shape.nx; i >= 1; --i)
                    relax(i, j);
        } else {
            for (int i = 1; i <= shape.nx; ++i)
                for (int j = 1; j <= shape.ny; ++j)
                    relax(i, j);
        }
        // Without this the next sweep would read edge values from before this one.
        setBoundary(shape, rule, x);
    }
}

void diffuse(const gridShape& shape, edgeRule rule, cellField x, cellField x0, float rate, float dt)
{
    // The solve is implicit, and whatever x holds on entry is its first guess. On a 100 x 100 grid
    // with dt 0.04 and rate 0.0001, a is 0.04 and the divisor 1.16.
    const float a = dt * rate * float(shape.nx) * float(shape.ny);
    linearSolve(shape, rule, x, x0, a, 1.0f + 4.0f * a);
}

void advect(const gridShape& shape, edgeRule rule, cellField d, cellField d0, cellField u, cellField v, float dt)
{
    // Velocity is scaled by the cell count: with nx 100 and dt 0.04, a velocity of 0.5 traces back
    // 2 cells.
    const float dtx = dt * float(shape.nx);
    const float dty = dt * float(shape.ny);
    const float maxX = float(shape.nx) + 0.5f;
    const float maxY = float(shape.ny) + 0.5f;
    for (int j = 1; j <= shape.ny; ++j)
        for (int i = 1; i <= shape.nx; ++i) {
            const int k = shape.index(i, j);
            // Written so that a NaN velocity lands on the low edge instead of leaving the grid.
            const float x = std::min(maxX, std::max(0.5f, float(i) - dtx * u[k]));
            const float y = std::min(maxY, std::max(0.5f, float(j) - dty * v[k]));
            // The clamp keeps x between 0.5 and nx + 0.5, so i0 is at least 0 and i0 + 1 at most
            // nx + 1, inside the ghost ring. An x of 3.25 takes 0.75 of column 3 and 0.25 of
            // column 4. d must not be d0, which is still being read.
            const int i0 = int(x);
            const int j0 = int(y);
            const float s1 = x - float(i0);
            const float s0 = 1.0f - s1;
            const float t1 = y - float(j0);
            const float t0 = 1.0f - t1;
            d[k] = s0 * (t0 * d0[shape.index(i0, j0)] + t1 * d0[shape.index(i0, j0 + 1)]) +
                   s1 * (t0 * d0[shape.index(i0 + 1, j0)] + t1 * d0[shape.index(i0 + 1, j0 + 1)]);
        }
    setBoundary(shape, rule, d);
}

void project(const gridShape& shape, cellField u, cellField v, cellField p, cellField div)
{
    const float h = 1.0f / float(shape.nx);
    for (int j = 1; j <= shape.ny; ++j)
        for (int i = 1; i <= shape.nx; ++i) {
            const int k = shape.index(i, j);
            div[k] = -0.5f * h *
                     (u[shape.index(i + 1, j)] - u[shape.index(i - 1, j)] + v[shape.index(i, j + 1)] -
                      v[shape.index(i, j - 1)]);
            // p may arrive holding old velocities, so it starts from zero here, and the boundary
            // call below clears its edge ghosts before the first sweep.
            p[k] = 0.0f;
        }
    setBoundary(shape, edgeRule::scalar, div);
    setBoundary(shape, edgeRule::scalar, p);
    linearSolve(shape, edgeRule::scalar, p, div, 1.0f, 4.0f);
    for (int j = 1; j <= shape.ny; ++j)
        for (int i = 1; i <= shape.nx; ++i) {
            const int k = shape.index(i, j);
            // Subtracting the gradient of the solved p takes out the part of the velocity that
            // spreads or gathers. The ghosts are then stale and are rebuilt below.
            u[k] -= 0.5f * float(shape.nx) * (p[shape.index(i + 1, j)] - p[shape.index(i - 1, j)]);
            v[k] -= 0.5f * float(shape.ny) * (p[shape.index(i, j + 1)] - p[shape.index(i, j - 1)]);
        }
    setBoundary(shape, edgeRule::normalX, u);
    setBoundary(shape, edgeRule::normalY, v);
}

void moveVelocity(const gridShape& shape, cellField u, cellField v, cellField u0, cellField v0, float viscosity,
                  float dt)
{
    // Stable fluids exchange the two buffers before diffusing and again before advecting; here
    // the arguments take their places, and the result ends in (u, v) all the same.
    diffuse(shape, edgeRule::normalX, u0, u, viscosity, dt);
    diffuse(shape, edgeRule::normalY, v0, v, viscosity, dt);
    // The diffused velocity now lies in (u0, v0), so the old (u, v) is free to serve as scratch.
    project(shape, u0, v0, u, v);
    // Both components are carried by (u0, v0), which stays unchanged until the two calls are done;
    // only then may the last projection overwrite it.
    advect(shape, edgeRule::normalX, u, u0, u0, v0, dt);
    advect(shape, edgeRule::normalY, v, v0, u0, v0, dt);
    project(shape, u, v, u0, v0);
}

} // namespace fluidGrid
