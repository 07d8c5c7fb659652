#pragma once

// A small 2D smoke simulation on a regular grid, used by the grid particle solver: velocities
// on the cell faces (a staggered grid), smoke density and temperature at the cell centres.
// Each sub-step emits smoke from a source region, adds buoyancy and the caller's external
// forces, makes the flow divergence-free and moves everything along it (semi-Lagrangian,
// midpoint back-trace). The domain's edges are open: air and smoke pass through them, so a
// uniform flow crosses the grid unchanged, and what flows in is clean air at
// temperature 0.
//
// One thread drives a solver; its per-face and per-cell loops run on the global queue's
// workers, and so does the external-force callback's own face loop, which must therefore only
// read shared state.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

namespace gridFluid {

struct BoundingBox2 {
    glm::dvec2 lowerCorner{0.0};
    glm::dvec2 upperCorner{0.0};
};

// The resolution, cell size and lower-left corner every grid of a solver shares.
struct GridShape {
    glm::ivec2 resolution{1, 1};
    double spacing = 1.0;
    glm::dvec2 origin{0.0};
};

// Runs body(first, last) over fixed slices of [0, count), on the global queue when count ×
// workPerItem is large enough to be worth handing out.
void parallelRange(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body,
                   std::size_t workPerItem);

class ScalarGrid2 {
public:
    void resize(const GridShape& shape);
    double& at(int i, int j) { return data[index(i, j)]; }
    double at(int i, int j) const { return data[index(i, j)]; }
    glm::dvec2 dataPosition(int i, int j) const;
    // Bilinear between the cell centres; beyond the outer centres the edge values hold.
    double sample(const glm::dvec2& point) const;
    double sum() const;
    const GridShape& shape() const { return gridShape; }

    std::vector<double> data;

private:
    std::size_t index(int i, int j) const
    {
        return std::size_t(j) * std::size_t(gridShape.resolution.x) + std::size_t(i);
    }
    GridShape gridShape;
};

class FaceCenteredGrid2 {
public:
    void resize(const GridShape& shape);
    // u on the (nx + 1) × ny vertical faces, v on the nx × (ny + 1) horizontal ones.
    double& u(int i, int j) { return uData[std::size_t(j) * std::size_t(uSize.x) + std::size_t(i)]; }
    double& v(int i, int j) { return vData[std::size_t(j) * std::size_t(vSize.x) + std::size_t(i)]; }
    double u(int i, int j) const { return uData[std::size_t(j) * std::size_t(uSize.x) + std::size_t(i)]; }
    double v(int i, int j) const { return vData[std::size_t(j) * std::size_t(vSize.x) + std::size_t(i)]; }
    glm::ivec2 uResolution() const { return uSize; }
    glm::ivec2 vResolution() const { return vSize; }
    glm::dvec2 uPosition(int i, int j) const;
    glm::dvec2 vPosition(int i, int j) const;
    // Each face once; faces of different rows may be visited at the same time.
    void parallelForEachUIndex(const std::function<void(int, int)>& visit);
    void parallelForEachVIndex(const std::function<void(int, int)>& visit);
    // Both components, each bilinear between its own faces.
    glm::dvec2 sample(const glm::dvec2& point) const;
    void fill(const glm::dvec2& value);
    const GridShape& shape() const { return gridShape; }

    std::vector<double> uData;
    std::vector<double> vData;

private:
    GridShape gridShape;
    glm::ivec2 uSize{0};
    glm::ivec2 vSize{0};
};

class Surface2 {
public:
    virtual ~Surface2() = default;
    // Negative inside.
    virtual double signedDistance(const glm::dvec2& point) const = 0;
    virtual BoundingBox2 boundingBox() const = 0;

    // A disabled surface emits nothing when it is an emitter's source region.
    bool isEnabled = true;
};

class Sphere2 final : public Surface2 {
public:
    Sphere2(const glm::dvec2& center, double radius) : center(center), radius(radius) {}
    double signedDistance(const glm::dvec2& point) const override;
    BoundingBox2 boundingBox() const override;

    glm::dvec2 center;
    double radius;
};

// The union of its surfaces.
class ImplicitSurfaceSet2 final : public Surface2 {
public:
    explicit ImplicitSurfaceSet2(std::vector<std::shared_ptr<Surface2>> surfaces = {});
    double signedDistance(const glm::dvec2& point) const override;
    BoundingBox2 boundingBox() const override;
    // Drops every surface and holds the given ones instead.
    void replaceAllSurfaces(std::vector<std::shared_ptr<Surface2>> surfaces);
    const std::vector<std::shared_ptr<Surface2>>& surfaces() const { return members; }

private:
    std::vector<std::shared_ptr<Surface2>> members;
};

// Raises its target grids inside its source region: each target cell takes the larger of its
// value and a step from minValue (outside) to maxValue (inside), smeared over one cell.
class VolumeGridEmitter2 {
public:
    VolumeGridEmitter2(std::shared_ptr<ImplicitSurfaceSet2> sourceRegion, bool isOneShot);
    void addStepFunctionTarget(ScalarGrid2* target, double minValue, double maxValue);
    // Emits unless the region is disabled, or a one-shot emitter has emitted already.
    void update();

    std::shared_ptr<ImplicitSurfaceSet2> sourceRegion;
    bool isOneShot;

private:
    struct target {
        ScalarGrid2* grid;
        double minValue;
        double maxValue;
    };
    std::vector<target> targets;
    bool hasEmitted = false;
};

struct Frame {
    int32_t index = 0;
    double timeIntervalInSeconds = 1.0 / 60.0;
    void advance() { ++index; }
};

class GridSmokeSolver2 {
public:
    // resolution cells, square, domainSizeX wide, lower-left corner at origin.
    GridSmokeSolver2(const glm::ivec2& resolution, double domainSizeX, const glm::dvec2& origin);

    // Called once per sub-step, after buoyancy, with the sub-step's length.
    using externalForce = std::function<void(double)>;
    void setExternalForceCallback(externalForce callback) { externalForces = std::move(callback); }
    void setEmitter(std::shared_ptr<VolumeGridEmitter2> value) { emitter = std::move(value); }

    // Advances through every frame after the last one reached, up to frame.
    void update(const Frame& frame);
    // One sub-step: emission, buoyancy, external forces, projection, advection.
    void advanceTimeStep(double dt);
    // Takes the pressure gradient off the flow, leaving it without divergence.
    void project();

    FaceCenteredGrid2& velocity() { return velocityGrid; }
    const FaceCenteredGrid2& velocity() const { return velocityGrid; }
    ScalarGrid2& smokeDensity() { return densityGrid; }
    ScalarGrid2& temperature() { return temperatureGrid; }
    BoundingBox2 boundingBox() const;
    const GridShape& shape() const { return gridShape; }
    int32_t currentFrameIndex() const { return reachedFrame; }

    // Upward force per unit of smoke and per degree above the grid's mean temperature.
    double buoyancySmokeDensityFactor = -0.000625;
    double buoyancyTemperatureFactor = 5.0;
    // A sub-step moves the fastest flow at most this many cells.
    double maxCfl = 5.0;
    // Sub-steps of one frame, whatever the flow's speed.
    int32_t maxSubSteps = 64;
    // Iterations of the pressure solve at most, and how many the last one took.
    int32_t maxPressureIterations = 500;
    int32_t lastPressureIterations() const { return pressureIterations; }
    double pressureTolerance = 1e-6;
    // Divergence (per unit of time) below which the pressure solve stops in any case.
    double absoluteDivergenceTolerance = 1e-9;

private:
    void addBuoyancy(double dt);
    void advect(double dt);
    double maxSpeed() const;
    void forEachCell(const std::function<void(int, int)>& visit) const;
    glm::dvec2 backTrace(const glm::dvec2& point, double dt) const;
    void buildPreconditioner();
    void applyPreconditioner(const std::vector<double>& r, std::vector<double>& z) const;

    GridShape gridShape;
    FaceCenteredGrid2 velocityGrid;
    ScalarGrid2 densityGrid;
    ScalarGrid2 temperatureGrid;
    std::shared_ptr<VolumeGridEmitter2> emitter;
    externalForce externalForces;
    int32_t reachedFrame = 0;
    // Scratch of the pressure solve and advection, kept between sub-steps.
    std::vector<double> pressure, residual, direction, product, preconditioned;
    std::vector<double> inverseDiagonal;
    int32_t pressureIterations = 0;
    std::vector<glm::dvec2> backTraced;
    FaceCenteredGrid2 previousVelocity;
    ScalarGrid2 previousScalar;
};

} // namespace gridFluid
