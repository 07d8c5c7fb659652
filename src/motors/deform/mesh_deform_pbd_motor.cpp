/*
 * Simulates a region as a soft body that is pulled along by its skinned pose. onInstall makes one
 * particle per region point, pins for the glued points and one body over all particles. Each
 * runMotor passes the current settings to the solver, skins the region without displacements,
 * moves the pins to that pose, applies force fields and steps the solver. The difference between
 * particle and skinned position becomes the post displacement. Particle i, posed point i and
 * region point i are the same point throughout, which is why a changed point count forces a new
 * set-up.
 */
#include "motors/deform/mesh_deform_pbd_motor.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>

#include "foundation/json_read_write.h"
#include "model/mesh_bone_util.h"
#include "model/mesh_render_region.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/force_field_source.h"
#include "motors/framework/mesh_deform_data_worker.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/motor_property_help.h"
#include "scene/position_based_body.h"

namespace {

class meshDeformPhysicsDataWorker : public meshDeformDataWorker {
public:
    meshDeformPhysicsDataWorker()
        : meshDeformDataWorker("meshDeformPhysicsMotor", "Physics Motor",
                               "Deform the mesh using soft body physics.", true)
    {
        attributes["MOTOR_EDIT_COMPUTE"] = "NO";
    }
};

const dataExchangeWorkerRegistration<meshDeformPhysicsDataWorker> meshDeformPhysicsDataWorkerRegistration;

} // namespace

meshDeformPBDMotor::meshDeformPBDMotor()
{
    setTypeName("meshDeformPhysicsMotor");
    const std::string& type = getTypeName();
    addMotorPropertyHelp(
        type, "stiffness",
        "Determines how stretchy the material is. Every increase in stiffness should also be "
        "accompanied by an increasing in damping for stable results.",
        "Any value > 0. Try 300 for loose material, 10000 for a very stiff result.");
    addMotorPropertyHelp(
        type, "damping",
        "Determines how quickly the system bleeds energy. Increase the damping value if you have "
        "an unstable result or you want slower movement.",
        "Any value > 0. Try small values of 10, 20 or 50 first.");
    addMotorPropertyHelp(type, "gravity", "Determines how much gravity is affecting the system.",
                         "Any value >= 0. Set it to 0 to turn off gravity.");
}

meshDeformPBDMotor::~meshDeformPBDMotor() = default;

// The values are only stored here and reach the solver in the next runMotor, so a change needs no
// new set-up.
void meshDeformPBDMotor::onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName)
{
    if (curveName == "stiffness") {
        stiffness = curve->value;
    } else if (curveName == "damping") {
        // All of the velocity lost at most: beyond 100 the factor would turn negative and the
        // simulation would swing ever wider.
        damping = std::clamp(curve->value, 1.0f, 100.0f);
    } else if (curveName == "gravity") {
        gravity = curve->value;
    }
}

void meshDeformPBDMotor::onInstall()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    solver.clear();
    // The solver takes ownership of the body and the constraints; this class keeps plain pointers
    // to them, which must not outlive the clearing of the solver.
    body = nullptr;
    const int32_t n = std::max(0, region->getNumPts());
    posedPoints.assign(std::size_t(n) * 3, 0.0f);

    std::vector<pPhysics::particle>& particles = solver.getParticles();
    // The vector is filled completely before the pins and the body are made from its elements,
    // since adding particles later could move them in memory.
    particles.reserve(std::size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const glm::vec2 rest = region->getRestPtXY(i);
        particles.push_back(pPhysics::particle{rest, rest});
    }

    // Glue the region no longer has (it was remeshed) goes; the rest stays.
    for (auto it = constrainedPoints.begin(); it != constrainedPoints.end();) {
        // The old pin went with the cleared solver; a glued point that stays gets a new one below.
        // With 100 points, index 99 stays and 100 is dropped.
        it->second = nullptr;
        if (it->first >= 0 && it->first < n) {
            ++it;
            continue;
        }
        meshBoneUtil::logInfo("meshDeformPBDMotor::onInstall() - WARNING! The glued point " +
                              std::to_string(it->first) + " is not one of the " + std::to_string(n) +
                              " points of region " + region->getName() + "; it is no longer glued.");
        // erase returns the next entry, so the iterator is not advanced again. The message above
        // needs the index and therefore comes first.
        it = constrainedPoints.erase(it);
    }

    // Pins and body are made only when the indices divide into whole triangles. Otherwise they
    // stay null, which runMotor checks before using them.
    if (region->getNumIndices() % 3 == 0) {
        for (auto& [index, pin] : constrainedPoints) {
            pPhysics::particle& p = particles[std::size_t(index)];
            // The rest position is only a starting target; runMotor replaces it with the skinned
            // position before each solver step.
            pin = solver.addPostConstraint(std::make_unique<pPhysics::posConstraint>(p, p.pos));
        }
        std::vector<int32_t> all(static_cast<std::size_t>(n));
        std::iota(all.begin(), all.end(), 0);
        body = solver.addBody(std::make_unique<pPhysics::particleBody>(all, particles, deformableResolution));
    }
    solver.prepare();
    // The particles stand at rest positions here. The flag makes the next step put them on the
    // skinned pose, so that the simulation does not start with the body far from its pins.
    resetParticles = true;
}

void meshDeformPBDMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    // A region remeshed since the last set-up gets its particles first.
    if (int64_t(solver.getParticles().size()) != int64_t(std::max(0, region->getNumPts()))) onInstall();

    // The solver takes the share of velocity that is kept: damping 20 gives 0.8, and 100 gives 0.
    solver.damping = (100.0f - damping) / 100.0f;
    solver.gravity = glm::vec2(0.0f, -gravity);

    // Fills the buffer that onInstall sized at three floats a point. Pins and post displacements
    // are both measured from this pose, so it has to be ready before either.
    poseWithoutDisplacements(posedPoints);
    region->setUsePostDisplacements(true);

    std::vector<pPhysics::particle>& particles = solver.getParticles();
    auto posed = [&](std::size_t i) { return glm::vec2(posedPoints[3 * i], posedPoints[3 * i + 1]); };
    if (resetParticles) {
        for (std::size_t i = 0; i < particles.size(); ++i)
            particles[i].pos = posed(i);
        resetParticles = false;
    }
    if (body) body->setStiffness(stiffness);
    // Glued points follow the skinning exactly in their targets, while the other particles are
    // left to the simulation. A pin is null for a point glued since the last onInstall.
    for (auto& [index, pin] : constrainedPoints)
        if (pin) pin->target = posed(std::size_t(index));

    const float dt = stepTime();
    const forceFieldSource* fields = getManager() ? getManager()->getForceFieldManager() : nullptr;
    const std::vector<int32_t>& ids = getForceFieldIds();
    // Each force is sampled where the particle is before the step. Without a manager or any field
    // ids the loop is skipped.
    if (fields && !ids.empty()) {
        for (std::size_t i = 0; i < particles.size(); ++i)
            solver.applyForce(int(i), fields->sumForceAt(particles[i].pos, ids), dt);
    }
    solver.step(dt);

    // Points used by a triangle are drawn; they take the simulated positions.
    std::vector<glm::vec2>& post = region->getPostDisplacements();
    const int64_t first = region->getStartPtIndex();
    const int indexCount = region->getNumIndices();
    for (int k = 0; k + 2 < indexCount; k += 3)
        for (int c = 0; c < 3; ++c) {
            // Region indices count from the start of the whole mesh: with a first point of 40,
            // index 43 is local point 3. Indices that fall outside the particles are skipped.
            const int64_t local = int64_t(region->getIndex(k + c)) - first;
            if (local < 0 || local >= int64_t(particles.size())) continue;
            // Assigned, not added, so a point shared by several triangles gets the same result
            // each time it is visited.
            post[std::size_t(local)] = particles[std::size_t(local)].pos - posed(std::size_t(local));
        }
}

void meshDeformPBDMotor::createDefaultInterpolators(float time)
{
    setInterpolator("stiffness", new bezierPathSplineInterpolator(time, 2000.0f));
    // The lowest damping that onInterpolatorUpdate lets through: 0.99 of the velocity is kept.
    setInterpolator("damping", new bezierPathSplineInterpolator(time, 1.0f));
    setInterpolator("gravity", new bezierPathSplineInterpolator(time, 20.0f));
}

void meshDeformPBDMotor::addConstrainedPoint(int32_t index)
{
    // Only marks the point; the pin is made by the next onInstall, and until then runMotor skips
    // the entry.
    constrainedPoints[index] = nullptr;
}

void meshDeformPBDMotor::removeConstrainedPoint(int32_t index)
{
    // Takes the point off the list but leaves the solver as it is, so the constraint itself is not
    // removed here.
    constrainedPoints.erase(index);
}

std::vector<int32_t> meshDeformPBDMotor::getConstrainedPoints() const
{
    std::vector<int32_t> indices;
    for (const auto& entry : constrainedPoints)
        indices.push_back(entry.first);
    return indices;
}

void meshDeformPBDMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformSoftBodyMotor");
}

void meshDeformPBDMotor::dataWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, getValue(), "deformable_resolution", deformableResolution);
    // Only the indices are saved, because the pins are pointers that onInstall makes anew.
    const std::vector<int32_t> glued = getConstrainedPoints();
    dataExSerialize::writeIntArray(doc, getValue(), "constrained_indices",
                                   std::vector<int>(glued.begin(), glued.end()));
}

void meshDeformPBDMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    meshDeformMotor::readMotorData(doc, obj);
    const auto stored = obj.FindMember("deformable_resolution");
    // The order of the tests matters: the member has to exist before its value is read, and has to
    // be an int before GetInt may be called.
    const bool usable = stored != obj.MemberEnd() && stored->value.IsInt() &&
                        stored->value.GetInt() >= minResolution && stored->value.GetInt() <= maxResolution;
    deformableResolution = usable ? stored->value.GetInt() : defaultResolution;
    if (!usable)
        meshBoneUtil::logInfo("meshDeformPBDMotor::readMotorData() - ERROR! The soft body " + getName() +
                              " has no \"deformable_resolution\" from " + std::to_string(minResolution) +
                              " to " + std::to_string(maxResolution) + "; it takes " +
                              std::to_string(defaultResolution) + ".");
    // The stored list replaces the present one. Its indices are not compared with the region here;
    // onInstall drops those that do not fit.
    constrainedPoints.clear();
    for (int index : dataExSerialize::readIntArray(obj, "constrained_indices"))
        addConstrainedPoint(index);
}
