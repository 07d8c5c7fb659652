/*
 * Builds and samples a grid of force vectors that point roughly one way, with the angle and
 * strength of each cell wobbling over space and time. Curve callbacks store converted values in
 * members, buildField gives every cell its two seeds, and updateField turns seeds, members and the
 * manager's time into vectors. getForceAt then reads the grid as it was last filled, so a changed
 * curve value shows up only after the next updateField, except for origin, radius and falloff,
 * which are read at sampling time.
 */
#include "motors/scene/force_field_direction_motor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "motors/framework/basic_interpolator.h"
#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/motor_property_help.h"
#include "motors/scene/force_field_motor_manager.h"
#include "scene/fluid_solver.h"

namespace {

// Has to agree with the size forceFieldMotor::buildField passes to setup, because updateField
// computes cell indices from this constant and not from the grid.
constexpr int kInteriorCells = 100;
// One ghost cell on each side: indices 0 and 101 are the ring, 1 to 100 the interior.
constexpr int kStoredCells = kInteriorCells + 2;
constexpr float kDegreesToRadians = 0.017453292f;

class forceFieldDirectionDataWorker : public dataExchangeWorker {
public:
    forceFieldDirectionDataWorker()
    {
        typeName = "forceFieldDirectionMotor";
        category = "forceFieldMotor";
        displayName = "Direction Force Field Motor";
        description = "Applies a directional force field to affected objects";
    }

    std::string getNodeName() override
    {
        forceFieldMotor* field = boundAs<forceFieldMotor>();
        return field ? field->getName() : std::string();
    }
};

const dataExchangeWorkerRegistration<forceFieldDirectionDataWorker> forceFieldDirectionDataWorkerRegistration;

// Two parallel arrays, both indexed by i * kStoredCells + j.
struct cellSeeds {
    std::vector<float> angle;
    std::vector<float> scale;
};

// The seeds of every cell, two draws per cell from the C library's generator seeded with 100.
// A private generator state gives that sequence without reseeding the one the rest of the
// program draws from; every field shares the one result.
const cellSeeds& seedsOfEveryCell()
{
    // Built on the first call and kept for the life of the program; initialisation of a
    // function-local static is thread-safe, so concurrent first calls still make one table.
    static const cellSeeds seeds = [] {
        std::array<char, 128> stateBuffer{};
        // The state has to be zeroed before initstate_r, which looks at its pointer. It then
        // points into stateBuffer, so both must live until the last draw. A buffer of 128 bytes
        // selects the same generator random() uses by default.
        random_data state{};
        initstate_r(100, stateBuffer.data(), stateBuffer.size(), &state);
        const auto draw = [&state] {
            int32_t value = 0;
            random_r(&state, &value);
            // Keeps the last three decimal digits, giving 0.00 to 9.99 in steps of 0.01: a draw of
            // 12345 leaves 345 and becomes 3.45.
            return float(value % 1000) / 100.0f;
        };
        cellSeeds made;
        const std::size_t count = std::size_t(kStoredCells) * kStoredCells;
        made.angle.resize(count);
        made.scale.resize(count);
        // The angle and scale draws alternate, so their order is part of the result: filling one
        // array first would change nearly every seed and with it the look of existing fields.
        for (std::size_t k = 0; k < count; ++k) {
            made.angle[k] = draw();
            made.scale[k] = draw();
        }
        return made;
    }();
    return seeds;
}

} // namespace

forceFieldDirectionMotor::forceFieldDirectionMotor()
{
    setTypeName("forceFieldDirectionMotor");
    origin = glm::vec2(0.0f);
    // Replaces the base's radius of 0, with which getForceAt would return no force.
    radius = 2.0f;

    updateCallbacks["angle"] = [this](basicInterpolator* c) { angle = c->value; };
    updateCallbacks["angleDelta"] = [this](basicInterpolator* c) { angleDelta = c->value; };
    // Turbulence ends up as radians of phase per cell: a curve value of 5 gives 0.5, so cells next
    // to each other are half a radian apart in the sine.
    updateCallbacks["turbulence"] = [this](basicInterpolator* c) { turbulence = c->value / 10.0f; };
    updateCallbacks["scale"] = [this](basicInterpolator* c) { scale = c->value * 200.0f; };
    updateCallbacks["freq"] = [this](basicInterpolator* c) { freq = c->value / 100.0f; };
    updateCallbacks["falloff"] = [this](basicInterpolator* c) { falloff = c->value; };
    updateCallbacks["scaleFreq"] = [this](basicInterpolator* c) { scaleFreq = c->value / 100.0f; };

    const std::string& type = getTypeName();
    addMotorPropertyHelp(type, "posX", "The x position of the origin of the force field.", "Any value.");
    addMotorPropertyHelp(type, "posY", "The Y position of the origin of the force field.", "Any value.");
    addMotorPropertyHelp(type, "radius", "The radius the force field.", "Any value > 0.");
    addMotorPropertyHelp(type, "angle", "General direction of the Force Field.", "Any value in degrees. ( 0 to 360 ).");
    addMotorPropertyHelp(type, "angleDelta",
                         "The angle varation of the direction of the Force Field. The higher the value, the "
                         "larger the spatial variation of the forces from the general direction.",
                         "Any value in degrees. ( 0 to 360 ).");
    addMotorPropertyHelp(type, "turbulence",
                         "How random the Force Field is distributed over its affected radius. You need "
                         "angleDelta to be set in order for this value to function.",
                         "Any value > 0. Try 5.0 to start.");
    addMotorPropertyHelp(type, "scale", "The amount of force the field applies in general to affected objects.",
                         "Any value > 0. Try 0.5 to start.");
    addMotorPropertyHelp(type, "freq",
                         "How quickly the angles of the field change over time if the angleDelta value is > 0. "
                         "The higher the freq, the noisier your field is over time.",
                         "Any value > 0. Try 10.0 to start.");
    addMotorPropertyHelp(type, "falloff", "How quickly the forces fade off from the center of the field.",
                         "Any value >= 0. A value of 0 means there is no falloff.");
    addMotorPropertyHelp(type, "scaleFreq",
                         "How quickly the scale of the force applied over the field changes over time. The "
                         "higher the freq, the noiser the scale changes are over time.",
                         "Any value >= 0. Try a value of 10 to start.");
}

forceFieldDirectionMotor::~forceFieldDirectionMotor() = default;

// The base call replaces the grid; the seeds are then copied from the shared table and the phases
// sized to match, so that updateField can use one index for all four arrays.
void forceFieldDirectionMotor::buildField()
{
    forceFieldMotor::buildField();
    const cellSeeds& seeds = seedsOfEveryCell();
    angleSeed = seeds.angle;
    scaleSeed = seeds.scale;
    anglePhase.assign(angleSeed.size(), 0.0f);
    scalePhase.assign(scaleSeed.size(), 0.0f);
}

void forceFieldDirectionMotor::updateField()
{
    // A field that was never reset gets its grid and seeds here; without them the loops below
    // would have nothing to index.
    if (!fieldGrid) buildField();
    // The cell loop adds with +=, so forces from the previous update would pile up if the grid
    // were not reset first.
    fieldGrid->reset();

    const float step = manager ? manager->getStep() : 0.0f;
    // Time counted in steps: time 2.0 with step 0.1 gives 20. Without a manager step is 0, so this
    // one test prevents both a null access and a division by zero.
    const float c = step != 0.0f ? manager->getTime() / step : 0.0f;
    for (std::size_t k = 0; k < angleSeed.size(); ++k) {
        anglePhase[k] = angleSeed[k] + c;
        scalePhase[k] = c + scaleSeed[k];
    }

    // The ghost ring folds onto the interior edge: edge cells take two contributions, corners
    // four.
    std::vector<glm::vec2>& cells = fieldGrid->velocity;
    for (int i = 0; i < kStoredCells; ++i) {
        const int x = std::clamp(i, 1, kInteriorCells);
        for (int j = 0; j < kStoredCells; ++j) {
            // Seeds run with i as the major index, while the cell index below has y, which comes
            // from j, as the major one. Swapping either would mirror the pattern across the
            // diagonal.
            const std::size_t k = std::size_t(i * kStoredCells + j);
            const float g = float(i + j) * turbulence;
            // The sine keeps theta within angleDelta of angle: 90 with a delta of 30 stays between
            // 60 and 120 degrees.
            const float theta = angle + angleDelta * std::sin(anglePhase[k] * freq + g);
            // The absolute value keeps the strength from changing sign, which would turn the force
            // around; it swings between 0 and scale. If scaleFreq and turbulence are both 0, the
            // sine is 0 in every cell and so is the force.
            const float s = std::fabs(std::sin(scalePhase[k] * scaleFreq + g)) * scale;
            const float radians = theta * kDegreesToRadians;
            const int y = std::clamp(j, 1, kInteriorCells);
            // Stored cells (0,0), (0,1), (1,0) and (1,1) all land on index 1 * 102 + 1 = 103,
            // which is how a corner collects four contributions.
            cells[std::size_t(y * kStoredCells + x)] += s * glm::vec2(std::cos(radians), std::sin(radians));
        }
    }
}

glm::vec2 forceFieldDirectionMotor::getForceAt(const glm::vec2& point) const
{
    // A field of no extent pushes nothing, and would divide by zero below.
    if (!fieldGrid || !(radius > 0.0f)) return glm::vec2(0.0f);
    const glm::vec2 d = point - origin;
    const float distance = glm::length(d);
    // A point exactly on the rim still counts as inside.
    if (radius < distance) return glm::vec2(0.0f);
    // Maps the square around the circle to 0..1 on both axes with the origin at 0.5: with radius
    // 2, an offset of (1, 0) samples at (0.75, 0.5).
    const glm::vec2 force = fieldGrid->getVelocityAt(d / (2.0f * radius) + glm::vec2(0.5f));
    if (falloff <= 0.0f) return force;
    // The force fades from the centre as falloff x e^2 grows past 1 (e = distance / radius),
    // reaching force / falloff at the rim; it is never amplified.
    const float e = distance / radius;
    // With falloff 4 the force is whole up to half the radius, where 4 * 0.25 = 1, and a quarter
    // at the rim. A falloff of 1 or less therefore changes nothing inside the circle.
    return force / std::max(1.0f, falloff * e * e);
}

void forceFieldDirectionMotor::dataPrepareWrite(rapidjson::Document&)
{
    // The qualifier matters: a plain setName would find forceFieldMotor::setName and merely assign
    // name to itself. The type set next is the string createForceFieldDirectionMotor compares when
    // the file is loaded.
    dataNode::setName(name);
    setType("forceFieldDirectionMotor");
}

forceFieldDirectionMotor* meshBoneUtil::createForceFieldDirectionMotor(const std::string& type)
{
    // The caller owns the new field. Null is an expected answer, on which the manager's
    // dataReadBack keeps the saved data instead.
    return type == "forceFieldDirectionMotor" ? new forceFieldDirectionMotor() : nullptr;
}
