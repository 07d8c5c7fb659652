#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The stable-fluids operations (sources, boundaries, Gauss-Seidel solve, diffusion, advection,
// projection) on a rectangular grid with a ghost ring, shared by the two grid fluid solvers.
// They work on one float per cell, so a vector field is handled one component at a time; the
// components never mix in these operations, so the results equal a solve on whole vectors.
namespace fluidGrid {

// A grid of nx x ny interior cells with one ghost cell on every side; cell (i, j) lies at
// i + (nx + 2) * j.
struct gridShape {
    int nx = 0;
    int ny = 0;
    // The left and right (bottom and top) ghost cells copy the opposite edge.
    bool wrapX = false;
    bool wrapY = false;
    // The Gauss-Seidel sweep order: columns 1..nx outer with rows 1..ny inner, or rows ny..1
    // outer with columns nx..1 inner. The order changes the result of a finite number of sweeps.
    bool sweepRowsDown = false;
    int iterations = 20;

    int index(int i, int j) const { return i + (nx + 2) * j; }
    int cellCount() const { return (nx + 2) * (ny + 2); }
};

// What a ghost cell takes from its neighbour on an edge that does not wrap: a copy, or the
// copy negated for the velocity component normal to that edge (normalX on the left and right,
// normalY on the bottom and top). Corners are the mean of their two ghost neighbours, except
// for colour, which leaves them.
enum class edgeRule { scalar, normalX, normalY, colour };

// One float per cell: a float array, or one component of an array of vectors.
class cellField {
public:
    explicit cellField(float* cells) : base(cells), stride(1) {}
    // The vectors' components lie packed, one vector after another.
    cellField(glm::vec2* cells, int component) : base(reinterpret_cast<float*>(cells) + component), stride(2) {}
    cellField(glm::vec3* cells, int component) : base(reinterpret_cast<float*>(cells) + component), stride(3) {}

    float& operator[](int k) const { return base[k * stride]; }

private:
    float* base;
    int stride;
};

void setBoundary(const gridShape& shape, edgeRule rule, cellField x);
// x += dt * s over every cell, ghosts included.
void addSource(const gridShape& shape, cellField x, cellField s, float dt);
// Gauss-Seidel sweeps of x = (a * (sum of the four neighbours) + x0) / c, the boundary after each.
void linearSolve(const gridShape& shape, edgeRule rule, cellField x, cellField x0, float a, float c);
// x from x0 diffused at rate over dt.
void diffuse(const gridShape& shape, edgeRule rule, cellField x, cellField x0, float rate, float dt);
// d from d0 carried along (u, v) over dt: each cell takes the bilinear value at the point traced
// back from it, kept within half a cell of the interior.
void advect(const gridShape& shape, edgeRule rule, cellField d, cellField d0, cellField u, cellField v,
            float dt);
// Removes the divergence of (u, v); p and div are scratch.
void project(const gridShape& shape, cellField u, cellField v, cellField p, cellField div);
// The velocity step after its sources are in (u, v): diffuse at viscosity into (u0, v0),
// project, carry the velocity along itself back into (u, v) and project again. (u0, v0) are
// left holding scratch values.
void moveVelocity(const gridShape& shape, cellField u, cellField v, cellField u0, cellField v0, float viscosity,
                  float dt);

} // namespace fluidGrid
