/*
 * The constructor binds the sensor's fields to graph properties once; readParticle then overwrites
 * those same fields for each particle, with no property calls.
 */
#include "particles/solver_sensor.h"

namespace ParticleEngine {

SolverSensor::SolverSensor()
{
    m_objType = "SOLVER_SENSOR";
    m_className = "SolverSensor";
    addVec3Property("Position", &position.x, 1, 0);
    addVec3Property("Velocity", &velocity.x, 1, 0);
    addFloatProperty("Angle", &angle, 1, 0);
    addFloatProperty("AngleVelocity", &angleVelocity, 1, 0);
    addFloatProperty("Temperature", &temperature, 1, 0);
    addFloatProperty("Lifetime", &lifetime, 1, 0);
    addIntProperty("EmitIdx", &emitIdx, 1, 0);
    // Runs after the properties above are added, so that it covers them. Searching back from
    // position 0 matches a prefix only: a name starting with UI_POS stays editable.
    for (const auto& property : properties())
        if (property->m_name.rfind("UI_POS", 0) != 0) property->m_editable = false;
}

void SolverSensor::readParticle(const SimParticle& p)
{
    position = p.position;
    velocity = p.velocity;
    angle = p.angle;
    angleVelocity = p.angularVelocity;
    temperature = p.temperature;
    lifetime = p.lifetime;
    emitIdx = p.emissionIdx;
}

} // namespace ParticleEngine
