/*
 * Steps a 2D fluid by running the shared grid operations over its own arrays. An update moves the
 * velocity first, then carries the density or the colour along the new velocity, and finally fades
 * the fields and clears the sources. The Prev arrays have two roles: they bring in the client's
 * sources, and once those are added they serve as the second buffer of each step. setup must come
 * first, since until then update does nothing and sampling returns zero.
 */
#include "scene/fluid_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/common.hpp>

#include "scene/fluid_grid_ops.h"

namespace fluidSolver {

using fluidGrid::cellField;
using fluidGrid::edgeRule;

namespace {

// Values this small are flushed to zero by the fade, so faded fields reach zero instead of
// lingering as denormals.
constexpr float flushLimit = 1e-9f;

// A NaN fails the comparison and passes through unchanged.
float flushed(float x)
{
    return std::fabs(x) < flushLimit ? 0.0f : x;
}

float reciprocal(float x)
{
    return x != 0.0f ? 1.0f / x : 0.0f;
}

} // namespace

Solver::Solver() = default;
Solver::~Solver() = default;

void Solver::setup(int NX, int NY)
{
    iterations = 10;
    useVorticity = false;
    wrapX = wrapY = false;
    rgbDiffusion = 0.0f;
    viscosity = 0.0001f;
    fadeRate = 0.03f;
    timeStep = 0.04f;

    cellsX = std::max(NX, 0);
    cellsY = std::max(NY, 0);
    gridWidth = float(cellsX + 2);
    gridHeight = float(cellsY + 2);
    invGridWidth = 1.0f / gridWidth;
    invGridHeight = 1.0f / gridHeight;
    // Ghost cells are counted: 30 x 20 interior cells give 32 x 22, or 704. Even an empty grid has
    // 4 cells, so the ring is always allocated.
    cellCount = (cellsX + 2) * (cellsY + 2);
    invCellCount = reciprocal(float(cellCount));

    const std::size_t n = std::size_t(cellCount);
    density.assign(n, 0.0f);
    densityPrev.assign(n, 0.0f);
    rgb.assign(n, glm::vec3(0.0f));
    rgbPrev.assign(n, glm::vec3(0.0f));
    velocity.assign(n, glm::vec2(0.0f));
    velocityPrev.assign(n, glm::vec2(0.0f));
    vorticity.assign(n, 0.0f);
    ready = true;
    reset();
}

void Solver::reset()
{
    std::fill(density.begin(), density.end(), 0.0f);
    std::fill(densityPrev.begin(), densityPrev.end(), 0.0f);
    std::fill(rgb.begin(), rgb.end(), glm::vec3(0.0f));
    std::fill(rgbPrev.begin(), rgbPrev.end(), glm::vec3(0.0f));
    std::fill(velocity.begin(), velocity.end(), glm::vec2(0.0f));
    std::fill(velocityPrev.begin(), velocityPrev.end(), glm::vec2(0.0f));
    std::fill(vorticity.begin(), vorticity.end(), 0.0f);
}

// The result is an interior column as long as there is at least one; getVelocityAt returns early
// when there is none.
int Solver::clampX(int k) const
{
    return std::max(1, std::min(cellsX, k));
}

int Solver::clampY(int k) const
{
    return std::max(1, std::min(cellsY, k));
}

glm::vec2 Solver::getVelocityAt(const glm::vec2& p) const
{
    if (!ready || cellsX < 1 || cellsY < 1) return glm::vec2(0.0f);
    // Grid-relative units include the ghost ring: on a grid 32 cells wide, 0.5 falls on column 16.
    const glm::vec2 q(p.x * gridWidth, p.y * gridHeight);
    // Far outside the grid the floor leaves the int range; any such point clamps to the
    // border cells anyway.
    const float limit = gridWidth + gridHeight + 4.0f;
    const int i = int(std::floor(std::clamp(q.x, -limit, limit)));
    const int j = int(std::floor(std::clamp(q.y, -limit, limit)));
    // The blend spans the cells on both sides of the point's own cell. At the border the clamp
    // shortens the span to one cell.
    const int i0 = clampX(i - 1);
    const int i1 = clampX(i + 1);
    const int j0 = clampY(j - 1);
    const int j1 = clampY(j + 1);
    // With a single column or row both ends coincide, and the division below would be by zero.
    if (i0 == i1 || j0 == j1) return glm::vec2(0.0f);
    const glm::vec2 t((q.x - float(i0)) / float(i1 - i0), (q.y - float(j0)) / float(j1 - j0));
    const glm::vec2 b = (1.0f - t.y) * ((1.0f - t.x) * velocityCell(i0, j0) + t.x * velocityCell(i1, j0)) +
                        t.y * ((1.0f - t.x) * velocityCell(i0, j1) + t.x * velocityCell(i1, j1));
    const glm::vec2 c = velocityCell(clampX(i), clampY(j));
    // The weight of the blend is 0 in the middle of the span and 1 at its ends. For q.x = 5.5 the
    // span is 4 to 6, t.x is 0.75 and w.x is 0.5, so blend and own cell count equally. The x
    // weight applies to the x velocity and the y weight to the y velocity.
    const glm::vec2 w = 2.0f * glm::abs(t - glm::vec2(0.5f));
    return w * b + (1.0f - w) * c;
}

void Solver::update()
{
    if (!ready) return;
    const float dt = timeStep;
    stepVelocity(dt);
    if (useRgb)
        stepColour(dt);
    else
        stepDensity(dt);
    // This has to come last, because it zeroes the sources that the steps above read.
    fade();
}

void Solver::stepVelocity(float dt)
{
    const fluidGrid::gridShape shape{cellsX, cellsY, wrapX, wrapY, true, iterations};
    auto addSources = [&] {
        fluidGrid::addSource(shape, cellField(velocity.data(), 0), cellField(velocityPrev.data(), 0), dt);
        fluidGrid::addSource(shape, cellField(velocity.data(), 1), cellField(velocityPrev.data(), 1), dt);
    };
    addSources();
    if (useVorticity) {
        // Confinement writes its force over velocityPrev, so the client's sources must already
        // have been added.
        confineVorticity();
        addSources();
    }

    // velocityPrev is scratch from here on; what it still holds serves as the first guess of the
    // diffusion solve.
    fluidGrid::moveVelocity(shape, cellField(velocity.data(), 0), cellField(velocity.data(), 1),
                            cellField(velocityPrev.data(), 0), cellField(velocityPrev.data(), 1), viscosity, dt);
}

void Solver::stepDensity(float dt)
{
    const fluidGrid::gridShape shape{cellsX, cellsY, wrapX, wrapY, true, iterations};
    fluidGrid::addSource(shape, cellField(density.data()), cellField(densityPrev.data()), dt);
    // Diffusion and advection both read from the Prev array and write to the main one, so the
    // newest values are swapped into Prev before each.
    std::swap(density, densityPrev);
    // At a zero rate or time step the solve would only copy the field, so it is skipped together
    // with its swap.
    if (rgbDiffusion != 0.0f && dt != 0.0f) {
        fluidGrid::diffuse(shape, edgeRule::scalar, cellField(density.data()), cellField(densityPrev.data()),
                           rgbDiffusion, dt);
        std::swap(density, densityPrev);
    }
    const cellField u(velocity.data(), 0), v(velocity.data(), 1);
    fluidGrid::advect(shape, edgeRule::scalar, cellField(density.data()), cellField(densityPrev.data()), u, v, dt);
}

void Solver::stepColour(float dt)
{
    const fluidGrid::gridShape shape{cellsX, cellsY, wrapX, wrapY, true, iterations};
    for (int c = 0; c < 3; ++c)
        fluidGrid::addSource(shape, cellField(rgb.data(), c), cellField(rgbPrev.data(), c), dt);
    std::swap(rgb, rgbPrev);
    if (rgbDiffusion != 0.0f && dt != 0.0f) {
        for (int c = 0; c < 3; ++c)
            fluidGrid::diffuse(shape, edgeRule::colour, cellField(rgb.data(), c), cellField(rgbPrev.data(), c),
                               rgbDiffusion, dt);
        std::swap(rgb, rgbPrev);
    }
    // The velocity was already stepped in this update, so colour follows the new flow.
    const cellField u(velocity.data(), 0), v(velocity.data(), 1);
    for (int c = 0; c < 3; ++c)
        fluidGrid::advect(shape, edgeRule::colour, cellField(rgb.data(), c), cellField(rgbPrev.data(), c), u, v, dt);
}

void Solver::confineVorticity()
{
    const int w = cellsX + 2;
    auto curl = [&](int k) {
        return 0.5f * ((velocity[std::size_t(k + w)].x - velocity[std::size_t(k - w)].x) -
                       (velocity[std::size_t(k + 1)].y - velocity[std::size_t(k - 1)].y));
    };
    // All magnitudes are stored before the second loop, which compares those of neighbouring
    // cells.
    for (int j = 1; j <= cellsY; ++j)
        for (int i = 1; i <= cellsX; ++i) {
            const int k = i + w * j;
            vorticity[std::size_t(k)] = std::fabs(curl(k));
        }
    // The outermost interior cells are left out, because their gradient would read ghost cells
    // that the loop above does not fill.
    for (int j = 2; j < cellsY; ++j)
        for (int i = 2; i < cellsX; ++i) {
            const int k = i + w * j;
            const float gy = vorticity[std::size_t(k + w)] - vorticity[std::size_t(k - w)];
            const float gx = vorticity[std::size_t(k + 1)] - vorticity[std::size_t(k - 1)];
            // This scales the gradient to length 2, and the small term avoids dividing by zero
            // where it is flat. A gradient of (3, 4) gives s of about 0.4 and a force of about
            // (-1.6, 1.2) times the spin, at right angles to the gradient.
            const float s = 2.0f / (std::sqrt(gx * gx + gy * gy) + 0.000001f);
            const float spin = curl(k);
            velocityPrev[std::size_t(k)] = glm::vec2(-s * gy * spin, s * gx * spin);
        }
}

void Solver::fade()
{
    meanDensity = 0.0f;
    meanSpeedSq = 0.0f;
    float deviation = 0.0f;
    float levelSum = 0.0f;
    const float keep = 1.0f - fadeRate;
    for (int k = cellCount - 1; k >= 0; --k) {
        const std::size_t c = std::size_t(k);
        velocityPrev[c] = glm::vec2(0.0f);
        glm::vec2& vel = velocity[c];
        meanSpeedSq += vel.x * vel.x + vel.y * vel.y;
        float level = 0.0f;
        if (useRgb) {
            rgbPrev[c] = glm::vec3(0.0f);
            // The cap comes before the fade, and the level is taken between them: at a fade rate
            // of 0.03, a component of 1.5 counts as 1 and is stored as 0.97.
            const glm::vec3 clamped = glm::min(rgb[c], glm::vec3(1.0f));
            level = std::max(clamped.x, std::max(clamped.y, clamped.z));
            const glm::vec3 faded = clamped * keep;
            rgb[c] = glm::vec3(flushed(faded.x), flushed(faded.y), flushed(faded.z));
        } else {
            densityPrev[c] = 0.0f;
            level = std::min(density[c], 1.0f);
            density[c] = flushed(level * keep);
        }
        meanDensity += level;
        // Velocity is not faded, only flushed; its loss of speed comes from the viscosity and the
        // solver.
        vel = glm::vec2(flushed(vel.x), flushed(vel.y));
        if (useVorticity) vorticity[c] = flushed(vorticity[c]);
        levelSum += level;
        deviation += (level - levelSum) * (level - levelSum);
    }
    // The means are over the whole array, ghost cells included.
    meanDensity *= invCellCount;
    meanSpeedSq *= invCellCount;
    evenness = 1.0f / (1.0f + deviation * invCellCount);
}

} // namespace fluidSolver
