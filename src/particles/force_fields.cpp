/*
 * Computes how fields act on particle velocities, either as an increment from force or as a
 * replacement written by setVelocity; setsVelocity reports which of the two a field is set to.
 * captureParameters copies the property values into plain members, and the per-particle methods
 * read those copies, so an edited property has no effect until the next capture. The clock is
 * shared state: advanceClock must run before the particles of a step are processed, because the
 * forces use the step length or the accumulated time.
 */
#include "particles/force_fields.h"

#include <algorithm>
#include <cmath>

#include "foundation/vector_util.h"
#include "particles/particle_random.h"

namespace ParticleEngine {

// ---------------------------------------------------------------------------------------------
// Field

Field::Field()
{
    m_objType = "FIELD";
    m_className = "Field";
    addBoolProperty("SetAbsoluteVel", &setAbsoluteVel, 1, 0);
    addIntProperty("AffectEmissionIdx", &affectEmissionIdx, 1, 0);
    // Each constructor captures again after adding its own properties, since the base constructor
    // runs before those exist. A new field thus has usable captured values before any explicit
    // capture.
    Field::captureParameters();
}

void Field::captureParameters()
{
    capturedSetAbsoluteVel = getBoolVal("SetAbsoluteVel");
    capturedAffectEmissionIdx = getIntVal("AffectEmissionIdx");
}

glm::vec3 Field::force(const glm::vec3&, const glm::vec3&, const glm::vec3&, uint64_t) const
{
    return glm::vec3(0.0f);
}

void Field::setVelocity(const glm::vec3&, const glm::vec3&, const glm::vec3&, glm::vec3&) const {}

bool Field::setsVelocity() const
{
    return capturedSetAbsoluteVel;
}

// With lastStep at 0, gravity and curl noise forces are zero until advanceClock is called.
void Field::resetClock()
{
    clock = 0.0f;
    lastStep = 0.0f;
}

// The clock already includes the current step when the forces are evaluated.
void Field::advanceClock(float dt)
{
    lastStep = dt;
    clock += dt;
}

// A negative captured index matches every emission; an index of 2 matches emission 2 alone.
bool Field::affectsEmission(int32_t emissionIdx) const
{
    return capturedAffectEmissionIdx < 0 || capturedAffectEmissionIdx == emissionIdx;
}

// ---------------------------------------------------------------------------------------------
// Gravity

GravityField::GravityField()
{
    m_objType = "GRAVITY_FIELD";
    m_className = "Gravity Field";
    addVec3Property("Gravity", &gravity.x, 1, 0);
    GravityField::captureParameters();
}

void GravityField::captureParameters()
{
    Field::captureParameters();
    capturedGravity = getVec3Val("Gravity");
}

// A velocity increment, not an acceleration: gravity (0, -10, 0) with a step of 0.1 gives (0, -1,
// 0).
glm::vec3 GravityField::force(const glm::vec3&, const glm::vec3&, const glm::vec3&, uint64_t) const
{
    return capturedGravity * lastStep;
}

// ---------------------------------------------------------------------------------------------
// Wind

WindField::WindField()
{
    m_objType = "WIND_FIELD";
    m_className = "Wind Field";
    addFloatProperty("Angle", &values.angle, 0, 1);
    addFloatProperty("AngleDelta", &values.angleDelta, 0, 1);
    addFloatProperty("Turbulence", &values.turbulence, 0, 1);
    addFloatProperty("Frequency", &values.frequency, 0, 1);
    addFloatProperty("Scale", &values.scale, 0, 1);
    addFloatProperty("DistributionScale", &values.distributionScale, 0, 1);
    addFloatProperty("ScaleFreq", &values.scaleFreq, 0, 1);
    WindField::captureParameters();
}

void WindField::captureParameters()
{
    Field::captureParameters();
    // The values are matched by position, so this order must follow the order of the members in
    // the captured struct.
    captured = {getFloatVal("Angle"),     getFloatVal("AngleDelta"),        getFloatVal("Turbulence"),
                getFloatVal("Frequency"), getFloatVal("Scale"),             getFloatVal("DistributionScale"),
                getFloatVal("ScaleFreq")};
}

// The wind lies in the xy plane, and lastStep plays no part in its length. The object id goes into
// the draw key, so two wind fields given the same drawKey mix different keys. The id is narrowed
// to 32 bits first, so an id of -1 enters as 4294967295 without sign extension.
glm::vec3 WindField::force(const glm::vec3& position, const glm::vec3&, const glm::vec3&, uint64_t drawKey) const
{
    // Positions with equal x + y share the same phase of the sine, so the swing travels diagonally
    // across the plane.
    const float s = position.x + position.y;
    const float w = std::sin(captured.frequency * clock + captured.distributionScale * s);
    // Two draws in 0..999 of this field for this key.
    const uint64_t bits = mixDrawKey(drawKey, uint64_t(uint32_t(m_obj_id)));
    const float r1 = float((bits >> 8) % 1000u);
    const float r2 = float((bits >> 32) % 1000u);
    // The random part lies in [-1, -0.001], so it swings the wind one way only, as it always has.
    const float theta =
        captured.angle + captured.angleDelta * (w + captured.turbulence * 2.0f * (r1 / 2000.0f - 0.5f));
    // r2 / 100 runs from 0 to 9.99 radians before ScaleFreq multiplies it. The absolute value
    // keeps the sine from reversing the wind, and a ScaleFreq of 0 gives no wind at all.
    const float m = captured.scale * std::fabs(std::sin(r2 / 100.0f * captured.scaleFreq));
    // For example, Angle 90, AngleDelta 10, Turbulence 1, w = 0 and r1 = 500 give 90 + 10 * (2 *
    // (0.25 - 0.5)) = 85 degrees.
    const float a = VectorUtil::degToRad(theta);
    return glm::vec3(std::cos(a), std::sin(a), 0.0f) * m;
}

// ---------------------------------------------------------------------------------------------
// Drag

DragField::DragField()
{
    m_objType = "DRAG_FIELD";
    m_className = "Drag Field";
    // Must come before the capture below: the base constructor has already captured the earlier
    // value, and setsVelocity reads the captured one.
    setAbsoluteVel = true;
    addFloatProperty("Drag", &drag, 0, 1);
    DragField::captureParameters();
}

void DragField::captureParameters()
{
    Field::captureParameters();
    capturedDrag = getFloatVal("Drag");
}

void DragField::setVelocity(const glm::vec3&, const glm::vec3& velocity, const glm::vec3&, glm::vec3& out) const
{
    // A drag of 0.25 keeps 75 percent of the velocity per call, whatever the step length. The
    // clamp stops values above 1 from reversing the motion and negative ones from speeding it up.
    out = velocity * (1.0f - std::clamp(capturedDrag, 0.0f, 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Curl noise

CurlNoiseField::CurlNoiseField()
{
    m_objType = "CURL_NOISE_FIELD";
    m_className = "Fast Fluids Field";
    setAbsoluteVel = true;
    addFloatProperty("Frequency", &frequency, 0, 1);
    addIntProperty("Octaves", &octaves, 0, 1);
    addFloatProperty("FrequencyOctaveStep", &frequencyOctaveStep, 0, 1);
    addFloatProperty("Persistence", &persistence, 0, 1);
    addFloatProperty("DirectionFactor", &directionFactor, 0, 1);
    addFloatProperty("CurlFactor", &curlFactor, 0, 1);
    addFloatProperty("TimeMult", &timeMult, 0, 1);
    addFloatProperty("RotateNoise", &rotateNoise, 0, 1);
    CurlNoiseField::captureParameters();
}

void CurlNoiseField::captureParameters()
{
    Field::captureParameters();
    noiseParams.frequency = getFloatVal("Frequency");
    // The fractal sum takes a single octave below 1; a huge count would only cost time.
    noiseParams.octaves = std::clamp(getIntVal("Octaves"), 1, 16);
    noiseParams.lacunarity = getFloatVal("FrequencyOctaveStep");
    noiseParams.persistence = getFloatVal("Persistence");
    capturedDirectionFactor = getFloatVal("DirectionFactor");
    capturedCurlFactor = getFloatVal("CurlFactor");
    capturedTimeMult = getFloatVal("TimeMult");
    capturedRotateNoise = getFloatVal("RotateNoise");
}

// The noise is sampled at x, y and scaled time, so position.z has no influence and the pattern
// changes even for a particle at rest. With a clock of 2, TimeMult 0.5 and RotateNoise 3, the
// third coordinate is 1 and the rotation argument is 3.
glm::vec3 CurlNoiseField::flowVelocity(const glm::vec3& position, const glm::vec3& initialVelocity) const
{
    const glm::vec3 p(position.x, position.y, clock * capturedTimeMult);
    const glm::vec3 c = curlNoiseSample(noiseParams, p, capturedTimeMult * capturedRotateNoise * clock);
    return initialVelocity * capturedDirectionFactor + c * capturedCurlFactor;
}

glm::vec3 CurlNoiseField::force(const glm::vec3& position, const glm::vec3&, const glm::vec3& initialVelocity,
                                uint64_t) const
{
    // Here the flow acts as an acceleration over the step, whereas setVelocity takes the same flow
    // as the new velocity and discards the current one.
    return flowVelocity(position, initialVelocity) * lastStep;
}

void CurlNoiseField::setVelocity(const glm::vec3& position, const glm::vec3&, const glm::vec3& initialVelocity,
                                 glm::vec3& out) const
{
    out = flowVelocity(position, initialVelocity);
}

} // namespace ParticleEngine
