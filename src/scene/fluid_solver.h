#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace fluidSolver {

// A 2D fluid on a grid of NX x NY cells with one ghost cell on every side; cell (i, j) lies at
// index i + (NX + 2) * j. It carries a velocity field and either a density or a colour field,
// and steps them with the stable-fluids method (diffuse, project, advect, project) with
// optional wrap-around edges, optional vorticity confinement and a fade that keeps the fields
// from filling up.
//
// A client writes its sources into the *Prev arrays before each step (the step's fade zeroes
// them) and reads the fields directly. The force fields use the solver only as a velocity grid:
// they reset it, write velocity into every cell and sample it with getVelocityAt, and never
// step it. One thread at a time.
class Solver {
public:
    Solver();
    virtual ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Allocates zeroed arrays for NX x NY interior cells, dropping any old ones, and puts every
    // setting back to its default. A count below one gives a grid of ghost cells only.
    void setup(int NX, int NY);
    // Zeroes every cell of every array.
    void reset();
    // One step of timeStep: sources into the velocity, optional vorticity confinement, velocity
    // diffusion and projection, self-advection and projection, then sources, diffusion,
    // advection and fade of the density (or of the colour with useRgb).
    void update();

    int getWidth() const { return cellsX + 2; }
    int getHeight() const { return cellsY + 2; }
    int getCellCount() const { return cellCount; }
    bool isReady() const { return ready; }
    glm::vec2 getGridSize() const { return glm::vec2(gridWidth, gridHeight); }
    glm::vec2 getInvGridSize() const { return glm::vec2(invGridWidth, invGridHeight); }

    // The velocity at p given in grid-relative units (0 to 1 spans the grid with its ghost
    // ring): near a cell's middle that cell's value, towards the ends of the two-cell span
    // the bilinear blend of its neighbours. A grid one cell wide (or high) gives (0, 0).
    glm::vec2 getVelocityAt(const glm::vec2& p) const;

    float getTimeStep() const { return timeStep; }
    void setTimeStep(float value) { timeStep = value; }
    // Share of the density or colour removed per step.
    float getFadeRate() const { return fadeRate; }
    void setFadeRate(float value) { fadeRate = value; }
    // Gauss-Seidel sweeps of every linear solve.
    int getIterations() const { return iterations; }
    void setIterations(int value) { iterations = value; }
    bool getUseVorticity() const { return useVorticity; }
    void setUseVorticity(bool value) { useVorticity = value; }
    void setWrap(bool x, bool y)
    {
        wrapX = x;
        wrapY = y;
    }
    bool getWrapX() const { return wrapX; }
    bool getWrapY() const { return wrapY; }
    bool getUseRgb() const { return useRgb; }
    void setUseRgb(bool value) { useRgb = value; }
    float getViscosity() const { return viscosity; }
    void setViscosity(float value) { viscosity = value; }
    // Diffusion rate of the density or colour.
    float getRgbDiffusion() const { return rgbDiffusion; }
    void setRgbDiffusion(float value) { rgbDiffusion = value; }

    // Statistics of the last fade: the mean level (a cell's density, or its largest colour
    // component, at most 1), the mean squared speed, and an evenness in (0, 1].
    float getMeanDensity() const { return meanDensity; }
    float getEvenness() const { return evenness; }
    float getMeanSpeedSq() const { return meanSpeedSq; }

    std::vector<float> density;
    std::vector<float> densityPrev;
    std::vector<glm::vec3> rgb;
    std::vector<glm::vec3> rgbPrev;
    // In cells per unit time, scaled by the cell counts.
    std::vector<glm::vec2> velocity;
    std::vector<glm::vec2> velocityPrev;
    // The magnitude of the curl, written by vorticity confinement.
    std::vector<float> vorticity;

private:
    int clampX(int k) const;
    int clampY(int k) const;
    const glm::vec2& velocityCell(int i, int j) const { return velocity[std::size_t(i + getWidth() * j)]; }
    void confineVorticity();
    void stepVelocity(float dt);
    void stepDensity(float dt);
    void stepColour(float dt);
    void fade();

    bool useRgb = false;
    bool useVorticity = false;
    int32_t iterations = 10;
    float rgbDiffusion = 0.0f;
    float viscosity = 0.0001f;
    float fadeRate = 0.03f;
    float timeStep = 0.04f;
    bool wrapX = false;
    bool wrapY = false;
    float gridWidth = 0.0f;
    float gridHeight = 0.0f;
    float invGridWidth = 0.0f;
    float invGridHeight = 0.0f;
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    int32_t cellCount = 0;
    float invCellCount = 0.0f;
    bool ready = false;
    float meanDensity = 0.0f;
    float evenness = 0.0f;
    float meanSpeedSq = 0.0f;
};

} // namespace fluidSolver
