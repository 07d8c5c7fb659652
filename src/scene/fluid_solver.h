#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace fluidSolver {

// A 2D grid of NX x NY cells with one ghost cell on every side; cell (i, j) lies at index
// i + (NX + 2) * j. The force fields use it as a velocity grid that they fill themselves and
// sample with getVelocityAt.
class Solver {
public:
    Solver();
    virtual ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Allocates zeroed cells for NX x NY interior cells, dropping any old ones.
    void setup(int NX, int NY);
    // Zeroes every cell.
    void reset();

    int getWidth() const { return cellsX + 2; }
    int getHeight() const { return cellsY + 2; }
    int getCellCount() const { return cellCount; }
    bool isReady() const { return ready; }

    // The velocity at p given in grid-relative units (0 to 1 spans the grid with its ghost
    // ring): near a cell's middle that cell's value, towards the ends of the two-cell span
    // the bilinear blend of its neighbours.
    glm::vec2 getVelocityAt(const glm::vec2& p) const;

    std::vector<glm::vec2> velocity;

private:
    int clampX(int k) const;
    int clampY(int k) const;
    const glm::vec2& velocityCell(int i, int j) const { return velocity[std::size_t(i + getWidth() * j)]; }

    float gridWidth = 0.0f;
    float gridHeight = 0.0f;
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    int32_t cellCount = 0;
    bool ready = false;
};

} // namespace fluidSolver
