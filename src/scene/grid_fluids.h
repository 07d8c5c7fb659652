#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// A square stable-fluids grid of N x N cells with a ghost ring (cell (i, j) at i + (N + 2) * j):
// the textbook velocity step and density step, with 20 Gauss-Seidel sweeps per linear solve,
// and accessors for writing sources and reading the fields at grid positions. The rectangular
// fluidSolver::Solver is the fuller sibling.
//
// Sources are written between steps and act in the next step only: the step zeroes them, so a
// source does not keep adding itself. Positions are cell indices; writes and nearest-cell reads
// are kept on the interior cells 1..N. One thread at a time.
class gridFluids {
public:
    explicit gridFluids(int N);
    virtual ~gridFluids() = default;

    // Zeroes every cell of every array.
    void reset();
    // The velocity step, then the density step carried by the new velocity.
    void step();

    void addVelocitySource(int i, int j, float vx, float vy);
    void addDensitySource(int i, int j, float d);
    // The velocity (density) of the nearest interior cell.
    glm::vec2 velocityAt(float x, float y) const;
    float densityAt(float x, float y) const;
    // The bilinear velocity at (x, y), both clamped to [1, N - 2] and shifted by half a cell.
    glm::vec2 sampleVelocity(float x, float y) const;

    int32_t N = 0;
    float timeStep = 0.1f;
    float diffusion = 0.0f;
    float viscosity = 0.0f;
    std::vector<float> u, v, uPrev, vPrev, dens, densPrev;

private:
    int cellIndex(float x, float y) const;
};
