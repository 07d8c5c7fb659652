/*
 * Turns the settings of source nodes into particles in a solver's pool. An emit call reads the
 * settings through the graph once, then calls emitOne for each particle, which draws the random
 * values and hands a ParticleEmission to the solver. Sub-emitters add a recording stage:
 * prepareStep captures the trigger, recordParticle collects matching particles during the updates,
 * and the next emit spawns around them and empties the list. Emission ends early when the pool is
 * full.
 */
#include "particles/particle_sources.h"

#include <algorithm>

#include "foundation/vector_util.h"
#include "particles/particles_solver.h"

namespace ParticleEngine {

// ---------------------------------------------------------------------------------------------
// Source

Source::Source()
{
    m_objType = "SOURCE";
    m_className = "Source";
    attributes& a = stored;
    addIntProperty("SpawnNum", &a.spawnNum, 0, 1);
    addIntProperty("RegionIdx", &a.regionIdx, 1, 0);
    getProperty("RegionIdx")->m_uiKind = "MESH_REGION";
    addIntProperty("SpriteImage", &a.spriteImage, 0, 1);
    getProperty("SpriteImage")->m_uiKind = "SPRITE";
    addBoolProperty("Use Sprite Animation", &a.useSpriteAnimation, 0, 0);
    addIntArrayProperty("SpriteAnimation", &a.spriteAnimation, 0, 0);
    getProperty("SpriteAnimation")->m_uiKind = "SPRITE_ANIM";
    addIntProperty("SpriteAnimFramePause", &a.spriteAnimFramePause, 0, 1);
    addIntProperty("EmissionIdx", &a.emissionIdx, 1, 0);
    addColorProperty("Color", &a.color.x, 0, 1);
    addVec2Property("Size", &a.size.x, 0, 1);
    addFloatProperty("LifetimeFade", &a.lifetimeFade, 0, 1);
    addFloatProperty("Lifetime", &a.lifetime, 0, 1);
    addFloatProperty("TwistFactor", &a.twistFactor, 0, 1);
    addBoolProperty("UseTrail", &a.useTrail, 0, 0);
    addIntProperty("TrailNum", &a.trailNum, 0, 1);
    // Kept as a handle because the emit loops ask for the count on every pass.
    spawnNumIn = getIntProperty("SpawnNum");
}

void Source::resetSource() {}
void Source::emit(ParticlesSolver&) {}

// ---------------------------------------------------------------------------------------------
// Radial source

RadialSource::RadialSource()
{
    m_objType = "RADIAL_SOURCE";
    m_className = "RadialSource";
    shape& s = emission;
    addVec3Property("Position", &s.position.x, 0, 1);
    addFloatProperty("Radius", &s.radius, 0, 1);
    addFloatProperty("AngleStart", &s.angleStart, 0, 1);
    addFloatProperty("AngleEnd", &s.angleEnd, 0, 1);
    addFloatProperty("VelStart", &s.velStart, 0, 1);
    addFloatProperty("VelEnd", &s.velEnd, 0, 1);
    addFloatProperty("AngleVelStart", &s.angleVelStart, 0, 1);
    addFloatProperty("AngleVelEnd", &s.angleVelEnd, 0, 1);
    addFloatProperty("SizeScaleStart", &s.sizeScaleStart, 0, 1);
    addFloatProperty("SizeScaleEnd", &s.sizeScaleEnd, 0, 1);
}

// The scalar fields of settings have no initialisers, so a field added there must be assigned here
// too.
RadialSource::settings RadialSource::readSettings() const
{
    settings s;
    s.regionIdx = getIntVal("RegionIdx");
    s.emissionIdx = getIntVal("EmissionIdx");
    s.angleStart = getFloatVal("AngleStart");
    s.angleEnd = getFloatVal("AngleEnd");
    s.angleVelStart = getFloatVal("AngleVelStart");
    s.angleVelEnd = getFloatVal("AngleVelEnd");
    s.velStart = getFloatVal("VelStart");
    s.velEnd = getFloatVal("VelEnd");
    s.radius = getFloatVal("Radius");
    s.sizeScaleStart = getFloatVal("SizeScaleStart");
    s.sizeScaleEnd = getFloatVal("SizeScaleEnd");
    s.position = getVec3Val("Position");
    s.color = getColorVal("Color");
    s.size = getVec2Val("Size");
    s.spriteImage = getIntVal("SpriteImage");
    s.lifetime = getFloatVal("Lifetime");
    s.lifetimeFade = getFloatVal("LifetimeFade");
    s.twistFactor = getFloatVal("TwistFactor");
    s.useTrail = getBoolVal("UseTrail");
    s.trailNum = getIntVal("TrailNum");
    s.spriteAnimFramePause = getIntVal("SpriteAnimFramePause");
    s.useSpriteAnimation = getBoolVal("Use Sprite Animation");
    // The frame list is copied only when it is used; otherwise emitOne passes null for it.
    if (s.useSpriteAnimation) s.spriteAnimation = getIntArrayProperty("SpriteAnimation")->value();
    return s;
}

// The seven draws happen in a fixed order and before the pool is asked for room. Adding, removing
// or reordering one changes every later particle of a run with the same seed.
bool RadialSource::emitOne(ParticlesSolver& solver, const glm::vec3& centre, const settings& s)
{
    fastRandomState& random = solver.random();
    // Steps of a thousandth: a draw of 250 gives 0.25, so the default speeds 0.1 and 2.0 yield
    // 0.575.
    const float t1 = float(random.range(0, 1000)) / 1000.0f;
    const float speed = VectorUtil::lerpFloat(s.velStart, s.velEnd, t1);
    // Whole degrees, as the direction range has always been read.
    const auto turned = [&](const glm::vec2& v, int lo, int hi) {
        return VectorUtil::rotateVec2(v, VectorUtil::degToRad(float(random.range(lo, hi))));
    };
    // The casts drop the fraction towards zero, so a range of -20.7 to 20.7 acts as -20 to 20.
    const glm::vec2 velocity = turned({speed, 0.0f}, int(s.angleStart), int(s.angleEnd));
    const float t2 = float(random.range(0, 1000)) / 1000.0f;
    // The distance grows linearly with the draw, so points gather towards the centre instead of
    // covering the disc's area evenly.
    const glm::vec2 offset = turned({t2 * s.radius, 0.0f}, 0, 360);
    // The initial rotation takes the direction range's numbers as they are.
    const glm::vec2 boxMax(std::max(s.angleStart, s.angleEnd), std::max(s.angleVelStart, s.angleVelEnd));
    // Sorting the ends lets a range be entered either way round for the rotation and its speed.
    const glm::vec2 boxMin(std::min(s.angleStart, s.angleEnd), std::min(s.angleVelStart, s.angleVelEnd));
    const int k1 = random.next();
    const int k2 = random.next();
    // For a non-negative draw the remainder is 0 to 499, so the upper end is not reached: with -20
    // to 20, 250 gives 0 and 499 gives 19.92.
    const float angle = boxMin.x + float(k1 % 500) * (boxMax.x - boxMin.x) * (1.0f / 500.0f);
    const float angularVelocity = boxMin.y + float(k2 % 500) * (1.0f / 500.0f) * (boxMax.y - boxMin.y);
    const float t4 = float(random.range(0, 1000)) / 1000.0f;

    ParticleEmission e;
    e.position = glm::vec3(centre.x + offset.x, centre.y + offset.y, centre.z);
    e.velocity = glm::vec3(velocity, 0.0f);
    e.regionIdx = s.regionIdx;
    e.spriteImage = s.spriteImage;
    e.emissionIdx = s.emissionIdx;
    e.angle = angle;
    e.angularVelocity = angularVelocity;
    e.lifetime = s.lifetime;
    e.lifetimeFade = s.lifetimeFade;
    e.twist = s.twistFactor;
    e.color = s.color;
    // One factor scales both components, which keeps the sprite's proportions.
    e.size = s.size * VectorUtil::lerpFloat(s.sizeScaleStart, s.sizeScaleEnd, t4);
    e.hasTrail = s.useTrail;
    e.trailNum = s.trailNum;
    // Points into the caller's settings, which last only until its emit returns.
    e.spriteFrames = s.useSpriteAnimation ? &s.spriteAnimation : nullptr;
    e.spriteFramePause = s.spriteAnimFramePause;
    return solver.emitParticle(e) != nullptr;
}

void RadialSource::emit(ParticlesSolver& solver)
{
    const settings s = readSettings();
    // Once the pool is full every further particle of the step would be dropped: stop there.
    for (int32_t i = 0; i < spawnNumIn->value(); ++i)
        if (!emitOne(solver, s.position, s)) break;
}

// ---------------------------------------------------------------------------------------------
// Sub-emitters

SubEmitSource::SubEmitSource()
{
    m_objType = "SUBEMITTER_SOURCE";
    m_className = "Subemitter Source";
    // Differs from the default trigger of 0, so emitted particles do not themselves trigger this
    // source. With equal values they would match and spawn more, up to the limit.
    stored.emissionIdx = 1;
    addIntProperty("TriggerEmissionIdx", &triggerEmissionIdx, 1, 0);
    addIntProperty("MaxParticleLimit", &maxParticleLimit, 1, 0);
    recordedParticles.reserve(5000);
}

void SubEmitSource::resetSource()
{
    recordedParticles.clear();
}

void SubEmitSource::stepHook() {}

void SubEmitSource::prepareStep()
{
    // Read once here so that matching during the updates compares plain integers without going
    // through the graph.
    capturedTrigger = getIntVal("TriggerEmissionIdx");
}

void SubEmitSource::recordParticle(const SimParticle& p)
{
    if (matchesParticle(p)) recordedParticles.push_back(p);
}

bool SubEmitSource::matchesParticle(const SimParticle& p) const
{
    return p.emissionIdx == capturedTrigger;
}

void SubEmitSource::emit(ParticlesSolver& solver)
{
    const settings s = readSettings();
    const int32_t limit = getIntVal("MaxParticleLimit");
    int32_t live = solver.countLiveParticles();
    for (const SimParticle& p : recordedParticles) {
        // With a limit of 5000, 4995 live and a spawn number of 10, the first recorded particle
        // gets five and the rest none.
        for (int32_t j = 0; j < spawnNumIn->value() && live < limit; ++j) {
            if (!emitOne(solver, p.position, s)) break;
            ++live;
        }
        // The break above leaves only the inner loop; this one ends the pass over the records once
        // the pool is full.
        if (!solver.hasFreeParticle()) break;
    }
    // Records left unserved by the limit or a full pool are dropped, not carried to the next step.
    recordedParticles.clear();
}

LifetimeSubEmitSource::LifetimeSubEmitSource()
{
    m_objType = "LIFE_SUBEMITTER_SOURCE";
    m_className = "Expire Subemitter Source";
}

bool LifetimeSubEmitSource::matchesParticle(const SimParticle& p) const
{
    // Uses <= because a step can carry the lifetime past zero, as from 0.01 to -0.02. The particle
    // must be recorded after its lifetime is reduced.
    return p.emissionIdx == capturedTrigger && p.lifetime <= 0.0f;
}

} // namespace ParticleEngine
