/*
 * Advances a smoke flow frame by frame, splitting each frame into sub-steps sized by the fastest
 * speed on the faces. In a sub-step the emitter raises density and temperature, buoyancy and the
 * caller's callback change the face velocities, a pressure solve removes the divergence, and
 * advection then carries velocity, density and temperature along the result. That order matters,
 * because advection traces back through the flow the projection has just corrected. The pressure
 * field outlives the sub-step as the next solve's first guess, while the other scratch arrays are
 * overwritten. Loops and sums share one slicing scheme, which keeps results independent of the
 * thread count.
 */
#include "particles/grid_smoke_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dispatch.h"

namespace gridFluid {

namespace {

// Sums and loops are cut into this many slices whatever the number of threads, so that a run
// gives the same bits on one thread and on many.
constexpr std::size_t fixedSlices = 64;
// Below this many cells or faces a loop runs on the calling thread.
constexpr std::size_t minParallelWork = 16384;

// Where x (in samples) falls between samples 0 .. n - 1: the two neighbours and the weight of
// the second; beyond the ends the end sample holds.
void bracket(double x, int n, int& i0, int& i1, double& f)
{
    // A single sample has no second neighbour, and n - 2 below would be -1, so both indices point
    // at sample 0.
    if (n <= 1) {
        i0 = i1 = 0;
        f = 0.0;
        return;
    }
    // Clamping comes before the conversion to int, so a point far off the grid cannot overflow it.
    // The test is written so that a NaN also ends up as 0.
    x = x > 0.0 ? std::min(x, double(n - 1)) : 0.0;
    // Holding i0 to n - 2 keeps i1 valid at the last sample: with n = 4 and x = 3, i0 = 2, i1 = 3
    // and f = 1, which reads sample 3 alone.
    i0 = std::min(int(x), n - 2);
    i1 = i0 + 1;
    f = x - double(i0);
}

bool inside(const BoundingBox2& box, const glm::dvec2& p)
{
    // Points exactly on an edge count as inside; a NaN coordinate fails the comparisons and counts
    // as outside.
    return box.lowerCorner.x <= p.x && box.lowerCorner.y <= p.y && p.x <= box.upperCorner.x &&
           p.y <= box.upperCorner.y;
}

template <class Read> double bilinear(double x, double y, glm::ivec2 size, Read&& read)
{
    int i0, i1, j0, j1;
    double fx, fy;
    bracket(x, size.x, i0, i1, fx);
    bracket(y, size.y, j0, j1, fy);
    // Blends along x on the two rows first, then between the rows by fy. All four samples are read
    // even when a weight is 0, so read must accept each index bracket can return.
    const double a = read(i0, j0) * (1.0 - fx) + read(i1, j0) * fx;
    const double b = read(i0, j1) * (1.0 - fx) + read(i1, j1) * fx;
    return a * (1.0 - fy) + b * fy;
}

// Sum over [0, count) of term(k), in fixed slices added in order.
template <class Term> double orderedSum(std::size_t count, Term&& term)
{
    // Floating-point sums depend on the order of addition. Each slice writes only its own entry,
    // which needs no lock, and the entries are added in index order afterwards.
    std::vector<double> partial(fixedSlices, 0.0);
    // An estimate used only to decide whether threads are worthwhile; the + 1 keeps it above zero
    // for counts under 64.
    const std::size_t perSlice = count / fixedSlices + 1;
    parallelRange(
        fixedSlices,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t s = first; s < last; ++s) {
                double sum = 0.0;
                // Neighbouring slices share a bound, so no term is missed or taken twice: for
                // count = 100, slice 0 is [0, 1) and slice 1 is [1, 3). Below 64 terms some slices
                // are simply empty.
                for (std::size_t k = count * s / fixedSlices; k < count * (s + 1) / fixedSlices; ++k)
                    sum += term(k);
                partial[s] = sum;
            }
        },
        perSlice);
    double total = 0.0;
    for (double p : partial)
        total += p;
    return total;
}

} // namespace

void parallelRange(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body,
                   std::size_t workPerItem)
{
    if (count == 0) return;
    // Never more slices than items, so body is not handed an empty range.
    const std::size_t slices = std::min(count, fixedSlices);
    // Small grids go faster on one thread than handed out; the slices are the same either way.
    if (slices == 1 || count * workPerItem < minParallelWork) {
        for (std::size_t s = 0; s < slices; ++s)
            body(count * s / slices, count * (s + 1) / slices);
        return;
    }
    tvk::dispatch::apply(slices, [&](std::size_t s) { body(count * s / slices, count * (s + 1) / slices); });
}

// ---------------------------------------------------------------------------------------------
// Grids

void ScalarGrid2::resize(const GridShape& shape)
{
    gridShape = shape;
    // Resizing clears as well: earlier values are lost. Cells are stored row by row, with i
    // running fastest.
    data.assign(std::size_t(shape.resolution.x) * std::size_t(shape.resolution.y), 0.0);
}

glm::dvec2 ScalarGrid2::dataPosition(int i, int j) const
{
    return gridShape.origin + gridShape.spacing * glm::dvec2(double(i) + 0.5, double(j) + 0.5);
}

double ScalarGrid2::sample(const glm::dvec2& point) const
{
    // Inverse of dataPosition: the 0.5 puts the centre of cell 0 at local 0. With origin 0 and
    // spacing 2, the point (3, 1) becomes (1, 0), exactly cell (1, 0).
    const glm::dvec2 local = (point - gridShape.origin) / gridShape.spacing - 0.5;
    return bilinear(local.x, local.y, gridShape.resolution, [&](int i, int j) { return at(i, j); });
}

double ScalarGrid2::sum() const
{
    return orderedSum(data.size(), [&](std::size_t k) { return data[k]; });
}

void FaceCenteredGrid2::resize(const GridShape& shape)
{
    gridShape = shape;
    // One more face than cells along each component's own axis, so cell (i, j) lies between u(i,
    // j) and u(i + 1, j), and between v(i, j) and v(i, j + 1).
    uSize = {shape.resolution.x + 1, shape.resolution.y};
    vSize = {shape.resolution.x, shape.resolution.y + 1};
    uData.assign(std::size_t(uSize.x) * std::size_t(uSize.y), 0.0);
    vData.assign(std::size_t(vSize.x) * std::size_t(vSize.y), 0.0);
}

glm::dvec2 FaceCenteredGrid2::uPosition(int i, int j) const
{
    return gridShape.origin + gridShape.spacing * glm::dvec2(double(i), double(j) + 0.5);
}

glm::dvec2 FaceCenteredGrid2::vPosition(int i, int j) const
{
    return gridShape.origin + gridShape.spacing * glm::dvec2(double(i) + 0.5, double(j));
}

void FaceCenteredGrid2::parallelForEachUIndex(const std::function<void(int, int)>& visit)
{
    // Whole rows are handed out, and workPerItem is the row's length. A visit may write its own
    // face, but must not read a face that another visit writes.
    parallelRange(
        std::size_t(uSize.y),
        [&](std::size_t first, std::size_t last) {
            for (int j = int(first); j < int(last); ++j)
                for (int i = 0; i < uSize.x; ++i)
                    visit(i, j);
        },
        std::size_t(uSize.x));
}

void FaceCenteredGrid2::parallelForEachVIndex(const std::function<void(int, int)>& visit)
{
    parallelRange(
        std::size_t(vSize.y),
        [&](std::size_t first, std::size_t last) {
            for (int j = int(first); j < int(last); ++j)
                for (int i = 0; i < vSize.x; ++i)
                    visit(i, j);
        },
        std::size_t(vSize.x));
}

glm::dvec2 FaceCenteredGrid2::sample(const glm::dvec2& point) const
{
    const glm::dvec2 local = (point - gridShape.origin) / gridShape.spacing;
    // u faces sit on whole spacings in x and at half spacings in y, so only y is shifted; for v it
    // is the other way round.
    const double su = bilinear(local.x, local.y - 0.5, uSize, [&](int i, int j) { return u(i, j); });
    const double sv = bilinear(local.x - 0.5, local.y, vSize, [&](int i, int j) { return v(i, j); });
    return {su, sv};
}

void FaceCenteredGrid2::fill(const glm::dvec2& value)
{
    std::fill(uData.begin(), uData.end(), value.x);
    std::fill(vData.begin(), vData.end(), value.y);
}

// ---------------------------------------------------------------------------------------------
// Surfaces and the emitter

double Sphere2::signedDistance(const glm::dvec2& point) const
{
    const glm::dvec2 d = point - center;
    return std::sqrt(d.x * d.x + d.y * d.y) - radius;
}

BoundingBox2 Sphere2::boundingBox() const
{
    return {center - radius, center + radius};
}

ImplicitSurfaceSet2::ImplicitSurfaceSet2(std::vector<std::shared_ptr<Surface2>> surfaces)
    : members(std::move(surfaces))
{
}

double ImplicitSurfaceSet2::signedDistance(const glm::dvec2& point) const
{
    // An empty set is infinitely far from every point, so nothing is inside it. Where members
    // overlap, the result is the deepest member's distance, not the distance to the union's
    // outline.
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& surface : members)
        nearest = std::min(nearest, surface->signedDistance(point));
    return nearest;
}

BoundingBox2 ImplicitSurfaceSet2::boundingBox() const
{
    if (members.empty()) return {};
    // Starts from the first member's box, because a default box would pull the point (0, 0) into
    // the union.
    BoundingBox2 box = members.front()->boundingBox();
    for (const auto& surface : members) {
        const BoundingBox2 b = surface->boundingBox();
        box.lowerCorner = glm::min(box.lowerCorner, b.lowerCorner);
        box.upperCorner = glm::max(box.upperCorner, b.upperCorner);
    }
    return box;
}

void ImplicitSurfaceSet2::replaceAllSurfaces(std::vector<std::shared_ptr<Surface2>> surfaces)
{
    members = std::move(surfaces);
}

VolumeGridEmitter2::VolumeGridEmitter2(std::shared_ptr<ImplicitSurfaceSet2> sourceRegion, bool isOneShot)
    : sourceRegion(std::move(sourceRegion)), isOneShot(isOneShot)
{
}

void VolumeGridEmitter2::addStepFunctionTarget(ScalarGrid2* target, double minValue, double maxValue)
{
    // Only the pointer is kept, so the grid must outlive the emitter's updates.
    targets.push_back({target, minValue, maxValue});
}

void VolumeGridEmitter2::update()
{
    // The disabled check comes before hasEmitted is set, so a one-shot emitter whose region is
    // switched off keeps its emission until the region is enabled.
    if (!sourceRegion || !sourceRegion->isEnabled || (isOneShot && hasEmitted)) return;
    hasEmitted = true;
    for (const target& t : targets) {
        const GridShape& shape = t.grid->shape();
        const double h = shape.spacing;
        // Each member raises only the cells near it: the union's step is the largest of theirs.
        for (const auto& surface : sourceRegion->surfaces()) {
            const BoundingBox2 box = surface->boundingBox();
            // Bounds in cell indices. Centres lie half a cell in and the smear reaches half a cell
            // past the surface; the remaining half cell is margin. A box from 4 to 6 cells gives
            // lo = 2.5 and hi = 6.5, so cells 2 to 7 are visited.
            const glm::dvec2 lo = (box.lowerCorner - shape.origin) / h - 1.5;
            const glm::dvec2 hi = (box.upperCorner - shape.origin) / h + 0.5;
            // Skips members wholly off the grid; the negated form also skips a box with NaN
            // corners.
            if (!(hi.x >= 0.0 && hi.y >= 0.0 && lo.x < double(shape.resolution.x) &&
                  lo.y < double(shape.resolution.y)))
                continue;
            const int i0 = std::max(0, int(std::floor(lo.x))), j0 = std::max(0, int(std::floor(lo.y)));
            const int i1 = std::min(shape.resolution.x - 1, int(std::ceil(hi.x)));
            const int j1 = std::min(shape.resolution.y - 1, int(std::ceil(hi.y)));
            for (int j = j0; j <= j1; ++j) {
                for (int i = i0; i <= i1; ++i) {
                    // The share of the step this cell gets: 0.5 with its centre on the surface, 1
                    // from half a cell inside, 0 from half a cell outside. With h = 0.1 and a
                    // distance of 0.025 it is 0.25.
                    const double inside =
                        std::clamp(0.5 - surface->signedDistance(t.grid->dataPosition(i, j)) / h, 0.0, 1.0);
                    double& value = t.grid->at(i, j);
                    // Taking the maximum keeps repeated sub-steps from piling smoke up beyond
                    // maxValue.
                    value = std::max(value, t.minValue + inside * (t.maxValue - t.minValue));
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Solver

GridSmokeSolver2::GridSmokeSolver2(const glm::ivec2& resolution, double domainSizeX, const glm::dvec2& origin)
{
    // At least one cell each way, since the next line divides by the width in cells.
    gridShape.resolution = glm::max(resolution, glm::ivec2(1));
    // Cells are square, so the height follows from the resolution: 64 × 32 cells at width 2 give a
    // spacing of 0.03125 and a height of 1.
    gridShape.spacing = domainSizeX / double(gridShape.resolution.x);
    gridShape.origin = origin;
    velocityGrid.resize(gridShape);
    previousVelocity.resize(gridShape);
    densityGrid.resize(gridShape);
    temperatureGrid.resize(gridShape);
    previousScalar.resize(gridShape);
    const std::size_t cells = densityGrid.data.size();
    for (std::vector<double>* scratch : {&pressure, &residual, &direction, &product, &preconditioned})
        scratch->assign(cells, 0.0);
    backTraced.assign(cells, glm::dvec2(0.0));
    buildPreconditioner();
}

// Modified incomplete Cholesky, MIC(0), of the pressure matrix (4 on the diagonal, -1 for each
// neighbour inside the grid): per cell the inverse of its factor's diagonal. The matrix only
// depends on the grid's shape, so this is done once.
void GridSmokeSolver2::buildPreconditioner()
{
    constexpr double tuning = 0.97, safety = 0.25;
    const int nx = gridShape.resolution.x, ny = gridShape.resolution.y;
    inverseDiagonal.assign(std::size_t(nx) * std::size_t(ny), 0.0);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const std::size_t k = std::size_t(j) * std::size_t(nx) + std::size_t(i);
            double e = 4.0;
            if (i > 0) {
                // The left cell's factor also couples to the cell above it, a fill-in term the
                // incomplete factor drops; tuning returns most of it to the diagonal. On the
                // bottom row of a taller grid, cell 0 stores 1 / sqrt(4) = 0.5, and cell 1 gets e
                // = 4 - 0.25 × 1.97 = 3.5075.
                const double left = inverseDiagonal[k - 1];
                e -= left * left * (1.0 + (j + 1 < ny ? tuning : 0.0));
            }
            if (j > 0) {
                const double below = inverseDiagonal[k - std::size_t(nx)];
                e -= below * below * (1.0 + (i + 1 < nx ? tuning : 0.0));
            }
            // Falls back to the matrix's own diagonal when the pivot gets too small, which keeps
            // the square root real and the inverse bounded.
            if (e < safety * 4.0) e = 4.0;
            inverseDiagonal[k] = 1.0 / std::sqrt(e);
        }
    }
}

// z = (L Lt)^-1 r with the incomplete factor L: one sweep forward, one back. Serial, so a run
// gives the same bits on any number of threads.
void GridSmokeSolver2::applyPreconditioner(const std::vector<double>& r, std::vector<double>& z) const
{
    const int nx = gridShape.resolution.x, ny = gridShape.resolution.y;
    const std::size_t row = std::size_t(nx);
    const std::vector<double>& d = inverseDiagonal;
    std::size_t k = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i, ++k) {
            // Forward solve with L. Its off-diagonal entries are minus the stored inverse diagonal
            // of the earlier cell, hence the plus signs and no second array. Row order guarantees
            // that the left and lower values are already solved.
            double t = r[k];
            if (i > 0) t += d[k - 1] * z[k - 1];
            if (j > 0) t += d[k - row] * z[k - row];
            z[k] = t * d[k];
        }
    // Back solve with the transpose, in place. The reverse order is needed because each cell uses
    // the final values to its right and above.
    for (int j = ny - 1; j >= 0; --j)
        for (int i = nx - 1; i >= 0; --i) {
            k = std::size_t(j) * row + std::size_t(i);
            double t = z[k];
            if (i + 1 < nx) t += d[k] * z[k + 1];
            if (j + 1 < ny) t += d[k] * z[k + row];
            z[k] = t * d[k];
        }
}

BoundingBox2 GridSmokeSolver2::boundingBox() const
{
    return {gridShape.origin, gridShape.origin + gridShape.spacing * glm::dvec2(gridShape.resolution)};
}

void GridSmokeSolver2::update(const Frame& frame)
{
    // Catches up on skipped frames, each with the interval of the frame passed in. An index
    // already reached does nothing, and as counting starts at 0, so does frame 0.
    while (reachedFrame < frame.index) {
        const double interval = frame.timeIntervalInSeconds;
        const double speed = maxSpeed();
        const double perStep = maxCfl * gridShape.spacing;
        int32_t steps = 1;
        // With spacing 0.1 and maxCfl 5 a sub-step may cover 0.5; a speed of 60 over 1/60 s covers
        // 1, so two sub-steps are taken. The limit is applied in double, before the conversion to
        // int32_t can overflow.
        if (speed * interval > perStep)
            steps = int32_t(std::min<double>(maxSubSteps, std::ceil(speed * interval / perStep)));
        for (int32_t s = 0; s < steps; ++s)
            advanceTimeStep(interval / double(steps));
        ++reachedFrame;
    }
}

void GridSmokeSolver2::advanceTimeStep(double dt)
{
    // Emission comes first so that new smoke already feels this sub-step's buoyancy, and
    // projection follows all the forces because they may add divergence.
    if (emitter) emitter->update();
    addBuoyancy(dt);
    if (externalForces) externalForces(dt);
    project();
    advect(dt);
}

double GridSmokeSolver2::maxSpeed() const
{
    // The components' maxima may come from different faces, so the result can exceed any real
    // speed but not understate one: u = 3 on one face and v = 4 on another give 5.
    double u = 0.0, v = 0.0;
    for (double x : velocityGrid.uData)
        u = std::max(u, std::abs(x));
    for (double x : velocityGrid.vData)
        v = std::max(v, std::abs(x));
    return std::sqrt(u * u + v * v);
}

void GridSmokeSolver2::addBuoyancy(double dt)
{
    const double cells = double(temperatureGrid.data.size());
    // Measured against the mean, a uniformly warm grid feels no thermal lift. The mean is taken
    // once, before the loop, and covers every cell, smoky or not.
    const double ambient = temperatureGrid.sum() / cells;
    const double alpha = buoyancySmokeDensityFactor;
    const double beta = buoyancyTemperatureFactor;
    if (alpha == 0.0 && beta == 0.0) return;
    velocityGrid.parallelForEachVIndex([&](int i, int j) {
        const glm::dvec2 at = velocityGrid.vPosition(i, j);
        velocityGrid.v(i, j) +=
            dt * (alpha * densityGrid.sample(at) + beta * (temperatureGrid.sample(at) - ambient));
    });
}

void GridSmokeSolver2::forEachCell(const std::function<void(int, int)>& visit) const
{
    const int nx = gridShape.resolution.x;
    parallelRange(
        std::size_t(gridShape.resolution.y),
        [&](std::size_t first, std::size_t last) {
            for (int j = int(first); j < int(last); ++j)
                for (int i = 0; i < nx; ++i)
                    visit(i, j);
        },
        std::size_t(nx));
}

void GridSmokeSolver2::project()
{
    const int nx = gridShape.resolution.x, ny = gridShape.resolution.y;
    const double h = gridShape.spacing;
    const std::size_t cells = pressure.size();
    auto cell = [nx](int i, int j) { return std::size_t(j) * std::size_t(nx) + std::size_t(i); };
    auto eachCell = [&](auto&& visit) {
        parallelRange(
            cells,
            [&](std::size_t first, std::size_t last) {
                for (std::size_t k = first; k < last; ++k)
                    visit(k);
            },
            1);
    };
    FaceCenteredGrid2& vel = velocityGrid;

    // Conjugate gradients on (4 q - Σ neighbours) = -h div u, q = 0 beyond the open edges,
    // from the last sub-step's q, preconditioned by the matrix's incomplete factor; taking q's
    // gradient from the faces then leaves the flow without divergence.
    auto applyLaplacian = [&](const std::vector<double>& x, std::vector<double>& out) {
        forEachCell([&](int i, int j) {
            // A neighbour beyond the edge adds 0 while the diagonal stays 4, which is what imposes
            // q = 0 outside. It also makes the matrix positive definite, as conjugate gradients
            // require.
            double neighbours = 0.0;
            if (i > 0) neighbours += x[cell(i - 1, j)];
            if (i < nx - 1) neighbours += x[cell(i + 1, j)];
            if (j > 0) neighbours += x[cell(i, j - 1)];
            if (j < ny - 1) neighbours += x[cell(i, j + 1)];
            out[cell(i, j)] = 4.0 * x[cell(i, j)] - neighbours;
        });
    };
    auto dot = [&](const std::vector<double>& a, const std::vector<double>& b) {
        return orderedSum(cells, [&](std::size_t k) { return a[k] * b[k]; });
    };
    applyLaplacian(pressure, product);
    forEachCell([&](int i, int j) {
        // Net outflow through the four faces, not yet divided by h. The residual is the right-hand
        // side minus the matrix times the pressure kept from the last solve.
        const double divergence = vel.u(i + 1, j) - vel.u(i, j) + vel.v(i, j + 1) - vel.v(i, j);
        residual[cell(i, j)] = -divergence * h - product[cell(i, j)];
    });
    double rr = dot(residual, residual);
    // Relative to the divergence met, with a floor far below what moves anything visibly.
    const double perCell = absoluteDivergenceTolerance * h * h;
    // rr is a squared length, so both tolerances are squared too. The residual is a divergence
    // times h², hence the h * h in perCell.
    const double stop =
        std::max(pressureTolerance * pressureTolerance * rr, double(cells) * perCell * perCell);
    pressureIterations = 0;
    // If the kept pressure is already good enough, the loop below is skipped as well, so the stale
    // preconditioned array and the rz made from it are never used.
    if (rr > stop) {
        applyPreconditioner(residual, preconditioned);
        direction = preconditioned;
    }
    double rz = dot(residual, preconditioned);
    while (pressureIterations < maxPressureIterations && rr > stop) {
        ++pressureIterations;
        applyLaplacian(direction, product);
        const double curvature = dot(direction, product);
        // Stops before dividing by a zero, negative or NaN curvature and keeps the pressure
        // reached so far.
        if (!(curvature > 0.0)) break;
        const double a = rz / curvature;
        // The residual is updated along with the pressure, not recomputed, which relies on product
        // still being the matrix times this direction.
        eachCell([&](std::size_t k) {
            pressure[k] += a * direction[k];
            residual[k] -= a * product[k];
        });
        rr = dot(residual, residual);
        if (rr <= stop) break;
        applyPreconditioner(residual, preconditioned);
        const double next = dot(residual, preconditioned);
        // This ratio makes the new direction conjugate to the previous one, so progress already
        // made is not undone.
        const double b = next / rz;
        rz = next;
        eachCell([&](std::size_t k) { direction[k] = preconditioned[k] + b * direction[k]; });
    }
    // The face loops ask for cells at -1 and at nx or ny; returning 0 there matches the edge
    // condition of the solve.
    auto q = [&](int i, int j) {
        return (i < 0 || j < 0 || i >= nx || j >= ny) ? 0.0 : pressure[cell(i, j)];
    };
    // For a single cell with h = 1 and air leaving at speed 1 through all four faces, the outflow
    // is 4 and q = -1. The right face loses 0 - (-1) = 1 and the left face, at -1, loses -1, so
    // both end at 0.
    vel.parallelForEachUIndex([&](int i, int j) { vel.u(i, j) -= (q(i, j) - q(i - 1, j)) / h; });
    vel.parallelForEachVIndex([&](int i, int j) { vel.v(i, j) -= (q(i, j) - q(i, j - 1)) / h; });
}

glm::dvec2 GridSmokeSolver2::backTrace(const glm::dvec2& point, double dt) const
{
    // Goes half a step back to find the velocity midway, then takes the full step with it, which
    // follows curved flow better than the velocity at the end point. It reads previousVelocity, so
    // advect must fill that first.
    const glm::dvec2 mid = point - 0.5 * dt * previousVelocity.sample(point);
    return point - dt * previousVelocity.sample(mid);
}

void GridSmokeSolver2::advect(double dt)
{
    // The loops below overwrite velocityGrid in parallel; without this copy a face could read
    // neighbours already moved, and the result would depend on timing.
    previousVelocity.uData = velocityGrid.uData;
    previousVelocity.vData = velocityGrid.vData;
    // Points traced beyond the domain take the edge velocity, unlike the scalars below; that is
    // how a uniform flow stays uniform.
    velocityGrid.parallelForEachUIndex([&](int i, int j) {
        velocityGrid.u(i, j) = previousVelocity.sample(backTrace(velocityGrid.uPosition(i, j), dt)).x;
    });
    velocityGrid.parallelForEachVIndex([&](int i, int j) {
        velocityGrid.v(i, j) = previousVelocity.sample(backTrace(velocityGrid.vPosition(i, j), dt)).y;
    });
    // What flows in through an open edge is clean, cold air.
    const BoundingBox2 box = boundingBox();
    const std::size_t nx = std::size_t(gridShape.resolution.x);
    // Density and temperature share cell centres, so each path is traced once and used for both.
    forEachCell([&](int i, int j) {
        backTraced[std::size_t(j) * nx + std::size_t(i)] = backTrace(densityGrid.dataPosition(i, j), dt);
    });
    for (ScalarGrid2* grid : {&densityGrid, &temperatureGrid}) {
        previousScalar.data = grid->data;
        forEachCell([&](int i, int j) {
            const glm::dvec2& from = backTraced[std::size_t(j) * nx + std::size_t(i)];
            // sample would hold the edge cell's value outside the box and draw endless smoke in
            // through an edge, so the origin is tested first.
            grid->at(i, j) = inside(box, from) ? previousScalar.sample(from) : 0.0;
        });
    }
}

} // namespace gridFluid
