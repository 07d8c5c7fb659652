#include "scene/fluid_solver.h"

#include <algorithm>
#include <cmath>

namespace fluidSolver {

Solver::Solver() = default;
Solver::~Solver() = default;

void Solver::setup(int NX, int NY)
{
    cellsX = std::max(NX, 0);
    cellsY = std::max(NY, 0);
    gridWidth = float(cellsX + 2);
    gridHeight = float(cellsY + 2);
    cellCount = (cellsX + 2) * (cellsY + 2);
    velocity.assign(std::size_t(cellCount), glm::vec2(0.0f));
    ready = true;
}

void Solver::reset()
{
    std::fill(velocity.begin(), velocity.end(), glm::vec2(0.0f));
}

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
    const glm::vec2 q(p.x * gridWidth, p.y * gridHeight);
    // Far outside the grid the floor leaves the int range; any such point clamps to the
    // border cells anyway.
    const float limit = gridWidth + gridHeight + 4.0f;
    const int i = int(std::floor(std::clamp(q.x, -limit, limit)));
    const int j = int(std::floor(std::clamp(q.y, -limit, limit)));
    const int i0 = clampX(i - 1);
    const int i1 = clampX(i + 1);
    const int j0 = clampY(j - 1);
    const int j1 = clampY(j + 1);
    if (i0 == i1 || j0 == j1) return glm::vec2(0.0f);
    const glm::vec2 t((q.x - float(i0)) / float(i1 - i0), (q.y - float(j0)) / float(j1 - j0));
    const glm::vec2 b = (1.0f - t.y) * ((1.0f - t.x) * velocityCell(i0, j0) + t.x * velocityCell(i1, j0)) +
                        t.y * ((1.0f - t.x) * velocityCell(i0, j1) + t.x * velocityCell(i1, j1));
    const glm::vec2 c = velocityCell(clampX(i), clampY(j));
    const glm::vec2 w = 2.0f * glm::abs(t - glm::vec2(0.5f));
    return w * b + (1.0f - w) * c;
}

} // namespace fluidSolver
