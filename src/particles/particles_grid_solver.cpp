/*
 * Couples the particle pool to a 2D smoke grid, one fluid frame per step. init builds the grid,
 * its emitter and the region the emitter works on. During a step the base's emission reports new
 * particles to onParticleEmitted, and postStep turns those records into the smoke region, advances
 * the fluid, copies flow and temperature to the particles and hands over to particlePass. While
 * the fluid advances it calls back into pushSmokeByFields, which reads the fields that postStep
 * collected in stepFields for that update alone.
 */
#include "particles/particles_grid_solver.h"

#include <cmath>

#include "particles/force_fields.h"
#include "particles/particle_random.h"
#include "platform/report.h"

namespace ParticleEngine {

// The base constructor has already run, so the two names set here replace the ones it gave.
ParticlesGridSolver::ParticlesGridSolver()
{
    m_objType = "PARTICLES_GRID_SOLVER";
    m_className = "ParticleGridSolver";
    addFloatProperty("SpawnRadius", &spawnRadius, 1, 0);
    addFloatProperty("BuoyancyDensity", &buoyancyDensity, 0, 1);
    addFloatProperty("BuoyancyTemperature", &buoyancyTemperature, 0, 1);
    addIntProperty("GridResX", &gridResX, 1, 0);
    addIntProperty("GridResY", &gridResY, 1, 0);
    addFloatProperty("GridSizeX", &gridSizeX, 1, 0);
    addVec2Property("Position", position, 0, 0);
}

ParticlesGridSolver::~ParticlesGridSolver() = default;

void ParticlesGridSolver::init(int32_t frame)
{
    ParticlesSolver::init(frame);
    const glm::vec2 p = getVec2Val("Position");
    const float size = getFloatVal("GridSizeX");
    const int32_t nx = getIntVal("GridResX");
    const int32_t ny = getIntVal("GridResY");
    // Both are dropped before the checks, so a second init with a bad grid does not go on with the
    // fluid of an earlier run; postStep tests smokeSolver for this.
    smokeSolver.reset();
    emitterRegion.reset();
    // Written as a negated comparison so that a NaN size is refused too; the isfinite test then
    // refuses infinity.
    if (nx < 1 || ny < 1 || nx > kMaxFluidGridSide || ny > kMaxFluidGridSide || !(size > 0.0f) ||
        !std::isfinite(size)) {
        tvk::report() << "ParticlesGridSolver::init() - WARNING! \"" << m_objName
                      << "\" has no fluid grid: GridResX " << nx << " and GridResY " << ny
                      << " must lie in 1.." << kMaxFluidGridSide << " and GridSizeX " << size
                      << " must be above 0; its particles move without the fluid.";
        return;
    }
    // Half of GridSizeX comes off both axes: size 1 at Position (0, 0) puts the grid origin at
    // (-0.5, -0.5).
    const double half = double(size) / 2.0;
    smokeSolver = std::make_shared<gridFluid::GridSmokeSolver2>(glm::ivec2(nx, ny), double(size),
                                                                glm::dvec2(p.x - half, p.y - half));
    // The callback holds a bare this, so the smoke solver must not be updated after this object is
    // gone.
    smokeSolver->setExternalForceCallback([this](double) { pushSmokeByFields(); });
    // The unit circle is a placeholder until the first emission replaces it; the region starts
    // disabled so that it adds no smoke. The emitter shares this object, which is why
    // updateEmitterRegion changes it in place.
    emitterRegion =
        std::make_shared<gridFluid::ImplicitSurfaceSet2>(std::vector<std::shared_ptr<gridFluid::Surface2>>{
            std::make_shared<gridFluid::Sphere2>(glm::dvec2(0.0), 1.0)});
    emitterRegion->isEnabled = false;
    auto emitter = std::make_shared<gridFluid::VolumeGridEmitter2>(emitterRegion, false);
    emitter->addStepFunctionTarget(&smokeSolver->smokeDensity(), 0.0, 1.0);
    emitter->addStepFunctionTarget(&smokeSolver->temperature(), 0.0, 1.0);
    smokeSolver->setEmitter(emitter);
    // A negative step makes getTimeStep answer the TimeStep property, so the fluid's interval is
    // fixed here and a dt given to step does not alter it.
    fluidFrame = gridFluid::Frame{0, double(getTimeStep(-1.0f))};
}

void ParticlesGridSolver::onParticleEmitted(const glm::vec3& p, const glm::vec3& velocity,
                                            float angularVelocity)
{
    spawnRecords.push_back({p, velocity, angularVelocity});
}

void ParticlesGridSolver::step(float dt)
{
    // Cleared before the base step, because that step both emits and calls postStep, where the
    // records are read.
    spawnRecords.clear();
    ParticlesSolver::step(dt);
}

// Outside the fluid update in postStep the field list is empty and the sum is zero.
glm::vec3 ParticlesGridSolver::sumFieldForces(const glm::vec3& point, uint64_t drawKey) const
{
    glm::vec3 sum(0.0f);
    for (const Field* field : stepFields)
        sum += field->force(point, glm::vec3(0.0f), glm::vec3(0.0f), drawKey);
    return sum;
}

void ParticlesGridSolver::pushSmokeByFields()
{
    if (stepFields.empty()) return;
    gridFluid::FaceCenteredGrid2& velocity = smokeSolver->velocity();
    const gridFluid::ScalarGrid2& density = smokeSolver->smokeDensity();
    // Random draws of a field are keyed by the step and the face, never by thread order.
    const uint64_t stepKey =
        mixDrawKey(uint64_t(uint32_t(currentFrame)), uint64_t(smokeSolver->currentFrameIndex()));
    // Widened to 64 bits so that the face numbers below cannot overflow an int.
    const uint64_t rowU = uint64_t(velocity.uResolution().x), rowV = uint64_t(velocity.vResolution().x);
    velocity.parallelForEachUIndex([&](int i, int j) {
        const glm::dvec2 q = velocity.uPosition(i, j);
        // Horizontal faces take even numbers and vertical ones odd, so no two faces share a
        // number: with rows of 101, face (3, 2) gets 2 * (2 * 101 + 3) = 410.
        const uint64_t key = mixDrawKey(stepKey, 2 * (uint64_t(j) * rowU + uint64_t(i)));
        // Where the density is zero the fields add nothing, so they move smoke and not empty air.
        velocity.u(i, j) += density.sample(q) * double(sumFieldForces(glm::vec3(glm::vec2(q), 0.0f), key).x);
    });
    velocity.parallelForEachVIndex([&](int i, int j) {
        const glm::dvec2 q = velocity.vPosition(i, j);
        const uint64_t key = mixDrawKey(stepKey, 2 * (uint64_t(j) * rowV + uint64_t(i)) + 1);
        velocity.v(i, j) += density.sample(q) * double(sumFieldForces(glm::vec3(glm::vec2(q), 0.0f), key).y);
    });
}

void ParticlesGridSolver::updateEmitterRegion()
{
    const double radius = double(getFloatVal("SpawnRadius"));
    if (!spawnRecords.empty()) {
        std::vector<std::shared_ptr<gridFluid::Surface2>> circles;
        circles.reserve(spawnRecords.size());
        for (const spawnRecord& r : spawnRecords)
            circles.push_back(
                std::make_shared<gridFluid::Sphere2>(glm::dvec2(r.position.x, r.position.y), radius));
        emitterRegion->replaceAllSurfaces(std::move(circles));
    }
    // A step without emission keeps the old circles in the set; disabling the region stops them
    // from emitting again.
    emitterRegion->isEnabled = !spawnRecords.empty();
}

void ParticlesGridSolver::postStep(float dt)
{
    if (smokeSolver) {
        smokeSolver->buoyancySmokeDensityFactor = double(getFloatVal("BuoyancyDensity"));
        smokeSolver->buoyancyTemperatureFactor = double(getFloatVal("BuoyancyTemperature"));
        updateEmitterRegion();
        // The fields are read from the fluid's worker threads: their parameters are taken now.
        stepFields.clear();
        for (const auto& object : getFields()) {
            if (auto* field = dynamic_cast<Field*>(object.get())) {
                field->captureParameters();
                stepFields.push_back(field);
            }
        }
        fluidFrame.advance();
        smokeSolver->update(fluidFrame);
        stepFields.clear();

        const gridFluid::BoundingBox2 box = smokeSolver->boundingBox();
        // Dead entries are visited too; emitParticle gives an entry a new velocity when it is
        // reused. A position with a NaN fails the box test and is left alone.
        for (SimParticle& p : particlePool) {
            const glm::dvec2 at(p.position.x, p.position.y);
            if (box.lowerCorner.x <= at.x && box.lowerCorner.y <= at.y && at.x <= box.upperCorner.x &&
                at.y <= box.upperCorner.y) {
                const glm::dvec2 flow = smokeSolver->velocity().sample(at);
                p.velocity = glm::vec3(float(flow.x), float(flow.y), 0.0f);
                p.temperature = float(smokeSolver->temperature().sample(at));
            }
        }
    }
    // The fields have already acted through the flow, so the particles are not pushed by them a
    // second time. Without a grid this call is all that happens.
    particlePass(false, dt);
}

} // namespace ParticleEngine
