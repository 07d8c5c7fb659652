#include "scene/grid_fluids.h"

#include <algorithm>
#include <cmath>

#include "scene/fluid_grid_ops.h"

using fluidGrid::cellField;
using fluidGrid::edgeRule;

gridFluids::gridFluids(int N) : N(std::max(N, 1))
{
    const std::size_t n = std::size_t(this->N + 2) * std::size_t(this->N + 2);
    for (std::vector<float>* field : {&u, &v, &uPrev, &vPrev, &dens, &densPrev})
        field->assign(n, 0.0f);
}

void gridFluids::reset()
{
    for (std::vector<float>* field : {&u, &v, &uPrev, &vPrev, &dens, &densPrev})
        std::fill(field->begin(), field->end(), 0.0f);
}

void gridFluids::step()
{
    const fluidGrid::gridShape shape{N, N, false, false, false, 20};
    const float dt = timeStep;
    const cellField U(u.data()), V(v.data()), U0(uPrev.data()), V0(vPrev.data());
    const cellField D(dens.data()), D0(densPrev.data());

    fluidGrid::addSource(shape, U, U0, dt);
    fluidGrid::addSource(shape, V, V0, dt);
    fluidGrid::moveVelocity(shape, U, V, U0, V0, viscosity, dt);

    // The density step: the textbook exchanges its buffers between the stages; the order of the
    // arguments does the same here.
    fluidGrid::addSource(shape, D, D0, dt);
    fluidGrid::diffuse(shape, edgeRule::scalar, D0, D, diffusion, dt);
    fluidGrid::advect(shape, edgeRule::scalar, D, D0, U, V, dt);

    // The source arrays now hold scratch values; left there they would act again as sources.
    for (std::vector<float>* field : {&uPrev, &vPrev, &densPrev})
        std::fill(field->begin(), field->end(), 0.0f);
}

void gridFluids::addVelocitySource(int i, int j, float vx, float vy)
{
    const std::size_t k = std::size_t(std::clamp(i, 1, N) + (N + 2) * std::clamp(j, 1, N));
    uPrev[k] = vx;
    vPrev[k] = vy;
}

void gridFluids::addDensitySource(int i, int j, float d)
{
    densPrev[std::size_t(std::clamp(i, 1, N) + (N + 2) * std::clamp(j, 1, N))] = d;
}

int gridFluids::cellIndex(float x, float y) const
{
    // Written so that NaN lands on the first cell.
    const float top = float(N);
    const int i = int(std::round(std::min(top, std::max(1.0f, x))));
    const int j = int(std::round(std::min(top, std::max(1.0f, y))));
    return i + (N + 2) * j;
}

glm::vec2 gridFluids::velocityAt(float x, float y) const
{
    const std::size_t k = std::size_t(cellIndex(x, y));
    return glm::vec2(u[k], v[k]);
}

float gridFluids::densityAt(float x, float y) const
{
    return dens[std::size_t(cellIndex(x, y))];
}

glm::vec2 gridFluids::sampleVelocity(float x, float y) const
{
    // Grids under three cells wide would clamp below the first column; they read from column 0.
    const float top = float(N - 2);
    const float sx = std::max(0.0f, std::min(top, std::max(1.0f, x)) - 0.5f);
    const float sy = std::max(0.0f, std::min(top, std::max(1.0f, y)) - 0.5f);
    const int i0 = int(sx);
    const int j0 = int(sy);
    const float s1 = sx - float(i0);
    const float t1 = sy - float(j0);
    const float s0 = 1.0f - s1;
    const float t0 = 1.0f - t1;
    auto blend = [&](const std::vector<float>& f) {
        auto at = [&](int i, int j) { return f[std::size_t(i + (N + 2) * j)]; };
        return s0 * (t0 * at(i0, j0) + t1 * at(i0, j0 + 1)) + s1 * (t0 * at(i0 + 1, j0) + t1 * at(i0 + 1, j0 + 1));
    };
    return glm::vec2(blend(u), blend(v));
}
